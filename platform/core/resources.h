#pragma once
// Read-only access to the game's asset folder tree (assets/Resources). Game code names an asset
// by its path below that folder without the file extension, with '/' between folders:
//   Resources res(assetsDir / "Resources");
//   std::optional<std::string> xml = res.LoadText("Config/LevelData");   // Config/LevelData.xml
// Nothing here logs or caches: callers log their own missing-asset lines and every call reads
// the disk again.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hoist {

/// What an asset is; each kind is looked up under its own file extensions.
enum class AssetKind {
    Text,       ///< .xml, .txt, .csv, .bytes (tried in that order)
    Template,   ///< .json
    AudioClip,  ///< .wav, .ogg, .mp3 (tried in that order)
    Texture,    ///< .png
};

class Resources {
public:
    /// `resourcesRoot` is the assets/Resources folder; it need not exist (then nothing is found).
    explicit Resources(std::filesystem::path resourcesRoot);

    /// The file of an asset of `kind` at `path` (no extension), or nullopt if there is none.
    /// Only plain relative paths are served: an absolute path, an empty, "." or ".." segment, a
    /// backslash, a NUL, or a file that resolves (symlinks followed) outside the root is missing.
    std::optional<std::filesystem::path> Find(std::string_view path, AssetKind kind) const;

    /// Contents of the Text asset at `path` as UTF-8 bytes, a leading UTF-8 BOM removed; nullopt if missing.
    std::optional<std::string> LoadText(std::string_view path) const;

    struct TextureInfo {
        std::string path;            ///< asset path as asked, without extension ("Tex/a")
        std::filesystem::path file;  ///< the .png file
        int width = 0, height = 0;   ///< pixels, from the PNG header, >= 1
    };
    /// The Texture asset at `path` with its size; nullopt if missing or the file is not a PNG.
    std::optional<TextureInfo> LoadTexture(std::string_view path) const;
    /// Every PNG directly in `folder` ("" = the root itself), sorted by file name (bytewise).
    /// Sub-folders and files that are not PNGs are left out; a missing or bad folder gives {}.
    std::vector<TextureInfo> LoadAllTextures(std::string_view folder) const;

    struct AudioClipInfo {
        std::string path;            ///< asset path as asked, without extension
        std::filesystem::path file;  ///< the .wav, .ogg or .mp3 file
        float lengthSeconds = 0;     ///< play length from the WAV header; 0 for other formats or a broken header
    };
    /// The AudioClip asset at `path`; nullopt if missing.
    std::optional<AudioClipInfo> LoadAudioClip(std::string_view path) const;

    /// The folder given at construction.
    const std::filesystem::path& Root() const { return root_; }

private:
    bool StaysInside(const std::filesystem::path& relative) const;

    std::filesystem::path root_;
    std::filesystem::path realRoot_;  // root_ with its symlinks resolved, once; empty if that failed
};

/// The assets folder (the one holding Resources/), as an absolute path: `overridePath` (the
/// --assets option) if given, else "assets" beside the running executable, else ./assets.
/// A candidate counts only if it has a Resources sub-folder; a given override that does not is an
/// error (no fallback). No usable folder -> nullopt.
std::optional<std::filesystem::path> FindAssetsDir(const std::optional<std::filesystem::path>& overridePath);

/// FindAssetsDir with the executable's folder and the working folder passed in (for tests).
/// A relative `overridePath` is taken relative to `workingDir`; an empty `exeDir` is skipped.
std::optional<std::filesystem::path> FindAssetsDirFrom(const std::optional<std::filesystem::path>& overridePath,
                                                       const std::filesystem::path& exeDir,
                                                       const std::filesystem::path& workingDir);

}  // namespace hoist
