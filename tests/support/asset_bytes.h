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

/// A silent 8-bit mono PCM WAV at 8000 samples per second, `dataBytes` samples long (one byte
/// is 1/8000 s; the default is one second).
inline std::string SilentWav(std::uint32_t dataBytes = 8000) {
    std::string w;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        w.push_back(static_cast<char>(v & 0xFF));
        w.push_back(static_cast<char>(v >> 8));
    };
    w += "RIFF";
    u32(36 + dataBytes);
    w += "WAVEfmt ";
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(8000);  // samples per second
    u32(8000);  // bytes per second
    u16(1);     // block align
    u16(8);     // bits per sample
    w += "data";
    u32(dataBytes);
    w.append(dataBytes, static_cast<char>(0x80));
    return w;
}

}  // namespace hoist::test
