// A game killed (SIGKILL) at any moment of a run of building upgrades loses neither coins nor
// parts: in the store every part that was paid for is built and every built part is paid for.
// A child process plays the building scene on a store file and stops at one of 20 moments
// spread over three upgrades; the parent kills it there and reads the file back.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "building/build_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/store/prefs.h"
#include "platform/host/publisher_sdk.h"
#include "platform/ui/ui.h"
#include "profile/data_manager.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "tests/support/child_process.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

constexpr int kStartCoins = 5000, kStartBuilt = 1;
const int kPrices[] = {80, 300, 600, 1000, 1500, 2000, 2500, 3000};

/// Coins paid for the parts from `from` up to `to` (the shipped price list).
int Paid(int from, int to) {
    int sum = 0;
    for (int n = from; n < to; ++n) sum += kPrices[std::min<int>(n, std::size(kPrices) - 1)];
    return sum;
}

using test::Child;
using test::ForkReporting;

/// The child: the building on the store in `dir`, the upgrade pressed whenever it can be, until
/// frame `stopFrame`; then it reports and waits to be killed.
[[noreturn]] void PlayUntil(const fs::path& dir, int stopFrame, int reportFd) {
    log::SetStderrEnabled(false);
    DataManager::ResetForTests();
    GlobalDate::Reset();
    MyTool::Reset();
    PublisherSdk::UseStandIn();
    EngineOptions options;
    options.assetsDir = fs::path(HOIST_SOURCE_DIR) / "assets";
    options.dataDir = dir;
    auto engine = std::make_unique<Engine>(options);
    std::optional<int> index = engine->BuildIndexOf("Game_3");
    if (!index || !engine->LoadSceneNow(*index)) _exit(2);
    for (int frame = 0; frame < stopFrame; ++frame) {
        BuildManager* manager = BuildManager::Instance();
        if (frame > 5 && manager && !manager->IsUpgrading())
            engine->Service<UiService>().ClickByPath("/UIRoot/BuildPanel/Buttons/BuildWhite");
        engine->Step(1.0f / 60.0f);
    }
    const char done = 1;
    if (write(reportFd, &done, 1) != 1) _exit(3);
    for (;;) pause();
}

TEST(BuildKillTest, AKillDuringUpgradesKeepsCoinsAndPartsTogether) {
    const fs::path root = fs::temp_directory_path() / ("hoist_build_kill_" + std::to_string(getpid()));
    fs::remove_all(root);
    int builtSeen = 0;
    for (int moment = 0; moment < 20; ++moment) {
        const int stopFrame = 8 + moment * 37;  // up to about 12 s: three upgrades and a part of a fourth
        SCOPED_TRACE("killed at frame " + std::to_string(stopFrame));
        const fs::path dir = root / std::to_string(moment);
        fs::create_directories(dir);
        {
            Prefs seed(dir / "prefs.sqlite");
            seed.SetString("GameMainData_Velmora", "3/" + std::to_string(kStartCoins) + "/1");
            seed.SetInt("LevelUpgrade", kStartBuilt);
        }
        Child child;
        int reportFd = -1;
        ASSERT_TRUE(ForkReporting(child, reportFd, [&](int fd) { PlayUntil(dir, stopFrame, fd); }));
        char done = 0;
        const bool reported = read(reportFd, &done, 1) == 1;
        close(reportFd);
        child.KillAndReap();
        ASSERT_TRUE(reported) << "the child ended early, status " << child.status;
        ASSERT_TRUE(WIFSIGNALED(child.status));

        LogCapture capture;
        Prefs store(dir / "prefs.sqlite");
        ASSERT_TRUE(store.OnDisk());
        const int built = store.GetInt("LevelUpgrade", 0);
        const std::string main = store.GetString("GameMainData_Velmora");
        const int coins = std::stoi(main.substr(main.find('/') + 1));
        EXPECT_GE(built, kStartBuilt);
        EXPECT_EQ(coins + Paid(kStartBuilt, built), kStartCoins) << built << " parts, record " << main;
        builtSeen = std::max(builtSeen, built);
    }
    EXPECT_GE(builtSeen, kStartBuilt + 3) << "the moments reach into the fourth upgrade";
    fs::remove_all(root);
}

}  // namespace
}  // namespace hoist
