#include "platform/core/png.h"

#include <array>
#include <cassert>
#include <fstream>

namespace hoist {
namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Deflate bits go out least significant first; Huffman codes are defined most significant
// bit first, so they are reversed before writing.
struct BitWriter {
    std::vector<std::uint8_t>& out;
    std::uint32_t acc = 0;
    int count = 0;
    void Bits(std::uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
            acc |= ((value >> i) & 1u) << count;
            if (++count == 8) Flush();
        }
    }
    void Code(std::uint32_t code, int n) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < n; ++i) reversed |= ((code >> (n - 1 - i)) & 1u) << i;
        Bits(reversed, n);
    }
    void Flush() {
        out.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        count = 0;
    }
    void Finish() {
        if (count > 0) Flush();
    }
};

// The fixed Huffman code of a literal/length symbol (0..287).
void Symbol(BitWriter& w, int s) {
    if (s < 144)
        w.Code(0x30 + s, 8);
    else if (s < 256)
        w.Code(0x190 + (s - 144), 9);
    else if (s < 280)
        w.Code(s - 256, 7);
    else
        w.Code(0xC0 + (s - 280), 8);
}

// A match of `length` (3..258) bytes at distance 1: the previous byte repeated.
void Run(BitWriter& w, int length) {
    static const int base[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                               35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int code = 28;
    while (base[code] > length) --code;
    Symbol(w, 257 + code);
    w.Bits(static_cast<std::uint32_t>(length - base[code]), extra[code]);
    w.Code(0, 5);  // distance code 0 = distance 1
}

// One fixed-Huffman block; runs of a repeated byte become distance-1 matches.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out = {0x78, 0x01};  // zlib header: deflate, 32K window, fastest
    BitWriter w{out};
    w.Bits(1, 1);  // final block
    w.Bits(1, 2);  // fixed Huffman codes
    std::size_t i = 0;
    while (i < data.size()) {
        Symbol(w, data[i]);
        std::size_t run = 0;
        while (i + 1 + run < data.size() && data[i + 1 + run] == data[i] && run < 258) ++run;
        if (run >= 3) {
            Run(w, static_cast<int>(run));
            i += 1 + run;
        } else {
            ++i;
        }
    }
    Symbol(w, 256);
    w.Finish();
    std::uint32_t a = 1, b = 0;  // Adler-32 of the uncompressed data
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    std::uint32_t adler = (b << 16) | a;
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(adler >> shift));
    return out;
}

void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& body) {
    auto be32 = [&](std::uint32_t v) {
        for (int shift : {24, 16, 8, 0}) png.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    be32(static_cast<std::uint32_t>(body.size()));
    std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    be32(Crc32(png.data() + start, png.size() - start));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, const std::uint8_t* rgba) {
    assert(width >= 1 && height >= 1 && width <= 16384 && height <= 16384);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> raw;
    raw.reserve((stride + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba + stride * static_cast<std::size_t>(y);
        raw.push_back(1);  // "Sub": each byte minus the same channel of the pixel to its left
        for (std::size_t x = 0; x < stride; ++x)
            raw.push_back(static_cast<std::uint8_t>(row[x] - (x >= 4 ? row[x - 4] : 0)));
    }
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    for (std::uint32_t v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        for (int shift : {24, 16, 8, 0}) header.push_back(static_cast<std::uint8_t>(v >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", Deflate(raw));
    Chunk(png, "IEND", {});
    return png;
}

bool WritePng(const std::filesystem::path& file, int width, int height, const std::uint8_t* rgba,
              std::string& error) {
    auto bytes = EncodePng(width, height, rgba);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = file.string() + ": cannot be written";
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = file.string() + ": write failed";
        return false;
    }
    return true;
}

}  // namespace hoist
