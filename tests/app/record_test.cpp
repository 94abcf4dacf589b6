// --record in the window build: a scripted hand plays Scene_1 to a win through the window's own
// event queue while the game records it; the recording then plays headless and must pass
// through the same state at every frame and end in the same place.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/engine_fixture.h"
#include "tests/support/window_run.h"

namespace hoist {
namespace {

// The window is 270 x 480 pixels: a quarter of the phone screen the replays are written for.
// Pointer pixels and the tool's aim offset (101 pixels above the finger) do not scale, so the
// drops sit lower than a quarter of the 1080 x 1920 replay's.
constexpr int kFrames = 340;

struct Drag {
    int down;        // frame of the press
    int from[2];     // where (pixels, y up)
    int firstMove;   // frame of the first move
    int moves;       // moves, one a frame, in a straight line
    int to[2];
    int up;          // frame of the release, at `to`
};

// Start button; red cup onto the low roof point, yellow onto the high one; once the desk is
// up, the red lever (low on the small screen: a short pull, the tilt adds up while held) on
// shorten until the car hangs level.
const Drag kWin[] = {
    {30, {135, 108}, 0, 0, {135, 108}, 31},
    {80, {47, 316}, 84, 10, {96, 93}, 98},
    {105, {223, 316}, 109, 10, {154, 126}, 123},
    {200, {90, 77}, 204, 10, {90, 7}, 320},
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

TEST(Record, AWindowedWinRecordedThroughTheEventQueuePlaysHeadlessFrameForFrame) {
    auto display = test::DisplayPrefix("640x480x24");
    if (!display) GTEST_SKIP() << test::kNoDisplayHint;
    auto dir = test::MakeScratchDir("record-window");
    test::WriteFile(dir / "hand.jsonl", FeedScript());
    auto recording = dir / "win.jsonl";
    auto windowed = test::RunWindowed(*display, "SDL_AUDIODRIVER=dummy", dir / "window-data",
                                      "--assets " HOIST_SOURCE_DIR "/assets --scene Scene_1 --window 270x480 --frames " +
                                          std::to_string(kFrames) + " --trace-hash --record " + recording.string() +
                                          " --feed " + (dir / "hand.jsonl").string());
    if (test::NoDisplay(windowed)) GTEST_SKIP() << windowed.out;
    ASSERT_EQ(windowed.exitCode, 0) << windowed.out;
    auto exit = nlohmann::json::parse(test::ExitLine(windowed.out), nullptr, false);
    ASSERT_FALSE(exit.is_discarded()) << windowed.out;
    EXPECT_EQ(exit.value("state", ""), "Success") << "the scripted hand should win the level";

    // The file: the header, the pointer's own events (the start button is a press and a
    // release where it was), and the closing line.
    std::ifstream in(recording);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header.rfind("# record: {\"scene\":\"Scene_1\",\"seed\":1,", 0), 0u) << header;
    EXPECT_NE(header.find("\"screen\":[270,480]"), std::string::npos) << header;
    std::stringstream rest;
    rest << in.rdbuf();
    EXPECT_NE(rest.str().find("{\"frame\":30,\"down\":[135,108]}\n{\"frame\":31,\"up\":[135,108]}"), std::string::npos);
    EXPECT_EQ(rest.str().find("click"), std::string::npos);
    EXPECT_NE(rest.str().find("# end: {\"frames\":" + std::to_string(kFrames) + "}"), std::string::npos);

    // Headless, with nothing but the recording: its header gives the scene, seed, language,
    // screen size and length.
    auto headless = test::RunHoist("--headless --trace-hash --input " + recording.string() + " --data-dir " +
                                   test::MakeScratchDir("record-headless").string());
    ASSERT_EQ(headless.exitCode, 0) << headless.out;
    EXPECT_EQ(test::ExitLine(headless.out), test::ExitLine(windowed.out));
    const std::string played = FrameHashes(headless.out), recorded = FrameHashes(windowed.out);
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), kFrames);
    EXPECT_TRUE(played == recorded) << "the state differs at some frame between the window and the replay";
}

}  // namespace
}  // namespace hoist
