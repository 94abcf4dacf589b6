// Live reload in the window build: while a scene runs, a changed field in its file shows in
// the next frames; a broken field after that leaves the running scene as it was, with the
// error line in the log (and on screen).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/window_run.h"

namespace hoist {
namespace {

std::string BoxScene(const std::string& loadX, const std::string& meshKey) {
    return R"({"objects": [
  {"name": "Cam", "position": [0, 0, -4], "components": [{"type": "Camera"}]},
  {"name": "Load", "position": [)" + loadX + R"(, 0, 0],
   "components": [{"type": "MeshRenderer", ")" + meshKey + R"(": "box"}]}
]})";
}

TEST(LiveReload, AChangedFieldShowsAtOnceAndABrokenOneLeavesTheRunningSceneWithItsErrorLine) {
    auto display = test::DisplayPrefix("320x240x24");
    if (!display) GTEST_SKIP() << test::kNoDisplayHint;
    auto dir = test::MakeScratchDir("live-reload");
    auto assets = dir / "assets";
    test::WriteFile(assets / "project.json", R"({"scenes": ["Box"]})");
    test::WriteFile(assets / "Scenes/Box.json", BoxScene("0", "mesh"));
    std::filesystem::create_directories(assets / "Resources");

    // The run is long enough for the three steps at any speed; the test ends it by closing the
    // pipe once it has seen what it waits for.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy " + *display + HOIST_BINARY +
                                " --assets " + assets.string() + " --data-dir " + (dir / "data").string() +
                                " --window 64x64 --frames 1800 --trace-hash 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    enum Step { Start, Moved, Broken, Done } step = Start;
    std::string out, hashBefore, hashMoved;
    int frames = 0;      // frames seen in this step
    int countFrom = -1;  // the frame of this step from which the next check counts; -1 not yet
    char buffer[4096];
    while (step != Done && std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string line = buffer;
        out += line;
        if (line.rfind("{\"frame\":", 0) != 0) {
            if (step == Moved && line.find("[info] reloading Scenes/Box.json") != std::string::npos) countFrom = frames;
            if (step == Broken && line.find("Box.json: /Load: MeshRenderer.meshh: unknown field") != std::string::npos)
                countFrom = frames;
            continue;
        }
        ++frames;
        const std::string hash = line.substr(line.find("\"hash\":"));
        if (step == Start && frames == 10) {
            hashBefore = hash;
            test::WriteFile(assets / "Scenes/Box.json", BoxScene("1.5", "mesh"));
            step = Moved, frames = 0, countFrom = -1;
        } else if (step == Moved && countFrom >= 0 && frames == countFrom + 1) {
            // The first frame of the rebuilt scene: the box stands elsewhere.
            hashMoved = hash;
            EXPECT_NE(hashMoved, hashBefore) << "the moved box should change the scene state";
            test::WriteFile(assets / "Scenes/Box.json", BoxScene("-1.5", "meshh"));
            step = Broken, frames = 0, countFrom = -1;
        } else if (step == Broken && countFrom >= 0) {
            EXPECT_EQ(hash, hashMoved) << "the scene from before the broken file should keep running";
            if (frames == countFrom + 20) step = Done;
        }
    }
    pclose(pipe);  // the game ends on its next line
    if (step == Start && test::NoDisplay({1, out, true})) GTEST_SKIP() << out;
    EXPECT_EQ(step, Done) << out.substr(0, 4000);
    EXPECT_NE(out.find("does not build; the running scene stays"), std::string::npos);
    EXPECT_EQ(out.find("reloading Scenes/Box.json", out.find("meshh")), std::string::npos)
        << "the broken file must not be loaded";
}

}  // namespace
}  // namespace hoist
