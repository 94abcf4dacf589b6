// The house style gift on the way out of a level: the offered style's picture, declining, the
// reward that unlocks and selects the style and opens the home on it, and the popup hiding
// itself once every style is unlocked.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "ads/ad_placements.h"
#include "home/home_panel.h"
#include "home/unlock_home_panel.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/host/host_messages.h"
#include "platform/host/publisher_sdk.h"
#include "platform/ui/ui.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "tests/support/game_scene_fixture.h"
#include "ui/ui_manager.h"

namespace hoist {
namespace {

// Scene path of the popup, which is also the prefix for its icon and buttons below.
const std::string kPopup = "/UIRoot/UnlockHomePanel";
// Store keys of the house styles: the first digit is the house item, the second its style, so
// "HouseLock 21" is style 1 of item 2. A stored 1 means unlocked. Item 2 has only styles 0 and 1.
const char* const kAllStyles[] = {"HouseLock 00", "HouseLock 01", "HouseLock 02", "HouseLock 10",
                                  "HouseLock 11", "HouseLock 12", "HouseLock 20", "HouseLock 21",
                                  "HouseLock 30", "HouseLock 31", "HouseLock 32"};

class UnlockHomePanelTest : public test::GameSceneTest {
protected:
    /// The game's assets on a store `seed` fills, in the first level, the popup shown.
    /// Shows the popup over a level and runs `framesAfter` frames.
    void Offer(const std::function<void(Prefs&)>& seed = {}, std::uint64_t randomSeed = 1, int framesAfter = 2) {
        EngineOptions options;
        options.seed = randomSeed;
        MakeEngine(options);
        if (seed) seed(engine->prefs());
        LoadNow("Scene_1");
        Frames(10);
        ASSERT_NE(engine->FindByPath(kPopup), nullptr) << "the home unlock popup is one of the UI root's panels";
        UIManager::Instance()->ShowHidePanel("UnlockHomePanel", true, UIManager::kTweenStateDefault);
        Frames(framesAfter);
        popup = engine->FindByPath(kPopup)->GetComponent<UnlockHomePanel>();
    }
    bool Shown() { return UIManager::Instance()->panelHaveShow("UnlockHomePanel"); }
    Prefs& Store() { return engine->prefs(); }
    SdkStandInState& Sdk() { return SdkStandIn::State(*engine); }

