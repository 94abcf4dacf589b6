// Every input script under tests/replays/<scene>/ played headless through the real `hoist`
// binary, the way a player's hand would play it: the level ends in the state the script
// names, a won level advances the level number (a bonus level does not), and a second run
// prints the same exit line.
//
// A script's first line names the outcome ("# expect: Success" or "# expect: Failed"); the run
// lasts until 300 frames (5 s) after its last event, long enough for the success sequence to
// advance the level number.
//
// Beside every script <name>.jsonl lies <name>.hash, committed: for each part of the state
// (platform/engine/state_hash.h), play and presentation, the hash of the last frame ("play final
// ..."), a digest of the hashes of all frames ("play frames ...") and a short form of each
// frame's hash ("play by-frame ...", four hex digits a frame from frame 1), so that a change
// that should move nothing (an engine speed-up) proves it moved nothing, a change to a menu
// moves the presentation part only, and a mismatch names the frame where the runs part. A
// script without one fails and says how to make it. A change that alters trajectories on
// purpose keeps every outcome and records the hashes again, in a commit of its own, saying
// what moved and why:
//
//   HOIST_RECORD_REPLAY_HASHES=1 ctest --test-dir out/test -R Replays
//
// (or `bash scripts/record-replay-hashes`), which writes every .hash file from this build's
// runs instead of comparing against them.
//
// Every run also traces the fields that change after every frame (--trace-changes). A run
// that matches the recorded hashes keeps its trace in the build folder
// (<build>/replay-traces/<scene>/<name>.changes); when a later run there differs, the
// mismatch names the first object and field that differ, with both values. Without such a
// trace (a fresh build folder) it names the fields this run changed at that frame.
//
// When the test command has built the browser build (HOIST_WEB_MODULE), every script also
// plays under Node and must reproduce the same hashes; where it does not, the test names the
// first frame, object and field where the browser build parts from the desktop's.

// Sections: [SECTION] Reading scripts, [SECTION] Playing a script, [SECTION] Recorded hashes,
//           [SECTION] Where two runs part, [SECTION] The tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

// [SECTION] Reading scripts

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

// [SECTION] Playing a script

constexpr const char* kParts[] = {"play", "presentation"};

struct Played {
    int exitCode = -1;
    std::string exitLine;
    std::string out;                      // standard output (the traces and the exit line)
    std::string log;                      // standard error
    std::vector<std::string> frameHashes[2];  // each frame's hash of each part, from frame 1
    std::string hashLines;                // the per-frame hash lines as printed
    std::string changes;                  // the --trace-changes lines
};

/// FNV-1a of a text, as 16 hex digits.
std::string Digest(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

/// The digest of a part's frame hashes, one a line.
std::string FramesDigest(const std::vector<std::string>& hashes) {
    std::string text;
    for (const std::string& h : hashes) text += h + "\n";
    return Digest(text);
}

/// Each frame's hash in short: its first four hex digits (the best mixed bits of the hash).
std::string ByFrame(const std::vector<std::string>& hashes) {
    std::string out;
    for (const std::string& h : hashes) out += h.substr(0, 4);
    return out;
}

/// Plays the script with the desktop's `hoist`, or with the browser build's module under Node;
/// `changes`: with the fields that changed after every frame too (which under Node triples
/// the run's time).
Played Play(const Replay& replay, const std::string& tag, bool underNode = false, bool changes = true) {
    const fs::path data = FreshProfile(tag, replay);
    const long long frames = replay.lastFrame + kFramesAfterLastEvent;
    const fs::path log = data / "stderr.txt";
    const std::string program = underNode ? "node " + WebModule() : std::string(HOIST_BINARY);
    auto result = RunCommand(program + " --assets " HOIST_SOURCE_DIR "/assets" + " --headless --trace-hash" +
                             (changes ? " --trace-changes" : "") + " --scene " + replay.scene + " --frames " +
                             std::to_string(frames) + " --input " + replay.file.string() + " --data-dir " +
                             data.string() + " 2>" + log.string());
    Played played;
    played.exitCode = result.exitCode;
    played.exitLine = ExitLine(result.out);
    std::ifstream logFile(log);
    played.log.assign(std::istreambuf_iterator<char>(logFile), {});
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("{\"frame\":", 0) != 0) continue;
        if (line.find(",\"part\":") != std::string::npos) {
            played.changes += line + "\n";
            continue;
        }
        played.hashLines += line + "\n";
        const Json hashes = Json::parse(line, nullptr, false);
        for (int p = 0; p < 2; ++p)
            played.frameHashes[p].push_back(hashes.value(std::string(kParts[p]) + "Hash", ""));
    }
    played.out = std::move(result.out);
    return played;
}

