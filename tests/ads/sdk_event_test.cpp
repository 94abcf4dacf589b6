// The per-feature analytics hook: the attribute set each report composes, and where reports go.

#include "ads/sdk_event.h"

#include <map>
#include <string>

#include "ads/game_bridge.h"
#include "ads/native_ad_manger.h"
#include "level/game_manager.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "tests/support/engine_fixture.h"
#include "tests/ui/main_panel_fixture.h"

namespace hoist {
namespace {

using Attributes = std::map<std::string, std::string>;

class SdkEventTest : public test::EngineTest {
protected:
    /// The profile, the bridge and (when `wired`) the hook the bridge points at.
    void Boot(bool wired = true, bool debug = false) {
        // Unwired, the bridge's JSON has no sDK_Event entry at all, so a report has no hook to
        // reach through it.
        std::string bridge = wired ? R"({"type": "GameBridge", "sDK_Event": "/Services/SDK_Event"})" : R"({"type": "GameBridge"})";
        // The SDK_Event object is in the scene whether or not the bridge points at it. That lets
        // the unwired case check that the hook itself received nothing.
        Scene("Boot", R"({"objects": [{"name": "Services", "children": [
            {"name": "GameData", "components": [{"type": "GameData", "isDebugVersion": )" +
                          std::string(debug ? "true" : "false") + R"(}]},
            {"name": "GameBridge", "components": [)" + bridge + R"(]},
            {"name": "SDK_Event", "components": [{"type": "SDK_Event"}]}]}]})");
        Start();
        ASSERT_TRUE(engine->LoadSceneNow(0));
        Frames(1);
        // Looked up again on every Boot, because a test may boot twice and must not keep a pointer
        // into the earlier scene.
        hook = engine->FindByPath("/Services/SDK_Event")->GetComponent<SDK_Event>();
    }
    SDK_Event* hook = nullptr;
};

TEST_F(SdkEventTest, EachReportComposesItsLevelTextAndPlace) {
    struct Case {
        int code, level, place;
        bool bonusState;
        int bonusLevel;
        Attributes expected;
    };
    // The code picks the text and the place can pick the key. Codes 6 and 4 switch to the bonus
    // level in bonus state: level 12 with bonus level 3 gives BonusLevel0003. Places 6, 10 and 11
    // move the text to the level_Bonus key, even with bonusState false. Place 0 reads
    // LevelComplete under code 6 but BuyCommonAds under code 9. Code 13 joins level and place into
    // id_3_2. Numbers are padded to four digits but never cut, so 12345 stays whole.
    const Case kCases[] = {
        {6, 12, 0, false, 1, {{"level", "Level0012"}, {"place", "LevelComplete"}}},
        {6, 12, 0, true, 3, {{"level", "BonusLevel0003"}, {"place", "LevelComplete"}}},
        {4, 7, -1, true, 12, {{"level", "BonusLevel0012"}, {"place", ""}}},
        {3, 3, 10, true, 2, {{"level_Bonus", "Level0003"}, {"place", "LevelComplete_Bonus"}}},  // not a bonus code
        {7, 12, -1, false, 1, {{"level", "Level0012"}, {"place", ""}}},
        {7, 12, 18, false, 1, {{"level", "Level0012"}, {"place", ""}}},
        {1, 5, 17, false, 1, {{"level", "Level0005"}, {"place", "WWJ_getPayNum"}}},
        {1, 2, 11, false, 1, {{"level_Bonus", "Level0002"}, {"place", "SkipMainPanel_Bonus"}}},
        {1, 2, 6, false, 1, {{"level_Bonus", "Level0002"}, {"place", "BonusStart"}}},
        {9, 4, 1, false, 1, {{"level", "Level0004"}, {"place", "BuySkinAds"}}},
        {9, 4, 0, false, 1, {{"level", "Level0004"}, {"place", "BuyCommonAds"}}},
        {9, 4, 2, false, 1, {{"level", "Level0004"}, {"place", "MuitiCoin"}}},
        {13, 3, 2, false, 1, {{"level", "id_3_2"}, {"place", ""}}},
        {0, 12345, 2, false, 1, {{"level", "Level12345"}, {"place", "MuitiCoin"}}},
    };
    Boot();
    GameData* data = GameData::Instance();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.level) + " " + std::to_string(c.place));
        // Both profile values are set for every row, since the rows share one GameData and would
        // otherwise inherit the previous row's state.
        data->SetCurrentIsInBonusState(c.bonusState);
        data->SetBonusLevelId(c.bonusLevel);
        hook->Mission_Custom(c.code, c.level, c.place);
        // Whole maps are compared, so a key left from the row before fails too, such as level
        // surviving into a level_Bonus row.
        EXPECT_EQ(hook->LastAttributes(), c.expected);
    }
}

TEST_F(SdkEventTest, ReportsGoThroughTheBridgeOrToTheLog) {
    Boot();
    SDK_Event::Report(8, 3, 4);
    EXPECT_EQ(hook->LastAttributes(), (Attributes{{"level", "Level0003"}, {"place", "ZhuYeBtn"}}));
    EXPECT_FALSE(logs.Contains("Mission_Custom"));

    // Same report with the bridge unwired: the hook stays empty and the three raw numbers land in
    // the log instead.
    Boot(false);
    SDK_Event::Report(8, 3, 4);
    EXPECT_TRUE(hook->LastAttributes().empty());
    EXPECT_TRUE(logs.Contains("Mission_Custom 8 3 4"));
}

// The game's own level scene, its bridge wired to its analytics hook.
class LevelReportTest : public test::MainPanelLevelTest {};

TEST_F(LevelReportTest, TheLevelControllerReportsThroughTheBridgesHookWithOrWithoutTheAdFacade) {
    for (bool facade : {true, false}) {
        SCOPED_TRACE(facade ? "with the ad facade" : "without it");
        // Each pass loads the level afresh, so the start click and the destroyed facade of one
        // pass don't reach the next.
        Project();
        LoadLevel("Scene_1", {.level = 2});
        SDK_Event* hook = engine->FindObjectOfType<SDK_Event>();
        ASSERT_NE(hook, nullptr);
        // Must come before the start button, whose report goes through this reference.
        GameBridge::Instance()->sDK_Event = Ref<SDK_Event>(hook);
        if (!facade) engine->DestroyImmediate(&NativeAdManger::Instance()->gameObject());
        // Drops what loading logged, so the check below covers only the start click.
        logs.Clear();
        Gm()->TriggerStartBtn();
        EXPECT_EQ(hook->LastAttributes(), (Attributes{{"level", "Level0002"}, {"place", ""}}));
        EXPECT_FALSE(logs.Contains("Mission_Custom"));
    }
}

TEST_F(SdkEventTest, TheDebugFlagIsCopiedFromTheProfile) {
    // Both values are tried, so a flag fixed at either one would fail.
    Boot(true, true);
    EXPECT_TRUE(hook->isDebugVersion);
    Boot(true, false);
    EXPECT_FALSE(hook->isDebugVersion);
}

}  // namespace
}  // namespace hoist
