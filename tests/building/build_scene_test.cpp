// The building scene "Game_3" as the game ships it (3 outside and 5 inside parts, prices 80, 300,
// 600, 1000, 1500, 2000, 2500 and 3000: a part every few levels' coins): the button states by coins and progress, coin and video upgrades through the panel's
// real buttons, the camera poses of both kinds of reveal, one part per grant, the stored progress
// shown on the next start, and the way in from a level's menu and back.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ads/ad_placements.h"
#include "ads/game_bridge.h"
#include "ads/native_ad_manger.h"
#include "ads/sdk_event.h"
#include "flow/load_scene_manager.h"
#include "building/build_manager.h"
#include "building/build_panel.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "tests/support/game_scene_fixture.h"
#include "ui/ui_manager.h"

namespace hoist {
namespace {

const std::string kPanel = "/UIRoot/BuildPanel";
const std::string kGroup = kPanel + "/Buttons";
const std::string kBack = kPanel + "/Top/BackBtn";
// The parts stand in building order, so with n parts built kParts[n] is the one the next upgrade
// adds. With 3 built that is the sofa, the first inside part, which is why the tests below switch
// to the inside pose and timing at 3.
const char* const kParts[] = {"/House/Out/Walls", "/House/Out/Roof",      "/House/Out/Garden",
                              "/House/In/Sofa",   "/House/In/LampTable", "/House/In/Rug",
                              "/House/In/Bookshelf", "/House/In/Plant"};
// Has to equal the number of entries in kParts: Shown() walks the array, while the tests compare
// its result and the visibility of the buttons with this constant.
constexpr int kPartCount = 8;
/// Seconds of a whole outside and inside reveal, with a little to spare.
constexpr float kOutsideReveal = 3.0f, kInsideReveal = 4.2f;

// Fixture for the building scene. Open() can run several times in one test, as the table tests do,
// and each run makes a new engine with its own store, so manager and panel refer to the scene of
// the latest Open() and nothing carries over from one row to the next. Tests that set the engine
// up themselves must fill manager and panel before using a helper that reads them.
class BuildSceneTest : public test::GameSceneTest {
protected:
    /// The game's assets on an empty in-memory store holding `coins` and `built` parts, started
    /// in the building and run for `frames` frames; `before` runs between the load and the first.
    void Open(int coins, int built, const std::function<void()>& before = {}, int frames = 10) {
        MakeEngine();
        // The store is filled before the scene loads, because progress and coins must already be
        // there when the scene starts. In the record the first field is the level and the second
        // the coins: "3/100/1" is level 3 with 100 coins.
        engine->prefs().SetString("GameMainData_Velmora", "3/" + std::to_string(coins) + "/1");
        // A negative count leaves the key out altogether, which is how a test gets a profile with
        // no stored progress, as opposed to a stored 0.
        if (built >= 0) engine->prefs().SetInt("LevelUpgrade", built);
        LoadNow("Game_3");
        // BuildManager::Instance() already exists here although no frame has run, so a hook can
        // still change the price list before the first frame uses it.
        if (before) before();
        Frames(frames);
        manager = BuildManager::Instance();
        panel = Obj(kPanel).GetComponent<BuildPanel>();
        // A failed ASSERT returns from the function it stands in, so Open() has to stay void, and
        // the calling test is not ended by it.
        ASSERT_TRUE(manager && panel);
    }
    /// A press on the upgrade button where it stands: the highlight when shown, else the button.
    void PressUpgrade() {
        const bool white = Obj(kGroup + "/BuildWhite").ActiveSelf();
        Click(kGroup + (white ? "/BuildWhite" : "/BuildGray"));
    }
    // Adds up the parts' own active flags. It tells how many parts are shown, not which ones.
    int Shown() {
        int n = 0;
        for (const char* path : kParts) n += Obj(path).ActiveSelf();
        return n;
    }
    // Coins() reads the running profile while Stored() reads the preference store, so a test that
    // checks both the shown parts and Stored() notices a part that was built but not saved.
    int Coins() { return GameData::Instance()->CoinAllNum(); }
    int Stored() { return engine->prefs().GetInt("LevelUpgrade", 0); }
    // Looks at the parents too: a button inside a hidden group counts as not active even if its
    // own flag is set.
    bool Active(const std::string& path) { return Obj(path).ActiveInHierarchy(); }
    std::string Price() { return Obj(kGroup + "/Price").GetComponent<Text>()->GetText(); }
    SdkStandInState& Sdk() { return SdkStandIn::State(*engine); }
    Vec3 CameraPos() { return manager->trans_camera->Position(); }
    /// The attributes of the last analytics hook report.
    std::map<std::string, std::string> LastReport() {
        GameBridge* bridge = GameBridge::Instance();
        // Without a bridge or its event object this gives an empty map, so a comparison with the
        // expected attributes fails instead of crashing.
        return bridge && bridge->sDK_Event ? bridge->sDK_Event->LastAttributes() : std::map<std::string, std::string>{};
    }
    using Attributes = std::map<std::string, std::string>;
    /// Frames until the running reveal has ended (at most `seconds`).
    void UntilRevealed(float seconds) {
        // Steps single frames and stops on the first one after the reveal, so that the camera can
        // be measured at that very moment. The limit assumes 60 frames a second: 3.0 s allows 180
        // steps.
        for (int i = 0; i < static_cast<int>(seconds * 60) && manager->IsUpgrading(); ++i) Frames(1);
        ASSERT_FALSE(manager->IsUpgrading());
    }

