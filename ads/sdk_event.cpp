/*
 * Turns each analytics report into a small map of texts, of which the component keeps only the
 * latest. Callers enter through the static Report, which finds the SDK_Event on the GameBridge and
 * hands over to Mission_Custom, or writes a log line when there is none. Mission_Custom may
 * consult GameData to replace the caller's level with the bonus level.
 */
#include "ads/sdk_event.h"

#include "ads/game_bridge.h"
#include "platform/core/log.h"
#include "profile/game_data.h"

namespace hoist {

namespace {
// The text of each place (MissionPlace names them after it).
constexpr const char* kPlaces[] = {
    "LevelComplete", "Revive",          "MuitiCoin",         "NewSkin",
    "ZhuYeBtn",      "BonusOver",       "BonusStart",        "SkipMainPanel",
    "SkipFailedPanel", "VideoUnlockHomeBtn", "LevelComplete_Bonus", "SkipMainPanel_Bonus",
    "SkipFailedPanel_Bonus", "SkinPanel_GetCoin", "Home",     "Skin",
    "WWJ_getSkin",   "WWJ_getPayNum",
};
// Checks the number of texts only, not their order: a new text must sit at the index its
// MissionPlace constant has.
static_assert(sizeof(kPlaces) / sizeof(kPlaces[0]) == MissionPlace::Count, "one text per place");

// `prefix` + the number padded with "0" on the left to at least 4 digits: Level0007.
std::string Padded(const char* prefix, int number) {
    std::string digits = std::to_string(number);
    // The size test keeps the unsigned subtraction from wrapping: 7 becomes 0007, while 12345
    // stays whole.
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return prefix + digits;
}
}  // namespace

void SDK_Event::Mission_Custom(int name, int level, int value_2_index) {
    std::string levelText = Padded("Level", level);
    std::string place = value_2_index >= 0 && value_2_index < MissionPlace::Count ? kPlaces[value_2_index] : "";
    if (name == MissionCode::LevelStarted || name == MissionCode::LevelPassed || name == MissionCode::LevelFailed) {
        GameData* data = GameData::Instance();
        // Only these three codes swap in the bonus level; the others report the level they were
        // given.
        if (data && data->CurrentIsInBonusState()) levelText = Padded("BonusLevel", data->BonusLevelId());
    }
    lastAttributes_.clear();
    if (name == MissionCode::AdsBought && (value_2_index == 0 || value_2_index == 1)) {
        lastAttributes_["level"] = levelText;
        lastAttributes_["place"] = value_2_index == 1 ? "BuySkinAds" : "BuyCommonAds";
        return;
    }
    // Here the two numbers are ids, so 3 and 2 give "id_3_2"; the place is cleared because index 2
    // would otherwise read "MuitiCoin".
    if (name == MissionCode::StyleUnlocked) {
        levelText = "id_" + std::to_string(level) + "_" + std::to_string(value_2_index);
        place.clear();
    }
    namespace P = MissionPlace;
    const bool bonusPlace = value_2_index == P::BonusOver || value_2_index == P::BonusStart ||
                            value_2_index == P::LevelComplete_Bonus || value_2_index == P::SkipMainPanel_Bonus ||
                            value_2_index == P::SkipFailedPanel_Bonus;
    lastAttributes_[bonusPlace ? "level_Bonus" : "level"] = levelText;
    lastAttributes_["place"] = place;
    // No back end takes these sets yet; they stay here for a debugger and the tests.
}

void SDK_Event::Report(int name, int level, int value_2_index) {
    GameBridge* bridge = GameBridge::Instance();
    if (bridge && bridge->sDK_Event) {
        bridge->sDK_Event->Mission_Custom(name, level, value_2_index);
        return;
    }
    log::Info("<color=#00C1FF>Mission_Custom " + std::to_string(name) + " " + std::to_string(level) + " " +
              std::to_string(value_2_index) + "</color> (no SDK_Event on GameBridge)");
}

void SDK_Event::OnFirstFrame() {
    if (GameData* data = GameData::Instance()) isDebugVersion = data->isDebugVersion;
}

HOIST_COMPONENT(SDK_Event)

}  // namespace hoist
