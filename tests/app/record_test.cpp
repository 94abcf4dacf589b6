// --record in the window build: a scripted hand plays Scene_1 to a win through the window's own
// event queue while the game records it; the recording then plays headless and must pass
// through the same state at every frame and end in the same place. The hand and the recording
// are in the pixels of the phone screen (1080 x 1920), whatever the window: a small window of
// the phone's shape and a wider one with bars at the sides record the same file.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/engine_fixture.h"
#include "tests/support/window_run.h"

namespace hoist {
namespace {

constexpr int kFrames = 340;

struct Drag {
    int down;        // frame of the press
    int from[2];     // where (screen pixels, y up)
    int firstMove;   // frame of the first move
    int moves;       // moves, one a frame, in a straight line
    int to[2];
    int up;          // frame of the release, at `to`
};

// Start button; red cup onto the low roof point, yellow onto the high one; once the desk is
// up, the red lever on shorten until the car hangs level. Every point is a whole number of
// window pixels in both windows (a quarter of the screen's), so none moves on its way through
// the window's events.
const Drag kWin[] = {
    {30, {540, 432}, 0, 0, {540, 432}, 31},
    {80, {188, 1264}, 84, 10, {384, 676}, 98},
    {105, {892, 1264}, 109, 10, {616, 808}, 123},
    {200, {360, 308}, 204, 10, {360, 148}, 320},
};

std::string FeedScript() {
    std::ostringstream s;
    auto line = [&](int frame, const char* kind, int x, int y) {
        s << "{\"frame\": " << frame << ", \"" << kind << "\": [" << x << ", " << y << "]}\n";
    };
    for (const Drag& d : kWin) {
        line(d.down, "down", d.from[0], d.from[1]);
        for (int i = 1; i <= d.moves; ++i)
            line(d.firstMove + i - 1, "move", d.from[0] + (d.to[0] - d.from[0]) * i / d.moves,
                 d.from[1] + (d.to[1] - d.from[1]) * i / d.moves);
        line(d.up, "up", d.to[0], d.to[1]);
    }
    return s.str();
}

// The per-frame hash lines of a run, in order.
std::string FrameHashes(const std::string& out) {
    std::string hashes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("{\"frame\":", 0) == 0) hashes += line + "\n";
    return hashes;
}

struct RecordedWin {
    std::string file;     // the recording's text
    test::RunResult run;  // the window run
};

// The hand played in a window of `window` points, recorded.
RecordedWin RecordInWindow(const std::string& display, const std::string& window) {
    auto dir = test::MakeScratchDir("record-window-" + window);
    test::WriteFile(dir / "hand.jsonl", FeedScript());
    auto recording = dir / "win.jsonl";
    auto run = test::RunWindowed(display, "SDL_AUDIODRIVER=dummy", dir / "window-data",
                                 "--assets " HOIST_SOURCE_DIR "/assets --scene Scene_1 --window " + window +
                                     " --frames " + std::to_string(kFrames) + " --trace-hash --record " +
                                     recording.string() + " --feed " + (dir / "hand.jsonl").string());
    std::ifstream in(recording);
    std::stringstream text;
    text << in.rdbuf();
    return {text.str(), run};
}

TEST(Record, AWindowedWinRecordedThroughTheEventQueuePlaysHeadlessFrameForFrame) {
    auto display = test::DisplayPrefix("640x480x24");
    if (!display) GTEST_SKIP() << test::kNoDisplayHint;
    RecordedWin win = RecordInWindow(*display, "270x480");
    if (test::NoDisplay(win.run)) GTEST_SKIP() << win.run.out;
    ASSERT_EQ(win.run.exitCode, 0) << win.run.out;
    auto exit = nlohmann::json::parse(test::ExitLine(win.run.out), nullptr, false);
    ASSERT_FALSE(exit.is_discarded()) << win.run.out;
    EXPECT_EQ(exit.value("state", ""), "Success") << "the scripted hand should win the level";

    // The file: the header with the phone's screen, the pointer's own events in its pixels (the
    // start button is a press and a release where it was), and the closing line.
    std::istringstream in(win.file);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header.rfind("# record: {\"scene\":\"Scene_1\",\"seed\":1,", 0), 0u) << header;
    EXPECT_NE(header.find("\"screen\":[1080,1920]"), std::string::npos) << header;
    EXPECT_NE(win.file.find("{\"frame\":30,\"down\":[540,432]}\n{\"frame\":31,\"up\":[540,432]}"), std::string::npos);
    EXPECT_EQ(win.file.find("click"), std::string::npos);
    EXPECT_NE(win.file.find("# end: {\"frames\":" + std::to_string(kFrames) + "}"), std::string::npos);

    // A window of another shape shows the screen between bars and records the same hand alike.
    RecordedWin wide = RecordInWindow(*display, "320x480");
    ASSERT_EQ(wide.run.exitCode, 0) << wide.run.out;
    EXPECT_EQ(test::ExitLine(wide.run.out), test::ExitLine(win.run.out));
    EXPECT_TRUE(wide.file == win.file) << "the recordings of the two windows differ:\n" << wide.file;

    // Headless, with nothing but the recording: its header gives the scene, seed, language,
    // screen size and length.
    auto dir = test::MakeScratchDir("record-headless");
    test::WriteFile(dir / "win.jsonl", win.file);
    auto headless = test::RunHoist("--headless --trace-hash --input " + (dir / "win.jsonl").string() + " --data-dir " +
                                   (dir / "data").string());
    ASSERT_EQ(headless.exitCode, 0) << headless.out;
    EXPECT_EQ(test::ExitLine(headless.out), test::ExitLine(win.run.out));
    const std::string played = FrameHashes(headless.out), recorded = FrameHashes(win.run.out);
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), kFrames);
    EXPECT_TRUE(played == recorded) << "the state differs at some frame between the window and the replay";
}

}  // namespace
}  // namespace hoist
