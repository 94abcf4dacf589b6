// Every way each level can be lost, one losing replay apiece, and what the failure face tells
// the player at its end. The table is the list of a level's ways to lose: a losing replay that
// is not in it, or an entry without its replay, fails here, so a new hazard or watcher comes
// with a replay that shows it and the words that name it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "level/fail_reason.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/run_hoist.h"

// Named apart: the test build batches sources, and the replay test has names of its own.
namespace hoist::test::loss_table {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A row is used three ways: scene and replay build the file path, reason is what the run must
// report, and scene plus replay become the test's name. Google Test wants such names unique and
// made of letters, digits and underscores, so replay files must be named that way too.
struct Loss {
    const char* scene;
    const char* replay;  // tests/replays/<scene>/<replay>.jsonl
    FailReason reason;
};

// Bonus levels cannot be lost: they are not here.
const Loss kLosses[] = {
    {"Scene_1", "tilt", FailReason::Tilt},
    {"Scene_2", "tilt", FailReason::Tilt},
    {"Scene_2", "wrong_long", FailReason::Trap},
    {"Scene_2", "wrong_short", FailReason::Trap},
    {"Scene_3", "sea", FailReason::Sea},
    {"Scene_4", "tilt", FailReason::Tilt},
    {"Scene_4", "wrong_long", FailReason::Trap},
    {"Scene_4", "wrong_short", FailReason::Trap},
    {"Scene_5", "sea", FailReason::Sea},
    {"Scene_5", "beach", FailReason::Marker},
    {"Scene_6", "short", FailReason::Marker},
    {"Scene_7", "tilt", FailReason::Tilt},
    {"Scene_7", "wrong_long", FailReason::Trap},
    {"Scene_7", "wrong_short", FailReason::Trap},
    {"Scene_8", "acid", FailReason::Acid},
    {"Scene_9", "countdown", FailReason::Time},
    {"Scene_9", "drop", FailReason::Marker},
    {"Scene_10", "shark", FailReason::Shark},
    {"Scene_10", "water", FailReason::Sea},
    {"Scene_11", "tilt", FailReason::Tilt},
    {"Scene_12", "tilt", FailReason::Tilt},
    {"Scene_12", "wrong_long", FailReason::Trap},
    {"Scene_12", "wrong_short", FailReason::Trap},
    {"Scene_13", "tilt", FailReason::Tilt},
    {"Scene_14", "gorge", FailReason::Hazard},
    {"Scene_15", "drop", FailReason::Marker},
    {"Scene_16", "countdown", FailReason::Time},
    {"Scene_16", "quicksand", FailReason::Hazard},
    {"Scene_17", "short", FailReason::Marker},
    {"Scene_18", "tilt", FailReason::Tilt},
    {"Scene_18", "countdown", FailReason::Time},
    {"Scene_19", "gust", FailReason::Marker},
    {"Scene_20", "sea", FailReason::Sea},
    {"Scene_20", "drop", FailReason::Marker},
    {"Scene_21", "tilt", FailReason::Tilt},
    {"Scene_22", "water", FailReason::Water},
    {"Scene_23", "tilt", FailReason::Tilt},
    {"Scene_23", "countdown", FailReason::Time},
    {"Scene_24", "tilt", FailReason::Tilt},
    {"Scene_25", "countdown", FailReason::Time},
    {"Scene_25", "tilt", FailReason::Tilt},
    {"Scene_25", "wrong_long", FailReason::Trap},
    {"Scene_25", "wrong_short", FailReason::Trap},
    {"Scene_26", "pond", FailReason::Water},
    {"Scene_26", "yard", FailReason::Marker},
    {"Scene_27", "river", FailReason::Water},
    {"Scene_28", "countdown", FailReason::Time},
    {"Scene_28", "short", FailReason::Marker},
    {"Scene_29", "harbour", FailReason::Sea},
    {"Scene_29", "second_harbour", FailReason::Sea},
    {"Scene_30", "countdown", FailReason::Time},
    {"Scene_30", "tilt", FailReason::Tilt},
    {"Scene_30", "wrong_long", FailReason::Trap},
    {"Scene_30", "wrong_short", FailReason::Trap},
};

// Both the table's paths and the directory walk start from this root, so the two sides spell the
// same file alike and can be compared as strings.
const fs::path kReplays = fs::path(HOIST_SOURCE_DIR) / "tests/replays";

// {"Scene_2", "tilt"} gives tests/replays/Scene_2/tilt.jsonl under the source directory. The path
// is only built here; the first test checks that the file exists.
fs::path ReplayFile(const Loss& loss) { return kReplays / loss.scene / (std::string(loss.replay) + ".jsonl"); }

// A file that is missing or empty yields an empty string, which reads as "not marked as losing" to
// the callers.
std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Takes the highest frame number rather than that of the last line, so the events need not be in
// order. Blank lines, # lines and lines without a "frame" are passed over; a file with no events
// gives 0.
long long LastFrame(const fs::path& file) {
    std::ifstream in(file);
    long long last = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // With exceptions turned off, a line that is not JSON becomes a discarded value, which
        // fails the is_object test below and is skipped.
        const Json event = Json::parse(line, nullptr, false);
        if (event.is_object() && event.contains("frame")) last = std::max(last, event["frame"].get<long long>());
    }
    return last;
}

