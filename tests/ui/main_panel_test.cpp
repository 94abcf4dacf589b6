// The main panel on the game's own level scenes: the menu face before the start, the overlay
// face during play, the notice dots, the skin offer on levels 3, 8, 13 ..., the skip by video,
// the bonus level buttons, the guide hands and the hidden taps.
//
// Sections: [SECTION] Menu face, [SECTION] Start, [SECTION] Skip by video,
//           [SECTION] Restart, bonus buttons, test buttons, [SECTION] Guide hands.

#include "ui/main_panel.h"

#include <string>

#include "ads/ad_placements.h"
#include "level/crane_control.h"
#include "level/option_floor.h"
#include "props/director_control.h"
#include "tests/ui/main_panel_fixture.h"
#include "ui/level_progress_cal.h"

namespace hoist {
namespace {

using test::LevelProfile;

// Adds readers for the panel's pictures, texts and buttons to the level fixture. Paths passed to
// them start with a slash and hang under kPanel, so "/SkipBtn" means "/UIRoot/MainPanel/SkipBtn".
// The object must exist: Of records a missing one as a failure but still hands back null.
class MainPanelTest : public test::MainPanelLevelTest {
protected:
    Image* ImageOf(const std::string& path) { return Of(path)->GetComponent<Image>(); }
    Text* TextOf(const std::string& path) { return Of(path)->GetComponent<Text>(); }
    /// The skip button is in view (its anchored x is left of the right edge).
    bool SkipInView() { return RectOf("/SkipBtn")->AnchoredPosition().x < 0; }
    /// A home or skin button as the player sees it: its picture drawn and its group at full size.
    bool ButtonShown(const std::string& path) {
        // The scale is compared exactly, so a button still growing or shrinking does not count as
        // shown. The active flag is not consulted, because a hidden button here stays an active
        // object.
        return ImageOf(path)->Enabled() && Of(path + "/Group")->transform().LocalScale().x == 1.0f;
    }
    bool DotOn(const std::string& button) { return ImageOf(button + "/Group/Dot")->Enabled(); }
    /// Hides the panel and loads the scene again: the next showing, as after a result panel.
    void ShowAgain(const std::string& scene = "Scene_1") {
        // The panel has to be hidden first, or the reload would not count as a new showing.
        // LoadLevel is not used because it would write the level, coins and bonus state into the
        // profile again.
        UIManager::Instance()->ShowHidePanel("MainPanel", false, 3);
        engine->LoadScene(scene);
        Frames(3);
    }
};

// [SECTION] Menu face

TEST_F(MainPanelTest, FirstShowingLaysOutTheMenuOfLevelOne) {
    // The defaults of LevelProfile apply: level 1 and 50 coins, which is where the "Level 1" and
    // "50" below come from. LoadLevel also builds the project here, since no engine exists yet.
    LoadLevel("Scene_1");
    MainPanel& panel = *Panel();
    EXPECT_FALSE(logs.Contains(LogLevel::Error, "")) << "the panel and its layout load without errors";
    EXPECT_EQ(TextOf("/LevelBg/LevelNum")->GetText(), "Level 1") << "an English game says Level";
    EXPECT_EQ(TextOf("/CoinBar/CoinNum")->GetText(), "50");
    EXPECT_EQ(GlobalDate::gameState, GameState::MENU);
    EXPECT_TRUE(Active(std::string(kPanel) + "/StartArea"));
    EXPECT_FALSE(Active(std::string(kPanel) + "/AwardBtn"));
    EXPECT_FALSE(Active(std::string(kPanel) + "/ProcessFrame"));
    // The restart button is hidden by a scale of 0, not by its active flag, so an Active check
    // would tell nothing about it.
    EXPECT_EQ(Of("/RestartBtn")->transform().LocalScale().x, 0.0f);
    // The top bar sits at the top of the screen.
    Rect bar = RectOf("/LevelBg")->ScreenRect();
    // Screen y counts upwards, so the bar must lie above 1920 - 220 = 1700 to be at the top.
    EXPECT_GT(bar.y, 1920 - 220);
    // Level 1: no home or skin button, and the dots are not counted.
    EXPECT_FALSE(ButtonShown("/HomeBtn"));
    EXPECT_FALSE(ButtonShown("/SkinBtn"));
    EXPECT_FALSE(engine->prefs().HasKey(StringManager::Num_afterClickSkin));
    EXPECT_FALSE(engine->prefs().HasKey(StringManager::Num_afterClickHome));
    // The toggles fold away under the settings button.
    EXPECT_EQ(panel.trans_setBg->Size(), (Vec2{150, 150}));
    // The panel remembers the unfolded size of 150 by 450 while the background itself stands
    // folded at 150 by 150.
    EXPECT_EQ(panel.ori_setBg_size, (Vec2{150, 450}));
    EXPECT_EQ(panel.trans_setBg->gameObject().GetComponent<Image>()->DrawAlpha(), 0)
        << "the folded settings background leaves no square behind the gear";

    // Frames are counted at 60 a second, so 0.3 s is 18 frames. That passes the 0.2 s (12 frame)
    // delay behind which the row and the banner wait.
    Seconds(0.3f);
    EXPECT_EQ(TextOf("/TitleBg/Title")->GetText(), "First Lift");
    EXPECT_TRUE(Active(std::string(kPanel) + "/LevelProgress")) << "the row comes 0.2 s after the showing";
    EXPECT_TRUE(Of("/LevelProgress")->GetComponent<LevelProgressCal>()->isInMainPanel);
    EXPECT_EQ(Sdk().Count("Open", "banner"), 1) << "the banner opens 0.2 s after the showing";
    Seconds(1);
    EXPECT_NEAR(Of("/TitleBg")->transform().LocalScale().x, 1, 1e-4) << "the title has popped in";
}

// The title sits where the desk rises: it goes when play begins, also while it is popping in,
// so a desk that comes up at once (crane levels) is never under it.
TEST_F(MainPanelTest, TheTitleGoesWhenPlayBegins) {
    // The three moments fall before the title is there, soon after it begins to come, and long
    // after it has settled. Each can leave a different animation running when play begins.
    for (float startAfter : {0.05f, 0.6f, 2.0f}) {
        SCOPED_TRACE("start after " + std::to_string(startAfter) + " s");
        // Each round needs its own project. LoadLevel builds one just when no engine exists, so
        // without this call the next round would go on in the engine of the last one.
        Project();
        LoadLevel("Scene_1");
        Seconds(startAfter);
        StartLevelByButton();
        Seconds(0.3f);
        EXPECT_NEAR(Of("/TitleBg")->transform().LocalScale().x, 0, 1e-4);
        // The second look, one second later, catches a pop-in that was still pending at the start
        // and would bring the title back after it had gone.
        Seconds(1);
        EXPECT_NEAR(Of("/TitleBg")->transform().LocalScale().x, 0, 1e-4) << "and stays away";
    }
}

// The row of coming levels stands where the desk rises: a start pressed before it has come
// (0.2 s after the showing) keeps it away for the whole level.
TEST_F(MainPanelTest, TheRowOfComingLevelsGoesWhenPlayBegins) {
    // With 0.05 s the start falls inside the 0.2 s delay: 3 frames in LoadLevel, 3 of waiting and
    // 3 in the click make 9 frames, or 0.15 s. With 0.6 s the row is already up and has to be
    // taken away.
    for (float startAfter : {0.05f, 0.6f}) {
        SCOPED_TRACE("start after " + std::to_string(startAfter) + " s");
        Project();
        LoadLevel("Scene_1", {.level = 2});
        Seconds(startAfter);
        StartLevelByButton();
        Seconds(0.3f);
        EXPECT_FALSE(Active(std::string(kPanel) + "/LevelProgress"));
        // Long enough for a delayed showing of the row to fire if the start had not cancelled it.
        Seconds(1);
        EXPECT_FALSE(Active(std::string(kPanel) + "/LevelProgress")) << "and stays away";
    }
}

TEST_F(MainPanelTest, ASceneStartedDirectlyShowsItsOwnTitleRow) {
    // As `hoist --scene Scene_4` on a fresh profile: the designer sees level 4's row, and the
    // profile still stands on level 1.
    LoadLevel("Scene_4");
    Seconds(0.3f);
    // The profile written by LoadLevel says level 1, so the 4 can come from the scene alone.
    EXPECT_EQ(TextOf("/LevelBg/LevelNum")->GetText(), "Level 4");
    EXPECT_EQ(TextOf("/TitleBg/Title")->GetText(), "Over the Gap");
    ASSERT_NE(GameData::Instance(), nullptr);
    EXPECT_EQ(GameData::Instance()->levelId, 1) << "the profile's level is left as it is";
}

TEST_F(MainPanelTest, ChineseGameShowsTheChineseTitle) {
    // The device language is set before the scene loads, so the panel picks its texts in Chinese
    // from its first frame. The profile is the same as in the English test.
    LoadLevel("Scene_1", {}, Language::Chinese);
    Seconds(0.3f);
    EXPECT_EQ(TextOf("/TitleBg/Title")->GetText(), "第一次起吊");
    EXPECT_EQ(TextOf("/LevelBg/LevelNum")->GetText(), "关卡 1");
}

TEST_F(MainPanelTest, HomeAndSkinButtonsShowFromLevelTwoWhenTheirScenesAreBuilt) {
    struct Case {
        std::vector<std::string> scenes;
        int level;
        // The build flag has a default, so the rows that do not expect the build button may leave
        // it out.
        bool home, skin, build = false;
    };
    // A button needs both level 2 or higher and its own scene in the build list. The second row
    // shows that the buttons are judged separately: without Game_1 the home button stays away
    // while the skin button shows. The level 1 rows show that built scenes alone are not enough.
    const Case kCases[] = {
        {{"Game_1", "Game_2"}, 2, true, true},
        {{"Game_2"}, 2, false, true},
        {{}, 2, false, false},
        {{"Game_1", "Game_2"}, 1, false, false},
        {{"Game_3"}, 2, false, false, true},
        {{"Game_1", "Game_2", "Game_3"}, 1, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", scenes " + ::testing::PrintToString(c.scenes));
        // The build list is fixed when the engine starts, so the scenes have to be named before
        // the level loads.
        Project(c.scenes);
        LoadLevel("Scene_1", {.level = c.level});
        EXPECT_EQ(ButtonShown("/HomeBtn"), c.home);
        EXPECT_EQ(ButtonShown("/SkinBtn"), c.skin);
        EXPECT_EQ(ButtonShown("/BuildBtn"), c.build);
        // They slide in with the title.
        Seconds(0.5f);
        // The resting places are checked in every row, also where the button is hidden. The
        // comparison is exact, so the slide must have ended on its target within 0.5 s.
        EXPECT_EQ(Of("/HomeBtn")->transform().LocalPosition(), Panel()->localPos_home_btn);
        EXPECT_EQ(Of("/BuildBtn")->transform().LocalPosition(), Panel()->localPos_build_btn);
    }
}

TEST_F(MainPanelTest, HomeAndSkinButtonsLeaveForTheirScenes) {
    struct Case {
        const char* button;
        const char* scene;
        std::string_view key;
        int place;
    };
    // The last column is the closing number of the expected report: for the home button on level 2
    // the log must hold "Mission_Custom 11 2 14".
    const Case kCases[] = {{"/HomeBtn", "Game_1", StringManager::Num_afterClickHome, 14},
                           {"/SkinBtn", "Game_2", StringManager::Num_afterClickSkin, 15}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.button);
        Project({"Game_1", "Game_2"});
        LoadLevel("Scene_1", {.level = 2});
        Seconds(0.5f);
        Click(kPanel + std::string(c.button));
        EXPECT_EQ(engine->ActiveScene().Name(), c.scene);
        // Prefs answers -999 for a missing key, so -1 here proves that the press stored it. The
        // dot counter starts again from this value.
        EXPECT_EQ(Prefs(c.key), -1);
        EXPECT_EQ(GlobalDate::gameState, GameState::SHOP);
        EXPECT_FALSE(PanelShown("MainPanel"));
        EXPECT_TRUE(logs.Contains("Mission_Custom 11 2 " + std::to_string(c.place)));
    }
    // Without the scene the button does nothing, also when called from code.
    Project();
    LoadLevel("Scene_1", {.level = 2});
    // Calls the handler itself and not the UI service, so it is the panel's own check for the
    // scene that has to stop the change.
    Panel()->OnClickBtn(static_cast<int>(MainButton::Home));
    Frames(2);
    EXPECT_EQ(engine->ActiveScene().Name(), "Scene_1");
    EXPECT_TRUE(PanelShown("MainPanel"));
    // The key may well exist, because a showing can write the counter. What must not be there is
    // the -1 that a press leaves behind.
    EXPECT_FALSE(engine->prefs().HasKey(StringManager::Num_afterClickHome) &&
                 Prefs(StringManager::Num_afterClickHome) == -1);
}

// The press stores -1 and each later showing adds one, up to a ceiling of 10. The dot is decided
// from the value found before the addition, which gives eleven dark showings and not ten.
TEST_F(MainPanelTest, SkinDotStaysOffForElevenShowingsAfterThePress) {
    Project({"Game_1", "Game_2"});
    LoadLevel("Scene_1", {.level = 2});
    // A fresh profile has every dot counter at the threshold: skins and house styles are missing.
    EXPECT_TRUE(DotOn("/SkinBtn"));
    EXPECT_TRUE(DotOn("/HomeBtn"));
    Seconds(0.5f);
    Click(kPanel + std::string("/SkinBtn"));
    ASSERT_EQ(engine->ActiveScene().Name(), "Game_2");
    for (int showing = 1; showing <= 12; ++showing) {
        engine->LoadScene("Scene_1");
        Frames(3);
        ASSERT_TRUE(PanelShown("MainPanel"));
        // Traced: showing 1 finds -1 and stores 0, showing 11 finds 9 and stores 10 with the dot
        // still off, and showing 12 finds 10 and lights the dot.
        EXPECT_EQ(DotOn("/SkinBtn"), showing == 12) << "showing " << showing;
        // The stored value stops at 10: after showing 12 it is min(11, 10) = 10, so the counter
        // does not grow without end.
        EXPECT_EQ(Prefs(StringManager::Num_afterClickSkin), std::min(showing - 1, 10)) << "showing " << showing;
        EXPECT_TRUE(DotOn("/HomeBtn")) << "the home dot is not touched by the skin button";
        // Hiding comes at the end of the round so that the next load is a new showing. The first
        // round needs no hiding before it, because the press on the skin button already closed the
        // panel.
        UIManager::Instance()->ShowHidePanel("MainPanel", false, 3);
    }
}

TEST_F(MainPanelTest, SkinWonInTheClawMachineLightsTheDotAtOnce) {
    Project({"Game_2"});
    LoadLevel("Scene_1", {.level = 3});
    // Set after the first showing so that its own counting cannot disturb it. From 2 a plain
    // showing would store 3 and leave the dot off, so the light below is due to the flag.
    engine->prefs().SetInt(StringManager::Num_afterClickSkin, 2);
    Data()->isUnLockSkinByWWJ = true;
    ShowAgain();
    EXPECT_TRUE(DotOn("/SkinBtn"));
    // The win lifts the counter straight to the threshold, so the dot also stays lit at later
    // showings until the button is pressed.
    EXPECT_EQ(Prefs(StringManager::Num_afterClickSkin), 10);
}

TEST_F(MainPanelTest, EverySkinOwnedKeepsTheSkinDotOff) {
    Project({"Game_2"});
    // Written between Project and LoadLevel: the engine must exist to hold the value, and the
    // level must not have read the profile yet. The counter of a fresh profile is at its
    // threshold, so it is ownership that keeps the dot off.
    engine->prefs().SetString(StringManager::ClothLockedInfoID, "1/1/1/1/1");
    LoadLevel("Scene_1", {.level = 4});
    EXPECT_FALSE(DotOn("/SkinBtn"));
}

// [SECTION] Start

TEST_F(MainPanelTest, StartOpensTheSkinOfferOnlyOnLevelsThreeModFive) {
    struct Case {
        int level;
        bool adReady;
        bool allSkinsOwned;
        bool offer;
    };
    // The offer needs level % 5 == 3, a video that is ready and a skin still locked. Levels 12 and
    // 14 leave 2 and 4, the neighbours on both sides; 13 and 3 leave 3. The fourth and fifth rows
    // each take away one of the other conditions on level 13.
    const Case kCases[] = {
        {13, true, false, true},   {12, true, false, false}, {14, true, false, false},
        {13, false, false, false}, {13, true, true, false},  {3, true, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.adReady ? " ad ready" : " no ad") +
                     (c.allSkinsOwned ? " all owned" : ""));
        Project();
        if (c.allSkinsOwned) engine->prefs().SetString(StringManager::ClothLockedInfoID, "1/1/1/1/1");
        Sdk().SetReady(AdPlacement::UnlockSkin, c.adReady);
        LoadLevel("Scene_1", {.level = c.level});
        Seconds(0.5f);
        StartLevelByButton();
        EXPECT_EQ(PanelShown("UnlockSkinPanel"), c.offer);
        // An open offer holds the start back: the level stays in BeforeStart and the menu face
        // stays as it is. Without an offer the same click has the level in play within its three
        // frames.
        EXPECT_EQ(Gm()->GameState(), c.offer ? StateType::BeforeStart : StateType::Game);
        EXPECT_EQ(Active(std::string(kPanel) + "/LevelProgress"), c.offer) << "the row goes with the start";
        EXPECT_EQ(GlobalDate::gameState, c.offer ? GameState::MENU : GameState::PLAY);
    }
}

