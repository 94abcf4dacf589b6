// Scene_1 drawn by the window build during its winning replay: the hanging car and the
// control desk read on screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <nlohmann/json.hpp>

#include "tests/support/engine_fixture.h"
#include "tests/support/png_reader.h"
#include "tests/support/window_run.h"

namespace hoist {
namespace {

// Counts pixels of a rectangle (x0, y0)-(x1, y1), from the top left, that pass `test`.
template <class F>
int Count(const test::Picture& p, int x0, int y0, int x1, int y1, F test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += test(p.At(x, y)) ? 1 : 0;
    return n;
}

// Runs the window build with `args` plus a screenshot into `dir`/`name`.png and reads it back;
// nothing when no display could be opened.
std::optional<test::Picture> Shoot(const test::LibPng& png, const std::string& display,
                                   const std::filesystem::path& dir, const std::string& name,
                                   const std::string& args) {
    auto shot = dir / (name + ".png");
    auto run = test::RunWindowed(display, "", dir / ("data_" + name), args + " --screenshot " + shot.string());
    if (test::NoDisplay(run)) return std::nullopt;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::string error;
    auto picture = test::ReadPng(png, shot, error);
    EXPECT_TRUE(picture) << error;
    return picture;
}

// The car's blue paint (#3182CE) under any light; the desk's slate (#4A5568).
bool CarBlue(test::Picture::Pixel p) { return p.b > 120 && p.b > p.r + 80 && p.b > p.g + 30; }
bool DeskSlate(test::Picture::Pixel p) {
    return p.r >= 50 && p.r <= 120 && p.g >= 60 && p.g <= 135 && p.b >= 80 && p.b <= 170 && p.b > p.r + 15;
}

TEST(SceneRender, Scene1ShowsTheCarAndTheDeskRisesAfterTheAttachPhase) {
    const test::LibPng* png = test::LibPng::Get();
    if (!png) GTEST_SKIP() << test::kNoLibPngHint;
    auto display = test::DisplayPrefix("1280x2000x24");
    if (!display) GTEST_SKIP() << test::kNoDisplayHint;
    auto dir = test::MakeScratchDir("scene1");
    auto shoot = [&](int frames) {
        return Shoot(*png, *display, dir, "frame" + std::to_string(frames),
                     "--scene Scene_1 --input " HOIST_SOURCE_DIR "/tests/replays/Scene_1/win.jsonl --frames " +
                         std::to_string(frames));
    };
    // Frame 60: the tools wait to be attached. Frame 440: both are on, the desk is up.
    auto before = shoot(60);
    if (!before) GTEST_SKIP() << test::kNoDisplayHint;
    auto after = shoot(440);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->width, 1080);  // a replay plays on the headless screen size
    ASSERT_EQ(after->height, 1920);

    const int area = 1080 * 1920;
    auto notBlank = [&](const test::Picture& p) {
        int differing = Count(p, 0, 0, p.width, p.height, [&](test::Picture::Pixel q) {
            auto c = p.At(0, 0);
            return std::abs(q.r - c.r) + std::abs(q.g - c.g) + std::abs(q.b - c.b) > 30;
        });
        return differing > area / 10;
    };
    EXPECT_TRUE(notBlank(*before));
    EXPECT_TRUE(notBlank(*after));
    // The car is on screen before and, hanging, in the upper middle after.
    EXPECT_GT(Count(*before, 0, 0, 1080, 1920, CarBlue), 5000);
    EXPECT_GT(Count(*after, 250, 450, 830, 900, CarBlue), 5000);
    // The desk fills a band at the foot of the screen only once it has risen, under the car.
    const int x0 = 260, y0 = 1700, x1 = 820, y1 = 1840;
    EXPECT_LT(Count(*before, x0, y0, x1, y1, DeskSlate), (x1 - x0) * (y1 - y0) / 20);
    EXPECT_GT(Count(*after, x0, y0, x1, y1, DeskSlate), (x1 - x0) * (y1 - y0) / 2);
}


// The title background's rectangle on a 1080 x 1920 screen, in pixels from the top left, read
// from the main panel's layout (anchored to the bottom centre, pivot in its middle).
struct ScreenBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::optional<ScreenBox> TitleBox() {
    std::ifstream in(HOIST_SOURCE_DIR "/assets/Resources/Prefab/Panel/MainPanel.json");
    nlohmann::json layout = nlohmann::json::parse(in, nullptr, false);
    if (layout.is_discarded()) return std::nullopt;
    for (const auto& child : layout["root"]["children"]) {
        if (child.value("name", "") != "TitleBg") continue;
        const auto& rect = child["rect"];
        if (rect["anchorMin"] != nlohmann::json::array({0.5, 0}) || rect.contains("pivot")) return std::nullopt;
        float x = rect["anchoredPosition"][0], y = rect["anchoredPosition"][1];
        float w = rect["size"][0], h = rect["size"][1];
        return ScreenBox{static_cast<int>(540 + x - w / 2), static_cast<int>(1920 - y - h / 2),
                         static_cast<int>(540 + x + w / 2), static_cast<int>(1920 - y + h / 2)};
    }
    return std::nullopt;
}

bool TitleInk(test::Picture::Pixel p) { return p.r > 225 && p.g > 225 && p.b > 225; }  // white letters

TEST(SceneRender, Scene1DrawsTheChineseTitleInAChineseGame) {
    const test::LibPng* png = test::LibPng::Get();
    if (!png) GTEST_SKIP() << test::kNoLibPngHint;
    auto display = test::DisplayPrefix("1280x2000x24");
    if (!display) GTEST_SKIP() << test::kNoDisplayHint;
    auto box = TitleBox();
    ASSERT_TRUE(box) << "the title background is laid out at the bottom centre of MainPanel.json";
    auto dir = test::MakeScratchDir("title");
    // Frame 90: the title has popped in (0.1 s, then 0.4 s delay and 0.4 s growth).
    auto shoot = [&](const std::string& lang) {
        return Shoot(*png, *display, dir, "title_" + lang, "--scene Scene_1 --lang " + lang + " --frames 90");
    };
    auto zh = shoot("zh");
    if (!zh) GTEST_SKIP() << test::kNoDisplayHint;
    auto en = shoot("en");
    ASSERT_TRUE(en);
    ASSERT_EQ(zh->width, 1080);
    ASSERT_EQ(zh->height, 1920);

    const ScreenBox b = *box;
    const int inkZh = Count(*zh, b.x0, b.y0, b.x1, b.y1, TitleInk);
    const int inkEn = Count(*en, b.x0, b.y0, b.x1, b.y1, TitleInk);
    EXPECT_GT(inkZh, 800) << "the Chinese title's letters are drawn on its background";
    EXPECT_GT(inkEn, 800);
    // Nothing of the title's colour beside the title's band.
    EXPECT_LT(Count(*zh, 0, b.y0, b.x0 - 10, b.y1, TitleInk) + Count(*zh, b.x1 + 10, b.y0, 1080, b.y1, TitleInk),
              inkZh / 10);
    // The two languages draw different letters in the same place.
    int differing = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) differing += TitleInk(zh->At(x, y)) != TitleInk(en->At(x, y)) ? 1 : 0;
    EXPECT_GT(differing, inkZh / 3) << "the Chinese game shows its own title, not the English one";
}

}  // namespace
}  // namespace hoist