/// Plays a replay to 300 frames past its last event (the failure face is up by then) and
/// returns its exit line.
Json PlayToTheEnd(const Loss& loss, const std::string& lang) {
    const fs::path file = ReplayFile(loss);
    // The language is part of the directory name because one replay can be played in both:
    // Scene_9's countdown runs here in English and in Chinese, and the two must not share saved
    // data.
    const fs::path data = MakeScratchDir(std::string("loss-") + loss.scene + "-" + loss.replay + "-" + lang);
    // The length follows the replay: with its last event at frame 400 the run is given 700 frames.
    // Lengthening a replay therefore needs no change here.
    const RunResult run = RunHoist("--headless --scene " + std::string(loss.scene) + " --frames " +
                                   std::to_string(LastFrame(file) + 300) + " --lang " + lang + " --input " +
                                   file.string() + " --data-dir " + data.string());
    // An exit line that does not parse comes back as a discarded value instead of an exception.
    return Json::parse(ExitLine(run.out), nullptr, false);
}

// The check goes both ways: first from the table to the files, collecting their paths, then from
// the files to the table.
TEST(FailureReasons, EveryLosingReplayIsAWayItsLevelIsLostAndEveryWayHasOne) {
    std::set<std::string> listed;
    for (const Loss& loss : kLosses) {
        listed.insert(ReplayFile(loss).string());
        ASSERT_TRUE(fs::exists(ReplayFile(loss))) << ReplayFile(loss) << ": the table names a replay that is not there";
        EXPECT_EQ(FirstLine(ReplayFile(loss)), "# expect: Failed") << ReplayFile(loss);
    }
    for (const auto& entry : fs::recursive_directory_iterator(kReplays)) {
        // The marker must be the whole first line. Replays with any other first line are left
        // alone, so a new losing replay is noticed only once it carries exactly this text.
        if (entry.path().extension() != ".jsonl" || FirstLine(entry.path()) != "# expect: Failed") continue;
        EXPECT_TRUE(listed.count(entry.path().string()))
            << entry.path() << " loses its level but is not in kLosses: add the way it loses";
    }
}

TEST(FailureReasons, EveryReasonHasWordsInBothLanguages) {
    for (const Loss& loss : kLosses) {
        EXPECT_FALSE(FailReasonText(loss.reason, false).empty()) << FailReasonName(loss.reason);
        EXPECT_FALSE(FailReasonText(loss.reason, true).empty()) << FailReasonName(loss.reason);
        // Differing texts show that the Chinese wording is not just the English one repeated.
        EXPECT_NE(FailReasonText(loss.reason, false), FailReasonText(loss.reason, true));
    }
    EXPECT_EQ(FailReasonText(FailReason::None, false), "");
}

// The fixture holds nothing; it exists so that each row of the table runs as a test of its own and
// one failing replay does not hide the others.
class LosingReplay : public ::testing::TestWithParam<Loss> {};

TEST_P(LosingReplay, EndsOnTheFailureFaceNamingWhatHappened) {
    const Loss& loss = GetParam();
    const Json exit = PlayToTheEnd(loss, "en");
    // This has to stop the test, since value() throws on anything that is not a JSON object.
    ASSERT_TRUE(exit.is_object()) << ReplayFile(loss);
    EXPECT_EQ(exit.value("state", ""), "Failed");
    EXPECT_EQ(exit.value("failReason", ""), FailReasonName(loss.reason));
    EXPECT_EQ(exit.value("failReasonShown", ""), FailReasonText(loss.reason, false))
        << "the failure face must be up and say what lost the level";
}

INSTANTIATE_TEST_SUITE_P(Levels, LosingReplay, ::testing::ValuesIn(kLosses),
                         [](const ::testing::TestParamInfo<Loss>& info) {
                             // The row {"Scene_2", "wrong_long"} shows up as Scene_2_wrong_long,
                             // which can be used to run that single replay.
                             return std::string(info.param.scene) + "_" + info.param.replay;
                         });

TEST(FailureReasons, ATimedLevelLeftOnItsMenuIsNeverLost) {
    // Scene_9's clock has 75 s: twice that on the menu, and the level is still waiting.
    const fs::path data = MakeScratchDir("loss-menu-clock");
    // No replay is passed, so nothing presses start. At 60 frames a second, 9000 frames are 150 s.
    const RunResult run = RunHoist("--headless --scene Scene_9 --frames 9000 --data-dir " + data.string());
    const Json exit = Json::parse(ExitLine(run.out), nullptr, false);
    ASSERT_TRUE(exit.is_object()) << run.out;
    EXPECT_EQ(exit.value("state", ""), "BeforeStart");
}

TEST(FailureReasons, TheFailureFaceNamesItInChineseToo) {
    // The row is picked by its position in the table. Rows added above it shift the index, and the
    // replay name checked below then stops the test before it plays another kind of loss.
    const Loss& countdown = kLosses[15];
    ASSERT_STREQ(countdown.replay, "countdown");
    const Json exit = PlayToTheEnd(countdown, "zh");
    EXPECT_EQ(exit.value("failReasonShown", ""), FailReasonText(FailReason::Time, true));
}

}  // namespace
}  // namespace hoist::test::loss_table
