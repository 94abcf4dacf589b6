// The result panel on the game's own level scenes: its two faces, the tool progress, skipping a
// lost level by video, trying again, and the scene that follows (next level, bonus level, claw
// machine, the home offer).

#include "ui/over_panel.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/engine_fixture.h"
#include "tests/ui/result_panel_fixture.h"
#include "ui/ani_collection.h"

namespace hoist::test {
namespace {

// These absolute object paths go to Obj() or Active(). Active() answers false when nothing is
// found at a path, while Obj(path)->... needs the object to exist, so a path must change here
// together with the scene's object names.
constexpr const char* kSuccess = "/UIRoot/OverPanel/Success";
constexpr const char* kFailed = "/UIRoot/OverPanel/Failed";
constexpr const char* kSkip = "/UIRoot/OverPanel/Failed/SkipBtn";
constexpr const char* kNoThanks = "/UIRoot/OverPanel/Failed/NoThanksBtn";
constexpr const char* kNoVideo = "/UIRoot/OverPanel/Success/MultiCoin/NoVideoBtn";

// Tests run in one order: Start() builds the engine, Load() makes Data() and Gm() available, then
// the panel is opened by a loss, a replay or WinByState(). Settings the panel reads on opening go
// between Load() and that step. Another Start() destroys the engine, so objects and references
// taken before it must not be used afterwards.
class OverPanelTest : public ResultPanelTest {
protected:
    /// Starts the level and loses it through the controller; waits for the failure face.
    void LoseLevel() {
        // The level is started and given a frame before it is failed. Unlike WinByState(), which
        // shows the panel itself, this leaves the opening to the controller.
        Gm().TriggerStartBtn();
        Frames(1);
        Gm().OptionFailed();
        // A fatal assertion in a helper returns only from the helper, so the calling test carries
        // on even when the panel never opened.
        ASSERT_TRUE(RunUntil([&] { return Active(kOver); })) << "the result panel never opened";
    }
    /// Waits until the failure face's buttons have grown in (0.2 + 0.2 + 2.2 + 0.2 s).
    void WaitForFailedButtons() { Seconds(2.9f); }
    Text& TextAt(const std::string& path) { return *Obj(path)->GetComponent<Text>(); }
};

// [SECTION] Faces

TEST_F(OverPanelTest, AWonReplayShowsTheSuccessFaceAndTheBaseRewardLeadsToTheNextLevel) {
    Start();
    Load("Scene_1");
    // The replay is fed in by a hook before each frame, so it only advances while RunUntil() steps
    // the engine.
    Play("Scene_1", "win");
    ASSERT_TRUE(RunUntil([&] { return Active(kOver); }, 30)) << "the win replay never opened the result panel";
    EXPECT_TRUE(Active(kSuccess));
    EXPECT_FALSE(Active(kFailed));
    EXPECT_EQ(GlobalDate::gameState, GameState::SUCCESS);
    EXPECT_EQ(Data().levelId, 2) << "the controller moves the level on before the panel opens";
    EXPECT_TRUE(RunUntil([&] { return Active("/UIRoot/OverPanel/Success/LevelProgress"); }, 1))
        << "the progress row steps forward on the success face";

    WaitForBlock();
    Seconds(2.2f);  // the base reward is offered 2.2 s after the multiplied one
    Click(kNoVideo);
    EXPECT_EQ(Sdk().Count("Open", "level_win"), 1) << "the base reward comes with the level_win interstitial";
    // The name is asked from the loader instead of being written out, so the test still holds when
    // the level order table changes.
    const std::string next = LevelScene(2);
    ASSERT_TRUE(RunUntil([&] { return SceneName() == next; }, 4)) << next;
    // The profile starts with 50 coins and the base reward adds 500.
    EXPECT_EQ(Data().coinAllNum, 50 + 500);
    EXPECT_FALSE(Obj(kOver)->ActiveSelf());
    // The level went from 1 to 2 before the panel opened; leaving the panel must not move it a
    // second time.
    EXPECT_EQ(Data().levelId, 2);
}

TEST_F(OverPanelTest, ALostLevelShowsTheFailureFaceWithTheSkipOnlyWhenItsVideoIsReady) {
    // Each pass starts a fresh engine, so the first pass leaves no opened panel behind for the
    // second.
    for (bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "pass_kwup ready" : "pass_kwup not ready");
        Start();
        Load("Scene_1");
        // Readiness is set before the loss so that it already holds when the panel opens and
        // decides on the skip button.
        Sdk().SetReady("pass_kwup", ready);
        LoseLevel();
        EXPECT_TRUE(Active(kFailed));
        EXPECT_FALSE(Active(kSuccess));
        EXPECT_EQ(GlobalDate::gameState, GameState::FAIL);
        // The grow-in takes 2.8 s in total; the helper waits 2.9 s, which is 174 frames, leaving
        // about six to spare.
        WaitForFailedButtons();
        EXPECT_EQ(Active(kSkip), ready);
        EXPECT_TRUE(Active(kNoThanks));
        // A button can be active while it is still growing, so the scale of 1 is what shows the
        // animation has finished.
        EXPECT_FLOAT_EQ(Obj(kNoThanks)->transform().LocalScale().x, 1);
        if (ready) {
            EXPECT_TRUE(Obj(kSkip)->GetComponent<AniCollection>()->Enabled()) << "the skip button breathes";
        }
        EXPECT_FALSE(Obj("/UIRoot/OverPanel/MoreGame")->ActiveSelf()) << "more games only on OPPO";
        EXPECT_EQ(Sdk().Count("Open", "extra_fail"), 0) << "no interstitial at showing outside OPPO";
    }
}

// A button of the failure face is live exactly while it is drawn: on every frame from the face's
// opening until both have grown in, a finger's tap at the button's centre (through the input
// layer, in a child forked at that frame) skips or replays the level exactly when the button is
// on screen there.
TEST_F(OverPanelTest, TheFailureFacesButtonsTakeTapsFromTheFrameTheyAreDrawn) {
    Start();
    Load("Scene_1");
    LoseLevel();
    const int level = Data().levelId;
    int drawnFrames[2] = {0, 0};
    for (int frame = 0; frame < 60 * 3; ++frame, Frames(1)) {
        SCOPED_TRACE("frame " + std::to_string(frame) + " of the failure face");
        const char* const buttons[2] = {kSkip, kNoThanks};
        for (int b = 0; b < 2; ++b) {
            GameObject* button = Obj(buttons[b]);
            const bool drawn = button->ActiveInHierarchy() && button->transform().LocalScale().x > 0;
            drawnFrames[b] += drawn;
            const Vec2 at = dynamic_cast<RectTransform&>(button->transform()).ScreenCenter();
            Child child;
            int fd = -1;
            ASSERT_TRUE(ForkReporting(child, fd, [&](int out) {
                log::SetStderrEnabled(false);
                engine->input().FeedPointerDown(at);
                Frames(1);
                engine->input().FeedPointerUp(at);
                Frames(3);  // the skip's video ends with success on the next frame
                // The skip moves the level on; the replay leaves the panel for the level again.
                const char took = b == 0 ? Data().levelId == level + 1 : !Active(kOver);
                if (write(out, &took, 1) != 1) _exit(3);
                _exit(0);
            }));
            char took = 0;
            const bool reported = read(fd, &took, 1) == 1;
            close(fd);
            waitpid(child.pid, &child.status, 0);
            child.pid = -1;
            ASSERT_TRUE(reported) << buttons[b];
            EXPECT_EQ(took != 0, drawn) << buttons[b] << (drawn ? " is drawn but takes no tap" : " takes a tap unseen");
        }
    }
    EXPECT_GT(drawnFrames[0], 140) << "the skip grows in within half a second";
    EXPECT_GT(drawnFrames[1], 0) << "the replay button comes 2.6 s after the face";
}

TEST_F(OverPanelTest, OnTheOppoChannelTheMoreGamesButtonAndTheExtraInterstitialCome) {
    Start();
    Load("Scene_1");
    // The channel has to be set before the loss, because the button and the interstitial are
    // checked as soon as the panel is up.
    GlobalDate::gameChannel = Channel::OPPO;
    LoseLevel();
    EXPECT_TRUE(Obj("/UIRoot/OverPanel/MoreGame")->ActiveSelf());
    EXPECT_EQ(Sdk().Count("Open", "extra_fail"), 1);
    WaitForFailedButtons();
    Click("/UIRoot/OverPanel/MoreGame");
    EXPECT_EQ(Sdk().Count("ShowMoreGames"), 1);
}

// [SECTION] Skip and try again

TEST_F(OverPanelTest, SkippingByVideoMovesTheLevelOnOnceAndPlaysTheSuccessFace) {
    Start();
    Load("Scene_1");
    LoseLevel();
    WaitForFailedButtons();
    // Clearing the log here ties the lines found below to the skip click, not to the loading or
    // the loss.
    logs.Clear();
    Click(kSkip);
    Frames(2);  // the stand-in ends the video on the next frame
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "btnIndex:1"));
    EXPECT_EQ(Data().levelId, 2);
    // The same panel turns from the failure face to the success face; it is not closed and opened
    // again.
    EXPECT_TRUE(Over().isSuccess);
    EXPECT_TRUE(Active(kSuccess));
    EXPECT_FALSE(Active(kFailed));

    // A second grant of the same reward (a late host message) moves nothing.
    GameBridge::CallBackEvent.Invoke(CallBackType::VedioSkipFailedPanel, "");
    // The first grant took the level from 1 to 2. If the repeat counted as well, this would read 3
    // and a level would be lost to the player.
    EXPECT_EQ(Data().levelId, 2);
    EXPECT_TRUE(logs.Contains("VedioSkipFailedPanel ignored"));

    WaitForBlock();
    EXPECT_TRUE(Active(kBlock)) << "the full success sequence follows the skip";
}

