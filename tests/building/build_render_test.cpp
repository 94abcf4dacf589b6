// The building scene drawn by the window build before and after an upgrade: the fourth part
// (the sofa inside the house) appears in the house's open front.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/store/prefs.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/png_reader.h"
#include "tests/support/window_run.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

// The sofa's blue (#3E9BFF) under any light, and not the sky's paler blue.
bool SofaBlue(test::Picture::Pixel p) { return p.b > 150 && p.r < 110 && p.b > p.g + 40; }

/// Pixels of the house's open front (fractions of the picture) that pass SofaBlue.
int SofaPixels(const test::Picture& p) {
    int n = 0;
    for (int y = p.height * 46 / 100; y < p.height * 60 / 100; ++y)
        for (int x = p.width * 20 / 100; x < p.width * 80 / 100; ++x) n += SofaBlue(p.At(x, y));
    return n;
}

TEST(BuildRender, TheFourthUpgradeShowsTheSofaInsideTheHouse) {
    const test::LibPng* png = test::LibPng::Get();
    if (!png) GTEST_SKIP() << test::kNoLibPngHint;
    auto display = test::DisplayPrefix("640x1000x24");
    if (!display) GTEST_SKIP() << test::kNoDisplayHint;
    const fs::path dir = test::MakeScratchDir("build_render");
    const fs::path input = dir / "upgrade.jsonl";
    std::ofstream(input) << R"({"frame": 20, "click": "/UIRoot/BuildPanel/Buttons/BuildWhite"})" << "\n";
    auto shoot = [&](const std::string& name, const std::string& args) -> std::optional<test::Picture> {
        const fs::path data = dir / ("data_" + name);
        fs::create_directories(data);
        {
            // Three outside parts built and coins for the fourth.
            Prefs seed(data / "prefs.sqlite");
            seed.SetString("GameMainData_Velmora", "3/2000/1");
            seed.SetInt("LevelUpgrade", 3);
        }
        const fs::path shot = dir / (name + ".png");
        auto run = test::RunWindowed(*display, "", data, "--scene Game_3 --window 270x480 " + args + " --screenshot " + shot.string());
        if (test::NoDisplay(run)) return std::nullopt;
        EXPECT_EQ(run.exitCode, 0) << run.out;
        std::string error;
        auto picture = test::ReadPng(*png, shot, error);
        EXPECT_TRUE(picture) << error;
        return picture;
    };
    auto before = shoot("before", "--frames 20");
    if (!before) GTEST_SKIP() << test::kNoDisplayHint;
    auto after = shoot("after", "--frames 270 --input " + input.string());
    ASSERT_TRUE(after);
    const int area = after->width * after->height;
    EXPECT_LT(SofaPixels(*before), area / 1000) << "no sofa yet";
    EXPECT_GT(SofaPixels(*after), area / 300) << "the sofa stands in the house";
}

}  // namespace
}  // namespace hoist
