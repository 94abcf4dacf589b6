/*
 * Decodes a PNG into RGBA bytes with libpng's simplified API, in two steps: the header is read and
 * measured first, and the pixels follow if the size is accepted. The libpng functions are looked
 * up once and kept for later calls.
 */
#include "platform/gl/png_read.h"

#include <dlfcn.h>
#include <png.h>

#include <cstring>

#include "platform/core/library.h"

namespace hoist::gl {
namespace {

struct LibPng {
    decltype(&png_image_begin_read_from_file) begin = nullptr;
    decltype(&png_image_finish_read) finish = nullptr;
    decltype(&png_image_free) free = nullptr;

    static const LibPng* Get() {
        static LibPng api;
        static const bool ok = [] {
            void* lib = OpenLibrary({"libpng16.so.16"}, RTLD_NOW);
            if (!lib) return false;
            api.begin = reinterpret_cast<decltype(api.begin)>(LibrarySymbol(lib, "png_image_begin_read_from_file"));
            api.finish = reinterpret_cast<decltype(api.finish)>(LibrarySymbol(lib, "png_image_finish_read"));
            api.free = reinterpret_cast<decltype(api.free)>(LibrarySymbol(lib, "png_image_free"));
            // All three pointers or nothing: ReadPng calls them without checking them one by one.
            return api.begin && api.finish && api.free;
        }();
        return ok ? &api : nullptr;
    }
};

}  // namespace

bool ReadPng(const std::filesystem::path& file, int maxSide, PngPicture& out, std::string& error) {
    out = {};
    const LibPng* png = LibPng::Get();
    if (!png) {
        error = "libpng16 is not installed";
        return false;
    }
    png_image image;
    // libpng requires a zeroed structure with its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png->begin(&image, file.c_str())) {
        error = image.message;
        png->free(&image);
        return false;
    }
    if (image.width < 1 || image.height < 1 || image.width > static_cast<png_uint_32>(maxSide) ||
        image.height > static_cast<png_uint_32>(maxSide)) {
        error = "its header says " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels, more than the " + std::to_string(maxSide) + " a side may have";
        png->free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format set just above: a 100 x 50 picture in RGBA takes 20000
    // bytes.
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. On success libpng releases its own state, so no
    // free follows.
    if (!png->finish(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        error = image.message;
        png->free(&image);
        out = {};
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return true;
}

}  // namespace hoist::gl
