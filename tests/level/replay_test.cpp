// Every input script under tests/replays/<scene>/ played headless through the real `hoist`
// binary, the way a player's hand would play it: the level ends in the state the script
// names, a won level advances the level number (a bonus level does not), and a second run
// prints the same exit line.
//
// A script's first line names the outcome ("# expect: Success" or "# expect: Failed"); the run
// lasts until 300 frames (5 s) after its last event, long enough for the success sequence to
// advance the level number.
//
// Beside every script <name>.jsonl lies <name>.hash, committed: the state hash of its last
// frame ("final ...") and a digest of the state hashes of all its frames ("frames ..."), so a
// change that should not move anything (an engine speed-up) proves it moved nothing. A script
// without one fails and says how to make it. A change that alters trajectories on purpose
// keeps every outcome and records the hashes again, in the same commit, saying why:
//
//   HOIST_RECORD_REPLAY_HASHES=1 ctest --test-dir out/dev -R Replays
//
// (or `bash scripts/record-replay-hashes`), which writes every .hash file from this build's
// runs instead of comparing against them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "profile/game_data.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/run_hoist.h"

namespace hoist::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kFramesAfterLastEvent = 300;

const fs::path kReplays = fs::path(HOIST_SOURCE_DIR) / "tests/replays";

struct Replay {
    std::string scene;    // the folder name: the scene the script is played in
    fs::path file;
    std::string expect;   // state named by the first line
    long long lastFrame = 0;
    std::string problem;  // what is wrong with the script itself, if anything
};

// What a test's parameter prints as in ctest's list (else gtest dumps its bytes).
void PrintTo(const Replay& r, std::ostream* os) { *os << r.scene << "/" << r.file.filename().string(); }

Replay ReadReplay(const fs::path& file) {
    Replay r;
    r.scene = file.parent_path().filename().string();
    r.file = file;
    std::ifstream in(file);
    std::string line;
    int number = 0;
    const std::string tag = "# expect: ";
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line.rfind(tag, 0) != 0) {
                r.problem = "the first line must be \"" + tag + "<state>\"";
                return r;
            }
            r.expect = line.substr(tag.size());
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        Json event = Json::parse(line, nullptr, false);
        if (event.is_discarded() || !event.contains("frame") || !event["frame"].is_number_integer()) {
            r.problem = "line " + std::to_string(number) + " is not an event with a frame";
            return r;
        }
        r.lastFrame = std::max(r.lastFrame, event["frame"].get<long long>());
    }
    return r;
}

/// Every script's scene and file, unread: the list of tests is made at the start of every
/// test program, so reading the scripts waits for the test that plays one.
std::vector<Replay> ReplayFiles() {
    std::vector<Replay> out;
    if (!fs::exists(kReplays)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(kReplays))
        if (entry.is_regular_file() && entry.path().extension() == ".jsonl")
            out.push_back({entry.path().parent_path().filename().string(), entry.path()});
    std::sort(out.begin(), out.end(), [](const Replay& a, const Replay& b) { return a.file < b.file; });
    return out;
}

std::vector<Replay> AllReplays() {
    std::vector<Replay> out;
    for (const Replay& r : ReplayFiles()) out.push_back(ReadReplay(r.file));
    return out;
}

bool IsBonus(const std::string& scene) { return scene.rfind("Bonus_", 0) == 0; }

/// A fresh profile; for a bonus scene one that says the level being played is a bonus level,
/// as the result panel leaves it when it sends the player there.
fs::path FreshProfile(const std::string& tag, const Replay& replay) {
    fs::path dir = MakeScratchDir(tag);
    if (IsBonus(replay.scene)) {
        EngineOptions options;
        options.assetsDir = fs::path(HOIST_SOURCE_DIR) / "assets";
        options.dataDir = dir;
        Engine engine(options);
        engine.prefs().SetInt(StringManager::BonusState, 1);
        engine.prefs().Flush();
    }
    return dir;
}

struct Played {
    int exitCode = -1;
    std::string exitLine;
    std::string out;
    std::string frameHashes;
};

