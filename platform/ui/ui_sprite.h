#pragma once
// Sprites and sprite atlases for UI images.
//
// A sprite is a PNG under assets/Resources; its native size is the PNG's size in pixels
// (one pixel per canvas unit). An atlas is a JSON file under assets/Resources naming sprites:
//
//   UI/atlas_local.json:  {"sprites": {"btn_start_zh": "UI/zh/btn_start", "title_zh": "UI/zh/title"}}
//
// (sprite name -> resource path of its PNG, without ".png"). A sprite is named by
//   "UI/atlas_local:btn_start_zh"   atlas path ':' sprite name, or
//   "UI/Main/btn_start"             the resource path of a PNG.
// Everything loaded is kept for the engine's lifetime, so a `const Sprite*` stays valid.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/reflect.h"

namespace hoist {

class Engine;
class Resources;

struct Sprite {
    std::string name;     ///< the sprite's name: its atlas entry, or the last part of its path
    std::string texture;  ///< resource path of the PNG ("UI/zh/btn_start")
    std::string atlas;    ///< resource path of its atlas; empty for a plain PNG
    Vec2 size;            ///< native size, pixels of the PNG
    /// The reference that finds it again: "atlas:name" or the PNG path.
    std::string Reference() const { return atlas.empty() ? texture : atlas + ":" + name; }
};

class SpriteAtlas {
public:
    const std::string& Path() const { return path_; }
    /// The sprite of that name, or null.
    const Sprite* GetSprite(std::string_view name) const;
    /// Sprite names in name order.
    std::vector<std::string> Names() const;

private:
    friend class SpriteLibrary;
    std::string path_;
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
};

/// Loads and keeps sprites and atlases (one per engine: UiService::sprites()).
class SpriteLibrary {
public:
    explicit SpriteLibrary(const Resources& resources) : resources_(resources) {}

    /// The atlas at a resource path, or null with `error` set (missing file, bad JSON, a
    /// sprite whose PNG is missing). Loaded once; a failed load is retried on the next call.
    const SpriteAtlas* LoadAtlas(std::string_view path, std::string* error = nullptr);
    /// The sprite for "atlas:name" or a PNG path, or null with `error` set.
    const Sprite* Load(std::string_view reference, std::string* error = nullptr);

private:
    const Resources& resources_;
    std::map<std::string, std::unique_ptr<SpriteAtlas>, std::less<>> atlases_;
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> plain_;
};

/// An image's sprite field: a reference string in files, a sprite once loaded. Scene files
/// check the sprite exists ("UI/Main:btn" or "UI/Main/btn", or null for none).
struct SpriteRef {
    const Sprite* sprite = nullptr;
};

template <>
struct FieldCodec<SpriteRef> {
    static bool Read(const Json& j, SpriteRef& v, const FieldContext& c);
};

/// An atlas field (UIManager's atlas_local): the atlas's resource path in files, or null.
struct AtlasRef {
    const SpriteAtlas* atlas = nullptr;
};

template <>
struct FieldCodec<AtlasRef> {
    static bool Read(const Json& j, AtlasRef& v, const FieldContext& c);
};

}  // namespace hoist