long long frames(const Replay& replay) { return replay.lastFrame + kFramesAfterLastEvent; }

// [SECTION] Recorded hashes

fs::path HashFile(const Replay& replay) { return fs::path(replay.file).replace_extension(".hash"); }

struct PartHashes {
    std::string final, frames, byFrame;
    bool operator==(const PartHashes&) const = default;
};
using RecordedHashes = std::array<PartHashes, 2>;

RecordedHashes HashesOf(const Played& played) {
    RecordedHashes r;
    for (int p = 0; p < 2; ++p)
        r[p] = {played.frameHashes[p].empty() ? "" : played.frameHashes[p].back(), FramesDigest(played.frameHashes[p]),
                ByFrame(played.frameHashes[p])};
    return r;
}

std::optional<RecordedHashes> ReadHashes(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    RecordedHashes r;
    for (std::string part, key, value; in >> part >> key >> value;)
        for (int p = 0; p < 2; ++p) {
            if (part != kParts[p]) continue;
            if (key == "final") r[p].final = value;
            if (key == "frames") r[p].frames = value;
            if (key == "by-frame") r[p].byFrame = value;
        }
    return r;
}

void WriteHashes(const fs::path& file, const RecordedHashes& r) {
    std::ofstream out(file);
    for (int p = 0; p < 2; ++p)
        out << kParts[p] << " final " << r[p].final << "\n"
            << kParts[p] << " frames " << r[p].frames << "\n"
            << kParts[p] << " by-frame " << r[p].byFrame << "\n";
}

bool Recording() {
    const char* v = std::getenv("HOIST_RECORD_REPLAY_HASHES");
    return v && *v && std::string(v) != "0";
}

// [SECTION] Where two runs part

/// The trace of the last run in this build folder that matched the recorded hashes.
fs::path TraceFile(const Replay& replay) {
    return fs::path(HOIST_BINARY).parent_path() / "replay-traces" / replay.scene /
           (replay.file.stem().string() + ".changes");
}

/// The trace's first line: the hashes it reproduces.
std::string TraceKey(const RecordedHashes& r) {
    return "# " + r[0].final + " " + r[0].frames + " " + r[1].final + " " + r[1].frames;
}

void KeepTrace(const Replay& replay, const RecordedHashes& hashes, const Played& played) {
    const fs::path file = TraceFile(replay);
    std::ifstream in(file);
    std::string key;
    if (in && std::getline(in, key) && key == TraceKey(hashes)) return;  // kept already
    fs::create_directories(file.parent_path());
    std::ofstream(file) << TraceKey(hashes) << "\n" << played.changes;
}

/// The first frame (from 1) whose short hash differs; 0 when none does.
long long FirstDifferingFrame(const std::string& recorded, const std::string& now) {
    const std::size_t n = std::min(recorded.size(), now.size()) / 4;
    for (std::size_t i = 0; i < n; ++i)
        if (recorded.compare(4 * i, 4, now, 4 * i, 4) != 0) return static_cast<long long>(i) + 1;
    return recorded.size() == now.size() ? 0 : static_cast<long long>(n) + 1;
}

/// A part's fields after frame `frame`, rebuilt from a trace of changes; `order` lists them in
/// the order they first appeared.
struct FieldsAt {
    std::map<std::string, std::string> values;  // "object field" -> value
    std::vector<std::string> order;
};

std::string FieldKey(const Json& line) { return line.value("object", "") + " " + line.value("field", ""); }

