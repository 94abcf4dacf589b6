// The README as written: its input-script example plays, the options of its command lines are
// the game's, and its folder table names every folder of the tree and every file of docs/
// and scripts/.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

// Holds the README against the program and the source tree: blocks found after fixed phrases are
// played or searched for options, and the folder table is compared with directory listings. The
// README's marker phrases, fence languages and row layout are therefore part of these tests and
// must change together with them.
const fs::path kSource = HOIST_SOURCE_DIR;

std::string Readme() { return test::ReadFile(kSource / "README.md"); }

// The text of the first fenced block of `language` after `marker`.
std::string BlockAfter(const std::string& text, const std::string& marker, const std::string& language) {
    // A missing marker or block gives an empty string, which the callers must check for.
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return {};
    // The newline belongs to the fence, so "json" does not match a block opened as "jsonl".
    const std::string fence = "```" + language + "\n";
    const std::size_t open = text.find(fence, at);
    if (open == std::string::npos) return {};
    // Searches from behind the opening fence, which would otherwise be found again. An unclosed
    // block runs to the end of the text.
    const std::size_t close = text.find("```", open + fence.size());
    return text.substr(open + fence.size(), close - open - fence.size());
}

TEST(Readme, TheInputScriptExamplePlaysAsWritten) {
    const std::string script = BlockAfter(Readme(), "An input script is JSON", "json");
    // Also stops an empty result, which would otherwise run as an empty script.
    ASSERT_NE(script.find("\"invoke\""), std::string::npos) << "no example found";
    const fs::path dir = test::MakeScratchDir("readme");
    test::WriteFile(dir / "example.jsonl", script);
    auto run = test::RunHoist("--headless --scene Scene_1 --frames 61 --input " + (dir / "example.jsonl").string() +
                              " --data-dir " + (dir / "data").string());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("hoist: "), std::string::npos) << run.out;
    EXPECT_NE(test::ExitLine(run.out), "") << run.out;
}

TEST(Readme, TheCommandLinesOptionsAreTheGames) {
    const std::string readme = Readme();
    const std::string usage = test::RunHoist("--help").out;
    std::set<std::string> options;
    // Takes the two dashes and the lower-case letters and hyphens after them, so "--frames 61"
    // gives "--frames".
    const std::regex option("`?(--[a-z-]+)");
    const std::string synopsis = BlockAfter(readme, "## Headless runs and tools", "sh");
    // With an empty block the loop would find nothing to check and the test would pass on the
    // fixed names alone.
    ASSERT_FALSE(synopsis.empty());
    for (std::sregex_iterator it(synopsis.begin(), synopsis.end(), option), end; it != end; ++it)
        options.insert((*it)[1]);
    // Checked against the help whether or not the block names them; the set drops duplicates.
    for (const char* named : {"--trace-hash", "--trace-state", "--screenshot", "--channel", "--record", "--window"})
        options.insert(named);
    for (const std::string& o : options) EXPECT_NE(usage.find(o), std::string::npos) << o << " is not in hoist --help";
}

TEST(Readme, TheFolderTableNamesEveryFolderAndEveryDocAndScript) {
    const std::string readme = Readme();
    const std::size_t start = readme.find("## Folders");
    ASSERT_NE(start, std::string::npos);
    // Everything from the heading to the end of the README, so a match further down counts too.
    const std::string table = readme.substr(start);
    for (const auto& entry : fs::directory_iterator(kSource)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name[0] == '.' || name == "out") continue;  // out/: build trees
        EXPECT_NE(table.find("`" + name + "/`"), std::string::npos) << name << "/ is not in the folder table";
    }
    for (const char* folder : {"docs", "scripts"}) {
        const std::size_t row = table.find(std::string("| `") + folder + "/` |");
        ASSERT_NE(row, std::string::npos) << folder;
        // Cut down to the one row, so that a file named elsewhere in the README does not count as
        // listed.
        const std::string line = table.substr(row, table.find('\n', row) - row);
        for (const auto& entry : fs::directory_iterator(kSource / folder)) {
            // Folders are looked up with a trailing slash: a file `a` must stand as `a`, a folder
            // as `a/`.
            const std::string name = entry.path().filename().string() + (entry.is_directory() ? "/" : "");
            EXPECT_NE(line.find("`" + name + "`"), std::string::npos) << folder << "/" << name << " is not in its row";
        }
    }
    // Nothing stray at the top: every file there is one a reader expects.
    for (const auto& entry : fs::directory_iterator(kSource)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name[0] != '.') {
            EXPECT_TRUE(name == "README.md" || name == "CMakeLists.txt") << "a stray file at the top: " << name;
        }
    }
}

}  // namespace
}  // namespace hoist
