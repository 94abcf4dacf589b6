// The loading screen: when it leaves for the level, the 5 s limit, the bonus state, the A/B test
// panel, and the whole start-up of the game binary.

#include "flow/loading_panel.h"

#include <cmath>
#include <string>

#include "ads/game_bridge.h"
#include "platform/ui/ui_service.h"
#include "profile/game_data.h"
#include "profile/player_config.h"
#include "tests/flow/game_assets_fixture.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

class LoadingScreenTest : public test::GameAssetsTest {
protected:
    /// The game's boot and loading scenes before two bare level scenes, the store seeded by
    /// `seed`. With `abTestPanel`, the bridge leaves the A/B choice to the loading screen, so
    /// nothing reports the data ready. Runs the boot screen until the loading screen's first frame.
    void StartUp(bool abTestPanel, const std::function<void(Prefs&)>& seed = {}) {
        UseGameScene("Boot");
        UseGameScene("Loading");
        Scene("Scene_1", R"({"objects": [{"name": "Level"}]})");
        Scene("Bonus_1", R"({"objects": [{"name": "Bonus"}]})");
        StartGame(R"(["Boot", "Loading", "Scene_1", "Bonus_1"])");
        if (seed) seed(engine->prefs());
        ASSERT_TRUE(engine->LoadSceneNow(0)) << ::testing::PrintToString(engine->SceneErrors());
        ASSERT_NE(GameBridge::Instance(), nullptr);
        GameBridge::Instance()->IsNeedOpenABTestPanel = abTestPanel;
        for (int i = 0; i < 300 && engine->ActiveScene().Name() == "Boot"; ++i) Frames(1);
        ASSERT_EQ(engine->ActiveScene().Name(), "Loading");
        Frames(1);
        panel = LoadingPanel::Instance();
        ASSERT_NE(panel, nullptr);
    }
    /// Frames until the loading scene is gone (at most `limit`); the frames run.
    int RunUntilLeft(int limit = 600) {
        int frames = 0;
        while (frames < limit && engine->ActiveScene().Name() == "Loading") Frames(1), ++frames;
        return frames;
    }
    static int FramesOf(double seconds) { return static_cast<int>(std::lround(seconds * 60)); }

    LoadingPanel* panel = nullptr;
};

TEST_F(LoadingScreenTest, LeavesWhenTheBarIsFullAndTheDataReadyOrAtFiveSeconds) {
    struct Case {
        bool abTestPanel;    // nothing reports the data ready by itself
        double readyAt;      // seconds into the loading screen the test reports it ready; < 0: never
        double leaveAt;      // seconds into the loading screen it leaves
        const char* why;
    };
    static const Case kCases[] = {
        {false, -1, 1 / 0.3, "the usual start: the data is ready before the screen, the bar sets the pace"},
        {true, 2.0, 1 / 0.3, "ready while the bar fills: the full bar leaves"},
        {true, 4.0, 4.0, "ready after the bar is full: it leaves right then"},
        {true, -1, 5.0, "never reported ready: at 5 s the screen loads the data itself and leaves"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        StartUp(c.abTestPanel);
        GameData* data = GameData::Instance();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->LoadDataDone(), !c.abTestPanel);
        int frames = 2;  // the frame the screen came in (its first frame) and one more, in StartUp
        if (c.readyAt >= 0) {
            frames += RunUntilLeft(FramesOf(c.readyAt) - frames);
            ASSERT_EQ(engine->ActiveScene().Name(), "Loading");
            data->StartLoadData();
        }
        frames += RunUntilLeft();
        EXPECT_EQ(engine->ActiveScene().Name(), "Scene_1");
        // Frames counted from the one the screen came in; the level comes in at the start of the
        // frame after the one that asked for it.
        EXPECT_NEAR(frames, FramesOf(c.leaveAt) + 1, 2) << frames << " frames";
        EXPECT_TRUE(data->LoadDataDone());
        EXPECT_EQ(Sdk().Count("SendEvent", "app_loading_show"), 2) << "boot and loading screens";
        EXPECT_EQ(Sdk().Count("SendEvent", "app_home_show"), 2) << "each screen once it is replaced";
        EXPECT_EQ(engine->prefs().GetInt("ShowgameMenu"), 2);
    }
}

TEST_F(LoadingScreenTest, TheLevelSceneFollowsTheStoredBonusState) {
    struct Case {
        int bonusState;
        const char* scene;
    };
    for (const Case& c : {Case{0, "Scene_1"}, Case{1, "Bonus_1"}}) {
        StartUp(false, [&](Prefs& p) { p.SetInt("BonusState", c.bonusState); });
        RunUntilLeft();
        EXPECT_EQ(engine->ActiveScene().Name(), c.scene) << "BonusState " << c.bonusState;
    }
}

TEST_F(LoadingScreenTest, TheABTestPanelStoresTheChoiceAndStartsTheDataLoad) {
    StartUp(true);
    GameObject* ab = engine->FindByPath("/LoadingCanvas/ABTest");
    ASSERT_NE(ab, nullptr);
    EXPECT_FALSE(ab->ActiveSelf()) << "shown only by a test build's scene";
    ab->SetActive(true);
    auto click = [&](const char* path) {
        EXPECT_EQ(engine->Service<UiService>().ClickByPath(path), "");
        Frames(2);
    };
    Text* level = At<Text>("/LoadingCanvas/ABTest/LevelRow/Value");
    Text* bonus = At<Text>("/LoadingCanvas/ABTest/BonusRow/Value");
    click("/LoadingCanvas/ABTest/LevelRow/Switch");
    EXPECT_EQ(level->GetText(), "1");
    click("/LoadingCanvas/ABTest/BonusRow/Switch");
    EXPECT_EQ(bonus->GetText(), "1");
    click("/LoadingCanvas/ABTest/LevelRow/Switch");
    EXPECT_EQ(level->GetText(), "0");
    EXPECT_FALSE(GameData::Instance()->LoadDataDone());

    click("/LoadingCanvas/ABTest/ConfirmBtn");
    EXPECT_FALSE(ab->ActiveSelf());
    EXPECT_EQ(engine->prefs().GetInt("player_ab_1", -1), 0);
    EXPECT_EQ(engine->prefs().GetInt("bonus_ab_1", -1), 1);
    EXPECT_EQ(engine->prefs().GetInt("GetABDone_1", -1), 1);
    EXPECT_EQ(PlayerConfigManager::Instance()->GetSorderIndex(), 0);
    EXPECT_TRUE(GameData::Instance()->LoadDataDone());
    EXPECT_EQ(GameData::Instance()->level_enterStage_2, 14) << "index 0 keeps the first pacing set";
    RunUntilLeft();
    EXPECT_EQ(engine->ActiveScene().Name(), "Scene_1");
}

TEST(StartUp, TheGameStartsFromTheBootSceneIntoLevelOneOnAFreshProfile) {
    std::filesystem::path data = test::ScratchRoot() / "start-up-fresh-profile";
    std::filesystem::remove_all(data);
    test::RunResult run = test::RunHoist("--headless --frames 400 --data-dir " + data.string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    std::string exit = test::ExitLine(run.out);
    EXPECT_NE(exit.find("\"scene\":\"Scene_1\""), std::string::npos) << run.out;
    EXPECT_NE(exit.find("\"levelId\":1"), std::string::npos) << exit;
    EXPECT_NE(run.out.find("渠道：csj"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace hoist
