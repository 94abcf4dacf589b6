// The whole road of a first run, headless and through the input layer only: boot slider,
// loading bar, level 1's menu, the winning moves, the result panel's coins, level 2.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/first_run.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

using Json = nlohmann::json;

// On a fresh profile the boot and loading screens take this many frames; Scene_1's first
// frame is the next one.
constexpr int kFramesBeforeScene1 = 243;

Json Exit(const test::RunResult& run) {
    Json exit = Json::parse(test::ExitLine(run.out), nullptr, false);
    EXPECT_TRUE(exit.is_object()) << run.out;
    return exit;
}

std::string FirstRunScript(const std::filesystem::path& dir) { return test::WinningScript(dir, kFramesBeforeScene1); }

TEST(GameFlow, AFirstRunPlaysLevelOneFromTheBootScreenAndLandsOnLevelTwo) {
    auto dir = test::MakeScratchDir("first_run");
    auto data = [&](const std::string& name) { return " --data-dir " + (dir / name).string(); };

    // Boot -> Loading -> Scene_1 without --scene, on the frame the timing above says.
    EXPECT_EQ(Exit(test::RunHoist("--headless --frames " + std::to_string(kFramesBeforeScene1) + data("a")))
                  .value("scene", ""),
              "Loading");
    Json menu = Exit(test::RunHoist("--headless --frames " + std::to_string(kFramesBeforeScene1 + 1) + data("b")));
    EXPECT_EQ(menu.value("scene", ""), "Scene_1");
    EXPECT_EQ(menu.value("state", ""), "BeforeStart");

    auto run = test::RunHoist("--headless --frames 1500 --input " + FirstRunScript(dir) + data("c"));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    Json exit = Exit(run);
    EXPECT_EQ(exit.value("scene", ""), "Scene_2");
    EXPECT_EQ(exit.value("state", ""), "BeforeStart");
    EXPECT_EQ(exit.value("levelId", 0), 2);
    EXPECT_EQ(exit.value("coins", 0), 50 + 500) << "the base reward of the first level, every coin landed";
    EXPECT_NE(run.out.find("[info] 完成关卡: L_1"), std::string::npos)
        << "the won level is reported as level 1, without the markup on the console";
    EXPECT_EQ(run.out.find("<color="), std::string::npos) << "no rich-text markup on the console";

    // The stored profile says the same on the next start.
    auto profile = test::RunHoist("profile" + data("c"));
    Json stored = Json::parse(profile.out.substr(profile.out.find('{')), nullptr, false);
    ASSERT_TRUE(stored.is_object()) << profile.out;
    EXPECT_EQ(stored.value("GameMainData_Velmora", ""), "2/550/1");
    EXPECT_EQ(stored.value("levelFinish", 0), 1);
}

}  // namespace
}  // namespace hoist
