// Ropes in the window build, under a virtual X display (Xvfb, Mesa's software GL): a rope is
// drawn as a tube in its material's colour from its hang point down to the load it holds,
// and only by cameras that see its layer. Skipped where no display can be made.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/engine_fixture.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

// The camera 6 units in front of the rope with a 60 degree view: in a 200 x 300 picture one
// unit of height at the rope's depth is 300 / (2 · 6 tan 30°) = 43.3 pixels. The rope hangs
// from (0, 2.2) (row 55) to the top of the red box at (0, -1) (row 193), 0.16 units thick
// (7 pixels). A second rope, on a layer the camera does not draw, hangs at x = 1.5 (column 165).
constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -6],
   "components": [{"type": "Camera", "fieldOfView": 60, "clearFlags": "SolidColor",
                   "backgroundColor": [0.1, 0.2, 0.4], "cullingMask": ["Default"]}]},
  {"name": "Sun", "components": [{"type": "Light", "intensity": 1, "ambientColor": [0.4, 0.4, 0.4]}]},
  {"name": "Hang", "position": [0, 2.2, 0]},
  {"name": "Load", "position": [0, -1.5, 0],
   "components": [{"type": "MeshRenderer", "mesh": "box", "materials": [{"color": [1, 0, 0]}]}]},
  {"name": "Rope", "components": [
     {"type": "SimRope", "hangPoint": "/Hang", "attachedTo": "/Load", "attachPoint": [0, 0.5, 0],
      "spacing": 0.25, "radius": 0.08},
     {"type": "MeshRenderer", "materials": [{"color": [0.9, 0.5, 0.1]}]}]},
  {"name": "HiddenHang", "position": [1.5, 2.2, 0]},
  {"name": "HiddenRope", "layer": "Hidden", "position": [1.5, 0, 0], "components": [
     {"type": "SimRope", "hangPoint": "/HiddenHang", "restLength": 3, "radius": 0.08},
     {"type": "MeshRenderer", "materials": [{"color": [0.9, 0.5, 0.1]}]}]}
]})";

bool IsRopeColour(test::Picture::Pixel p) { return p.r > 120 && p.g > 40 && p.g < 215 && p.b < 70 && p.r > p.g + 35; }

TEST(RopeDraw, RopeIsATubeInItsColourFromTheHangPointToTheLoad) {
    std::string prefix;
    if (const char* d = std::getenv("DISPLAY"); d && *d)
        prefix = "";
    else if (access("/usr/bin/xvfb-run", X_OK) == 0)
        prefix = "xvfb-run -a -s '-screen 0 640x480x24' ";
    else
        GTEST_SKIP() << "no display and no xvfb-run (scripts/setup installs xvfb)";
    const test::LibPng* png = test::LibPng::Get();
    if (!png) GTEST_SKIP() << "libpng16 is not installed (scripts/setup installs it)";
    auto dir = test::MakeScratchDir("ropedraw");
    auto assets = dir / "assets";
    test::WriteFile(assets / "project.json", R"({"scenes": ["Rope"], "layers": {"12": "Hidden"}})");
    test::WriteFile(assets / "Scenes" / "Rope.json", kScene);
    std::filesystem::create_directories(assets / "Resources");

    for (const char* env : {"", "HOIST_GL=es"}) {
        SCOPED_TRACE(*env ? env : "OpenGL 3.3 core");
        auto shot = dir / "rope.png";
        std::filesystem::remove(shot);
        // Driver leaks are not ours, so leak checks are off for the window build.
        std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy ") + env + " " + prefix +
                              HOIST_BINARY + " --data-dir " + (dir / "data").string() + " --assets " + assets.string() +
                              " --window 200x300 --frames 6 --screenshot " + shot.string() + " 2>&1";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        int status = pclose(pipe);
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code != 0 && (out.find("no display") != std::string::npos ||
                          out.find("cannot open a window") != std::string::npos ||
                          out.find("xvfb-run: error") != std::string::npos))
            GTEST_SKIP() << out;
        ASSERT_EQ(code, 0) << out;

        std::ifstream in(shot, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        auto picture = test::DecodePng(*png, bytes, error);
        ASSERT_TRUE(picture) << error;
        ASSERT_EQ(picture->width, 200);
        ASSERT_EQ(picture->height, 300);

        // Down the whole length of the rope, its colour at the centre column.
        for (int y = 62; y <= 186; y += 4) {
            bool found = false;
            for (int x = 96; x <= 104 && !found; ++x) found = IsRopeColour(picture->At(x, y));
            auto px = picture->At(100, y);
            EXPECT_TRUE(found) << "row " << y << ": " << px.r << " " << px.g << " " << px.b;
        }
        // A tube of about its thickness, nothing beside it, nothing above the hang point, and
        // nothing of the rope the camera does not see.
        int beside = 0, above = 0, hidden = 0, width = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; ++x) {
                if (!IsRopeColour(picture->At(x, y))) continue;
                if (y < 45) ++above;
                else if (x >= 145) ++hidden;
                else if (x < 88 || x > 112) ++beside;
                if (y == 120) ++width;
            }
        EXPECT_EQ(above, 0);
        EXPECT_EQ(beside, 0);
        EXPECT_EQ(hidden, 0) << "a rope on a layer the camera does not draw";
        EXPECT_GE(width, 3);
        EXPECT_LE(width, 10);
        auto load = picture->At(100, 230);
        EXPECT_TRUE(load.r > 200 && load.g < 40) << "the load under the rope: " << load.r << " " << load.g << " " << load.b;
    }
}

}  // namespace
}  // namespace hoist