/// FNV-1a of the per-frame hash lines, as 16 hex digits.
std::string Digest(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

fs::path HashFile(const Replay& replay) { return fs::path(replay.file).replace_extension(".hash"); }

struct RecordedHashes {
    std::string final, frames;
};

std::optional<RecordedHashes> ReadHashes(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    RecordedHashes r;
    for (std::string key, value; in >> key >> value;) {
        if (key == "final") r.final = value;
        else if (key == "frames") r.frames = value;
    }
    return r;
}

bool Recording() {
    const char* v = std::getenv("HOIST_RECORD_REPLAY_HASHES");
    return v && *v && std::string(v) != "0";
}

/// The browser build's module (out/web/hoist.js) when the test command has built it
/// (HOIST_WEB_MODULE): every replay then also plays under Node, and must play the same there.
std::string WebModule() {
    const char* v = std::getenv("HOIST_WEB_MODULE");
    return v ? v : "";
}

/// Plays the script with the desktop's `hoist`, or with the browser build's module under Node.
Played Play(const Replay& replay, const std::string& tag, bool underNode = false) {
    const fs::path data = FreshProfile(tag, replay);
    const long long frames = replay.lastFrame + kFramesAfterLastEvent;
    const std::string arguments = "--headless --trace-hash --scene " + replay.scene + " --frames " +
                                  std::to_string(frames) + " --input " + replay.file.string() + " --data-dir " +
                                  data.string();
    auto result = underNode ? RunCommand("node " + WebModule() + " --assets " HOIST_SOURCE_DIR "/assets " + arguments +
                                         " 2>&1")
                            : RunHoist(arguments);
    // The state hash of every frame, one line each, in order.
    std::string hashes;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("{\"frame\":", 0) == 0) hashes += line + "\n";
    return {result.exitCode, ExitLine(result.out), result.out, hashes};
}

long long frames(const Replay& replay) { return replay.lastFrame + kFramesAfterLastEvent; }

class ReplayTest : public ::testing::TestWithParam<Replay> {};

TEST_P(ReplayTest, EndsInItsNamedStateTheSameWayTwice) {
    const Replay replay = ReadReplay(GetParam().file);
    ASSERT_TRUE(replay.problem.empty()) << replay.file << ": " << replay.problem;
    ASSERT_TRUE(replay.expect == "Success" || replay.expect == "Failed")
        << replay.file << ": a replay ends in Success or Failed, not \"" << replay.expect << "\"";

    const Played first = Play(replay, "replay-a");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const Json exit = Json::parse(first.exitLine, nullptr, false);
    ASSERT_FALSE(exit.is_discarded()) << first.out;
    EXPECT_EQ(exit.value("scene", ""), replay.scene) << "the level must not have left its scene";
    EXPECT_EQ(exit.value("state", ""), replay.expect) << first.exitLine;
    // A fresh profile plays level 1; a win moves it to 2 before the result panel opens. A bonus
    // level pays out on its own panel and leaves the level number alone; a loss never moves it.
    const int advanced = replay.expect == "Success" && !IsBonus(replay.scene) ? 2 : 1;
    EXPECT_EQ(exit.value("levelId", 0), advanced) << first.exitLine;
    EXPECT_EQ(exit.value("bonusLevelId", 0), 1) << first.exitLine;

    EXPECT_EQ(std::count(first.frameHashes.begin(), first.frameHashes.end(), '\n'), frames(replay));

    // The same script must play the same way twice. The recorded hashes come from an earlier
    // run, so a run that matches them is the second of two that agree; only where there is
    // nothing to compare with (recording) or the run differs is the script played again here,
    // which also tells a run that wanders from one that changed for good.
    const std::string finalHash = exit.value("hash", "");
    const std::string framesDigest = Digest(first.frameHashes);
    const fs::path hashFile = HashFile(replay);
    const auto recorded = Recording() ? std::nullopt : ReadHashes(hashFile);
    const bool matchesRecorded = recorded && recorded->final == finalHash && recorded->frames == framesDigest;
    if (!matchesRecorded) {
        const Played second = Play(replay, "replay-b");
        EXPECT_EQ(second.exitLine, first.exitLine) << "the same script must play the same way";
        EXPECT_TRUE(second.frameHashes == first.frameHashes) << "the state differs at some frame between two runs";
    }
    if (Recording()) {
        std::ofstream(hashFile) << "final " << finalHash << "\nframes " << framesDigest << "\n";
        return;
    }
    ASSERT_TRUE(recorded.has_value() && !recorded->final.empty() && !recorded->frames.empty())
        << hashFile << ": no recorded hashes for this replay; record them with\n"
        << "  HOIST_RECORD_REPLAY_HASHES=1 ctest --test-dir <build> -R Replays\n"
        << "and commit the .hash file beside the script";
    EXPECT_EQ(finalHash, recorded->final) << replay.file << ": the last frame's state differs from the recorded one";
    EXPECT_EQ(framesDigest, recorded->frames)
        << replay.file << ": the state differs at some frame from the recorded run (re-record only for an intended change)";
}

