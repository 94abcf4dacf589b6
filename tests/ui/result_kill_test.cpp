// A game killed (SIGKILL) at any frame while a won level's result panel is up, or a won bonus
// level's reward panel, pays the reward exactly once: the next start pays what was still owed (the
// base reward, or the multiplied one once the video paid it, less the coins already landed), the
// offer does not come back, and a start after that pays nothing more. Quitting through the exit
// panel pays it before the game ends.
//
// The level is won and the reward taken by video in this process, on a store in memory. After
// every frame of the panel it forks: the child moves onto a store file of its own (the profile as
// it is then), plays one more frame and is killed; a second child starts the game afresh on that
// file, twice.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ads/native_ad_manger.h"
#include "level/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input_script.h"
#include "platform/core/log.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui_service.h"
#include "profile/game_data.h"
#include "tests/support/child_process.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/store_file.h"
#include "ui/ui_manager.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

constexpr int kStartCoins = 100;

/// Coins and the reward owed, as a store holds them.
struct Purse {
    int level = 0, coins = 0, owed = 0;
    bool owedRecord = false;
    int bonusState = 0;
};

Purse Read(const Prefs& store) {
    Purse p;
    const std::string main = store.GetString(StringManager::GameMainData);
    p.level = std::atoi(main.c_str());
    p.coins = std::atoi(main.substr(main.find('/') + 1).c_str());
    p.owedRecord = store.HasKey(StringManager::RewardOwed);
    p.owed = std::atoi(store.GetString(StringManager::RewardOwed).c_str());
    p.bonusState = store.GetInt(StringManager::BonusState, 0);
    return p;
}

struct Case {
    const char* scene;    // the level won
    bool bonus;           // a bonus level, paid on the reward panel
    const char* panel;    // the panel that pays
    const char* video;    // its video button
    int frames;           // about how long the panel is up (frames), from its opening to the next level
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.panel; }

class ResultKillTest : public test::GameSceneTest, public ::testing::WithParamInterface<Case> {
protected:
    /// The level won by its replay from the scene's first frame, then the video button pressed
    /// once it has grown; true once the panel has left the level.
    void Drive(Engine& e) {
        const Case& c = GetParam();
        if (e.ActiveScene().Name() != c.scene) {
            left = true;
            return;
        }
        for (const std::string& error : script->ApplyFrame(e, e.time().frameCount - sceneStart)) ADD_FAILURE() << error;
        GameObject* button = e.FindByPath(c.video);
        if (pressed || !button || !button->ActiveInHierarchy() || button->transform().LocalScale().x < 1) return;
        if (!e.Service<UiService>().CheckClickable(c.video).empty()) return;
        if (++grown < 20) return;  // the player reads it for a third of a second
        e.Service<UiService>().ClickByPath(c.video);
        pressed = true;
    }
    bool PanelUp() {
        GameObject* panel = engine->FindByPath(GetParam().panel);
        return panel && panel->ActiveInHierarchy();
    }

    std::optional<InputScript> script;
    std::int64_t sceneStart = 0;
    bool pressed = false, left = false;
    int grown = 0;
};

/// In a child: the next start of the game on the store in `dir`, twice; what each left is
/// written to `fd` as two Purses.
[[noreturn]] void StartTwice(std::unique_ptr<Engine>& running, const fs::path& dir, int fd) {
    log::SetStderrEnabled(false);
    running.reset();  // this process's copy of the game that played the level
    Purse purses[2];
    for (Purse& p : purses) {
        EngineOptions options;
        options.assetsDir = fs::path(HOIST_SOURCE_DIR) / "assets";
        options.dataDir = dir;
        auto engine = std::make_unique<Engine>(options);
        std::optional<int> boot = engine->BuildIndexOf("Boot");
        if (!boot || !engine->LoadSceneNow(*boot)) _exit(2);
        engine->Step(1.0f / 60.0f);
        engine.reset();
        Prefs store(dir / "prefs.sqlite");
        p = Read(store);
    }
    if (write(fd, purses, sizeof purses) != static_cast<ssize_t>(sizeof purses)) _exit(3);
    _exit(0);
}