TEST_F(OverPanelTest, AFailedSkipVideoGivesNothingAndTheGuardRefusesAQuickSecondClick) {
    Start();
    Load("Scene_1");
    LoseLevel();
    WaitForFailedButtons();
    // The result is set before the click because the video ends on the next frame. The toast
    // expected below says that the video ad was not watched to the end.
    Sdk().SetNextResult(1);
    Click(kSkip);
    Frames(2);
    EXPECT_TRUE(logs.Contains("toast: 视频广告未观看完整！"));
    EXPECT_EQ(Data().levelId, 1);
    EXPECT_TRUE(Active(kFailed));

    // With the four frames already stepped, the second click comes a little over a second after
    // the first, still within the time the guard refuses. Its toast says the action is too
    // frequent.
    Seconds(1.0f);
    logs.Clear();
    Click(kSkip);
    EXPECT_TRUE(logs.Contains("toast: 操作过于频繁"));
    // The count stays at the first click's one, so the refused click never reached the SDK.
    EXPECT_EQ(Sdk().Count("Open", "pass_kwup"), 1);
}

TEST_F(OverPanelTest, NoThanksReplaysTheSameLevelOrTheSameBonusLevel) {
    struct Case {
        const char* scene;
        bool bonus;
    };
    for (const Case& c : {Case{"Scene_2", false}, Case{"Bonus_1", true}}) {
        SCOPED_TRACE(c.scene);
        // The fields not named keep their defaults, so both cases start with 50 coins and bonus
        // level 1.
        Start(Profile{.levelId = c.bonus ? 1 : 2, .bonusState = c.bonus});
        Load(c.scene);
        LoseLevel();
        WaitForFailedButtons();
        Click(kNoThanks);
        EXPECT_EQ(Sdk().Count("Open", "level_fail"), 1);
        EXPECT_TRUE(Data().CurentStartFromFailedPanel);
        EXPECT_FALSE(Obj(kOver)->ActiveSelf());
        Frames(2);
        EXPECT_EQ(SceneName(), c.scene);
        EXPECT_EQ(Data().levelId, c.bonus ? 1 : 2);
    }
}