    LogCapture logs;
    UnlockHomePanel* popup = nullptr;
};

TEST_F(UnlockHomePanelTest, OffersALockedStyleWithItsPicture) {
    // Everything but the lamp's video style and the rug's coin style is unlocked already.
    Offer([](Prefs& p) {
        // Two keys stay unset, so either style may be offered and the checks below have to accept
        // both.
        for (const char* key : kAllStyles)
            if (std::string(key) != "HouseLock 12" && std::string(key) != "HouseLock 20") p.SetInt(key, 1);
    });
    ASSERT_TRUE(Shown());
    ASSERT_NE(popup->data, nullptr);
    // Joins item and style into the digits of the store key: item 1 with style 2 gives "12".
    const std::string offered = std::to_string(popup->data->ID()) + std::to_string(popup->data->ID_Small());
    EXPECT_TRUE(offered == "12" || offered == "20") << offered;
    Image* icon = engine->FindByPath(kPopup + "/Frame/Icon")->GetComponent<Image>();
    // The picture is looked up by item kind and style number, so the sprite name must follow
    // whichever style was drawn.
    EXPECT_EQ(icon->GetSprite()->name, popup->data->KindsName() + "_" + std::to_string(popup->data->ID_Small()));
    EXPECT_EQ(Sdk().Count("ShowWhenReady", "load_msg"), 1) << "the native ad is shown with the offer";
    EXPECT_EQ(engine->FindByPath(kPopup + "/Frame/LoseBtn")->transform().LocalScale().x, 0.0f);
    // At 60 frames a second 135 frames are 2.25 s, enough to pass the 2 s delay.
    Frames(135);
    EXPECT_NEAR(engine->FindByPath(kPopup + "/Frame/LoseBtn")->transform().LocalScale().x, 1.0f, 1e-4f)
        << "the decline button unfolds after 2 s";
}

TEST_F(UnlockHomePanelTest, AcceptingUnlocksSelectsAndOpensTheHomeOnTheStyle) {
    // Only the rug's video style is left: the offer is known.
    Offer([](Prefs& p) {
        for (const char* key : kAllStyles)
            if (std::string(key) != "HouseLock 21") p.SetInt(key, 1);
    });
    ASSERT_NE(popup->data, nullptr);
    Click(kPopup + "/Frame/UnlockBtn");
    Frames(2);
    EXPECT_EQ(Sdk().Count("Open", AdPlacement::UnlockStyle), 1);
    EXPECT_EQ(Store().GetInt("HouseLock 21"), 1);
    // The key ends in the item number and its value is the style, so the gift is selected as well
    // as unlocked.
    EXPECT_EQ(Store().GetInt("HouseCurrSelect2"), 1);
    EXPECT_EQ(Store().GetInt("Unlockfurniture"), 1);
    EXPECT_EQ(Sdk().CallsOf("SendEvent", "Unlockfurniture").at(0).attributes.at("label"), "1");
    EXPECT_EQ(Store().GetInt("Num_home"), -1);
    EXPECT_EQ(GlobalDate::gameState, GameState::SHOP);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(UIManager::Instance()->panelHaveShow("MainPanel"));

    // The home is a scene of its own; these frames let the change finish before its objects are
    // looked up.
    Frames(15);
    ASSERT_EQ(engine->ActiveScene().Name(), "Game_1");
    HomePanel* home = engine->FindObjectOfType<HomePanel>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->currentSelectHouseItemID, 2) << "the home opens on the gift's house item";
    EXPECT_EQ(home->currentSelectStyleID, 1);
    // The rug's styles are separate objects, and selecting style 1 has to switch style 0 off.
    EXPECT_TRUE(engine->FindByPath("/HomeManager/Rug/Rug_1")->ActiveSelf());
    EXPECT_FALSE(engine->FindByPath("/HomeManager/Rug/Rug_0")->ActiveSelf());
    // The declining test expects -1 as well, so no selection is left pending once the home has
    // opened on it.
    EXPECT_EQ(GlobalDate::homeSelect, -1);
    // The gift was the last locked style, so the check over all of them now passes.
    EXPECT_TRUE(HomePanel::CheckIsAllUnlockedHomeAndSetState());
}

TEST_F(UnlockHomePanelTest, TheStyleOfferedWhenAcceptedIsGivenOnceWhateverComesAfter) {
    // Two styles left: the rug's video style and the lamp's third one.
    Offer([](Prefs& p) {
        for (const char* key : kAllStyles)
            if (std::string(key) != "HouseLock 21" && std::string(key) != "HouseLock 12") p.SetInt(key, 1);
    });
    ASSERT_NE(popup->data, nullptr);
    const int house = popup->data->ID(), style = popup->data->ID_Small();
    const int otherHouse = house == 2 ? 1 : 2, otherStyle = house == 2 ? 2 : 1;
    popup->GetSkinReward();
    // Shown again before the video ends: the popup now offers the other style.
    popup->data = &DataManager::m_HouseDataManager.GetHouseData(otherHouse)->m_HouseStyleDataDic.at(otherStyle);
    Frames(2);
    // The host's late messages for the same video.
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    Frames(2);
    EXPECT_EQ(Store().GetInt("HouseLock " + std::to_string(house) + std::to_string(style)), 1);
    EXPECT_EQ(Store().GetInt("HouseLock " + std::to_string(otherHouse) + std::to_string(otherStyle)), 0);
    EXPECT_EQ(Store().GetInt("Unlockfurniture"), 1);
    EXPECT_EQ(Sdk().Count("SendEvent", "Unlockfurniture"), 1);
}

// A player who never opened the home owns each item's default style (sofa, lamp and character
// 0): the gift is never one of those, "Get it" makes the pictured style the player's and shows it
// in the home, and the video's completion reported again gives nothing more.
TEST_F(UnlockHomePanelTest, OnAFreshProfileGetItUnlocksTheStyleItPicturesOnce) {
    std::set<std::string> offered;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Offer({}, seed);
        ASSERT_NE(popup->data, nullptr);
        const HouseStyleData& gift = *popup->data;
        const HouseData& house = *DataManager::m_HouseDataManager.GetHouseData(gift.ID());
        EXPECT_NE(gift.ID_Small(), house.DefaultSelectID()) << gift.KindsName() << " style " << gift.ID_Small() << " is owned";
        const std::string picture = gift.KindsName() + "_" + std::to_string(gift.ID_Small());
        offered.insert(picture);
        EXPECT_EQ(engine->FindByPath(kPopup + "/Frame/Icon")->GetComponent<Image>()->GetSprite()->name, picture);
        const std::string key = HouseDataManager::StyleLockKey(gift.ID(), gift.ID_Small());
        EXPECT_EQ(Store().GetInt(key), 0);

        Click(kPopup + "/Frame/UnlockBtn");
        Frames(2);
        EXPECT_EQ(Store().GetInt(key), 1) << "the pictured style is the player's";
        EXPECT_EQ(Store().GetInt(StringManager::HouseCurrSelectKey(gift.ID())), gift.ID_Small());
        HostMessages::Deliver("GameBridge", "VedioComplete", "0");
        Frames(15);
        EXPECT_EQ(Store().GetInt("Unlockfurniture"), 1) << "once";
        ASSERT_EQ(engine->ActiveScene().Name(), "Game_1");
        const std::string shown = "/HomeManager/" + gift.KindsName() + "/" + picture;
        ASSERT_NE(engine->FindByPath(shown), nullptr) << shown;
        EXPECT_TRUE(engine->FindByPath(shown)->ActiveSelf()) << "the home shows the new style";
    }
    EXPECT_GT(offered.size(), 2u) << "the gift is drawn among the styles not owned";
}

