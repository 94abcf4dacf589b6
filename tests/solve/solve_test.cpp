// `hoist solve` on the game's own levels: every level of the build list is won within a small
// budget, a copy of a level whose goal is out of reach is not, the best win is an input script
// the game plays as it is, its margins are where the win really ends, and the levels table
// of docs/levels.md has a row for every level.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "solve/solver.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/run_hoist.h"

namespace hoist::test {
namespace {

namespace fs = std::filesystem;
using solve::Outcome;

const fs::path kSource = HOIST_SOURCE_DIR;

/// The level scenes of the build list (Scene_N and Bonus_N), in list order.
std::vector<std::string> Levels() {
    std::ifstream in(kSource / "assets/project.json");
    auto project = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> out;
    static const std::regex kLevel("(Scene|Bonus)_[0-9]+");
    if (project.is_object() && project["scenes"].is_array())
        for (const auto& s : project["scenes"])
            if (s.is_string() && std::regex_match(s.get<std::string>(), kLevel)) out.push_back(s.get<std::string>());
    return out;
}

solve::SolveOptions Quick(const fs::path& assets, const std::string& scene) {
    solve::SolveOptions o;
    o.setup.assets = assets;
    o.setup.scene = scene;
    o.tries = 1;
    o.focusPlays = 60;
    o.margins = false;
    o.checks = false;
    o.firstWin = true;
    return o;
}

class QuietSolve : public ::testing::Test {
protected:
    void SetUp() override { log::SetStderrEnabled(false); }
    void TearDown() override { log::SetStderrEnabled(true); }
};

class SolveShippedLevel : public QuietSolve, public ::testing::WithParamInterface<std::string> {};

TEST_P(SolveShippedLevel, IsWonWithinASmallBudget) {
    solve::SolveResult r = solve::Solve(Quick(kSource / "assets", GetParam()));
    ASSERT_EQ(r.error, "");
    ASSERT_TRUE(r.best) << GetParam() << ": no win in " << r.plays << " plays";
    EXPECT_EQ(r.best->outcome, Outcome::Won) << "the win is played again blind from its script";
    EXPECT_FALSE(r.facts.kind.empty());
}

INSTANTIATE_TEST_SUITE_P(Levels, SolveShippedLevel, ::testing::ValuesIn(Levels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

/// The game's assets copied to a scratch folder, with the object at `path` in `scene` moved by
/// `by`, so a goal can be put out of reach.
fs::path AssetsWithMoved(const std::string& scene, const std::string& path, const std::vector<double>& by) {
    const fs::path assets = MakeScratchDir("assets");
    fs::copy(kSource / "assets", assets, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path file = assets / "Scenes" / (scene + ".json");
    std::ifstream in(file);
    auto doc = nlohmann::ordered_json::parse(in, nullptr, false);
    in.close();
    std::vector<std::string> names;
    for (std::size_t from = 1, to; from < path.size(); from = to + 1) {
        to = path.find('/', from);
        if (to == std::string::npos) to = path.size();
        names.push_back(path.substr(from, to - from));
    }
    nlohmann::ordered_json* objects = &doc["objects"];
    nlohmann::ordered_json* found = nullptr;
    for (const std::string& name : names) {
        found = nullptr;
        for (auto& o : *objects)
            if (o.value("name", "") == name) found = &o;
        if (!found) break;
        objects = &(*found)["children"];
    }
    EXPECT_NE(found, nullptr) << path << " is not in " << scene;
    if (found) {
        auto position = found->value("position", std::vector<double>{0, 0, 0});
        for (std::size_t i = 0; i < 3; ++i) position[i] += by[i];
        (*found)["position"] = position;
    }
    std::ofstream(file, std::ios::trunc) << doc.dump(1);
    return assets;
}

TEST(SolveCommand, ALevelWhoseGoalIsOutOfReachHasNoWin) {
    // The ring the hooks haul the car up to, far above the beam the ropes hang from.
    const fs::path assets = AssetsWithMoved("Scene_2", "/Goal", {0, 60, 0});
    auto run = RunHoist("solve Scene_2 --assets " + assets.string() + " --tries 1 --focus 8 --no-margins --no-checks");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    auto result = nlohmann::json::parse(ExitLine(run.out), nullptr, false);
    ASSERT_TRUE(result.is_object()) << run.out;
    EXPECT_EQ(result["won"], false);
    EXPECT_EQ(result["tries"], 1);
    EXPECT_EQ(result["wins"], 0);
    EXPECT_NE(run.out.find("no win found for Scene_2"), std::string::npos) << run.out;
}

TEST(SolveCommand, BestWinIsAnInputScriptTheGamePlaysAsItIs) {
    const fs::path dir = MakeScratchDir("solve");
    const fs::path script = dir / "win.jsonl";
    auto run = RunHoist("solve Bonus_1 --tries 3 --no-margins --no-checks --out " + script.string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    auto result = nlohmann::json::parse(ExitLine(run.out), nullptr, false);
    ASSERT_TRUE(result.is_object()) << run.out;
    EXPECT_EQ(result["won"], true);
    EXPECT_TRUE(result["kind"].is_string() && !result["kind"].get<std::string>().empty()) << result["kind"];
    EXPECT_EQ(result["place"], "rocks under a cliff") << "from the scene file's \"about\"";
    ASSERT_TRUE(result["script"].is_array() && !result["script"].empty());
    EXPECT_TRUE(result["script"][0].contains("click")) << "the start button comes first: " << result["script"][0].dump();
    // Nothing but the script: its header names the scene, seed, language and screen.
    auto played = RunHoist("--headless --input " + script.string() + " --data-dir " + (dir / "profile").string());
    ASSERT_EQ(played.exitCode, 0) << played.out;
    auto exit = nlohmann::json::parse(ExitLine(played.out), nullptr, false);
    ASSERT_TRUE(exit.is_object()) << played.out;
    EXPECT_EQ(exit["scene"], "Bonus_1");
    EXPECT_EQ(exit["state"], "Success");
    std::ifstream in(script);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "# expect: Success") << "ready to be kept as a replay";
}

TEST_F(QuietSolve, MarginsEndWhereTheWinEnds) {
    solve::SolveOptions o = Quick(kSource / "assets", "Bonus_1");
    o.tries = 3;
    o.firstWin = false;
    o.margins = true;
    solve::SolveResult r = solve::Solve(o);
    ASSERT_EQ(r.error, "");
    ASSERT_TRUE(r.best);
    ASSERT_FALSE(r.margins.empty());
    ASSERT_TRUE(r.margin);
    const auto& events = r.best->events;
    auto shifted = [&](std::size_t from, int delta) {
        auto e = events;
        for (std::size_t i = from; i < e.size(); ++i) {
            e[i].frame += delta;
            e[i].line["frame"] = e[i].frame;
        }
        return solve::Replay(o.setup, e).outcome;
    };
    for (const solve::Margin& m : r.margins) {
        const solve::Action& a = r.best->actions[m.action];
        ASSERT_EQ(a.kind, solve::Action::Kind::Hold);
        SCOPED_TRACE("hold " + std::to_string(m.action) + ": " + std::to_string(a.frames) + " frames");
        EXPECT_LE(*r.margin, std::min(m.less, m.more));
        // Shorter by the margin still wins; one frame more is where it stops (unless the hold
        // has no room left to shrink before its tilt is reached).
        EXPECT_EQ(shifted(a.last, -m.less), Outcome::Won);
        const int room = static_cast<int>(events[a.last].frame - events[a.last - 1].frame) - 1;
        if (m.less < std::min(room, solve::kMarginCap)) {
            EXPECT_NE(shifted(a.last, -m.less - 1), Outcome::Won);
        }
        EXPECT_EQ(shifted(a.last, m.more), Outcome::Won);
    }
}

TEST(LevelsTable, HasARowForEveryLevelOfTheBuildList) {
    std::ifstream in(kSource / "docs/levels.md");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string begin = "<!-- levels: begin", end = "<!-- levels: end -->";
    const auto from = text.find(begin), to = text.find(end);
    ASSERT_NE(from, std::string::npos) << "docs/levels.md has no levels table";
    ASSERT_NE(to, std::string::npos);
    const std::string table = text.substr(from, to - from);
    for (const std::string& level : Levels())
        EXPECT_NE(table.find("| " + level + " |"), std::string::npos)
            << level << " has no row in the levels table of docs/levels.md: run python3 scripts/levels-table";
}

}  // namespace
}  // namespace hoist::test