TEST_F(MainPanelTest, StartTurnsTheMenuIntoTheOverlay) {
    LoadLevel("Scene_1", {.level = 2});
    Seconds(0.5f);
    StartLevelByButton();
    EXPECT_EQ(Gm()->GameState(), StateType::Game);
    EXPECT_FALSE(Active(std::string(kPanel) + "/StartArea"));
    EXPECT_EQ(Of("/SetBg")->transform().LocalScale().x, 0.0f);
    EXPECT_EQ(Of("/RestartBtn")->transform().LocalScale().x, 1.0f);
    Seconds(0.3f);
    // The side buttons leave towards their own edges, home 200 to the left and skin 200 to the
    // right of their resting places. Both are checked after 0.3 s because they slide, whereas the
    // settings and restart buttons switch at once.
    EXPECT_EQ(Of("/HomeBtn")->transform().LocalPosition(), (Panel()->localPos_home_btn + Vec3{-200, 0, 0}));
    EXPECT_EQ(Of("/SkinBtn")->transform().LocalPosition(), (Panel()->localPos_skin_btn + Vec3{200, 0, 0}));
    EXPECT_EQ(Sdk().Count("Close", "banner"), 1);

    // The judgement bar appears with the desk and follows the judgement.
    Gm()->TriggerClickNext();
    // No frame passes between the call and this check, so the bar has to appear within the call
    // itself.
    EXPECT_TRUE(Active(std::string(kPanel) + "/ProcessFrame"));
    // Raising the event directly gives the panel an exact value without a load having to hang on
    // the ropes. The value is used unchanged as the filled share of the bar.
    GameManager::CalProcessHandleEvent.Invoke(0.4f);
    EXPECT_FLOAT_EQ(ImageOf("/ProcessFrame/ProcessBar")->FillAmount(), 0.4f);
}