// The browser build (WebAssembly, its C library musl, another compiler) plays every script to
// the same state at every frame as the desktop's: the recorded hashes, which the desktop's run
// above must reproduce too.
TEST_P(ReplayTest, PlaysTheSameInTheBrowserBuild) {
    if (WebModule().empty()) GTEST_SKIP() << "no browser build to compare (the test command sets HOIST_WEB_MODULE)";
    const Replay replay = ReadReplay(GetParam().file);
    ASSERT_TRUE(replay.problem.empty()) << replay.file << ": " << replay.problem;
    const auto recorded = ReadHashes(HashFile(replay));
    ASSERT_TRUE(recorded.has_value()) << HashFile(replay) << ": no recorded hashes";
    const Played web = Play(replay, "replay-web", true);
    ASSERT_EQ(web.exitCode, 0) << web.out.substr(0, 2000);
    const Json exit = Json::parse(web.exitLine, nullptr, false);
    ASSERT_FALSE(exit.is_discarded()) << web.out.substr(0, 2000);
    EXPECT_EQ(exit.value("state", ""), replay.expect) << web.exitLine;
    EXPECT_EQ(std::count(web.frameHashes.begin(), web.frameHashes.end(), '\n'), frames(replay));
    if (Digest(web.frameHashes) == recorded->frames && exit.value("hash", "") == recorded->final) return;
    // Where the two builds part: the desktop's frames beside the browser build's.
    const Played native = Play(replay, "replay-native");
    std::istringstream a(native.frameHashes), b(web.frameHashes);
    std::string desktop, browser;
    while (std::getline(a, desktop) && std::getline(b, browser) && desktop == browser) {
    }
    ADD_FAILURE() << replay.file << ": the browser build's state differs from the desktop's; first at\n  desktop "
                  << desktop << "\n  browser " << browser;
}

std::string ReplayName(const ::testing::TestParamInfo<Replay>& info) {
    std::string name = info.param.scene + "_" + info.param.file.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Replays, ReplayTest, ::testing::ValuesIn(ReplayFiles()), ReplayName);

TEST(Replays, EveryLevelSceneInTheBuildListHasAWinningReplay) {
    std::ifstream in(fs::path(HOIST_SOURCE_DIR) / "assets/project.json");
    const Json project = Json::parse(in, nullptr, false);
    ASSERT_TRUE(project.is_object() && project.contains("scenes"));
    std::set<std::string> won;
    for (const Replay& r : AllReplays())
        if (r.expect == "Success") won.insert(r.scene);
    int levels = 0;
    for (const auto& scene : project["scenes"]) {
        const std::string name = scene.get<std::string>();
        if (name.rfind("Scene_", 0) != 0 && !IsBonus(name)) continue;
        ++levels;
        EXPECT_TRUE(won.count(name)) << name << " is in the build list but no replay under tests/replays/" << name
                                     << "/ wins it";
    }
    EXPECT_GT(levels, 0) << "no level scene in the build list";
}

}  // namespace
}  // namespace hoist::test