FieldsAt RebuildFields(const std::string& changes, const std::string& part, long long frame) {
    FieldsAt at;
    std::istringstream lines(changes);
    for (std::string text; std::getline(lines, text);) {
        if (text.empty() || text[0] != '{') continue;
        const Json line = Json::parse(text, nullptr, false);
        if (line.is_discarded() || line.value("frame", 0LL) > frame) break;
        if (line.value("part", "") != part) continue;
        const std::string key = FieldKey(line);
        if (line["value"].is_null()) {
            at.values.erase(key);
            continue;
        }
        if (at.values.emplace(key, line["value"].get<std::string>()).second)
            at.order.push_back(key);
        else
            at.values[key] = line["value"].get<std::string>();
    }
    return at;
}

/// "object field: <was> ..., <is> ...": the first field of `part` that differs after `frame`
/// between two traces, named `was` and `is`.
std::string FirstDifferingField(const std::string& recordedChanges, const std::string& changes,
                                const std::string& part, long long frame, const char* wasName = "recorded",
                                const char* isName = "now") {
    const FieldsAt was = RebuildFields(recordedChanges, part, frame), is = RebuildFields(changes, part, frame);
    auto text = [](const FieldsAt& at, const std::string& key) {
        auto it = at.values.find(key);
        return it == at.values.end() ? std::string("(none)") : "\"" + it->second + "\"";
    };
    for (const FieldsAt* side : {&is, &was})
        for (const std::string& key : side->order)
            if (text(was, key) != text(is, key))
                return key + ": " + wasName + " " + text(was, key) + ", " + isName + " " + text(is, key);
    return "";
}

/// The fields of `part` this run changed at `frame`.
std::string ChangedAt(const std::string& changes, const std::string& part, long long frame) {
    std::string out;
    int listed = 0, more = 0;
    std::istringstream lines(changes);
    for (std::string text; std::getline(lines, text);) {
        const Json line = Json::parse(text, nullptr, false);
        if (line.is_discarded() || line.value("frame", 0LL) != frame || line.value("part", "") != part) continue;
        if (++listed > 8) {
            ++more;
            continue;
        }
        out += "\n    " + FieldKey(line) + " = " + (line["value"].is_null() ? "(gone)" : line["value"].get<std::string>());
    }
    if (more) out += "\n    and " + std::to_string(more) + " more";
    return out.empty() ? "\n    (none)" : out;
}

/// What to say when a part of a run differs from its recorded hashes.
std::string Mismatch(const Replay& replay, int part, const RecordedHashes& recordedHashes, const Played& played) {
    const PartHashes& recorded = recordedHashes[part];
    const PartHashes now = HashesOf(played)[part];
    std::ostringstream out;
    out << replay.scene << "/" << replay.file.filename().string() << ": the " << kParts[part]
        << " state differs from the recorded run";
    const long long frame = FirstDifferingFrame(recorded.byFrame, now.byFrame);
    if (frame == 0) {
        out << " (at a frame whose short hash is the same, or only in the last frame's hash)";
    } else {
        out << " from frame " << frame << " on";
        std::ifstream in(TraceFile(replay));
        std::string key, trace;
        const bool kept = in && std::getline(in, key) && key == TraceKey(recordedHashes);
        if (kept) trace.assign(std::istreambuf_iterator<char>(in), {});
        const std::string field = kept ? FirstDifferingField(trace, played.changes, kParts[part], frame) : "";
        if (!field.empty())
            out << "; the first field that differs there: " << field;
        else
            out << ". No trace of the recorded run is kept in this build folder (a run that matches the "
                   "recorded hashes keeps one); the fields this run changed at that frame:"
                << ChangedAt(played.changes, kParts[part], frame);
    }
    out << "\nA change meant to move it records the hashes again (bash scripts/record-replay-hashes), "
        << (part == 0 ? "in a commit of its own saying what moved in play and why."
                      : "saying what changed on screen; the play hashes must stay as they are.");
    return out.str();
}

// [SECTION] The tests

class ReplayTest : public ::testing::TestWithParam<Replay> {};