TEST_F(UnlockHomePanelTest, DecliningWritesNothing) {
    Offer();
    // The decline button has scale 0 for its first 2 s, so the click has to wait until it has
    // unfolded.
    Frames(140);
    Click(kPopup + "/Frame/LoseBtn");
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Sdk().Count("Close", "load_msg"), 1) << "the native ad closes with the popup";
    // HasKey tells a key that was never written from one holding 0, which GetInt would report
    // alike.
    EXPECT_FALSE(Store().HasKey("Unlockfurniture"));
    EXPECT_EQ(Store().GetInt("HouseLock 21"), 0);
    EXPECT_EQ(GlobalDate::homeSelect, -1);
    EXPECT_EQ(engine->ActiveScene().Name(), "Scene_1");
}

TEST_F(UnlockHomePanelTest, WithEveryStyleUnlockedThePopupHidesAtOnce) {
    Offer(
        [](Prefs& p) {
            for (const char* key : kAllStyles) p.SetInt(key, 1);
        },
        1, 0);
    EXPECT_FALSE(Shown()) << "hidden in the call that showed it";
    EXPECT_FALSE(engine->FindByPath(kPopup)->ActiveSelf());
    Frames(2);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(popup->data, nullptr);
    EXPECT_EQ(Sdk().Count("ShowWhenReady", "load_msg"), 0);
}

TEST_F(UnlockHomePanelTest, AFailedVideoGivesNothingAndKeepsTheOffer) {
    Offer();
    // Must be set before the click, because the click opens the video that consumes this result.
    Sdk().SetNextResult(AdResult::kFailed);
    Click(kPopup + "/Frame/UnlockBtn");
    Frames(5);
    // The popup stays open after the failure, so the player can still try again or decline.
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(Store().HasKey("Unlockfurniture"));
    EXPECT_EQ(engine->ActiveScene().Name(), "Scene_1");
}

}  // namespace
}  // namespace hoist
