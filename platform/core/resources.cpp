#include "platform/core/resources.h"
#include "platform/core/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>

namespace hoist {
namespace fs = std::filesystem;

// [SECTION] Path checks

namespace {
// Asset names come from content tables and level data, so they are not trusted to stay inside
// the asset tree. Only the plainest form is accepted; anything odd is simply not found.
bool IsPlainRelative(std::string_view path, bool allowEmpty) {
    if (path.empty()) return allowEmpty;
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
    if (path.front() == '/') return false;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('/', start);
        const std::string_view segment = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// The checks above are lexical; a symlink inside the tree can still lead out of it, so a file
// reached through one must resolve below the resolved root too.
bool ResolvesInside(const fs::path& realRoot, const fs::path& candidate) {
    std::error_code ec;
    const fs::path realCandidate = fs::weakly_canonical(candidate, ec);
    if (ec) return false;
    auto rootIt = realRoot.begin();
    auto candIt = realCandidate.begin();
    for (; rootIt != realRoot.end(); ++rootIt, ++candIt) {
        // weakly_canonical keeps a trailing separator as an empty last element; it matches anything.
        if (rootIt->empty() && std::next(rootIt) == realRoot.end()) return true;
        if (candIt == realCandidate.end() || *rootIt != *candIt) return false;
    }
    return true;
}

bool IsRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);  // follows symlinks
}

std::span<const char* const> Extensions(AssetKind kind) {
    static constexpr const char* kText[] = {".xml", ".txt", ".csv", ".bytes"};
    static constexpr const char* kTemplate[] = {".json"};
    static constexpr const char* kAudioClip[] = {".wav", ".ogg", ".mp3"};
    static constexpr const char* kTexture[] = {".png"};
    switch (kind) {
        case AssetKind::Text: return kText;
        case AssetKind::Template: return kTemplate;
        case AssetKind::AudioClip: return kAudioClip;
        case AssetKind::Texture: return kTexture;
    }
    return {};
}

// [SECTION] File headers

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint32_t LittleEndian32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t LittleEndian16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool ReadExactly(std::istream& in, unsigned char* out, size_t n) {
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
}

// A PNG starts with its 8-byte signature and then the IHDR chunk (length 13), whose first two
// fields are the width and height, big-endian, each 1..2^31-1.
bool ReadPngSize(const fs::path& file, int& width, int& height) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> head{};
    if (!in || !ReadExactly(in, head.data(), head.size())) return false;
    if (!std::equal(std::begin(kSignature), std::end(kSignature), head.begin())) return false;
    if (BigEndian32(&head[8]) != 13 || !std::equal(head.begin() + 12, head.begin() + 16, "IHDR")) return false;
    const uint32_t w = BigEndian32(&head[16]);
    const uint32_t h = BigEndian32(&head[20]);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// RIFF/WAVE: walk the chunks for "fmt " (byte rate) and "data" (sample bytes). Chunks are padded
// to an even size. Writers that stream often leave the data size at 0xFFFFFFFF or too large, so
// it is capped at what the file really holds. 0 when the header cannot be read.
float WavLengthSeconds(const fs::path& file) {
    std::error_code ec;
    const uintmax_t fileSize = fs::file_size(file, ec);
    if (ec) return 0;
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 12> riff{};
    if (!in || !ReadExactly(in, riff.data(), riff.size())) return 0;
    if (!std::equal(riff.begin(), riff.begin() + 4, "RIFF") || !std::equal(riff.begin() + 8, riff.end(), "WAVE"))
        return 0;
    uint64_t byteRate = 0;
    std::optional<uint64_t> dataBytes;
    uint64_t offset = 12;
    while (offset + 8 <= fileSize && (!dataBytes || byteRate == 0)) {
        std::array<unsigned char, 8> chunk{};
        in.seekg(static_cast<std::streamoff>(offset));
        if (!ReadExactly(in, chunk.data(), chunk.size())) break;
        const uint64_t size = LittleEndian32(&chunk[4]);
        const uint64_t body = offset + 8;
        if (std::equal(chunk.begin(), chunk.begin() + 4, "fmt ")) {
            std::array<unsigned char, 16> fmt{};
            if (size < fmt.size() || !ReadExactly(in, fmt.data(), fmt.size())) return 0;
            byteRate = LittleEndian32(&fmt[8]);
            if (byteRate == 0) byteRate = uint64_t{LittleEndian32(&fmt[4])} * LittleEndian16(&fmt[12]);
        } else if (std::equal(chunk.begin(), chunk.begin() + 4, "data")) {
            dataBytes = std::min<uint64_t>(size, fileSize - body);
        }
        offset = body + size + (size & 1);
    }
    if (!dataBytes || byteRate == 0) return 0;
    return static_cast<float>(static_cast<double>(*dataBytes) / static_cast<double>(byteRate));
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
}  // namespace

// [SECTION] Resources

Resources::Resources(fs::path resourcesRoot) : root_(std::move(resourcesRoot)) {
    std::error_code ec;
    realRoot_ = fs::weakly_canonical(root_, ec);
    if (ec) realRoot_.clear();
}

// `relative` passed IsPlainRelative, so without symlinks it names a place below the root as it
// stands. Only the parts below the root are looked at (one lstat each); a symlink among them
// is followed to where it really leads.
bool Resources::StaysInside(const fs::path& relative) const {
    if (realRoot_.empty()) return false;
    std::error_code ec;
    fs::path at = root_;
    for (const fs::path& part : relative) {
        at /= part;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (ec) return false;
        if (fs::is_symlink(status)) return ResolvesInside(realRoot_, root_ / relative);
    }
    return true;
}

std::optional<fs::path> Resources::Find(std::string_view path, AssetKind kind) const {
    if (!IsPlainRelative(path, false)) return std::nullopt;
    for (const char* extension : Extensions(kind)) {
        const fs::path relative = std::string(path) + extension;
        fs::path candidate = root_ / relative;
        if (IsRegularFile(candidate) && StaysInside(relative)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) const {
    const std::optional<fs::path> file = Find(path, AssetKind::Text);
    if (!file) return std::nullopt;
    std::optional<std::string> text = ReadWholeFile(*file);
    if (!text) return std::nullopt;
    if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
    return text;
}

std::optional<Resources::TextureInfo> Resources::LoadTexture(std::string_view path) const {
    std::optional<fs::path> file = Find(path, AssetKind::Texture);
    if (!file) return std::nullopt;
    TextureInfo info;
    if (!ReadPngSize(*file, info.width, info.height)) return std::nullopt;
    info.path = std::string(path);
    info.file = std::move(*file);
    return info;
}

std::vector<Resources::TextureInfo> Resources::LoadAllTextures(std::string_view folder) const {
    std::vector<TextureInfo> textures;
    if (!IsPlainRelative(folder, true)) return textures;
    const fs::path dir = folder.empty() ? root_ : root_ / std::string(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec) || !StaysInside(fs::path(std::string(folder)))) return textures;

    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The stem must itself be a name Find would accept, so every entry can be asked for again.
        if (!EndsWith(name, ".png") || name.size() == 4) continue;
        if (!IsPlainRelative(std::string_view(name).substr(0, name.size() - 4), false)) continue;
        names.push_back(std::move(name));
    }
    if (ec) return {};
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        TextureInfo info;
        info.file = dir / name;
        if (!IsRegularFile(info.file) || !StaysInside(fs::path(std::string(folder)) / name)) continue;
        if (!ReadPngSize(info.file, info.width, info.height)) continue;
        const std::string stem = name.substr(0, name.size() - 4);
        info.path = folder.empty() ? stem : std::string(folder) + "/" + stem;
        textures.push_back(std::move(info));
    }
    return textures;
}

