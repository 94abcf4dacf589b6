#pragma once
// Reads PNG files with Debian's libpng (opened at run time, so the tests need no link flag):
// an independent decoder for what our own encoder writes.

#include <dlfcn.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace hoist::test {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top

    struct Pixel {
        int r, g, b, a;
    };
    /// x from the left, y from the top.
    Pixel At(int x, int y) const {
        const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

struct LibPng {
    decltype(&png_image_begin_read_from_memory) begin = nullptr;
    decltype(&png_image_finish_read) finish = nullptr;
    decltype(&png_image_free) free = nullptr;

    /// Null when libpng16 is not installed.
    static const LibPng* Get() {
        static LibPng api;
        static bool ok = [] {
            void* lib = dlopen("libpng16.so.16", RTLD_NOW);
            if (!lib) return false;
            api.begin = reinterpret_cast<decltype(api.begin)>(dlsym(lib, "png_image_begin_read_from_memory"));
            api.finish = reinterpret_cast<decltype(api.finish)>(dlsym(lib, "png_image_finish_read"));
            api.free = reinterpret_cast<decltype(api.free)>(dlsym(lib, "png_image_free"));
            return api.begin && api.finish && api.free;
        }();
        return ok ? &api : nullptr;
    }
};

/// Decodes PNG bytes to RGBA; nullopt with `error` set (libpng's message) if it is not a valid PNG.
inline std::optional<Picture> DecodePng(const LibPng& png, const std::vector<std::uint8_t>& bytes, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png.begin(&image, bytes.data(), bytes.size())) {
        error = image.message;
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png.finish(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        error = image.message;
        png.free(&image);
        return std::nullopt;
    }
    return picture;
}

/// Reads and decodes a PNG file, as DecodePng; a missing file fails as an empty one does.
inline std::optional<Picture> ReadPng(const LibPng& png, const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodePng(png, bytes, error);
}

}  // namespace hoist::test
