// Our PNG encoder, read back by libpng.

#include <gtest/gtest.h>

#include "platform/core/device.h"
#include "platform/core/png.h"
#include "tests/support/png_reader.h"

namespace hoist {
namespace {

TEST(Png, LibpngReadsBackEveryPixel) {
    const test::LibPng* png = test::LibPng::Get();
    if (!png) GTEST_SKIP() << "libpng16 is not installed (scripts/setup installs it)";
    struct Case {
        const char* what;
        int width, height;
        int kind;  // 0 flat, 1 noise, 2 stripes
    };
    const Case kCases[] = {
        {"one pixel", 1, 1, 1},
        {"flat, runs far longer than one match", 300, 7, 0},
        {"noise, no runs at all", 33, 17, 1},
        {"stripes, runs cut at every edge", 129, 5, 2},
    };
    Random random(5);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.width) * c.height * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i) {
            // Four bytes make a pixel, so i / 4 is the pixel's index and the remainder by the
            // width is its column.
            std::size_t x = (i / 4) % static_cast<std::size_t>(c.width);
            if (c.kind == 0) rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(40 * (i % 4));
            if (c.kind == 1) rgba[i] = static_cast<std::uint8_t>(random.Range(0, 256));
            // Bands four pixels wide: columns 0 to 3 hold their own number, 4 to 7 hold 200, 8 to
            // 11 their number again. Alpha follows the same pattern, so it is not constant as in
            // the flat picture.
            if (c.kind == 2) rgba[i] = (x / 4) % 2 ? 200 : static_cast<std::uint8_t>(x);
        }
        std::string error;
        auto picture = test::DecodePng(*png, EncodePng(c.width, c.height, rgba.data()), error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of bytes.
        EXPECT_TRUE(picture->rgba == rgba);
    }
}

TEST(Png, FlatPicturesComeOutSmall) {
    // About 2 MB of pixels. The limit below leaves some 31 bytes for each of the 960 rows, against
    // 2160 unpacked.
    std::vector<std::uint8_t> rgba(540 * 960 * 4, 128);
    // Sub filtering makes the rows zeros; the runs then pack each row into a few bytes.
    EXPECT_LT(EncodePng(540, 960, rgba.data()).size(), 30000u);
}

TEST(Png, UnwritableFileGivesAnError) {
    std::uint8_t pixel[4] = {1, 2, 3, 4};
    std::string error;
    // The parent folder does not exist, so opening the file fails; the caller gets false and a
    // message naming the path.
    EXPECT_FALSE(WritePng("/nonexistent-dir/shot.png", 1, 1, pixel, error));
    EXPECT_NE(error.find("/nonexistent-dir/shot.png: cannot be written"), std::string::npos) << error;
}

}  // namespace
}  // namespace hoist
