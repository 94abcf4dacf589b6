// Scene_1 drawn by the window build during its winning replay: the hanging car and the
// control desk read on screen.

#include <gtest/gtest.h>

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
    auto shoot = [&](int frames) -> std::optional<test::Picture> {
        auto shot = dir / ("frame" + std::to_string(frames) + ".png");
        auto run = test::RunWindowed(*display, "", dir / ("data" + std::to_string(frames)),
                                     "--scene Scene_1 --input " HOIST_SOURCE_DIR "/tests/replays/Scene_1/win.jsonl "
                                     "--frames " + std::to_string(frames) + " --screenshot " + shot.string());
        if (test::NoDisplay(run)) return std::nullopt;
        EXPECT_EQ(run.exitCode, 0) << run.out;
        std::string error;
        auto picture = test::ReadPng(*png, shot, error);
        EXPECT_TRUE(picture) << error;
        return picture;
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
    // The desk fills the lower middle band only once it has risen.
    const int x0 = 0, y0 = 1050, x1 = 1080, y1 = 1320;
    EXPECT_LT(Count(*before, x0, y0, x1, y1, DeskSlate), (x1 - x0) * (y1 - y0) / 20);
    EXPECT_GT(Count(*after, x0, y0, x1, y1, DeskSlate), (x1 - x0) * (y1 - y0) / 2);
}

}  // namespace
}  // namespace hoist