TEST_F(OverPanelTest, SkippingALostBonusLevelMovesTheNormalLevelAndStaysInTheBonusState) {
    // The normal level number and the bonus level number are stored separately. The skip raises
    // the normal one from 3 to 4 although a bonus scene is being played.
    Start(Profile{.levelId = 3, .bonusLevelId = 1, .bonusState = true});
    Load("Bonus_1");
    LoseLevel();
    WaitForFailedButtons();
    Click(kSkip);
    Frames(2);
    EXPECT_EQ(Data().levelId, 4);
    WaitForBlock();
    Seconds(2.2f);
    Click(kNoVideo);
    // The panel hides some time after the click, so the test waits for that first and then gives
    // the scene change two frames.
    ASSERT_TRUE(RunUntil([&] { return !Obj(kOver)->ActiveSelf(); }, 4));
    Frames(2);
    EXPECT_TRUE(Data().currentIsInBonusState);
    EXPECT_EQ(SceneName(), BonusScene(1));
}

// [SECTION] Tool progress

TEST_F(OverPanelTest, ToolIndexAndPercentagesWithTheDefaultPacing) {
    Start();
    Load("Scene_1");
    // Load() must come first, since the numbers are written into the live GameData.
    UseDefaultPacing();
    WinByState();  // the panel takes the profile's pacing numbers when shown
    const OverPanel& panel = Over();
    struct Case {
        int level, index, start, end;
    };
    // The default pacing gives two levels per tool up to level 2, three up to level 14, then four.
    // Level 5 is the third level of the row 3 to 5, so it runs from 68 to 100: steps of 34, with
    // the last one ending at 100. Level 15 opens row 7 with steps of 25.
    static const Case kCases[] = {
        {1, 2, 0, 50},  {2, 2, 50, 100}, {3, 3, 0, 34},  {5, 3, 68, 100}, {6, 4, 0, 34},  {8, 4, 68, 100},
        {9, 5, 0, 34},  {12, 6, 0, 34},  {14, 6, 68, 100}, {15, 7, 0, 25}, {18, 7, 75, 100}, {19, 8, 0, 25},
        {22, 8, 75, 100},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(panel.GetCurrUnlockSkinIndex(c.level), c.index) << "level " << c.level;
        OverPanel::ToolPercent p = panel.GetToolPercent(c.level);
        EXPECT_EQ(p.start, c.start) << "level " << c.level;
        EXPECT_EQ(p.end, c.end) << "level " << c.level;
    }
}

