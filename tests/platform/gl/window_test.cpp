// The window build under a virtual X display (Xvfb, Mesa's software GL): what it draws and
// that it plays the same frames as headless. Skipped where no display can be made.

#include <gtest/gtest.h>

#include <set>

#include "tests/support/engine_fixture.h"
#include "tests/support/png_reader.h"
#include "tests/support/window_run.h"

namespace hoist {
namespace {

// A red box straight ahead of the main camera, and a green box on the "OptionFloor" layer
// behind it and higher up, drawn by a second camera over the first. The camera sits 4 units
// in front of the red box with a 60 degree view, so in a 200 x 300 picture the red box's
// front face is 74 pixels wide around the centre (1 / (3.5 tan 30°) of half the height); the
// green box's front face (5.5 units away) covers rows 79..126 and columns 76..124. White 3D
// text half a unit high stands 1.6 units below the centre: rows 238..270.
constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -4],
   "components": [{"type": "Camera", "fieldOfView": 60, "clearFlags": "SolidColor",
                   "backgroundColor": [0.1, 0.2, 0.4], "cullingMask": ["Default"]}]},
  {"name": "Desk Camera", "position": [0, 0, -4],
   "components": [{"type": "Camera", "fieldOfView": 60, "clearFlags": "Depth", "depth": 1,
                   "cullingMask": ["OptionFloor"]}]},
  {"name": "Sun", "components": [{"type": "Light", "intensity": 1, "ambientColor": [0.4, 0.4, 0.4]}]},
  {"name": "Load", "rotation": [0, 0, 0],
   "components": [{"type": "MeshRenderer", "mesh": "box", "materials": [{"color": [1, 0, 0]}]}]},
  {"name": "Desk", "layer": "OptionFloor", "position": [0, 1, 2],
   "components": [{"type": "MeshRenderer", "mesh": "box", "materials": [{"color": [0, 1, 0]}]}]},
  {"name": "Countdown", "position": [0, -1.6, 0],
   "components": [{"type": "TextMesh", "text": "倒计时 88", "size": 0.5, "color": [1, 1, 1]}]}
]})";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto display = test::DisplayPrefix("640x480x24");
        if (!display) GTEST_SKIP() << test::kNoDisplayHint;
        prefix = *display;
        dir = test::MakeScratchDir("window");
    }

    /// The window build with its store in the scratch folder.
    test::RunResult Run(const std::string& env, const std::string& arguments) {
        return test::RunWindowed(prefix, env, dir / "data", arguments);
    }

    std::string prefix;
    std::filesystem::path dir;
};

TEST_F(WindowTest, ScreenshotShowsTheBoxInItsColourWhereTheCameraSeesIt) {
    const test::LibPng* png = test::LibPng::Get();
    if (!png) GTEST_SKIP() << test::kNoLibPngHint;
    auto assets = dir / "assets";
    test::WriteFile(assets / "project.json", R"({"scenes": ["Box"], "layers": {"11": "OptionFloor"}})");
    test::WriteFile(assets / "Scenes" / "Box.json", kScene);
    std::filesystem::create_directories(assets / "Resources");

    for (const auto& context : test::kGlContexts) {
        SCOPED_TRACE(context.what);
        auto shot = dir / "shot.png";
        std::filesystem::remove(shot);
        auto run = Run(context.env, "--assets " + assets.string() + " --window 200x300 --screen 200x300 --frames 3 --screenshot " +
                                        shot.string());
        if (test::NoDisplay(run)) GTEST_SKIP() << run.out;
        ASSERT_EQ(run.exitCode, 0) << run.out;
        std::string error;
        auto picture = test::ReadPng(*png, shot, error);
        ASSERT_TRUE(picture) << error;
        ASSERT_EQ(picture->width, 200);
        ASSERT_EQ(picture->height, 300);

        std::set<std::uint32_t> colours;
        for (std::size_t i = 0; i < picture->rgba.size(); i += 4)
            colours.insert(picture->rgba[i] << 16 | picture->rgba[i + 1] << 8 | picture->rgba[i + 2]);
        EXPECT_GE(colours.size(), 3u) << "a blank picture";

        auto isBackground = [](test::Picture::Pixel p) {
            return std::abs(p.r - 26) <= 2 && std::abs(p.g - 51) <= 2 && std::abs(p.b - 102) <= 2;
        };
        auto isRed = [](test::Picture::Pixel p) { return p.r > 200 && p.g < 40 && p.b < 40; };
        auto isGreen = [](test::Picture::Pixel p) { return p.g > 150 && p.r < 60 && p.b < 60; };
        struct Probe {
            int x, y;
            int expect;  // 0 background, 1 red, 2 green
        };
        const Probe kProbes[] = {
            {5, 5, 0}, {195, 295, 0},                                   // corners
            {100, 150, 1}, {70, 150, 1}, {130, 150, 1}, {100, 180, 1},  // the red box's face
            {55, 150, 0}, {145, 150, 0}, {100, 195, 0},                 // just outside it
            {100, 95, 2}, {85, 95, 2}, {115, 95, 2},                    // the green box above
            {65, 95, 0}, {135, 95, 0},
            {100, 120, 2},  // nearer red box there, but the second camera draws over the first
        };
        if (run.out.find("3D text will not be drawn") == std::string::npos) {
            int white = 0, strayWhite = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 200; ++x) {
                    auto px = picture->At(x, y);
                    if (px.r > 200 && px.g > 200 && px.b > 200) ++(y >= 232 && y <= 276 ? white : strayWhite);
                }
            EXPECT_GT(white, 100) << "the countdown text";
            EXPECT_EQ(strayWhite, 0);
        }
        for (const auto& p : kProbes) {
            auto px = picture->At(p.x, p.y);
            bool ok = p.expect == 0 ? isBackground(px) : p.expect == 1 ? isRed(px) : isGreen(px);
            EXPECT_TRUE(ok) << "at (" << p.x << ", " << p.y << ") expected "
                            << (p.expect == 0 ? "background" : p.expect == 1 ? "red" : "green") << ", got " << px.r
                            << " " << px.g << " " << px.b;
        }
    }
}