TEST_P(ReplayTest, EndsInItsNamedStateTheSameWayTwice) {
    const Replay replay = ReadReplay(GetParam().file);
    ASSERT_TRUE(replay.problem.empty()) << replay.file << ": " << replay.problem;
    ASSERT_TRUE(replay.expect == "Success" || replay.expect == "Failed")
        << replay.file << ": a replay ends in Success or Failed, not \"" << replay.expect << "\"";

    const Played first = Play(replay, "replay-a");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.log;
    const Json exit = Json::parse(first.exitLine, nullptr, false);
    ASSERT_FALSE(exit.is_discarded()) << first.log;
    EXPECT_EQ(exit.value("scene", ""), replay.scene) << "the level must not have left its scene";
    EXPECT_EQ(exit.value("state", ""), replay.expect) << first.exitLine;
    // A fresh profile plays level 1; a win moves it to 2 before the result panel opens. A bonus
    // level pays out on its own panel and leaves the level number alone; a loss never moves it.
    const int advanced = replay.expect == "Success" && !IsBonus(replay.scene) ? 2 : 1;
    EXPECT_EQ(exit.value("levelId", 0), advanced) << first.exitLine;
    EXPECT_EQ(exit.value("bonusLevelId", 0), 1) << first.exitLine;

    for (const auto& hashes : first.frameHashes) EXPECT_EQ(static_cast<long long>(hashes.size()), frames(replay));
    const RecordedHashes now = HashesOf(first);
    EXPECT_EQ(exit.value("playHash", ""), now[0].final);
    EXPECT_EQ(exit.value("presentationHash", ""), now[1].final);

    // The same script must play the same way twice. The recorded hashes come from an earlier
    // run, so a run that matches them is the second of two that agree; only where there is
    // nothing to compare with (recording) or the run differs is the script played again here,
    // which also tells a run that wanders from one that changed for good.
    const fs::path hashFile = HashFile(replay);
    const auto recorded = Recording() ? std::nullopt : ReadHashes(hashFile);
    const bool matchesRecorded = recorded && *recorded == now;
    if (!matchesRecorded) {
        const Played second = Play(replay, "replay-b");
        EXPECT_EQ(second.exitLine, first.exitLine) << "the same script must play the same way";
        EXPECT_TRUE(second.hashLines == first.hashLines) << "the state differs at some frame between two runs";
    }
    if (Recording()) {
        WriteHashes(hashFile, now);
        KeepTrace(replay, now, first);
        return;
    }
    ASSERT_TRUE(recorded.has_value() && !(*recorded)[0].byFrame.empty() && !(*recorded)[1].byFrame.empty())
        << hashFile << ": no recorded hashes for this replay; record them with\n"
        << "  HOIST_RECORD_REPLAY_HASHES=1 ctest --test-dir <build> -R Replays\n"
        << "and commit the .hash file beside the script";
    for (int p = 0; p < 2; ++p)
        if (!((*recorded)[p] == now[p])) ADD_FAILURE() << Mismatch(replay, p, *recorded, first);
    if (matchesRecorded) KeepTrace(replay, now, first);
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
    Played web = Play(replay, "replay-web", true, false);
    ASSERT_EQ(web.exitCode, 0) << web.out.substr(0, 2000) << web.log.substr(0, 2000);
    const Json exit = Json::parse(web.exitLine, nullptr, false);
    ASSERT_FALSE(exit.is_discarded()) << web.out.substr(0, 2000);
    EXPECT_EQ(exit.value("state", ""), replay.expect) << web.exitLine;
    for (const auto& hashes : web.frameHashes) EXPECT_EQ(static_cast<long long>(hashes.size()), frames(replay));
    const RecordedHashes inBrowser = HashesOf(web);
    if (*recorded == inBrowser) return;
    // Where the two builds part: the desktop's run beside the browser build's, field by field.
    web = Play(replay, "replay-web-changes", true);
    const Played native = Play(replay, "replay-native");
    const RecordedHashes onDesktop = HashesOf(native);
    for (int p = 0; p < 2; ++p) {
        if (onDesktop[p] == inBrowser[p]) continue;
        const long long frame = FirstDifferingFrame(onDesktop[p].byFrame, inBrowser[p].byFrame);
        ADD_FAILURE() << replay.file << ": the browser build's " << kParts[p] << " state differs from the desktop's"
                      << (frame ? " from frame " + std::to_string(frame) + " on; the first field that differs there: " +
                                      FirstDifferingField(native.changes, web.changes, kParts[p], frame, "desktop",
                                                          "browser")
                                : std::string(" (at a frame whose short hash is the same)"));
    }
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
