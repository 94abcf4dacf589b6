// UI sprites read from PNG files: the header's size is checked before any pixel memory is
// taken, so a small file claiming a huge picture is refused at once.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/gl/png_read.h"
#include "platform/core/png.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

// The bytes of EncodePng's file with the header's width and height replaced (the header's CRC
// made to match): a file that claims a size its data does not have.
std::string WithClaimedSize(std::vector<std::uint8_t> png, std::uint32_t width, std::uint32_t height) {
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put(16, width);  // after the signature (8), the chunk's length (4) and its type (4)
    put(20, height);
    std::uint32_t crc = ~0u;
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    put(29, ~crc);
    return std::string(png.begin(), png.end());
}

TEST(PngRead, TheHeadersSizeIsCheckedBeforeAnyPixelIsDecoded) {
    if (!dlopen("libpng16.so.16", RTLD_NOW)) GTEST_SKIP() << "libpng16 is not installed (scripts/setup installs it)";
    const fs::path dir = test::MakeScratchDir("png");
    const std::vector<std::uint8_t> white(2040 * 2 * 4, 255);
    const std::vector<std::uint8_t> small = EncodePng(2, 2, white.data());
    const std::vector<std::uint8_t> widest = EncodePng(2040, 2, white.data());
    const std::vector<std::uint8_t> tooWide = EncodePng(2041, 1, white.data());
    std::vector<std::uint8_t> damaged = small;
    damaged.resize(damaged.size() - 20);
    const struct {
        const char* what;
        std::string bytes;
        bool reads;
        const char* says;
    } kCases[] = {
        {"a 2 x 2 sprite", std::string(small.begin(), small.end()), true, ""},
        {"a sprite as wide as a page takes", std::string(widest.begin(), widest.end()), true, ""},
        {"one pixel wider", std::string(tooWide.begin(), tooWide.end()), false, "2041 x 1 pixels, more than the 2040"},
        // Decoded, these would take 3.6 GB and 1 GB of memory before failing on the missing data.
        {"a small file claiming 30000 x 30000", WithClaimedSize(small, 30000, 30000), false,
         "30000 x 30000 pixels, more than the 2040"},
        {"a small file claiming 16384 x 16384", WithClaimedSize(small, 16384, 16384), false,
         "16384 x 16384 pixels, more than the 2040"},
        {"a file cut short", std::string(damaged.begin(), damaged.end()), false, ""},
        {"not a PNG", "GIF89a", false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        test::WriteFile(dir / "sprite.png", c.bytes);
        gl::PngPicture picture;
        std::string error;
        EXPECT_EQ(gl::ReadPng(dir / "sprite.png", gl::kMaxSpriteSide, picture, error), c.reads) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        if (c.reads) {
            EXPECT_EQ(picture.rgba.size(), static_cast<std::size_t>(picture.width) * picture.height * 4);
            EXPECT_EQ(picture.rgba[0], 255);
        } else {
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(picture.rgba.empty());
        }
    }
}

}  // namespace
}  // namespace hoist