TEST_F(WindowTest, SkyboxCameraShadesItsBackgroundFromDarkBelowToLightAbove) {
    const test::LibPng* png = test::LibPng::Get();
    if (!png) GTEST_SKIP() << test::kNoLibPngHint;
    auto assets = dir / "assets";
    test::WriteFile(assets / "project.json", R"({"scenes": ["Sky"]})");
    test::WriteFile(assets / "Scenes" / "Sky.json", R"({"objects": [{"name": "Cam", "components": [
        {"type": "Camera", "clearFlags": "Skybox", "backgroundColor": [0.1, 0.2, 0.4]}]}]})");
    std::filesystem::create_directories(assets / "Resources");
    auto shot = dir / "sky.png";
    auto run = Run("", "--assets " + assets.string() + " --window 64x64 --screen 64x64 --frames 2 --screenshot " +
                                   shot.string());
    if (test::NoDisplay(run)) GTEST_SKIP() << run.out;
    ASSERT_EQ(run.exitCode, 0) << run.out;
    std::string error;
    auto picture = test::ReadPng(*png, shot, error);
    ASSERT_TRUE(picture) << error;
    auto top = picture->At(32, 1), bottom = picture->At(32, 62);
    // The background colour itself (26, 51, 102) lies between the two ends.
    EXPECT_GT(top.b, 102);
    EXPECT_LT(bottom.b, 102);
    EXPECT_GT(bottom.b, 60);
    EXPECT_GT(top.b, top.r);
}

TEST_F(WindowTest, WindowPlaysTheSameReplayAsHeadless) {
    test::WriteFile(dir / "input.jsonl",
                    "{\"frame\": 10, \"down\": [100, 200]}\n{\"frame\": 12, \"move\": [150, 260]}\n"
                    "{\"frame\": 20, \"up\": [150, 260]}\n{\"frame\": 30, \"back\": true}\n");
    std::string common = "--assets " HOIST_SOURCE_DIR "/tests/sandbox/assets --scene Sandbox --frames 150 --seed 7 "
                         "--input " + (dir / "input.jsonl").string();
    auto sandbox = [&](const std::string& arguments) {
        return test::RunWindowed(prefix, "", dir / "data", arguments, HOIST_SANDBOX_BINARY);
    };
    auto windowed = sandbox(common + " --window 90x160");
    if (test::NoDisplay(windowed)) GTEST_SKIP() << windowed.out;
    ASSERT_EQ(windowed.exitCode, 0) << windowed.out;
    auto headless = sandbox(common + " --headless");
    ASSERT_EQ(headless.exitCode, 0) << headless.out;
    EXPECT_NE(test::ExitLine(windowed.out), "");
    EXPECT_EQ(test::ExitLine(windowed.out), test::ExitLine(headless.out));
}

TEST_F(WindowTest, ScreenshotWithoutAFrameCountIsRefused) {
    auto run = Run("", "--assets " HOIST_SOURCE_DIR "/assets --screenshot " + (dir / "x.png").string());
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_NE(run.out.find("--screenshot needs --frames N"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace hoist
