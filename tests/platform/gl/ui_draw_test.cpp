// The UI canvas as the window build draws it, under a virtual X display (Xvfb, Mesa's software
// GL): sprites, fills, canvas-group fades, a held button and texts in Chinese and English, read
// back from a screenshot. Skipped where no display can be made.

#include <gtest/gtest.h>

#include "platform/core/png.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/png_reader.h"
#include "tests/support/window_run.h"

namespace hoist {
namespace {

// A 540 x 960 window shows the 1080 x 1920 canvas at half size, so a rect at anchoredPosition
// (x, y) of size (w, h) covers screen columns 270 + x/2 ± w/4 and rows (from the top)
// 480 - y/2 ± h/4.
constexpr const char* kScene = R"({"objects": [
 {"name": "Cam", "components": [{"type": "Camera", "clearFlags": "SolidColor", "backgroundColor": [0.1, 0.2, 0.4]}]},
 {"name": "UIRoot", "components": [{"type": "Canvas"}], "children": [
   {"name": "Sprite", "rect": {"anchoredPosition": [-300, 600], "size": [200, 200]},
    "components": [{"type": "Image", "sprite": "UI/atlas_test:orange"}]},
   {"name": "Bar", "rect": {"anchoredPosition": [200, 600], "size": [400, 100]},
    "components": [{"type": "Image", "color": [0, 1, 0, 1], "imageType": "Filled", "fillMethod": "Horizontal",
                    "fillAmount": 0.5}]},
   {"name": "Title", "rect": {"anchoredPosition": [0, 0], "size": [600, 160]},
    "components": [{"type": "Text", "text": "关卡 1", "fontSize": 80, "color": [1, 1, 1, 1], "alignment": "MiddleCenter"}]},
   {"name": "Wrapped", "rect": {"anchoredPosition": [-300, 300], "size": [160, 200]},
    "components": [{"type": "Text", "text": "关卡关卡关卡", "fontSize": 40, "color": [0, 1, 1, 1]}]},
   {"name": "English", "rect": {"anchoredPosition": [-200, -300], "size": [400, 120]},
    "components": [{"type": "Text", "text": "Level 1", "fontSize": 60, "color": [1, 1, 0, 1], "alignment": "UpperLeft"}]},
   {"name": "Button", "rect": {"anchoredPosition": [350, -300], "size": [200, 100]},
    "components": [{"type": "Image"}, {"type": "Button"}]},
   {"name": "Faded", "rect": {"anchoredPosition": [-300, -600], "size": [200, 200]},
    "components": [{"type": "CanvasGroup", "alpha": 0.5}],
    "children": [{"name": "White", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                  "components": [{"type": "Image"}]}]},
   {"name": "Dial", "rect": {"anchoredPosition": [300, -600], "size": [200, 200]},
    "components": [{"type": "Image", "color": [1, 0, 0, 1], "imageType": "Filled", "fillMethod": "Radial360",
                    "fillAmount": 0.25}]}
 ]}
]})";

// The pointer goes down on the button (pixels of the 1080 x 1920 screen, y up) and stays down.
constexpr const char* kInput = "{\"frame\": 1, \"down\": [890, 660]}\n";

struct Box {
    int left, top, right, bottom;  // pixels from the top-left, inclusive
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

class UiDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto display = test::DisplayPrefix("640x1024x24");
        if (!display) GTEST_SKIP() << test::kNoDisplayHint;
        prefix = *display;
        dir = test::MakeScratchDir("ui_draw");
        assets = dir / "assets";
        test::WriteFile(assets / "project.json", R"({"scenes": ["Ui"]})");
        test::WriteFile(assets / "Scenes" / "Ui.json", kScene);
        test::WriteFile(assets / "Resources" / "UI" / "atlas_test.json", R"({"sprites": {"orange": "UI/orange"}})");
        // A flat orange sprite, written by our encoder and read back by the drawer through libpng.
        std::vector<std::uint8_t> orange(32 * 32 * 4);
        for (std::size_t i = 0; i < orange.size(); i += 4) orange[i] = 230, orange[i + 1] = 120, orange[i + 2] = 30, orange[i + 3] = 255;
        std::string error;
        ASSERT_TRUE(WritePng(assets / "Resources" / "UI" / "orange.png", 32, 32, orange.data(), error)) << error;
        test::WriteFile(dir / "input.jsonl", kInput);
    }

    /// The window build on the scene's assets, with the held pointer of kInput.
    test::RunResult Run(const std::string& env, const std::string& arguments) {
        return test::RunWindowed(prefix, env, dir / "data",
                                 "--assets " + assets.string() + " --input " + (dir / "input.jsonl").string() + " " +
                                     arguments);
    }

    std::string prefix;
    std::filesystem::path dir, assets;
};

