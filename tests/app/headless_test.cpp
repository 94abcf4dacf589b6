// The `hoist --headless` command: the sandbox scenes end to end, errors, determinism.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/engine_fixture.h"
#include "tests/support/hostile_disk.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

// The tick total ties two scenes together: 3 ticks before the load, then 148 frames from 92 to
// 240, which at 15 frames per 0.25 s tick hold 9 whole ones, 12 in all. A change to the frame
// count or to either tick rate moves this number.
TEST(Headless, SandboxRunsSequencesEventsLoadsAndKeptObjects) {
    auto run = test::RunSandbox("--headless --scene Sandbox --frames 240 --data-dir " +
                              test::MakeScratchDir("data").string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // This parse throws on malformed text, so the exit code is asserted first: a run that failed
    // then shows its output instead of a JSON error.
    auto exit = nlohmann::json::parse(test::ExitLine(run.out));
    EXPECT_EQ(exit["scene"], "Sandbox_2");  // the ticker's sequence loaded it after 3 ticks
    EXPECT_EQ(exit["frames"], 240);
    // 3 ticks at 0.5 s in the first scene; the kept clock goes on hearing the second
    // scene's ticker: it starts on frame 92, ticks every 0.25 s up to frame 240 -> 9 more.
    EXPECT_EQ(exit["sandboxTicks"], 12);
    EXPECT_NE(run.out.find("[info] sandbox tick 3"), std::string::npos);
}

// Both runs share one data folder, so the second starts on whatever the first stored there. The
// lines match only if that leaves no mark on them. They are compared as text, so key order and
// number format count too.
TEST(Headless, SameInputsGiveTheSameExitLine) {
    auto data = test::MakeScratchDir("data").string();
    auto a = test::RunSandbox("--headless --scene Sandbox --frames 150 --seed 7 --data-dir " + data);
    auto b = test::RunSandbox("--headless --scene Sandbox --frames 150 --seed 7 --data-dir " + data);
    ASSERT_EQ(a.exitCode, 0) << a.out;
    EXPECT_EQ(test::ExitLine(a.out), test::ExitLine(b.out));
}

// "unsaved" is what the file lacks when the run is over, the writes of the scene's teardown
// included: on a folder it may not write, both of the saver's writes; on one it may, none, and
// the teardown's write is in the file.
TEST(Headless, TheExitLineCountsWhatTheFileLacksAfterTheTeardown) {
    const std::filesystem::path data = test::MakeScratchDir("data");
    // One command line serves both runs; the only thing that changes between them is whether the
    // folder can be written.
    const std::string run = "--headless --scene Sandbox_Saver --frames 3 --data-dir " + data.string();
    auto first = test::RunSandbox(run);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    // With nothing left unsaved the key is absent from the line, not present with a zero.
    EXPECT_EQ(test::ExitLine(first.out).find("unsaved"), std::string::npos);
    auto stored = test::RunSandbox("profile --data-dir " + data.string());
    // Two saves in the file mean the write made during the run and the one made in the teardown
    // both arrived. The search is on raw text, so it depends on the space after the colon.
    EXPECT_NE(stored.out.find("\"sandboxSaves\": 2"), std::string::npos) << stored.out;

    // This comes after the first run, which has to write here, and stays in scope until the second
    // has ended. Where the folder cannot be made read-only, the writable half has already been
    // checked before the skip.
    test::ReadOnlyFolder readOnly(data);
    if (!readOnly.Usable()) GTEST_SKIP() << "cannot make a folder read-only here";
    auto second = test::RunSandbox(run);
    // Lost writes have an exit code of their own, apart from the 2 of a refused command line.
    EXPECT_EQ(second.exitCode, 4) << second.out;
    auto exit = nlohmann::json::parse(test::ExitLine(second.out), nullptr, false);
    EXPECT_EQ(exit.value("unsaved", 0), 2) << second.out;
}

// One row of a table of refused command lines: the label for failure messages, the arguments, and
// a piece of text the output must contain. The loops append --data-dir themselves, so a row leaves
// it out. The arguments are a std::string because some rows build them from scratch paths.
struct BadRun {
    const char* what;
    std::string args;
    const char* expected;
};

// --step-times (for the benchmarks): one more line after the exit line, which stays as it is.
TEST(Headless, StepTimesFollowTheExitLineAndChangeNothing) {
    const std::string args = "--headless --scene Sandbox --frames 60 --data-dir ";
    // Separate folders keep the timed run from starting on data the plain one stored.
    auto plain = test::RunSandbox(args + test::MakeScratchDir("plain").string());
    auto timed = test::RunSandbox(args + test::MakeScratchDir("timed").string() + " --step-times");
    ASSERT_EQ(timed.exitCode, 0) << timed.out;
    const auto steps = timed.out.rfind("{\"firstUs\"");
    ASSERT_NE(steps, std::string::npos) << timed.out;
    // The object is cut out up to its line end. If no newline follows, npos minus the start is
    // still longer than the rest, so substr takes everything that remains.
    const auto times = nlohmann::json::parse(timed.out.substr(steps, timed.out.find('\n', steps) - steps));
    EXPECT_EQ(times["steps"], 59) << "every frame but the first";
    EXPECT_GT(times["meanUs"].get<double>(), 0);
    EXPECT_LE(times["medianUs"].get<double>(), times["p99Us"].get<double>());
    // The timing line is cut off first, so the exit line is looked up only in the text before it.
    EXPECT_EQ(test::ExitLine(timed.out.substr(0, steps)), test::ExitLine(plain.out));
}

TEST(Headless, BadCommandLinesExitWithCodeTwoAndSayWhy) {
    auto dir = test::MakeScratchDir("input");
    test::WriteFile(dir / "bad.jsonl", "{\"frame\": 3, \"down\": [1, 2]}\n{\"frame\": 4, \"jump\": true}\n");
    test::WriteFile(dir / "good.jsonl", "{\"frame\": 3, \"down\": [1, 2]}\n{\"frame\": 4, \"up\": [1, 2]}\n");
    const BadRun kCases[] = {
        {"unknown scene", "--headless --scene Scene_404 --frames 5", "unknown scene 'Scene_404'"},
        {"bad frames", "--headless --scene Sandbox --frames many", "--frames takes a whole number"},
        {"bad language", "--headless --lang fr", "--lang takes zh or en"},
        {"unknown option", "--headless --fast", "unknown option '--fast'"},
        {"bad script", "--headless --scene Sandbox --frames 5 --input " + (dir / "bad.jsonl").string(),
         "bad.jsonl:2: no known event"},
        {"missing script", "--headless --scene Sandbox --frames 5 --input " + (dir / "none.jsonl").string(),
         "none.jsonl: cannot be read"},
    };
    // The checks inside are EXPECTs, so one failing row does not hide the rest, and the trace
    // names the row. Expected texts about files begin at the file name because the scratch path
    // before it varies.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto run = test::RunSandbox(c.args + " --data-dir " + dir.string());
        EXPECT_EQ(run.exitCode, 2) << run.out;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    }
    // The counterpart to the bad script row: the same options with a valid script must run, so
    // that row's refusal comes from the script's content and not from --input itself.
    auto ok = test::RunSandbox("--headless --scene Sandbox --frames 5 --data-dir " + dir.string() + " --input " +
                             (dir / "good.jsonl").string());
    EXPECT_EQ(ok.exitCode, 0) << ok.out;
}

