// scripts/check-includes over a copy of the tree: the copy as it stands keeps to the include
// order of docs/architecture.md; each planted include that runs up the order or sideways, a
// tie struck from the document and a folder the order does not place make it fail, naming
// the file and line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

// Opening in append mode puts the planted line last, after the file's own includes, and leaves the
// rest as it was. It would also create a file that is not there, so a case must name a source that
// exists. The temporary stream closes at the end of the statement, so the line is on disk before
// the check runs.
void Append(const fs::path& path, const std::string& line) {
    std::ofstream(path, std::ios::binary | std::ios::app) << line << "\n";
}

// Changes the first match only and writes the whole file back.
void Replace(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = test::ReadFile(path);
    std::size_t at = text.find(from);
    // A fatal assertion leaves this helper, not the test that called it: the file stays untouched,
    // the failure is recorded and the check still runs.
    ASSERT_NE(at, std::string::npos) << path << " has no '" << from << "'";
    text.replace(at, from.size(), to);
    test::WriteFile(path, text);
}

// One run of the check: `plant` alters a fresh copy of the tree, then the exit code and output are
// compared with the rest.
struct Case {
    const char* name;
    std::function<void(const fs::path& copy)> plant;
    int exitCode;
    std::vector<std::string> said;  // lines or parts of lines the check prints
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Where a complaint is split into several parts, the text between them, such as the line number
// after "profile/game_data.cpp:", is left open, so edits to the real sources don't upset the case.
const Case kCases[] = {
    {"TreeAsItStands", [](const fs::path&) {}, 0, {}},
    {"DownwardIncludePasses",
     [](const fs::path& copy) { Append(copy / "home/home_manager.cpp", "#include \"level/game_manager.h\""); },
     0,
     {}},
    {"ProfileReachingUpToAPanel",
     [](const fs::path& copy) { Append(copy / "profile/game_data.cpp", "#include \"ui/main_panel.h\""); },
     1,
     {"profile/game_data.cpp:", "includes \"ui/main_panel.h\": ui/ stands above profile/"}},
    {"EngineReachingIntoGameCode",
     [](const fs::path& copy) { Append(copy / "platform/engine/engine.cpp", "  #  include \"profile/game_data.h\""); },
     1,
     {"platform/engine/engine.cpp:", "profile/ stands above platform/engine/"}},
    {"EngineRoomReachingUp",
     [](const fs::path& copy) { Append(copy / "platform/core/log.cpp", "#include \"platform/engine/engine.h\""); },
     1,
     {"platform/core/log.cpp:", "platform/engine/ stands above platform/core/"}},
    {"EngineRoomReachingSideways",
     [](const fs::path& copy) { Append(copy / "platform/audio/audio.cpp", "#include \"platform/ui/ui_rect.h\""); },
     1,
     {"platform/audio/audio.cpp:", "platform/ui/ stands beside platform/audio/"}},
    {"EngineSourceOutsideEveryRoom",
     [](const fs::path& copy) { test::WriteFile(copy / "platform/loose.cpp", "#include \"platform/core/log.h\"\n"); },
     1,
     {"platform/loose.cpp: an engine source outside every room"}},
    {"ScreenReachingSideways",
     [](const fs::path& copy) { Append(copy / "skins/skin_panel.cpp", "#include \"home/home_manager.h\""); },
     1,
     {"skins/skin_panel.cpp:", "home/ stands beside skins/"}},
    {"TieHoldsOnlyFromTheFolderItNames",
     [](const fs::path& copy) { Append(copy / "flow/load_scene_manager.cpp", "#include \"props/player_control.h\""); },
     1,
     {"flow/load_scene_manager.cpp:", "props/ stands above flow/"}},
    {"TieStruckFromTheDocument",
     [](const fs::path& copy) {
         // No include is planted here: the one in level/game_manager.cpp is already in the tree
         // and loses the tie that allowed it.
         Replace(copy / "docs/architecture.md", "level -> props/player_control.h\n", "");
     },
     1,
     {"level/game_manager.cpp:", "includes \"props/player_control.h\""}},
    {"GameCodeIncludingTheTests",
     [](const fs::path& copy) { Append(copy / "ui/over_panel.cpp", "#include \"tests/support/run_hoist.h\""); },
     1,
     {"ui/over_panel.cpp:", "game code never includes tests/"}},
    {"FolderTheOrderDoesNotPlace",
     [](const fs::path& copy) { test::WriteFile(copy / "extras/extra.cpp", "#include \"platform/core/log.h\"\n"); },
     1,
     {"extras/: C++ code in a folder the include order"}},
    {"CommentedIncludeIsNoInclude",
     [](const fs::path& copy) { Append(copy / "profile/game_data.cpp", "// #include \"ui/main_panel.h\""); },
     0,
     {}},
    {"UnusedTieIsNamed",
     [](const fs::path& copy) {
         // The new tie goes in as the first line of the block, right behind its opening fence.
         Replace(copy / "docs/architecture.md", "```include-ties\n", "```include-ties\nbuilding -> validate/validate.h\n");
     },
     0,
     {"warning: tie 'building -> validate/validate.h' is used by no include"}},
};

class CheckIncludes : public ::testing::TestWithParam<Case> {
protected:
    // The game's folders of code and the document the check reads; assets, tests and tools stay behind.
    void SetUp() override {
        copy = test::MakeScratchDir("includes");
        const fs::path source = HOIST_SOURCE_DIR;
        // Only top-level folders are considered, and those not named below are copied, so a new
        // code folder comes under the check without a change here.
        for (const auto& entry : fs::directory_iterator(source)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_directory() || name[0] == '.') continue;
            if (name == "out" || name == "assets" || name == "docs" || name == "tests" || name == "fuzz" ||
                name == "bench" || name == "scripts")
                continue;
            // Without the recursive option nested folders such as platform/engine would be left
            // out.
            fs::copy(entry.path(), copy / name, fs::copy_options::recursive);
        }
        // The loop skipped docs, and copy_file does not create a missing parent folder.
        fs::create_directories(copy / "docs");
        fs::copy_file(source / "docs/architecture.md", copy / "docs/architecture.md");
    }
    void TearDown() override { fs::remove_all(copy); }

    fs::path copy;
};

TEST_P(CheckIncludes, FailsOnlyOnIncludesAgainstTheOrder) {
    const Case& c = GetParam();
    c.plant(copy);
    // The script comes from the source tree but reads the copy; stderr is merged so that `said`
    // can match either stream.
    auto run = test::RunCommand("python3 " HOIST_SOURCE_DIR "/scripts/check-includes " + copy.string() + " 2>&1");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    // Each part is searched from the start of the output, so neither their order nor sharing a
    // line is tested.
    for (const std::string& part : c.said) EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    // A passing run must not print a complaint either; the unused tie's warning is still allowed.
    if (c.exitCode == 0) {
        EXPECT_EQ(run.out.find("against the order"), std::string::npos) << run.out;
    }
}

// The case name ends the test's name, as in
// Plants/CheckIncludes.FailsOnlyOnIncludesAgainstTheOrder/TreeAsItStands, so it must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Plants, CheckIncludes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hoist