std::optional<Resources::AudioClipInfo> Resources::LoadAudioClip(std::string_view path) const {
    std::optional<fs::path> file = Find(path, AssetKind::AudioClip);
    if (!file) return std::nullopt;
    AudioClipInfo info;
    info.path = std::string(path);
    if (file->extension() == ".wav") info.lengthSeconds = WavLengthSeconds(*file);
    info.file = std::move(*file);
    return info;
}

// [SECTION] Assets folder

namespace {
std::optional<fs::path> UsableAssetsDir(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir / "Resources", ec)) return std::nullopt;
    const fs::path absolute = fs::absolute(dir, ec);
    if (ec) return std::nullopt;
    return absolute.lexically_normal();
}
}  // namespace

std::optional<fs::path> FindAssetsDirFrom(const std::optional<fs::path>& overridePath, const fs::path& exeDir,
                                          const fs::path& workingDir) {
    if (overridePath) {
        if (overridePath->empty()) return std::nullopt;
        return UsableAssetsDir(overridePath->is_absolute() ? *overridePath : workingDir / *overridePath);
    }
    if (!exeDir.empty()) {
        if (std::optional<fs::path> dir = UsableAssetsDir(exeDir / "assets")) return dir;
    }
    return UsableAssetsDir(workingDir / "assets");
}

std::optional<fs::path> FindAssetsDir(const std::optional<fs::path>& overridePath) {
    std::error_code ec;
    fs::path exeDir;
    // The real file of the running program, so a launcher symlink elsewhere does not matter.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) exeDir = exe.parent_path();
    const fs::path workingDir = fs::current_path(ec);
    if (ec) return std::nullopt;
    return FindAssetsDirFrom(overridePath, exeDir, workingDir);
}

}  // namespace hoist