    // Toasts are written to the log, so this capture is also how the tests see the messages shown
    // to the player.
    LogCapture logs;
    BuildManager* manager = nullptr;
    BuildPanel* panel = nullptr;
};

// [SECTION] Button states and upgrades

TEST_F(BuildSceneTest, ButtonStatesAndUpgradesByCoinsAndProgress) {
    struct Case {
        const char* name;
        int coins, built;
        int prices;  // the first prices of the list kept; 0: the whole list
        bool press;
        // Before the press
        bool group, coinMode, highlight;
        const char* price;  // "" in video mode
        // After the press and the reveal
        int parts, coinsAfter;
        bool notEnough;  // the grey button's press says "Not enough coins"
    };
    // The mode depends on coins, price and progress. With 1 part built the price is 300: 100 coins
    // are too few, so the video is offered and the coins stay at 100, while 500 coins pay and
    // leave 200. Being short does not lead to a video for the first part (50 against 80) or past
    // the end of the price list; there the button stays in coin mode, grey, and refuses the press.
    const Case kCases[] = {
        {"new profile, 50 coins, first price 80: no video for the first part", 50, 0, 0, true, true, true, false, "80", 0, 50, true},
        {"first part paid with coins", 100, 0, 0, true, true, true, true, "80", 1, 20, false},
        {"price 300 with 100 coins: video mode, the video builds the part", 100, 1, 0, true, true, false, true, "", 2, 100, false},
        {"price 300 with 500 coins: paid", 500, 1, 0, true, true, true, true, "300", 2, 200, false},
        {"beyond the price list: the last price, coin mode though short", 100, 4, 4, true, true, true, false, "1000", 4, 100, true},
        {"beyond the price list with the coins", 1000, 4, 4, true, true, true, true, "1000", 5, 0, false},
        {"every part built: the buttons are hidden", 9999, 8, 0, false, false, true, false, "", 8, 9999, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Open(c.coins, c.built, [&c] {
            // Keeping 4 prices leaves 80, 300, 600 and 1000. With 4 parts built the next one has
            // no entry of its own, and the last price, 1000, applies again.
            if (c.prices > 0) BuildManager::Instance()->unlockConditionList.resize(c.prices);
        });
        EXPECT_EQ(Shown(), c.built);
        EXPECT_EQ(Active(kGroup), c.group);
        if (c.group) {
            EXPECT_EQ(panel->isUseCoinUnlock, c.coinMode);
            EXPECT_EQ(Active(kGroup + "/BuildWhite"), c.highlight);
            EXPECT_EQ(Active(kGroup + "/Price"), c.coinMode);
            EXPECT_EQ(Active(kGroup + "/Coin"), c.coinMode);
            if (c.coinMode) {
                EXPECT_EQ(Price(), c.price);
            }
            if (!c.coinMode) {
                EXPECT_TRUE(Active(kGroup + "/Video")) << "the stand-in's video is ready at once";
                EXPECT_FALSE(Active(kGroup + "/Loading"));
            }
        }
        // The coin bar is not part of the button group, so it is checked in the row with
        // everything built as well.
        EXPECT_EQ(Obj(kPanel + "/Top/CoinBar/CoinText").GetComponent<Text>()->GetText(), std::to_string(c.coins));
        // Drops what loading and earlier rows have logged; otherwise an old "not enough" toast
        // could be taken for the answer to this press.
        logs.Clear();
        if (c.press) {
            PressUpgrade();
            Frames(3);  // the stand-in's video ends on the next frame
            // The longer, inside time is used for every row, which covers the outside reveals too.
            Seconds(kInsideReveal);
        }
        EXPECT_EQ(logs.Contains("toast: 金币不足"), c.notEnough) << "a refused press says why";
        EXPECT_EQ(Shown(), c.parts);
        EXPECT_EQ(Stored(), c.parts);
        EXPECT_EQ(Coins(), c.coinsAfter);
        EXPECT_FALSE(manager->IsUpgrading());
        EXPECT_EQ(Active(kGroup), c.parts < kPartCount);
        if (c.parts < kPartCount) {
            EXPECT_EQ(Obj(kGroup).transform().LocalScale().x, 1.0f) << "grown back";
        }
    }
}

TEST_F(BuildSceneTest, AVideoUpgradeAsksForTheVideoFirstAndBuildsOnePartPerGrant) {
    Open(100, 1);
    ASSERT_FALSE(panel->isUseCoinUnlock);
    PressUpgrade();
    EXPECT_EQ(Sdk().Count("Open", AdPlacement::Building), 1);
    // The level of the seeded record, 3, is reported padded to four digits.
    const Attributes kVideoReport = {{"level", "Level0003"}, {"place", "VideoUnlockHomeBtn"}};
    EXPECT_EQ(LastReport(), kVideoReport);
    EXPECT_EQ(Shown(), 1) << "nothing before the video has ended";
    Frames(3);
    EXPECT_TRUE(manager->IsUpgrading());
    EXPECT_EQ(Stored(), 2) << "stored when granted, before the reveal";
    EXPECT_EQ(LastReport(), kVideoReport);
    // Late or repeated reports of the same video, and presses during the reveal, build nothing.
    GameBridge::CallBackEvent.Invoke(CallBackType::VedioBuildBtn, "");
    // Calls the panel's handler directly, so the refusal during a reveal has to come from the
    // panel or the manager and not from the state of the button.
    panel->OnClickBtn(static_cast<int>(BuildButton::Upgrade));
    Frames(3);
    Seconds(kOutsideReveal);
    EXPECT_EQ(Shown(), 2);
    // The reveal is over by now, so a running upgrade can no longer be what turns this report
    // away: the one grant must already be used up.
    GameBridge::CallBackEvent.Invoke(CallBackType::VedioBuildBtn, "");
    Seconds(kOutsideReveal);
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(Coins(), 100);
}

TEST_F(BuildSceneTest, WithoutAReadyVideoTheToastShowsAndNothingIsBuilt) {
    MakeEngine();
    Sdk().SetReady(AdPlacement::Building, false);
    engine->prefs().SetString("GameMainData_Velmora", "3/100/1");
    engine->prefs().SetInt("LevelUpgrade", 1);
    LoadNow("Game_3");
    Frames(10);
    manager = BuildManager::Instance();
    panel = Obj(kPanel).GetComponent<BuildPanel>();
    ASSERT_FALSE(panel->isUseCoinUnlock);
    EXPECT_TRUE(Active(kGroup + "/Loading"));
    EXPECT_FALSE(Active(kGroup + "/Video"));
    PressUpgrade();
    Seconds(kOutsideReveal);
    EXPECT_TRUE(logs.Contains("toast: 视频广告未加载完成，请稍后再试！"));
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(Stored(), 1);
    // The video arrives: the check shows the video icon.
    Sdk().SetReady(AdPlacement::Building, true);
    // No press happens in between: the icon has to change by the panel's own repeated check, and
    // 0.6 s is enough for it to come round.
    Seconds(0.6f);
    EXPECT_TRUE(Active(kGroup + "/Video"));
    EXPECT_FALSE(Active(kGroup + "/Loading"));
    // A failed video builds nothing either.
    Sdk().SetNextResult(1);
    Seconds(1.6f);  // past the click guard
    PressUpgrade();
    Seconds(kOutsideReveal);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(Stored(), 1);
}

// [SECTION] Camera

TEST_F(BuildSceneTest, OutsideUpgradesUseTheOutsidePoseAndTheFourthTheInsidePose) {
    struct Case {
        const char* name;
        int built;
        const char* pose;
        float flight;
    };
    const Case kCases[] = {{"first part: outside", 0, "/CameraPoses/Out", BuildManager::kOutCameraSeconds},
                           {"third part: outside", 2, "/CameraPoses/Out", BuildManager::kOutCameraSeconds},
                           {"fourth part: inside", 3, "/CameraPoses/In", BuildManager::kInCameraSeconds}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // 5000 coins cover the prices met here (80, 600 and 1000), so each press pays with coins
        // and the camera flight starts without a video in front of it.
        Open(5000, c.built);
        EXPECT_EQ(manager->isEnterUpgradeHouse_in_State, c.built >= 3);
        PressUpgrade();
        // Runs for exactly the flight time, so the camera is measured on arrival, before it turns
        // back to the main pose.
        Seconds(c.flight);
        EXPECT_LT((CameraPos() - Obj(c.pose).transform().Position()).Length(), 0.05f);
        EXPECT_FALSE(manager->isNeedRotateCamera) << "no swing during a reveal";
        UntilRevealed(kInsideReveal);
        // The inside flight back takes 1.2 s and the reveal ends after 1 s of it.
        EXPECT_LT((CameraPos() - Obj("/CameraPoses/Main").transform().Position()).Length(), c.built >= 3 ? 0.5f : 0.05f);
        EXPECT_TRUE(manager->isNeedRotateCamera);
        // The part's last child is its dust.
        Transform& part = Obj(kParts[c.built]).transform();
        EXPECT_TRUE(part.GetChild(part.ChildCount() - 1)->gameObject().ActiveSelf());
        // Resting heights differ by part: index 3, the sofa, comes to rest at 0.2, while the walls
        // (0) and the garden (2) end at 0.
        EXPECT_NEAR(part.LocalPosition().y, c.built == 1 ? 3.6f : (c.built == 3 ? 0.2f : 0.0f), 0.01f) << "dropped into place";
    }
}

TEST_F(BuildSceneTest, TheIdleCameraSwingsWithinTheLimits) {
    Open(0, 0);
    // Both extremes start from 0 and are widened over 30 s of frames. The checks at the end want
    // each limit to be reached as well as kept, within one degree.
    float lowest = 0, highest = 0;
    for (int i = 0; i < 60 * 30; ++i) {
        Frames(1);
        float yaw = manager->trans_camera->LocalEulerAngles().y;
        // Euler angles come back as 0 to 360, so a swing to the left reads as a large number: 350
        // becomes -10 here and can be compared with the negative limit.
        if (yaw > 180) yaw -= 360;
        lowest = std::min(lowest, yaw);
        highest = std::max(highest, yaw);
    }
    EXPECT_NEAR(highest, manager->angLimt, 1.0f);
    EXPECT_NEAR(lowest, -manager->angLimt, 1.0f);
}

// [SECTION] Stored progress and bad content

TEST_F(BuildSceneTest, StoredProgressIsShownAtOnceAndHeldToThePartCount) {
    struct Case {
        const char* name;
        int stored;
        int shown;
        bool warned;
    };
    const Case kCases[] = {{"nothing stored", -1, 0, false},
                           {"two parts", 2, 2, false},
                           {"all eight", 8, 8, false},
                           {"more than the house has", 9, 8, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Cleared before Open(), not after it, since the warning about too high a count is logged
        // while the scene starts.
        logs.Clear();
        // Runs a single frame instead of the usual ten, so parts that appear late would be caught
        // by the first check; the second, 30 frames on, catches a count that changes afterwards.
        Open(0, c.stored, {}, 1);
        EXPECT_EQ(Shown(), c.shown) << "on the first frame";
        EXPECT_EQ(manager->currentLevelNum, c.shown);
        EXPECT_EQ(logs.Contains("LevelUpgrade"), c.warned);
        Frames(30);
        EXPECT_EQ(Shown(), c.shown) << "half a second later";
        EXPECT_EQ(manager->currentLevelNum, c.shown);
        EXPECT_EQ(Active(kGroup), c.shown < kPartCount);
    }
}

// An empty list differs from one that is merely too short: there is no last price to fall back on,
// so the house counts as finished, the buttons go, and Upgrade() refuses without taking coins.
TEST_F(BuildSceneTest, AnEmptyPriceListCountsEveryPartAsBuilt) {
    Open(5000, 0, [] { BuildManager::Instance()->unlockConditionList.clear(); });
    EXPECT_EQ(manager->GetUnLockCoinNum(), BuildManager::kAllBuilt);
    EXPECT_EQ(Shown(), kPartCount);
    EXPECT_FALSE(Active(kGroup));
    EXPECT_TRUE(logs.Contains("BuildManager.unlockConditionList is empty"));
    EXPECT_FALSE(manager->Upgrade());
    EXPECT_EQ(Coins(), 5000);
}

TEST_F(BuildSceneTest, ADestroyedPanelHearsNoMoreVideoReports) {
    Open(100, 1);
    // Removes the object at once, so it is gone before the reports below are sent. The event is
    // static and outlives the panel, which therefore has to drop its subscription when destroyed.
    // The panel pointer must not be used after this line.
    engine->DestroyImmediate(&panel->gameObject());
    GameBridge::CallBackEvent.Invoke(CallBackType::VedioBuildBtn, "");
    GameBridge::CallBackEvent.Invoke(CallBackType::VedioClosed, "");
    Seconds(kOutsideReveal);
    EXPECT_EQ(Stored(), 1);
}

// [SECTION] The way in and out

TEST_F(BuildSceneTest, FromALevelsMenuIntoTheBuildingTwoUpgradesAndBack) {
    MakeEngine();
    engine->prefs().SetString("GameMainData_Velmora", "2/1000/1");  // level 2: the meta buttons show
    LoadNow("Scene_1");
    Seconds(0.6f);
    // Noted before leaving, so that the return can be compared with the scene the level started
    // in.
    const std::string level = LoadSceneManager::Instance()->GetLevelId_SceneIndex();
    Click("/UIRoot/MainPanel/BuildBtn");
    Frames(10);
    ASSERT_EQ(engine->ActiveScene().Name(), "Game_3");
    EXPECT_EQ(GlobalDate::gameState, GameState::SHOP);
    EXPECT_FALSE(UIManager::Instance()->panelHaveShow("MainPanel"));
    EXPECT_TRUE(UIManager::Instance()->panelHaveShow("BuildPanel"));
    manager = BuildManager::Instance();
    panel = Obj(kPanel).GetComponent<BuildPanel>();
    for (int i = 0; i < 2; ++i) {
        PressUpgrade();
        // Waits out each reveal, because a press during one builds nothing. The 1000 coins pay 80
        // and then 300, leaving 620.
        Seconds(kOutsideReveal);
    }
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(Coins(), 1000 - 80 - 300);
    Click(kBack);
    Frames(30);
    EXPECT_EQ(engine->ActiveScene().Name(), level);
    EXPECT_EQ(GameData::Instance()->LevelID(), 2);
    EXPECT_EQ(GlobalDate::gameState, GameState::MENU);
    EXPECT_TRUE(UIManager::Instance()->panelHaveShow("MainPanel"));
    EXPECT_FALSE(UIManager::Instance()->panelHaveShow("BuildPanel"));
    EXPECT_EQ(LastReport(), (Attributes{{"level", "Level0002"}, {"place", "Home"}}));
    EXPECT_EQ(engine->prefs().GetInt("LevelUpgrade", 0), 2);
}

TEST_F(BuildSceneTest, LeavingTheSceneAnotherWayHidesThePanelToo) {
    Open(100, 0);
    ASSERT_TRUE(UIManager::Instance()->panelHaveShow("BuildPanel"));
    // Loads the level directly, without the back button, so its handler cannot be what takes the
    // panel off the UI manager's list; that has to happen as the scene goes away.
    LoadNow("Scene_1");
    Frames(5);
    EXPECT_FALSE(UIManager::Instance()->panelHaveShow("BuildPanel"));
    EXPECT_TRUE(UIManager::Instance()->panelHaveShow("MainPanel"));
}

TEST_F(BuildSceneTest, TheDebugPanelOpensTheBuilding) {
    MakeEngine();
    LoadNow("Scene_1");
    Seconds(0.6f);
    NativeAdManger* ads = NativeAdManger::Instance();
    ASSERT_TRUE(ads && ads->GM);
    ads->OpenGM();
    Frames(1);
    // The path is taken from the panel object itself, so the test does not depend on where in the
    // scene the debug panel hangs.
    Click(ads->GM->Path() + "/Frame/BuildBtn");
    Frames(5);
    EXPECT_EQ(engine->ActiveScene().Name(), "Game_3");
    EXPECT_FALSE(ads->GM->ActiveSelf());
    EXPECT_FALSE(UIManager::Instance()->panelHaveShow("MainPanel"));
    EXPECT_TRUE(UIManager::Instance()->panelHaveShow("BuildPanel"));
}

}  // namespace
}  // namespace hoist