// [SECTION] Skip by video

TEST_F(MainPanelTest, SkipButtonComesTenSecondsAfterTheStartUnlessTheOutcomeIsDecided) {
    struct Case {
        const char* what;
        bool adReady;
        float sureOverAt;  // seconds after the start; < 0: never
        bool inViewAt10;
        bool inViewAt12;
    };
    const Case kCases[] = {
        {"plain", true, -1, true, true},
        {"no video ready", false, -1, false, false},
        {"decided before", true, 5, false, false},
        {"decided after it came", true, 11, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Project();
        Sdk().SetReady(AdPlacement::SkipLevel, c.adReady);
        LoadLevel("Scene_1", {.level = 2});
        Seconds(0.5f);
        StartLevelByButton();
        float t = 0;
        // Moves the test's clock on to second s after the start. If the outcome is to be decided
        // on the way, the wait is split there. With sureOverAt 11, the step from 10.4 to 12 waits
        // 0.6 s, raises SureOver and then waits 1 s more.
        auto until = [&](float s) {
            if (c.sureOverAt >= 0 && t < c.sureOverAt && s > c.sureOverAt) {
                Seconds(c.sureOverAt - t);
                Gm()->TriggerMyEvent(GameManager::MyEventType::SureOver);
                // Moving t up to the event keeps the remaining wait right, and it also makes the
                // condition above false from now on, so the event is raised once.
                t = c.sureOverAt;
            }
            Seconds(s - t);
            t = s;
        };
        // Checked a little before and a little after 10 s. The start click has already used three
        // frames before t counts from 0, and the button needs some time to slide in, so a check at
        // exactly 10 s would be unsteady.
        until(9.7f);
        EXPECT_FALSE(SkipInView()) << "not before 10 s";
        until(10.4f);
        EXPECT_EQ(SkipInView(), c.inViewAt10);
        until(12);
        // The last row tells a button that never came from one that is withdrawn: it is in view at
        // 10.4 s and must be gone one second after the outcome is decided at 11 s.
        EXPECT_EQ(SkipInView(), c.inViewAt12);
    }
}

TEST_F(MainPanelTest, SkipByVideoWinsTheLevel) {
    struct Case {
        const char* scene;
        bool inBonus;
        const char* panel;
        int levelAfter;
        const char* rewardReport;
        const char* skipReport;
    };
    // Winning the normal level moves the profile from level 2 to 3, while winning the bonus level
    // leaves it at 2. The middle number of the reports is 2 in the first row, equal to the
    // profile's level, and 1 in the second, equal to its bonus level.
    const Case kCases[] = {
        {"Scene_1", false, "OverPanel", 3, "Mission_Custom 1 2 7", "Mission_Custom 5 2 -1"},
        {"Bonus_1", true, "AwardPanel", 2, "Mission_Custom 1 1 11", "Mission_Custom 5 1 -1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.scene);
        Project();
        LoadLevel(c.scene, {.level = 2, .inBonus = c.inBonus});
        Seconds(0.5f);
        // A bonus level has no start area, so play begins with its accept button.
        if (c.inBonus)
            Click(kPanel + std::string("/AwardBtn"));
        else
            StartLevelByButton();
        ASSERT_EQ(Gm()->GameState(), StateType::Game);
        Seconds(10.5f);
        // Asserted and not just expected, because the click that follows has no meaning while the
        // button is still outside the screen.
        ASSERT_TRUE(SkipInView());
        Click(kPanel + std::string("/SkipBtn"), 2);
        EXPECT_EQ(Gm()->GameState(), StateType::Success);
        EXPECT_TRUE(PanelShown(c.panel));
        EXPECT_EQ(Data()->levelId, c.levelAfter);
        // The bonus state is still set after the win; skipping the bonus level does not clear it.
        EXPECT_EQ(Prefs(StringManager::BonusState, 0), c.inBonus ? 1 : 0);
        EXPECT_TRUE(logs.Contains(c.rewardReport));
        EXPECT_TRUE(logs.Contains(c.skipReport));

        // A second reward (the host's late messages) skips nothing more.
        Panel()->HandleSkip();
        // The level is already in Success when the second reward arrives. If it were taken again,
        // the normal row would end on level 4 and not 3.
        EXPECT_EQ(Data()->levelId, c.levelAfter);
    }
}

TEST_F(MainPanelTest, SecondSkipClickWithinTheGuardShowsTheToast) {
    LoadLevel("Scene_1", {.level = 2});
    Seconds(0.5f);
    StartLevelByButton();
    Seconds(10.5f);
    Sdk().SetNextResult(AdResult::kFailed);  // the first video is closed early: no skip
    Click(kPanel + std::string("/SkipBtn"), 2);
    EXPECT_EQ(Gm()->GameState(), StateType::Game);
    // Emptied so that the toast found below must come from the second click.
    logs.Clear();
    Click(kPanel + std::string("/SkipBtn"), 2);
    EXPECT_TRUE(logs.Contains("操作过于频繁"));
    // Still one opening: the click four frames after the first was stopped before it reached the
    // publisher SDK.
    EXPECT_EQ(Sdk().Count("Open", AdPlacement::SkipLevel), 1);
    // The failed result applied to one video, so once the guard has run out the next click opens a
    // video that pays its reward.
    Seconds(1.5f);
    Click(kPanel + std::string("/SkipBtn"), 2);
    EXPECT_EQ(Gm()->GameState(), StateType::Success) << "after the guard the next video skips";
}

// [SECTION] Restart, bonus buttons, test buttons

TEST_F(MainPanelTest, RestartLoadsTheLevelAgain) {
    struct Case {
        const char* scene;
        bool inBonus;
        const char* report;
    };
    // The restart report begins with 7 on a normal level and with 8 on a bonus level; the "6 1 1"
    // report below is expected for both.
    const Case kCases[] = {{"Scene_1", false, "Mission_Custom 7 1 4"}, {"Bonus_1", true, "Mission_Custom 8 1 4"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.scene);
        Project();
        LoadLevel(c.scene, {.inBonus = c.inBonus});
        Seconds(0.5f);
        Click(kPanel + std::string(c.inBonus ? "/AwardBtn" : "/StartArea/StartBtn"));
        ASSERT_EQ(Gm()->GameState(), StateType::Game);
        Click(kPanel + std::string("/RestartBtn"), 2);
        EXPECT_TRUE(logs.Contains("Mission_Custom 6 1 1"));
        EXPECT_TRUE(logs.Contains(c.report));
        // The level starts afresh and the panel is shown again for it.
        EXPECT_EQ(engine->ActiveScene().Name(), c.scene);
        // BeforeStart tells a real reload from a restart that is ignored, since the level was in
        // Game just before the click. The settings button back at full size shows the menu face
        // again.
        EXPECT_EQ(Gm()->GameState(), StateType::BeforeStart);
        EXPECT_TRUE(PanelShown("MainPanel"));
        EXPECT_EQ(Of("/SetBg")->transform().LocalScale().x, 1.0f);
    }
}

TEST_F(MainPanelTest, BonusLevelOffersAcceptAndRefuse) {
    LoadLevel("Bonus_1", {.level = 2, .inBonus = true});
    EXPECT_TRUE(Active(std::string(kPanel) + "/AwardBtn"));
    EXPECT_FALSE(Active(std::string(kPanel) + "/StartArea"));
    EXPECT_TRUE(Active(std::string(kPanel) + "/LevelBg/AwardTittle"));
    EXPECT_FALSE(Active(std::string(kPanel) + "/LevelBg/LevelNum"));
    Seconds(1);
    // The refuse button is an active object at scale 0 until its delay is over. The looks at 1 s
    // and 2.5 s stand on either side of the 2 s.
    EXPECT_EQ(Of("/AwardBtn/RefuseBtn")->transform().LocalScale().x, 0.0f) << "refusing is offered after 2 s";
    Seconds(1.5f);
    EXPECT_EQ(Of("/AwardBtn/RefuseBtn")->transform().LocalScale().x, 1.0f);
    Click(kPanel + std::string("/AwardBtn/RefuseBtn"), 2);
    // Refusing clears the bonus state in the profile, so the scene that follows is chosen by the
    // profile's level: 2 leads to Scene_2.
    EXPECT_EQ(Prefs(StringManager::BonusState), 0);
    EXPECT_EQ(engine->ActiveScene().Name(), "Scene_2") << "level 2 is played instead";
    EXPECT_FALSE(Active(std::string(kPanel) + "/AwardBtn")) << "no bonus offer on the normal level";
    EXPECT_TRUE(Active(std::string(kPanel) + "/StartArea"));
}

TEST_F(MainPanelTest, HiddenTapsOpenTheAboutPanelThenTheTestButtons) {
    LoadLevel("Scene_1");
    MainPanel& panel = *Panel();
    const std::string coin = kPanel + std::string("/CoinBar/Coin"), level = kPanel + std::string("/LevelBg");
    // Settling is set to 0, so each tap takes two frames, just enough for the press and its
    // release to be handled one after the other.
    auto taps = [&](const std::string& path, int n) {
        for (int i = 0; i < n; ++i) Click(path, 0);
    };
    // One tap short of the first pair: nothing.
    taps(coin, panel.sthAboutTaps_l);
    // The level plate needs one tap more than sthAboutTaps_c, while the coin needs exactly
    // sthAboutTaps_l. After this line the pair is therefore one tap short.
    taps(level, panel.sthAboutTaps_c);
    EXPECT_FALSE(Active(std::string(kPanel) + "/SthPanel"));
    taps(level, 1);
    EXPECT_TRUE(Active(std::string(kPanel) + "/SthPanel"));
    // Opening the panel sets both counters back to 0. Without that, the taps of the second
    // sequence would be added to those of the first and meet the wrong pair.
    EXPECT_EQ(panel.cl_l, 0);
    EXPECT_EQ(panel.cl_c, 0);
    // Closed by hand so that the check after the second sequence can tell whether those taps
    // opened it again.
    Of("/SthPanel")->SetActive(false);

    taps(coin, panel.sthTestTaps_l);
    taps(level, panel.sthTestTaps_c + 1);
    EXPECT_TRUE(Active(std::string(kPanel) + "/LastBtn"));
    EXPECT_TRUE(Active(std::string(kPanel) + "/NextBtn"));
    EXPECT_FALSE(Active(std::string(kPanel) + "/SthPanel"));
    Click(kPanel + std::string("/NextBtn"), 2);
    // The test button moves the profile as well as the scene: from level 1 to 2, and so to
    // Scene_2.
    EXPECT_EQ(Data()->levelId, 2);
    EXPECT_EQ(engine->ActiveScene().Name(), "Scene_2");
}

TEST_F(MainPanelTest, SoundAndVibrationTogglesFollowTheProfile) {
    LoadLevel("Scene_1");
    Button* sound = Of("/SetBg/SoundGroup/Sound")->GetComponent<Button>();
    Button* shake = Of("/SetBg/SoundGroup/Shake")->GetComponent<Button>();
    EXPECT_FALSE(Active(std::string(kPanel) + "/SetBg/SoundGroup/Sound/Off"));
    // Pressed through the component and not by path, so the settings need not be unfolded first.
    // The "Off" picture is the reverse of the profile's flag and must change within the press, as
    // no frame runs in between.
    sound->Click();
    EXPECT_FALSE(Data()->IsCanPlaySounEffect());
    EXPECT_TRUE(Active(std::string(kPanel) + "/SetBg/SoundGroup/Sound/Off"));
    shake->Click();
    EXPECT_FALSE(Data()->IsCanShake());
    EXPECT_TRUE(Active(std::string(kPanel) + "/SetBg/SoundGroup/Shake/Off"));
    sound->Click();
    EXPECT_TRUE(Data()->IsCanPlaySounEffect());
    EXPECT_FALSE(Active(std::string(kPanel) + "/SetBg/SoundGroup/Sound/Off"));
}

// [SECTION] Guide hands

class MainPanelGuideTest : public MainPanelTest {
protected:
    /// Scene_1 with guide points: the attaching hint from (-150, -200) to (100, 50), the lever
    /// hint from (-300, -500) to (-300, -300).
    void LoadGuidedLevel(int screenHeight = 1920) {
        // A parsed copy, so the changes below do not reach the game's scene file, which the
        // scratch project merely links to.
        Json scene = GameScene("Scene_1");
        for (Json& o : scene["objects"])
            if (o.value("name", "") == "Level") {
                // Relies on the GameManager being the first component listed on the "Level"
                // object.
                Json& gm = o["components"][0];
                gm["isNeedDirect"] = true;
                gm["direct_1"] = "/Guide/D1";
                gm["direct_2"] = "/Guide/D2";
            }
        // Builds one hint: an object with a DirectorControl and its two points as children. The
        // component refers to them by full path, such as "/Guide/D1/P1", so the names must agree
        // with the "Guide" root added below and with direct_1 and direct_2 above.
        auto points = [](const char* name, Json p1, Json p2) {
            std::string root = std::string("/Guide/") + name;
            return Json{{"name", name},
                        {"components", {{{"type", "DirectorControl"}, {"point1", root + "/P1"}, {"point2", root + "/P2"}}}},
                        {"children", {{{"name", "P1"}, {"position", p1}}, {{"name", "P2"}, {"position", p2}}}}};
        };
        // The root is inactive: the points serve as positions for the panel to read and are not
        // meant to be seen or run in the level.
        scene["objects"].push_back({{"name", "Guide"},
                                    {"active", false},
                                    {"children", {points("D1", {-150, -200, 0}, {100, 50, 0}),
                                                  points("D2", {-300, -500, 0}, {-300, -300, 0})}}});
        // The changed copy gets a name of its own, which Project adds to the build list; LoadLevel
        // can find it just because of that.
        Project({}, {{"Scene_Guide", scene}});
        LoadLevel("Scene_Guide", {.level = 2}, Language::English, 1080, screenHeight);
    }
    DirectorControl* Hand(const char* name) { return Of(std::string("/") + name)->GetComponent<DirectorControl>(); }
};

TEST_F(MainPanelGuideTest, HandsFollowTheLevelFromAttachingToTheLevers) {
    LoadGuidedLevel();
    // The points are taken over while the menu is still showing, before any hand is visible.
    EXPECT_EQ(Hand("Direct")->point1->LocalPosition(), (Vec3{-150, -200, 0}));
    EXPECT_EQ(Hand("Direct")->point2->LocalPosition(), (Vec3{100, 50, 0}));
    EXPECT_EQ(Hand("Direct_2")->point1->LocalPosition(), (Vec3{-300, -500, 0}));
    for (const char* d : {"/Direct", "/Direct_2", "/Direct_3", "/Direct_4"}) EXPECT_FALSE(Active(kPanel + std::string(d)));

    Seconds(0.5f);
    StartLevelByButton();
    // One second plus the three frames of the click is 1.05 s, short of the 1.2 s delay; the next
    // 0.3 s brings it to 1.35 s.
    Seconds(1.0f);
    EXPECT_FALSE(Active(std::string(kPanel) + "/Direct")) << "the hand comes 1.2 s after the start";
    Seconds(0.3f);
    EXPECT_TRUE(Active(std::string(kPanel) + "/Direct"));

    Gm()->TriggerClickNext();
    // The attaching hand goes within the call, without a frame in between. The lever hand then
    // comes with its own delay, between 0.5 and 0.8 s later.
    EXPECT_FALSE(Active(std::string(kPanel) + "/Direct"));
    Seconds(0.5f);
    EXPECT_FALSE(Active(std::string(kPanel) + "/Direct_2"));
    Seconds(0.3f);
    EXPECT_TRUE(Active(std::string(kPanel) + "/Direct_2"));
    Gm()->SetGameState(StateType::Success);
    EXPECT_FALSE(Active(std::string(kPanel) + "/Direct_2"));
}

/// Where a guide point stands on the screen (pixels).
Vec2 ScreenOf(const Ref<Transform>& point) { return RectTransform::Of(point.get())->ScreenCenter(); }

TEST_F(MainPanelGuideTest, HandsPointAtTheStepActuallyLeft) {
    LoadGuidedLevel();
    StartLevelByButton();
    Seconds(1.5f);
    ASSERT_TRUE(Active(std::string(kPanel) + "/Direct"));
    Camera& main = *Camera::Main();
    // Cups and target points are objects in the world and the hands are part of the UI, so the two
    // can be compared in screen pixels and not by their positions.
    auto seen = [&](const std::string& path) {
        const Vec3 s = main.WorldToScreenPoint(Obj(path)->transform().Position());
        return Vec2{s.x, s.y};
    };
    auto near = [](Vec2 a, Vec2 b) { return Vec2::Distance(a, b) < 3; };
    // From the first cup to the free point nearest it, whatever the level's own points said.
    EXPECT_TRUE(near(ScreenOf(Hand("Direct")->point1), seen("/Rig/Cup_0")));
    EXPECT_TRUE(near(ScreenOf(Hand("Direct")->point2), seen("/Car/Targets/P0")));

    // The red cup is on: the hand moves on to the yellow cup and the point still free.
    GameManager& gm = *Gm();
    // Grab, attach, release: the same three calls a drag would lead to, made without pointer
    // input. The release is needed before the next cup can be taken up in the same way.
    gm.SetCurrentRopeAndSucker(true, &Obj("/Rig/Cup_0")->transform(), false);
    gm.AttachRopeSuckerToTargetPos(&Obj("/Car/Targets/P0")->transform());
    gm.SetCurrentRopeAndSucker(false, &Obj("/Rig/Cup_0")->transform(), false);
    // The hand is aimed anew as frames run, so it needs one frame to take in the change.
    Frames(1);
    EXPECT_TRUE(near(ScreenOf(Hand("Direct")->point1), seen("/Rig/Cup_1")));
    EXPECT_TRUE(near(ScreenOf(Hand("Direct")->point2), seen("/Car/Targets/P1")));

    // Both on: the lever hand presses the knob of the low side's lever and pulls it down (haul in).
    gm.SetCurrentRopeAndSucker(true, &Obj("/Rig/Cup_1")->transform(), false);
    gm.AttachRopeSuckerToTargetPos(&Obj("/Car/Targets/P1")->transform());
    gm.SetCurrentRopeAndSucker(false, &Obj("/Rig/Cup_1")->transform(), false);
    Seconds(1.0f);
    ASSERT_TRUE(Active(std::string(kPanel) + "/Direct_2"));
    // Which side hangs lower depends on how the load settles, so the expected lever is worked out
    // here: Cup_0 goes with Lever_R and Cup_1 with Lever_Y.
    const bool redLow = Obj("/Rig/Cup_0")->transform().Position().y < Obj("/Rig/Cup_1")->transform().Position().y;
    const std::string knob = std::string("/OptionFloor/Desk/Layout_180/") + (redLow ? "Lever_R" : "Lever_Y") + "/Part_1";
    // The desk is seen through the option floor's own camera. The main camera would give a
    // different pixel for the same knob.
    const Vec3 k = OptionFloor::Instance()->OptionCamera()->WorldToScreenPoint(Obj(knob)->transform().Position());
    const Vec2 p1 = ScreenOf(Hand("Direct_2")->point1), p2 = ScreenOf(Hand("Direct_2")->point2);
    EXPECT_TRUE(near(p1, Vec2{k.x, k.y})) << p1.x << "," << p1.y << " knob " << k.x << "," << k.y;
    EXPECT_NEAR(p2.x, p1.x, 1);
    // Screen y counts upwards, so a smaller y is a pull downwards. The 100 pixels ask for a clear
    // slide and not a mere tremble.
    EXPECT_LT(p2.y, p1.y - 100) << "slides down: the lever hauls in";
}

TEST_F(MainPanelGuideTest, TheBarSaysWhatItMeasuresAndTheHeldLeverWhatItDoes) {
    LoadGuidedLevel();
    StartLevelByButton();
    GameManager& gm = *Gm();
    // Attaches both cups to their points, which leads to the lever phase where the label can be
    // read.
    for (int i = 0; i < 2; ++i) {
        const std::string cup = "/Rig/Cup_" + std::to_string(i), point = "/Car/Targets/P" + std::to_string(i);
        gm.SetCurrentRopeAndSucker(true, &Obj(cup)->transform(), false);
        gm.AttachRopeSuckerToTargetPos(&Obj(point)->transform());
        gm.SetCurrentRopeAndSucker(false, &Obj(cup)->transform(), false);
    }
    Seconds(1.0f);
    Text* label = Of("/ProcessFrame/LabelBg/Label")->GetComponent<Text>();
    EXPECT_EQ(label->GetText(), "Hang it level");
    gm.SetCurrentOptionSelectState(true, &Obj("/OptionFloor/Desk/Layout_180/Lever_Y")->transform());
    gm.isStartSuccessOrFailCheck = false;  // only the words are looked at here: no win in between
    // The sign gives the direction: above 0 pays rope out, below 0 hauls it in. The value is set
    // directly and the label follows it one frame later, while the lever chosen above supplies the
    // colour.
    gm.ropeLengthChangePara = 1;
    Frames(1);
    EXPECT_EQ(label->GetText(), "Paying out the yellow rope");
    gm.ropeLengthChangePara = -1;
    Frames(1);
    EXPECT_EQ(label->GetText(), "Hauling in the yellow rope");
    // With no lever held, the label goes back to saying what the bar measures.
    gm.SetCurrentOptionSelectState(false, nullptr);
    Frames(1);
    EXPECT_EQ(label->GetText(), "Hang it level");
}

// Adds a tip to a copy of Scene_1. The tip waits for the Game state, stays for 2 seconds and
// carries a text in each of the two languages.
class LevelTipTest : public MainPanelGuideTest {
protected:
    void LoadTipLevel(Language language, bool seenBefore) {
        Json scene = GameScene("Scene_1");
        scene["objects"].push_back({{"name", "Tip_Test"},
                                    {"components", {{{"type", "LevelTip"}, {"tipKey", "test"}, {"text", "Drag a cup"},
                                                     {"text_zh", "拖动吸盘"}, {"showOnState", "Game"}, {"seconds", 2}}}}});
        Project({}, {{"Scene_Tip", scene}});
        // The key is "TipSeen_" followed by the tip's tipKey. It is written after Project, which
        // makes the engine, and before the level loads, so the tip finds it from the start.
        if (seenBefore) engine->prefs().SetInt("TipSeen_test", 1);
        LoadLevel("Scene_Tip", {.level = 2}, language);
    }
    bool TipShown() { return Active(std::string(kPanel) + "/Tip"); }
};

TEST_F(LevelTipTest, ShowsAtItsMomentForItsSecondsOnceInItsLanguage) {
    LoadTipLevel(Language::Chinese, false);
    EXPECT_FALSE(TipShown()) << "not on the menu";
    StartLevelByButton();
    Frames(1);
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(Of("/Tip/Text")->GetComponent<Text>()->GetText(), "拖动吸盘");
    // 2.1 s is 126 frames, a little over the tip's 120.
    Seconds(2.1f);
    EXPECT_FALSE(TipShown()) << "gone after its seconds";
    EXPECT_EQ(engine->prefs().GetInt("TipSeen_test"), 1);
    // The state is announced a second time in the same run, so the tip must be held back by its
    // seen mark and not merely by the moment having passed.
    Gm()->SetGameState(StateType::Game);
    Frames(1);
    EXPECT_FALSE(TipShown()) << "the same moment again tells nothing new";
}

TEST_F(LevelTipTest, APlayerWhoHasSeenItIsNotToldAgain) {
    LoadTipLevel(Language::English, true);
    StartLevelByButton();
    Frames(1);
    EXPECT_FALSE(TipShown());
}

TEST_F(LevelTipTest, ATipOfTheSecondPassWaitsForIt) {
    Json scene = GameScene("Scene_9");
    Json& objects = scene["objects"];
    // Searching the printed text of a top-level object also finds a tip nested in its children,
    // and then the whole object goes. erase returns the next element, so the iterator moves on by
    // hand just when nothing was removed.
    for (auto o = objects.begin(); o != objects.end();)  // the level's own hints out of the way
        o = o->dump().find("\"LevelTip\"") != std::string::npos ? objects.erase(o) : o + 1;
    scene["objects"].push_back({{"name", "Tip_Pass"},
                                {"components", {{{"type", "LevelTip"}, {"tipKey", "pass2"}, {"text", "Now the second crane"},
                                                 {"text_zh", "换第二台吊车"}, {"showOnState", "OptionFloor"}, {"onPass", 2}}}}});
    Project({}, {{"Scene_Tip", scene}});
    LoadLevel("Scene_Tip", {.level = 2}, Language::English);
    StartLevelByButton();
    Frames(1);
    Gm()->SetGameState(StateType::OptionFloor);
    Frames(1);
    EXPECT_FALSE(TipShown()) << "the first pass's lever phase";
    // Switches to the second pass by hand. The scene must have a StepExpand, which is why this
    // test starts from Scene_9 and not Scene_1.
    StepExpand::Instance()->SetIsFirstPlayStep2(false);
    // The moment has to be announced again, because the tip looks at the pass when the state is
    // set. That it shows now also proves that the first pass did not mark it as seen.
    Gm()->SetGameState(StateType::OptionFloor);
    Frames(1);
    ASSERT_TRUE(TipShown());
    EXPECT_EQ(Of("/Tip/Text")->GetComponent<Text>()->GetText(), "Now the second crane");
}

TEST_F(MainPanelGuideTest, TallScreensMoveTheLowerHands) {
    struct Case {
        int height;
        Vec3 group, tip;  // expected moves of Direct_3's hand (the pressed picture's parent) and of Direct_4's points
    };
    // At 1920 nothing moves. At 2340 the hand goes from (-230, -560) to (-257, -645), and the two
    // points go from (240, -600) and (240, -630) to (268, -709) and (268, -739).
    const Case kCases[] = {{1920, {0, 0, 0}, {0, 0, 0}}, {2340, {-27, -85, 0}, {28, -109, 0}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.height);
        LoadGuidedLevel(c.height);
        // The usual place is subtracted, leaving the move alone. The checks on the points do the
        // same in place: p1.y + 600 takes away a usual y of -600.
        Vec3 group = Of("/Direct_3/Group/Hand")->transform().LocalPosition() - Vec3{-230, -560, 0};
        Vec3 p1 = Hand("Direct_4")->point1->LocalPosition(), p2 = Hand("Direct_4")->point2->LocalPosition();
        EXPECT_NEAR(group.x, c.group.x, 0.01f);
        EXPECT_NEAR(group.y, c.group.y, 0.01f);
        EXPECT_NEAR(p1.x - 240, c.tip.x, 0.01f);
        EXPECT_NEAR(p1.y + 600, c.tip.y, 0.01f);
        EXPECT_NEAR(p2.x - 240, c.tip.x, 0.01f);
        EXPECT_NEAR(p2.y + 630, c.tip.y, 0.01f);
    }
}

TEST_F(MainPanelGuideTest, CraneCuesSwitchTheLowerHands) {
    LoadGuidedLevel();
    // The two fields are set by hand so that the panel answers the crane cues on this level,
    // without a crane having to be played up to that point.
    Panel()->isNeedDirect = true;
    Panel()->currentToolType = static_cast<int>(GameManager::ToolType::KuangZi);
    using E = GameManager::MyEventType;
    struct Step {
        E event;
        bool direct3, direct4;
    };
    // The order matters, as each step starts from what the last one left. The wrong button comes
    // while Direct_3 is showing and the right button while Direct_4 is, so both clicks are seen to
    // take a hand away.
    const Step kSteps[] = {{E::EnterBtnState, false, true}, {E::OutBtnState, true, false},
                           {E::ClickWrongBtn, false, false}, {E::EnterBtnState, false, true},
                           {E::ClickRightBtn, false, false}};
    for (const Step& s : kSteps) {
        // The panel handles the event within the call, so the hands are checked without running a
        // frame.
        Gm()->TriggerMyEvent(s.event);
        EXPECT_EQ(Active(std::string(kPanel) + "/Direct_3"), s.direct3) << static_cast<int>(s.event);
        EXPECT_EQ(Active(std::string(kPanel) + "/Direct_4"), s.direct4) << static_cast<int>(s.event);
    }
}

}  // namespace
}  // namespace hoist
