// UI sprites: any bytes as a PNG file, decoded as the window build decodes its sprites (the
// largest a texture page takes).
#include <fstream>
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/gl/png_read.h"

HOIST_FUZZ_TARGET(png_file) {
    static const auto file = hoist::fuzz::ScratchDir() / "fuzz_sprite.png";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    hoist::gl::PngPicture picture;
    std::string error;
    hoist::gl::ReadPng(file, hoist::gl::kMaxSpriteSide, picture, error);
    return 0;
}
