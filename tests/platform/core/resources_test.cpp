/*
 * Checks how asset names turn into files: the lookup by kind, the refusal of paths that leave the
 * root, the reading of text, PNG sizes and WAV lengths, and the search for the assets folder. Each
 * test gets a fresh temporary tree with a Resources root and decoy files beside it, adds what it
 * needs, and then asks a Resources object built on that root. The decoys really exist, so a lookup
 * that strays finds something and fails the test. Small writers build the WAV bytes by hand, which
 * lets a test declare sizes that do not match the data.
 */
#include "platform/core/resources.h"
#include "tests/support/asset_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace hoist {
namespace {

using test::PngHeader;
namespace fs = std::filesystem;

// Creates the parent folders first, as a stream cannot open a file in a missing one. Binary mode
// and the explicit size keep line endings and NUL bytes as given.
void WriteFile(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lowest byte first, as RIFF stores its numbers: 16 becomes 10 00 00 00 in hex. The shifts make
// this independent of the machine's own byte order.
void Put32LE(std::string& s, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void Put16LE(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

// One chunk to place before the samples; its size field and pad byte are added by Wav, so the body
// holds the bare content.
struct WavChunk {
    std::string id;
    std::string body;
};
// A RIFF/WAVE file of PCM samples; `extra` chunks go between "fmt " and "data".
// `declaredDataSize` overrides the data chunk's size field (streaming writers leave it wrong).
std::string Wav(uint32_t sampleRate, uint16_t channels, uint16_t bits, uint32_t dataBytes,
                std::vector<WavChunk> extra = {}, std::optional<uint32_t> declaredDataSize = {}) {
    std::string body = "WAVE";
    body += "fmt ";
    // The size of the "fmt " body that follows: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    Put32LE(body, 16);
    Put16LE(body, 1);  // PCM
    Put16LE(body, channels);
    Put32LE(body, sampleRate);
    // Bytes per second, the figure that turns a data size into a length: 8000 Hz, one channel and
    // 16 bits give 16000.
    Put32LE(body, sampleRate * channels * bits / 8);
    Put16LE(body, static_cast<uint16_t>(channels * bits / 8));
    Put16LE(body, bits);
    for (const WavChunk& c : extra) {
        body += c.id;
        Put32LE(body, static_cast<uint32_t>(c.body.size()));
        body += c.body;
        // RIFF chunks start at even offsets. The pad byte is not counted in the chunk's size, so a
        // reader has to skip it on its own or it lands one byte off.
        if (c.body.size() % 2) body.push_back('\0');
    }
    body += "data";
    Put32LE(body, declaredDataSize.value_or(dataBytes));
    body += std::string(dataBytes, '\0');
    std::string file = "RIFF";
    // This size counts what follows it, from "WAVE" on, and leaves out the 8 bytes of "RIFF" and
    // the field itself.
    Put32LE(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// A throwaway asset tree:
//   <tmp>/Resources/...   the root under test
//   <tmp>/outside/...     files a hostile path or symlink could reach
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hoist_resources_XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable
        // string and holds the real path afterwards. If it fails, tmp stays empty and TearDown has
        // nothing to remove.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        tmp = pattern;
        root = tmp / "Resources";
        WriteFile(root / "Config/LevelData.xml", "<LevelDatas/>");
        WriteFile(root / "Config/Notes.txt", "notes");
        WriteFile(root / "Config/Table.csv", "1,2");
        WriteFile(root / "Config/Blob.bytes", std::string("\x00\x01", 2));
        WriteFile(root / "Config/Both.xml", "xml wins");
        WriteFile(root / "Config/Both.txt", "txt loses");
        WriteFile(root / "Prefab/GZT_1.json", "{}");
        WriteFile(root / "Prefab/MusicPrefab/x.wav", Wav(8000, 1, 16, 16000));
        WriteFile(root / "Prefab/MusicPrefab/y.ogg", "OggS");
        WriteFile(root / "Prefab/MusicPrefab/z.mp3", "ID3");
        WriteFile(root / "Tex/a.png", PngHeader(300, 2));

        WriteFile(tmp / "x.xml", "outside");
        WriteFile(tmp / "etc/passwd.txt", "outside");
        WriteFile(tmp / "outside/secret.xml", "outside");
        WriteFile(tmp / "outside/far.png", PngHeader(1, 1));
        // On POSIX systems a backslash is an ordinary character in a file name, so this is one
        // file directly in the root and gives the backslash path something real to hit.
        WriteFile(root / "Config\\LevelData.xml", "a file really named with a backslash");
        // Two links lead out of the root, one to a file and one to a folder, and the third stays
        // inside. Together they show that the place a link ends decides, not the fact that it is a
        // link.
        fs::create_symlink(tmp / "outside/secret.xml", root / "Config/Evil.xml");
        fs::create_directory_symlink(tmp / "outside", root / "Linked");
        fs::create_symlink(root / "Config/LevelData.xml", root / "Config/Alias.xml");
    }
    void TearDown() override {
        // The error code overload does not throw, so a failed cleanup does not fail the test.
        // remove_all deletes links without following them.
        std::error_code ec;
        if (!tmp.empty()) fs::remove_all(tmp, ec);
    }

    fs::path tmp, root;
};

TEST_F(ResourcesTest, FindsEachKindByPathWithoutExtension) {
    const Resources res(root);
    struct Case {
        const char* path;
        AssetKind kind;
        const char* file;  // expected, relative to the root; nullptr = missing
    };
    static const Case kCases[] = {
        {"Config/LevelData", AssetKind::Text, "Config/LevelData.xml"},
        {"Config/Notes", AssetKind::Text, "Config/Notes.txt"},
        {"Config/Table", AssetKind::Text, "Config/Table.csv"},
        {"Config/Blob", AssetKind::Text, "Config/Blob.bytes"},
        {"Config/Both", AssetKind::Text, "Config/Both.xml"},
        {"Prefab/GZT_1", AssetKind::Template, "Prefab/GZT_1.json"},
        {"Prefab/MusicPrefab/x", AssetKind::AudioClip, "Prefab/MusicPrefab/x.wav"},
        {"Prefab/MusicPrefab/y", AssetKind::AudioClip, "Prefab/MusicPrefab/y.ogg"},
        {"Prefab/MusicPrefab/z", AssetKind::AudioClip, "Prefab/MusicPrefab/z.mp3"},
        {"Tex/a", AssetKind::Texture, "Tex/a.png"},
        {"Config/Alias", AssetKind::Text, "Config/Alias.xml"},  // a symlink that stays inside
        // Wrong kind, wrong name, the extension given, a folder:
        {"Config/LevelData", AssetKind::Template, nullptr},
        {"Prefab/GZT_1", AssetKind::Text, nullptr},
        {"Tex/a", AssetKind::Text, nullptr},
        {"Config/Missing", AssetKind::Text, nullptr},
        {"Config/leveldata", AssetKind::Text, nullptr},
        {"Config/LevelData.xml", AssetKind::Text, nullptr},
        {"Config", AssetKind::Text, nullptr},
    };
    for (const Case& c : kCases) {
        const std::optional<fs::path> found = res.Find(c.path, c.kind);
        if (c.file) {
            ASSERT_TRUE(found) << c.path;
            // equivalent asks whether both paths name the same file on disk, so the result may be
            // spelled differently, as with a link or a resolved temporary folder.
            EXPECT_TRUE(fs::equivalent(*found, root / c.file)) << c.path << " -> " << *found;
        } else {
            EXPECT_FALSE(found) << c.path << " -> " << found.value_or("");
        }
    }
}

TEST_F(ResourcesTest, HostilePathsAreMissing) {
    const Resources res(root);
    // Each of these names a real file when taken naively.
    const std::string kHostile[] = {
        "../x",
        "Config/../../etc/passwd",
        "Config/../../x",
        (tmp / "x").string(),  // absolute
        "/etc/passwd",
        "Config//LevelData",
        "/Config/LevelData",
        "Config\\LevelData",
        "./Config/LevelData",
        "Config/./LevelData",
        "Config/LevelData/",
        "",
        std::string("Config/LevelData\0", 17),
        std::string("Config\0/LevelData", 17),
        "Config/Evil",     // symlinked file pointing outside
        "Linked/secret",   // symlinked folder pointing outside
    };
    // Both kinds are tried, as the rules for paths must hold whatever extension is searched. In
    // the two NUL entries the length of 17 keeps the NUL inside the string; code that stopped at
    // it would look up Config/LevelData, which exists.
    for (const std::string& path : kHostile) {
        for (AssetKind kind : {AssetKind::Text, AssetKind::Texture}) {
            EXPECT_FALSE(res.Find(path, kind)) << '"' << path << '"';
        }
        EXPECT_FALSE(res.LoadText(path)) << '"' << path << '"';
    }
    // far.png has a valid header, so it is the place outside the root that makes this fail and not
    // the content.
    EXPECT_FALSE(res.LoadTexture("Linked/far"));
    EXPECT_TRUE(res.LoadAllTextures("Linked").empty());
    // This path leads back to a real folder inside the root and is still refused: a parent step is
    // not accepted even when it would end in the right place.
    EXPECT_TRUE(res.LoadAllTextures("../Resources/Tex").empty());
    EXPECT_TRUE(res.LoadAllTextures("/Tex").empty());
}

TEST_F(ResourcesTest, LoadTextStripsOneLeadingBomOnly) {
    WriteFile(root / "Config/Bom.txt", "\xEF\xBB\xBF<a>中文</a>");
    WriteFile(root / "Config/Plain.txt", "line1\r\nline2\n\xEF\xBB\xBF");
    WriteFile(root / "Config/Empty.txt", "");
    const Resources res(root);
    // Three bytes are taken off the front. The same three bytes at the end of Plain stay, and so
    // do its mixed line endings.
    EXPECT_EQ(res.LoadText("Config/Bom"), "<a>中文</a>");
    EXPECT_EQ(res.LoadText("Config/Plain"), "line1\r\nline2\n\xEF\xBB\xBF");  // bytes kept as they are
    // An empty file gives an empty string, which differs from the nullopt of a missing one.
    EXPECT_EQ(res.LoadText("Config/Empty"), "");
    EXPECT_EQ(res.LoadText("Config/Blob"), std::string("\x00\x01", 2));
    EXPECT_EQ(res.LoadText("Config/Missing"), std::nullopt);
}

TEST_F(ResourcesTest, TextureSizeComesFromPngHeader) {
    WriteFile(root / "Tex/wide.png", PngHeader(70000, 513));  // needs all four bytes of each field
    WriteFile(root / "Tex/fake.png", "GIF89a not a png at all, long enough to read");
    // In the PNG layout the first 20 bytes end right after the width, so the height is missing.
    WriteFile(root / "Tex/short.png", PngHeader(4, 4).substr(0, 20));
    WriteFile(root / "Tex/zero.png", PngHeader(0, 4));
    const Resources res(root);

    const auto a = res.LoadTexture("Tex/a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->path, "Tex/a");
    EXPECT_TRUE(fs::equivalent(a->file, root / "Tex/a.png"));
    EXPECT_EQ(a->width, 300);
    EXPECT_EQ(a->height, 2);

    const auto wide = res.LoadTexture("Tex/wide");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 70000);
    EXPECT_EQ(wide->height, 513);

    // A wrong signature, a cut header, a zero width and a missing file give the same answer: no
    // texture, rather than one with a made-up size.
    for (const char* bad : {"Tex/fake", "Tex/short", "Tex/zero", "Tex/none"}) {
        EXPECT_FALSE(res.LoadTexture(bad)) << bad;
    }
}

TEST_F(ResourcesTest, LoadAllTexturesListsPngsOfOneFolderByName) {
    WriteFile(root / "Tex/c.png", PngHeader(3, 3));
    WriteFile(root / "Tex/B.png", PngHeader(2, 2));
    WriteFile(root / "Tex/b.png", PngHeader(4, 5));
    WriteFile(root / "Tex/notes.txt", "not a texture");
    WriteFile(root / "Tex/fake.png", "not a png");
    WriteFile(root / "Tex/Sub/deep.png", PngHeader(1, 1));
    // A folder with a picture's name and a link to a picture outside the root; neither may appear
    // in the list.
    fs::create_directory(root / "Tex/dir.png");
    fs::create_symlink(tmp / "outside/far.png", root / "Tex/out.png");
    const Resources res(root);

    const std::vector<Resources::TextureInfo> all = res.LoadAllTextures("Tex");
    std::vector<std::string> paths;
    for (const auto& t : all) paths.push_back(t.path);
    // Sorted by byte value, so the capital B comes before a. Sub/deep is absent because the
    // listing does not descend into folders, and the paths carry no extension, in the form
    // LoadTexture takes.
    EXPECT_EQ(paths, (std::vector<std::string>{"Tex/B", "Tex/a", "Tex/b", "Tex/c"}));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2].width, 4);
    EXPECT_EQ(all[2].height, 5);
    for (const auto& t : all) EXPECT_TRUE(res.LoadTexture(t.path)) << t.path;  // each can be asked again

    EXPECT_EQ(res.LoadAllTextures("Tex/Sub").size(), 1u);
    EXPECT_TRUE(res.LoadAllTextures("Missing").empty());
    EXPECT_TRUE(res.LoadAllTextures("Config").empty());
    EXPECT_TRUE(res.LoadAllTextures("Tex/a.png").empty());  // a file, not a folder
}

TEST_F(ResourcesTest, AudioClipLengthFromWavHeader) {
    // 44100 Hz stereo 16-bit: 176400 bytes a second. The odd LIST chunk checks pad-byte skipping.
    WriteFile(root / "Prefab/MusicPrefab/tagged.wav",
              Wav(44100, 2, 16, 88200, {{"LIST", "abc"}, {"junk", std::string(10, 'j')}}));
    // Size field left at its maximum by a streaming writer; 4000 real bytes at 8000 bytes a second.
    WriteFile(root / "Prefab/MusicPrefab/streamed.wav", Wav(8000, 1, 8, 4000, {}, 0xFFFFFFFFu));
    WriteFile(root / "Prefab/MusicPrefab/broken.wav", "RIFF....WAVEnothing");
    const Resources res(root);
    struct Case {
        const char* path;
        float seconds;
    };
    static const Case kCases[] = {
        {"Prefab/MusicPrefab/x", 1.0f},      {"Prefab/MusicPrefab/tagged", 0.5f},
        {"Prefab/MusicPrefab/streamed", 0.5f}, {"Prefab/MusicPrefab/broken", 0.0f},
        {"Prefab/MusicPrefab/y", 0.0f},      {"Prefab/MusicPrefab/z", 0.0f},
    };
    // The length is the data size over the bytes per second: 88200 / 176400 = 0.5 for tagged. For
    // streamed the declared size would give over six days, so the bytes really present must limit
    // it. A clip whose length cannot be read, and the ogg and mp3 files here, are still found,
    // with length 0.
    for (const Case& c : kCases) {
        const auto clip = res.LoadAudioClip(c.path);
        ASSERT_TRUE(clip) << c.path;
        EXPECT_EQ(clip->path, c.path);
        EXPECT_FLOAT_EQ(clip->lengthSeconds, c.seconds) << c.path;
    }
    EXPECT_FALSE(res.LoadAudioClip("Prefab/MusicPrefab/none"));
    EXPECT_FALSE(res.LoadAudioClip("Config/LevelData"));
}

TEST_F(ResourcesTest, MissingRootFindsNothing) {
    // Building a Resources on a folder that does not exist is allowed; the lookups then come back
    // empty instead of throwing.
    const Resources res(tmp / "nowhere");
    EXPECT_EQ(res.Root(), tmp / "nowhere");
    EXPECT_FALSE(res.Find("Config/LevelData", AssetKind::Text));
    EXPECT_TRUE(res.LoadAllTextures("Tex").empty());
    EXPECT_TRUE(res.LoadAllTextures("").empty());
}

TEST_F(ResourcesTest, RootReachedThroughSymlinkStillServes) {
    fs::create_directory_symlink(root, tmp / "via");
    // Resolved files lie under the real Resources folder and not under via, so the root has to be
    // resolved as well before the two are compared. Otherwise each lookup here would count as
    // leaving the root.
    const Resources res(tmp / "via");
    EXPECT_TRUE(res.Find("Config/LevelData", AssetKind::Text));
    EXPECT_FALSE(res.Find("Config/Evil", AssetKind::Text));
    EXPECT_EQ(res.LoadAllTextures("Tex").size(), 1u);
}

TEST_F(ResourcesTest, AssetsDirSearchOrder) {
    const fs::path exeDir = tmp / "bin";
    const fs::path cwd = tmp / "cwd";
    const fs::path custom = tmp / "custom";
    fs::create_directories(exeDir / "assets/Resources");
    fs::create_directories(cwd / "assets/Resources");
    fs::create_directories(custom / "Resources");
    fs::create_directories(tmp / "noresources");
    // An executable folder without assets, so the search has to move on to the working folder.
    fs::create_directories(tmp / "exe2");

    using P = std::optional<fs::path>;
    struct Case {
        const char* name;
        P overridePath;
        fs::path exe;
        P expected;
    };
    // An override is final: when it is unusable the answer is nullopt, even though the
    // executable's folder holds good assets. Without one, the executable's folder comes before the
    // working folder; both have assets here, so the order shows.
    const Case kCases[] = {
        {"override wins", custom, exeDir, custom},
        {"relative override from working dir", fs::path("../custom"), exeDir, custom},
        {"override without Resources is an error", tmp / "noresources", exeDir, std::nullopt},
        {"missing override is an error", tmp / "gone", exeDir, std::nullopt},
        {"empty override is an error", fs::path(), exeDir, std::nullopt},
        {"beside the executable", std::nullopt, exeDir, exeDir / "assets"},
        {"then the working folder", std::nullopt, tmp / "exe2", cwd / "assets"},
        {"unknown executable folder", std::nullopt, fs::path(), cwd / "assets"},
    };
    for (const Case& c : kCases) {
        const P found = FindAssetsDirFrom(c.overridePath, c.exe, cwd);
        // Must be an ASSERT, since the comparison below reads c.expected whenever something was
        // found.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name;
        if (found) {
            EXPECT_TRUE(found->is_absolute()) << c.name;
            EXPECT_TRUE(fs::equivalent(*found, *c.expected)) << c.name << ": " << *found;
        }
    }
    // With these assets gone neither place has any, so the search ends with nothing.
    fs::remove_all(cwd / "assets");
    EXPECT_FALSE(FindAssetsDirFrom(std::nullopt, tmp / "exe2", cwd));

    // The real lookup honours an override the same way.
    const P real = FindAssetsDir(custom);
    ASSERT_TRUE(real);
    EXPECT_TRUE(fs::equivalent(*real, custom));
    EXPECT_FALSE(FindAssetsDir(tmp / "noresources"));
}

}  // namespace
}  // namespace hoist