TEST(Headless, ARecordingStartsTheRunItsHeaderDescribesWhereTheCommandLineSaysNothingElse) {
    auto dir = test::MakeScratchDir("recording");
    // The last event is on frame 12, well short of the 150 in the closing line, so the frame count
    // of a run tells which of the two set its length.
    const std::string events = "{\"frame\":10,\"down\":[10,20]}\n{\"frame\":12,\"up\":[10,20]}\n";
    const std::string head = "# record: {\"scene\":\"Sandbox\",\"seed\":7,\"lang\":\"en\",\"screen\":[90,160]}\n";
    test::WriteFile(dir / "whole.jsonl", head + events + "# end: {\"frames\":150}\n");
    test::WriteFile(dir / "cut.jsonl", head + events);  // the game died before the closing line
    auto run = [&](const std::string& args) {
        return test::RunSandbox("--headless " + args + " --data-dir " + (dir / "data").string());
    };
    auto recorded = run("--input " + (dir / "whole.jsonl").string());
    ASSERT_EQ(recorded.exitCode, 0) << recorded.out;
    // Spells out the header's values as options, the screen [90,160] becoming 90x160, and the
    // closing line's 150 as --frames. Equal exit lines show that the recording alone sets up the
    // same run.
    auto spelled = run("--scene Sandbox --seed 7 --lang en --screen 90x160 --frames 150 --input " +
                       (dir / "whole.jsonl").string());
    EXPECT_EQ(test::ExitLine(recorded.out), test::ExitLine(spelled.out));
    EXPECT_EQ(nlohmann::json::parse(test::ExitLine(recorded.out))["frames"], 150);
    // The command line wins; a cut recording runs to its last event.
    auto shorter = run("--frames 20 --input " + (dir / "whole.jsonl").string());
    EXPECT_EQ(nlohmann::json::parse(test::ExitLine(shorter.out))["frames"], 20) << shorter.out;
    auto cut = run("--input " + (dir / "cut.jsonl").string());
    EXPECT_EQ(nlohmann::json::parse(test::ExitLine(cut.out))["frames"], 12) << cut.out;
}

TEST(Headless, RecordingOptionsOutsideTheWindowBuildAndMalformedHeadersAreRefused) {
    auto dir = test::MakeScratchDir("recording-bad");
    test::WriteFile(dir / "bad.jsonl", "# record: {\"seed\": 3}\n{\"frame\": 1, \"down\": [1, 2]}\n");
    test::WriteFile(dir / "good.jsonl", "{\"frame\": 1, \"down\": [1, 2]}\n");
    // The row that joins --record with --input leaves out --headless, since with it the window
    // build refusal would also apply. The --feed row names a script that exists, so a missing file
    // cannot be the reason it is refused.
    const BadRun kCases[] = {
        {"record headless", "--headless --scene Sandbox --record " + (dir / "r.jsonl").string(),
         "--record is for the window build"},
        {"feed headless", "--headless --scene Sandbox --feed " + (dir / "good.jsonl").string(),
         "--feed is for the window build"},
        {"record with input", "--scene Sandbox --record " + (dir / "r.jsonl").string() + " --input " +
                                  (dir / "good.jsonl").string(),
         "--record and --input do not go together"},
        {"malformed header", "--headless --input " + (dir / "bad.jsonl").string(),
         "bad.jsonl:1: record header: needs \"scene\""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto run = test::RunSandbox(c.args + " --data-dir " + dir.string());
        EXPECT_EQ(run.exitCode, 2) << run.out;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    }
    // Both --record rows name this same path, so one look after the loop covers them: the refusal
    // has to come before the recording file is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "r.jsonl")) << "a refused run records nothing";
}

}  // namespace
}  // namespace hoist
