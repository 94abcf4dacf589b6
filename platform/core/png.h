#pragma once
// PNG encoding for screenshots: 8-bit RGBA, rows filtered with "Sub" and packed with a small
// run-length deflate, which suits rendered pictures with large even areas.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hoist {

/// The PNG file bytes of a width × height picture (1..16384 each); `rgba` holds 4 bytes per
/// pixel, rows from the top, width × height × 4 bytes in all.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::uint8_t* rgba);

/// EncodePng written to `file`; false with `error` set when it cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::uint8_t* rgba,
              std::string& error);

}  // namespace hoist
