// `hoist profile`: what a headless run stored, shown and cleared through the built binary.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "tests/support/engine_fixture.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

// Runs the built program against a tiny assets tree with one scene, whose only object holds a
// GameData component, so that a short headless run is enough to store a profile. SetUp writes that
// tree and takes a data folder, and Hoist puts the --assets option in front of whatever a test
// asks for. The tests then read the profile back as JSON, reset it with and without an answer on
// standard input, and check refused command lines. The argument text may hold redirections such as
// "< file", so it has to reach a shell.
class ProfileCommand : public ::testing::Test {
protected:
    void SetUp() override {
        assets = test::MakeScratchDir("assets");
        data = test::MakeScratchDir("data");
        test::WriteFile(assets / "project.json", R"({"scenes": ["Boot"]})");
        test::WriteFile(assets / "Scenes" / "Boot.json",
                        R"({"objects": [{"name": "GameData", "components": [{"type": "GameData"}]}]})");
        std::filesystem::create_directories(assets / "Resources");
    }
    // The option comes before the subcommand, so "profile" must also be recognised when it is not
    // the first argument.
    test::RunResult Hoist(const std::string& args) {
        return test::RunHoist("--assets " + assets.string() + " " + args);
    }
    std::filesystem::path assets, data;
};

TEST_F(ProfileCommand, ShowsWhatAHeadlessRunStoredAndClearsItOnlyWhenConfirmed) {
    auto run = Hoist("--headless --scene Boot --frames 3 --data-dir " + data.string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    auto exit = nlohmann::json::parse(test::ExitLine(run.out));
    EXPECT_EQ(exit["levelId"], 1);
    EXPECT_EQ(exit["bonusLevelId"], 1);
    EXPECT_EQ(exit["coins"], 50);

    auto shown = Hoist("profile --data-dir " + data.string());
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    // Compares the whole object, so an extra stored key fails too. "1/50/1" agrees with the level
    // 1 and 50 coins on the exit line above.
    EXPECT_EQ(nlohmann::json::parse(shown.out),
              nlohmann::json({{"GameMainData_Velmora", "1/50/1"}, {"Music", "True/True/True"}}));

    // The answer comes from a file, so the prompt is met without a terminal.
    test::WriteFile(data / "no.txt", "n\n");
    auto declined = Hoist("profile --reset --data-dir " + data.string() + " < " + (data / "no.txt").string());
    EXPECT_EQ(declined.exitCode, 1) << declined.out;
    EXPECT_NE(declined.out.find("[y/N]"), std::string::npos) << declined.out;
    // Both records must still be there after the "n", which shows that declining changes more than
    // the exit code.
    EXPECT_EQ(nlohmann::json::parse(Hoist("profile --data-dir " + data.string()).out).size(), 2u);

    test::WriteFile(data / "yes.txt", "y\n");
    auto confirmed = Hoist("profile --reset --data-dir " + data.string() + " < " + (data / "yes.txt").string());
    EXPECT_EQ(confirmed.exitCode, 0) << confirmed.out;
    EXPECT_EQ(nlohmann::json::parse(Hoist("profile --data-dir " + data.string()).out), nlohmann::json::object());

    // The confirmed reset emptied the profile, so another run fills it again; otherwise the forced
    // reset would have nothing to clear.
    Hoist("--headless --scene Boot --frames 1 --data-dir " + data.string());
    // Standard input is at its end from the start, so this reset can only succeed on --yes,
    // without waiting for an answer.
    auto forced = Hoist("profile --data-dir " + data.string() + " --reset --yes < /dev/null");
    EXPECT_EQ(forced.exitCode, 0) << forced.out;
    EXPECT_EQ(forced.out.find("[y/N]"), std::string::npos) << forced.out;
    EXPECT_EQ(nlohmann::json::parse(Hoist("profile --data-dir " + data.string()).out), nlohmann::json::object());
}

TEST_F(ProfileCommand, AnEmptyDataFolderShowsNothingAndCreatesNothing) {
    // A path that does not exist yet, so the check at the end can tell whether looking at a
    // profile creates its folder.
    auto empty = data / "never-played";
    auto run = Hoist("profile --data-dir " + empty.string());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(nlohmann::json::parse(run.out), nlohmann::json::object());
    EXPECT_FALSE(std::filesystem::exists(empty));
}

TEST_F(ProfileCommand, BadCommandLinesExitWithCodeTwo) {
    // An unknown option, an option without its value, and --yes without the --reset that it
    // confirms.
    for (const char* args : {"profile --fast", "profile --data-dir", "profile --yes"}) {
        SCOPED_TRACE(args);
        auto run = Hoist(args);
        EXPECT_EQ(run.exitCode, 2) << run.out;
        EXPECT_NE(run.out.find("usage: hoist profile"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace hoist
