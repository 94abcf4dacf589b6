#pragma once
// Reading PNG sprites through libpng (opened at run time, as SDL is: the build needs no link
// flag for it). The header's size is checked before any pixel memory is taken, so a small file
// that claims a huge picture costs nothing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hoist::gl {

/// The largest side of a UI sprite: a 2048 texture page less the padding around each picture.
constexpr int kMaxSpriteSide = 2040;

/// A decoded picture: 8-bit RGBA with straight alpha, rows from the top.
struct PngPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

/// Decodes `file` when its header says at most `maxSide` pixels each way. False with `error`
/// set otherwise: libpng16 missing, not a PNG, larger than `maxSide` (nothing decoded), damaged.
bool ReadPng(const std::filesystem::path& file, int maxSide, PngPicture& out, std::string& error);

}  // namespace hoist::gl