TEST_F(OverPanelTest, EveryLevelUpToThirtyShowsAToolInBothVariants) {
    // A tool row is shown while its index is below the row count of the tool order table: the
    // shipped tables last through level 30 with either variant's pacing numbers.
    Start();
    Load("Scene_1");
    WinByState();
    OverPanel& panel = Over();
    auto rows = [](const char* table) {
        std::ifstream in(kGameAssets / "Resources/Config" / (std::string(table) + ".xml"));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int n = 0;
        for (std::size_t at = text.find("<ToolIDData "); at != std::string::npos; at = text.find("<ToolIDData ", at + 1))
            ++n;
        return n;
    };
    struct Variant {
        const char* table;
        std::array<int, 8> pacing;
    };
    static const Variant kVariants[] = {{"ToolIDData", {2, 1, 2, 3, 1, 14, 4, 2}},
                                        {"ToolIDData_New", {4, 2, 4, 4, 2, 16, 4, 2}}};
    for (const Variant& v : kVariants) {
        const auto& p = v.pacing;
        panel.SetSomeToolAwardSorderData(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        const int count = rows(v.table);
        for (int level = 1; level <= 30; ++level)
            EXPECT_LT(panel.GetCurrUnlockSkinIndex(level), count) << v.table << ", level " << level;
    }
    EXPECT_EQ(Data().toolNum, rows("ToolIDData_New")) << "the release variant's table is the one in force";
}

TEST_F(OverPanelTest, WinningFillsTheToolOfItsRowFromItsStartToItsEnd) {
    // Level 5 just won with the default pacing: tool row 3 of the order table ("_New": tool 4),
    // 68% -> 100%.
    Start(Profile{.levelId = 5});
    Load("Scene_1");
    UseDefaultPacing();
    // This also moves the stored level to 6 before the panel opens. The progress must still be
    // that of level 5: level 6 would give row 4 and start at 0%.
    WinByState();
    ASSERT_TRUE(RunUntil([&] { return !TextAt("/UIRoot/OverPanel/Success/ToolName").GetText().empty(); }, 3));
    EXPECT_EQ(Over().currentTooInex, 3);
    EXPECT_EQ(Obj("/UIRoot/OverPanel/Success/ToolBg")->GetComponent<Image>()->GetSprite()->name, "tool_4_0");
    EXPECT_EQ(Obj("/UIRoot/OverPanel/Success/ToolBg/ToolFill")->GetComponent<Image>()->GetSprite()->name, "tool_4_1");
    EXPECT_EQ(TextAt("/UIRoot/OverPanel/Success/ToolName").GetText(), "Claw Clamp");
    EXPECT_EQ(Over().currentProgress, 68);
    EXPECT_EQ(TextAt("/UIRoot/OverPanel/Success/ToolPercent").GetText(), "68%");
    // Two waits are needed: the flag has to rise before its fall means anything, as waiting for
    // false alone could end before the count had begun.
    ASSERT_TRUE(RunUntil([&] { return Over().isNeedUpdateProgressNum; }, 1));
    ASSERT_TRUE(RunUntil([&] { return !Over().isNeedUpdateProgressNum; }, 3));
    EXPECT_EQ(TextAt("/UIRoot/OverPanel/Success/ToolPercent").GetText(), "100%");
    EXPECT_FLOAT_EQ(Obj("/UIRoot/OverPanel/Success/ToolBg/ToolFill")->GetComponent<Image>()->FillAmount(), 1);
    WaitForBlock();
}

TEST_F(OverPanelTest, TheFirstShowingCountsWithTheProfilesPacingNumbers) {
    // A/B index 1 numbers (4, 2, 4, 4, 2, 16, 4, 2): level 9 fills tool row 4 ("_New": tool 3),
    // 0% -> 25%. The panel's own defaults would have said row 5.
    Start(Profile{.levelId = 9});
    Load("Scene_1");
    WinByState();
    ASSERT_TRUE(RunUntil([&] { return Over().isNeedUpdateProgressNum; }, 3));
    // With four levels per tool, levels 1 to 4 fill row 2, 5 to 8 row 3 and 9 to 12 row 4, so
    // level 9 is the first quarter. The default pacing would end at 34% instead of 25%.
    EXPECT_EQ(Over().currentTooInex, 4);
    EXPECT_EQ(TextAt("/UIRoot/OverPanel/Success/ToolName").GetText(), "Cargo Frame");
    ASSERT_TRUE(RunUntil([&] { return !Over().isNeedUpdateProgressNum; }, 3));
    EXPECT_EQ(TextAt("/UIRoot/OverPanel/Success/ToolPercent").GetText(), "25%");
}

// [SECTION] The next scene

TEST_F(OverPanelTest, TheClawMachineIsDueButNotBuiltSoTheNextLevelComesWithAWarning) {
    // A/B index 1, level 9 won: third of a row of four, the claw machine is next. Every tool
    // shown (toolNum 0) leaves the tool steps out but the row still decides.
    for (bool toolsLeft : {true, false}) {
        SCOPED_TRACE(toolsLeft ? "with tool progress" : "every tool shown");
        // The game's assets with a build list that leaves the claw machine out.
        namespace fs = std::filesystem;
        fs::path dir = test::ScratchRoot() / "over-panel-no-wwj";
        // Removing the directory deletes the links themselves and not the assets they point to, so
        // each pass can rebuild it.
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::create_directory_symlink(kGameAssets / "Resources", dir / "Resources");
        fs::create_directory_symlink(kGameAssets / "Scenes", dir / "Scenes");
        nlohmann::json project = nlohmann::json::parse(std::ifstream(kGameAssets / "project.json"));
        std::erase(project["scenes"].get_ref<nlohmann::json::array_t&>(), "Game_wwj");
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before Start() builds an engine on it.
        std::ofstream(dir / "project.json") << project.dump();
        Start(Profile{.levelId = 9}, dir);
        Load("Scene_1");
        // This comes after Load(), which provides the data, and before the win, when the panel
        // reads it.
        if (!toolsLeft) Data().toolNum = 0;
        WinByState();
        WaitForBlock();
        EXPECT_TRUE(Over().isNeedEnterWWJScene);
        Seconds(2.2f);
        logs.Clear();
        Click(kNoVideo);
        ASSERT_TRUE(RunUntil([&] { return !Obj(kOver)->ActiveSelf(); }, 4));
        EXPECT_EQ(logs.Count("claw machine scene Game_wwj is not in the build list; going on to the next level"), 1);
        Frames(2);
        // Level 9 was won and the number moved on to 10, so the fallback goes to the level that
        // would have come anyway.
        EXPECT_EQ(SceneName(), LevelScene(10));
    }
}

TEST_F(OverPanelTest, TheClawMachineSceneLoadsWhenItIsBuilt) {
    // The game's assets with a build list that also names a small claw-machine scene.
    namespace fs = std::filesystem;
    fs::path dir = test::ScratchRoot() / "over-panel-wwj";
    fs::remove_all(dir);
    // Scenes is a real directory here, filled with one link per file, so that a test scene can be
    // placed among the game's own.
    fs::create_directories(dir / "Scenes");
    fs::create_directory_symlink(kGameAssets / "Resources", dir / "Resources");
    // The game's own claw-machine scene is left out (writing the small one through its link
    // would overwrite it).
    for (const auto& entry : fs::directory_iterator(kGameAssets / "Scenes"))
        if (entry.path().filename() != "Game_wwj.json")
            fs::create_symlink(entry.path(), dir / "Scenes" / entry.path().filename());
    std::ofstream(dir / "Scenes/Game_wwj.json") << R"({"objects": [{"name": "ClawMachine"}]})";
    nlohmann::json project = nlohmann::json::parse(std::ifstream(kGameAssets / "project.json"));
    auto& scenes = project["scenes"].get_ref<nlohmann::json::array_t&>();
    // The name is added only when absent, so the build list never holds it twice.
    if (std::find(scenes.begin(), scenes.end(), "Game_wwj") == scenes.end()) scenes.push_back("Game_wwj");
    std::ofstream(dir / "project.json") << project.dump();

    // Level 12 with every ad ready is a case where the home offer would normally come, which gives
    // the check on the closed popup its meaning.
    Start(Profile{.levelId = 12}, dir);
    Load("Scene_1");
    GameObject* home = engine->CreateObject("UnlockHomePanel", &Obj("/UIRoot")->transform());
    home->SetActive(false);
    // The flag is set by hand and the leaving step called directly, so no win, reward or pacing
    // plays a part.
    Over().isNeedEnterWWJScene = true;
    Over().HidePanelAndChangeLevelScene();
    Frames(2);
    EXPECT_EQ(SceneName(), "Game_wwj");
    EXPECT_FALSE(home->ActiveSelf()) << "no home offer on the way to the claw machine";
}

TEST_F(OverPanelTest, TheHomeOfferComesOverLevelsTwoMoreThanAMultipleOfFiveAfterSix) {
    struct Case {
        int levelId;
        bool giftReady;
        bool offered;
        bool bonus = false;  // a bonus level comes next: the offer waits for a normal level's menu
    };
    // Levels 12 and 7 leave 2 when divided by 5 and lie above 6. Level 2 leaves 2 but is too
    // early, and 11 leaves 1. The last two cases are level 12 with the gift video not ready and
    // with a bonus level next.
    static const Case kCases[] = {{12, true, true}, {7, true, true}, {2, true, false}, {11, true, false},
                                  {12, false, false}, {12, true, false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE("levelId " + std::to_string(c.levelId) + (c.giftReady ? "" : ", gift_kwup not ready"));
        Start(Profile{.levelId = c.levelId, .bonusState = c.bonus});
        Load("Scene_1");
        GameObject* home = Obj("/UIRoot/UnlockHomePanel");
        ASSERT_TRUE(home) << "the UI root carries the home unlock popup";
        ASSERT_FALSE(home->ActiveSelf());
        Sdk().SetReady("gift_kwup", c.giftReady);
        // No win is played, so the stored level is used as it stands: it decides the offer and
        // names the scene that follows.
        Over().HidePanelAndChangeLevelScene();
        // This is checked before any frame runs, so the popup has to open within the call itself.
        EXPECT_EQ(home->ActiveSelf(), c.offered);
        home->SetActive(false);
        Frames(2);
        if (!c.bonus) { EXPECT_EQ(SceneName(), LevelScene(c.levelId)); }
    }
}

}  // namespace
}  // namespace hoist::test