TEST_F(UiDrawTest, CanvasShowsSpritesFillsFadesAPressedButtonAndBothScripts) {
    const test::LibPng* png = test::LibPng::Get();
    if (!png) GTEST_SKIP() << test::kNoLibPngHint;
    for (const auto& context : test::kGlContexts) {
        SCOPED_TRACE(context.what);
        auto shot = dir / "ui.png";
        std::filesystem::remove(shot);
        auto run = Run(context.env, "--window 540x960 --frames 3 --screenshot " + shot.string());
        if (test::NoDisplay(run)) GTEST_SKIP() << run.out;
        ASSERT_EQ(run.exitCode, 0) << run.out;
        ASSERT_EQ(run.out.find("UI texts will not be drawn"), std::string::npos) << run.out;
        std::string error;
        auto picture = test::ReadPng(*png, shot, error);
        ASSERT_TRUE(picture) << error;
        ASSERT_EQ(picture->width, 540);
        ASSERT_EQ(picture->height, 960);

        struct Probe {
            const char* what;
            int x, y;     // from the top-left
            int r, g, b;  // expected, within 4
        };
        const int bg[3] = {26, 51, 102};
        const Probe kProbes[] = {
            {"sprite", 120, 180, 230, 120, 30},
            {"left of the sprite", 62, 180, bg[0], bg[1], bg[2]},
            {"bar, filled half", 280, 180, 0, 255, 0},
            {"bar, filled half's end", 365, 180, 0, 255, 0},
            {"bar, empty half", 376, 180, bg[0], bg[1], bg[2]},
            {"bar, empty half's end", 465, 180, bg[0], bg[1], bg[2]},
            {"held button, white at 78 %", 445, 630, 199, 199, 199},
            {"white under a half-faded group", 120, 780, 141, 153, 179},
            {"dial, first quarter (bottom to left)", 395, 805, 255, 0, 0},
            {"dial, top left", 395, 755, bg[0], bg[1], bg[2]},
            {"dial, top right", 445, 755, bg[0], bg[1], bg[2]},
            {"dial, bottom right", 445, 805, bg[0], bg[1], bg[2]},
        };
        for (const auto& p : kProbes) {
            auto px = picture->At(p.x, p.y);
            EXPECT_TRUE(std::abs(px.r - p.r) <= 4 && std::abs(px.g - p.g) <= 4 && std::abs(px.b - p.b) <= 4)
                << p.what << " at (" << p.x << ", " << p.y << "): expected " << p.r << " " << p.g << " " << p.b
                << ", got " << px.r << " " << px.g << " " << px.b;
        }

        // Text pixels: where they are, and how far they reach.
        const Box title{120, 440, 420, 520}, english{70, 600, 270, 660}, wrapped{80, 280, 160, 380};
        auto isWhite = [](test::Picture::Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; };
        auto isYellow = [](test::Picture::Pixel p) { return p.r > 200 && p.g > 200 && p.b < 90; };
        auto isCyan = [](test::Picture::Pixel p) { return p.r < 90 && p.g > 200 && p.b > 200; };
        Box white{9999, 9999, -1, -1}, yellow{9999, 9999, -1, -1}, cyan{9999, 9999, -1, -1};
        int whiteIn = 0, whiteOut = 0, yellowIn = 0, yellowOut = 0, cyanIn = 0, cyanOut = 0;
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x) {
                auto px = picture->At(x, y);
                auto grow = [&](Box& b) {
                    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
                };
                if (isWhite(px)) ++(title.Contains(x, y) ? whiteIn : whiteOut), grow(white);
                if (isYellow(px)) ++(english.Contains(x, y) ? yellowIn : yellowOut), grow(yellow);
                if (isCyan(px)) ++(wrapped.Contains(x, y) ? cyanIn : cyanOut), grow(cyan);
            }
        EXPECT_GT(whiteIn, 300) << "关卡 1 in its rect";
        EXPECT_EQ(whiteOut, 0);
        EXPECT_GT(yellowIn, 150) << "Level 1 in its rect";
        EXPECT_EQ(yellowOut, 0);
        // "关卡 1" at 40 pixels: two square Chinese letters, a space and a digit, centred on
        // (270, 480); the digit is narrower than a Chinese letter, the whole about 110 wide.
        int width = white.right - white.left + 1;
        EXPECT_GT(width, 95);
        EXPECT_LT(width, 130);
        EXPECT_NEAR((white.left + white.right) / 2.0, 270, 6);
        EXPECT_NEAR((white.top + white.bottom) / 2.0, 480, 8);
        EXPECT_GT(white.bottom - white.top, 28) << "the Chinese letters are about as tall as the font size";
        // "Level 1" at 30 pixels from the upper-left corner of its rect (70, 600).
        EXPECT_NEAR(yellow.left, 72, 4);
        EXPECT_NEAR(yellow.top, 606, 6);
        // Six Chinese letters of 20 pixels in a rect 80 wide: four on the first line, two on
        // the second (unwrapped, they would run 40 pixels past the rect).
        EXPECT_GT(cyanIn, 200);
        EXPECT_EQ(cyanOut, 0);
        EXPECT_NEAR(cyan.left, 81, 4);
        EXPECT_GT(cyan.bottom - cyan.top, 35) << "two lines";
        EXPECT_LT(cyan.bottom - cyan.top, 55) << "not three";
    }
}

TEST_F(UiDrawTest, UiSceneEndsTheSameWindowedAndHeadless) {
    auto windowed = Run("", "--window 540x960 --frames 3 --screenshot " + (dir / "same.png").string());
    if (test::NoDisplay(windowed)) GTEST_SKIP() << windowed.out;
    ASSERT_EQ(windowed.exitCode, 0) << windowed.out;
    auto headless = Run("", "--headless --frames 3");
    ASSERT_EQ(headless.exitCode, 0) << headless.out;
    EXPECT_NE(test::ExitLine(windowed.out), "");
    EXPECT_EQ(test::ExitLine(windowed.out), test::ExitLine(headless.out));
}

}  // namespace
}  // namespace hoist
