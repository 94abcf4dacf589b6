// Ropes in the window build, under a virtual X display (Xvfb, Mesa's software GL): a rope is
// drawn as a tube in its material's colour from its hang point down to the load it holds,
// and only by cameras that see its layer. Skipped where no display can be made.

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "tests/support/png_reader.h"
#include "tests/support/window_run.h"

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
    auto display = test::DisplayPrefix("640x480x24");
    if (!display) GTEST_SKIP() << test::kNoDisplayHint;
    const test::LibPng* png = test::LibPng::Get();
    if (!png) GTEST_SKIP() << test::kNoLibPngHint;
    auto dir = test::MakeScratchDir("ropedraw");
    auto assets = dir / "assets";
    test::WriteFile(assets / "project.json", R"({"scenes": ["Rope"], "layers": {"12": "Hidden"}})");
    test::WriteFile(assets / "Scenes" / "Rope.json", kScene);
    std::filesystem::create_directories(assets / "Resources");

    for (const auto& context : test::kGlContexts) {
        SCOPED_TRACE(context.what);
        auto shot = dir / "rope.png";
        std::filesystem::remove(shot);
        auto run = test::RunWindowed(*display, std::string("SDL_AUDIODRIVER=dummy ") + context.env, dir / "data",
                                     "--assets " + assets.string() + " --window 200x300 --screen 200x300 --frames 6 --screenshot " +
                                         shot.string());
        ASSERT_TRUE(run.started);
        if (test::NoDisplay(run)) GTEST_SKIP() << run.out;
        ASSERT_EQ(run.exitCode, 0) << run.out;

        std::string error;
        auto picture = test::ReadPng(*png, shot, error);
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