TEST_P(ResultKillTest, AKillAtAnyFrameOfThePanelPaysTheRewardOnceAtTheNextStart) {
    const Case& c = GetParam();
    std::vector<std::string> errors;
    script = InputScript::Load(std::string(HOIST_SOURCE_DIR) + "/tests/replays/" + c.scene + "/win.jsonl", errors);
    ASSERT_TRUE(script) << ::testing::PrintToString(errors);
    MakeEngine();
    engine->prefs().SetString(StringManager::GameMainData, "1/" + std::to_string(kStartCoins) + "/1");
    engine->prefs().SetInt(StringManager::BonusState, c.bonus ? 1 : 0);
    LoadNow(c.scene);
    sceneStart = engine->time().frameCount;
    engine->beforeFrame = [this](Engine& e) { Drive(e); };
    const int wonLevel = 1, nextLevel = c.bonus ? 1 : 2;

    // Up to the panel, then the kills: after every frame it is up, and the one that leaves.
    for (int f = 0; f < 60 * 60 && !PanelUp(); ++f) Frames(1);
    ASSERT_TRUE(PanelUp()) << "the level was not won";
    const fs::path root = test::MakeScratchDir("result_kills");
    std::set<int> totals;
    int kills = 0;
    for (int frame = 0; !left && frame < 60 * 30; ++frame, Frames(1)) {
        SCOPED_TRACE("killed " + std::to_string(frame + 1) + " frames after the panel opened");
        // What the killed child will have after its frame: the parent's next frame.
        const fs::path dir = root / std::to_string(frame);
        fs::create_directories(dir);
        test::Child killed;
        int reportFd = -1;
        ASSERT_TRUE(test::ForkReporting(killed, reportFd, [&](int fd) {
            log::SetStderrEnabled(false);
            if (!test::MoveOntoStoreFile(*engine, dir / "prefs.sqlite")) _exit(2);
            engine->Step(1.0f / 60.0f);
            const char done = 1;
            if (write(fd, &done, 1) != 1) _exit(3);
            for (;;) pause();
        }));
        char done = 0;
        const bool played = read(reportFd, &done, 1) == 1;
        close(reportFd);
        killed.KillAndReap();
        ASSERT_TRUE(played) << "the child ended before its frame, status " << killed.status;
        ASSERT_TRUE(WIFSIGNALED(killed.status));

        Purse atKill;
        {
            Prefs store(dir / "prefs.sqlite");
            atKill = Read(store);
        }
        test::Child restart;
        ASSERT_TRUE(test::ForkReporting(restart, reportFd, [&](int fd) { StartTwice(engine, dir, fd); }));
        Purse starts[2];
        const bool started = read(reportFd, starts, sizeof starts) == static_cast<ssize_t>(sizeof starts);
        close(reportFd);
        waitpid(restart.pid, &restart.status, 0);
        restart.pid = -1;
        ASSERT_TRUE(started) << "the next start failed, status " << restart.status;

        ++kills;
        const int total = atKill.coins + atKill.owed;
        totals.insert(total);
        EXPECT_TRUE(atKill.owedRecord || atKill.coins > kStartCoins) << "the reward is owed, or paid, while the panel is up";
        EXPECT_EQ(atKill.level, c.bonus ? wonLevel : nextLevel) << "the level counts as passed";
        EXPECT_EQ(starts[0].coins, total) << "the next start pays what was owed";
        EXPECT_FALSE(starts[0].owedRecord) << "and owes nothing after it";
        EXPECT_EQ(starts[0].level, nextLevel);
        EXPECT_EQ(starts[0].bonusState, 0) << "a won bonus level is left";
        EXPECT_EQ(starts[1].coins, starts[0].coins) << "a second start pays nothing more";
        fs::remove_all(dir);
    }
    fs::remove_all(root);
    EXPECT_TRUE(left) << "the panel never left the level";
    EXPECT_TRUE(pressed);
    EXPECT_GT(kills, c.frames * 9 / 10) << "a kill at every frame the panel was up";
    // Before the video paid: the base reward; after it: the multiplied one, never anything else.
    ASSERT_EQ(totals.size(), 2u) << ::testing::PrintToString(totals);
    EXPECT_EQ(*totals.begin(), kStartCoins + 500);
    const int multiplied = *totals.rbegin() - kStartCoins;
    EXPECT_TRUE(multiplied == 1000 || multiplied == 1500 || multiplied == 2000 || multiplied == 2500) << multiplied;
    EXPECT_EQ(GameData::Instance()->coinAllNum, kStartCoins + multiplied) << "the run itself paid it once";
}

