#pragma once
// Bytes of small asset files that tests write into their scratch folders.

#include <cstdint>
#include <string>

namespace hoist::test {

inline void Put32BE(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

/// The signature and IHDR chunk of a PNG (8-bit RGBA): all its size is read from. The pixel
/// data and the CRC are left out, nothing reads them.
inline std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    Put32BE(s, 13);
    s += "IHDR";
    Put32BE(s, width);
    Put32BE(s, height);
    s += std::string("\x08\x06\x00\x00\x00", 5);
    Put32BE(s, 0);
    return s;
}

}  // namespace hoist::test