// The exit panel's quit button while the result panel is up: the reward is paid before the game
// ends, and the next start pays nothing more.
TEST(ResultQuitTest, QuittingWithTheResultPanelUpPaysTheRewardFirst) {
    log::SetStderrEnabled(false);
    const fs::path dir = test::MakeScratchDir("result_quit");
    EngineOptions options;
    options.assetsDir = fs::path(HOIST_SOURCE_DIR) / "assets";
    options.dataDir = dir;
    options.language = Language::English;
    auto engine = std::make_unique<Engine>(options);
    engine->prefs().SetString(StringManager::GameMainData, "1/" + std::to_string(kStartCoins) + "/1");
    ASSERT_TRUE(engine->LoadSceneNow(*engine->BuildIndexOf("Scene_1")));
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) engine->Step(1.0f / 60.0f);
    };
    frames(2);
    GameManager& gm = *GameManager::Instance();
    gm.SetGameState(GameManager::StateType::Success);
    gm.AdvanceLevelOnce();
    UIManager::Instance()->ShowHidePanel("OverPanel", true, UIManager::kTweenStateDefault);
    frames(300);  // the multiplier offer is up
    ASSERT_TRUE(engine->FindByPath("/UIRoot/OverPanel/Success/MultiCoin")->ActiveInHierarchy());
    EXPECT_EQ(Read(engine->prefs()).owed, 500);
    engine->input().FeedBackKey();
    frames(2);
    const std::string quit = engine->FindObjectOfType<NativeAdManger>()->gameObject().Path() + "/ExitPanel/Frame/QuitBtn";
    ASSERT_EQ(engine->Service<UiService>().ClickByPath(quit), "");
    frames(2);
    ASSERT_EQ(engine->QuitRequested(), std::optional<int>(0));
    engine.reset();  // the game ends
    {
        Prefs store(dir / "prefs.sqlite");
        const Purse p = Read(store);
        EXPECT_EQ(p.coins, kStartCoins + 500) << "paid on the way out";
        EXPECT_FALSE(p.owedRecord);
        EXPECT_EQ(p.level, 2);
    }
    engine = std::make_unique<Engine>(options);
    ASSERT_TRUE(engine->LoadSceneNow(*engine->BuildIndexOf("Boot")));
    frames(1);
    EXPECT_EQ(GameData::Instance()->coinAllNum, kStartCoins + 500) << "the next start pays nothing more";
    engine.reset();
    fs::remove_all(dir);
    log::SetStderrEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, ResultKillTest,
    ::testing::Values(Case{"Scene_1", false, "/UIRoot/OverPanel", "/UIRoot/OverPanel/Success/MultiCoin/VideoBtn", 380},
                      Case{"Bonus_1", true, "/UIRoot/AwardPanel", "/UIRoot/AwardPanel/MultiCoin/VideoBtn", 160}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.bonus ? "RewardPanel" : "ResultPanel"); });

}  // namespace
}  // namespace hoist
