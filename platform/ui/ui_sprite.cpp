/*
 * Resolves resource paths and "atlas:name" references to sprites, and reads sprite and atlas
 * fields from JSON through the same library. Load splits a reference at its colon and goes through
 * LoadAtlas; without a colon it treats the reference as a PNG path with a cache of its own. Both
 * caches take an entry only once its load has succeeded, and they own it through a unique_ptr, so
 * the raw pointers handed out survive later insertions. The field codecs reach the library through
 * the current engine's UiService and therefore fail when no engine runs.
 */
#include "platform/ui/ui_sprite.h"

#include <fstream>
#include <sstream>

#include "platform/engine/engine.h"
#include "platform/core/resources.h"
#include "platform/ui/ui_service.h"

namespace hoist {

const Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second.get();
}

std::vector<std::string> SpriteAtlas::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, sprite] : sprites_) names.push_back(name);
    return names;
}

namespace {
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}
}  // namespace

const SpriteAtlas* SpriteLibrary::LoadAtlas(std::string_view path, std::string* error) {
    // A hit returns before any file access and leaves `error` untouched, so callers must judge by
    // the returned pointer, not by the text.
    if (auto it = atlases_.find(path); it != atlases_.end()) return it->second.get();
    std::string where = "atlas '" + std::string(path) + "'";
    auto file = resources_.Find(path, AssetKind::Template);
    if (!file) {
        SetError(error, where + ": no file Resources/" + std::string(path) + ".json");
        return nullptr;
    }
    std::ifstream in(*file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    // With exceptions off, bad JSON comes back as a discarded value, which the next line tests
    // first. contains() has to come before doc["sprites"], because operator[] on a non-const
    // object would insert the missing key.
    Json doc = Json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_object()) {
        SetError(error, where + ": expected {\"sprites\": {\"name\": \"path/of/png\", ...}}");
        return nullptr;
    }
    // Filled outside the cache: any return in the loop below drops the atlas with the sprites made
    // so far, so a half-read atlas is never found by a later call.
    auto atlas = std::make_unique<SpriteAtlas>();
    atlas->path_ = std::string(path);
    for (auto& [name, png] : doc["sprites"].items()) {
        if (!png.is_string()) {
            SetError(error, where + ": sprite '" + name + "': expected the resource path of a PNG");
            return nullptr;
        }
        auto texture = resources_.LoadTexture(png.get<std::string>());
        if (!texture) {
            SetError(error, where + ": sprite '" + name + "': no PNG at Resources/" + png.get<std::string>() + ".png");
            return nullptr;
        }
        auto sprite = std::make_unique<Sprite>();
        sprite->name = name;
        sprite->texture = texture->path;
        sprite->atlas = atlas->path_;
        sprite->size = {static_cast<float>(texture->width), static_cast<float>(texture->height)};
        atlas->sprites_.emplace(name, std::move(sprite));
    }
    // Taken before the move, which leaves `atlas` empty.
    const SpriteAtlas* raw = atlas.get();
    atlases_.emplace(std::string(path), std::move(atlas));
    return raw;
}

const Sprite* SpriteLibrary::Load(std::string_view reference, std::string* error) {
    // The first colon splits: "UI/a:b:c" means sprite "b:c" of atlas "UI/a". A PNG path with a
    // colon in it can therefore not be loaded as a plain sprite.
    if (auto colon = reference.find(':'); colon != std::string_view::npos) {
        std::string_view atlasPath = reference.substr(0, colon), name = reference.substr(colon + 1);
        const SpriteAtlas* atlas = LoadAtlas(atlasPath, error);
        if (!atlas) return nullptr;
        if (const Sprite* sprite = atlas->GetSprite(name)) return sprite;
        std::string known;
        for (const auto& n : atlas->Names()) known += (known.empty() ? "" : ", ") + n;
        SetError(error, "atlas '" + std::string(atlasPath) + "' has no sprite '" + std::string(name) + "' (has: " +
                            (known.empty() ? "none" : known) + ")");
        return nullptr;
    }
    // Plain sprites are cached apart from atlas sprites, so one PNG reached both ways gives two
    // Sprite objects; don't compare pointers to tell whether the picture is the same.
    if (auto it = plain_.find(reference); it != plain_.end()) return it->second.get();
    auto texture = resources_.LoadTexture(reference);
    if (!texture) {
        SetError(error, "no sprite: no PNG at Resources/" + std::string(reference) +
                            ".png (an atlas sprite is written \"atlasPath:name\")");
        return nullptr;
    }
    auto sprite = std::make_unique<Sprite>();
    // "UI/Main/btn_start" gets the name "btn_start"; without a slash the whole reference is the
    // name. `atlas` stays empty, which makes Reference() return the texture path.
    auto slash = reference.rfind('/');
    sprite->name = std::string(slash == std::string_view::npos ? reference : reference.substr(slash + 1));
    sprite->texture = texture->path;
    sprite->size = {static_cast<float>(texture->width), static_cast<float>(texture->height)};
    const Sprite* raw = sprite.get();
    plain_.emplace(std::string(reference), std::move(sprite));
    return raw;
}

bool FieldCodec<SpriteRef>::Read(const Json& j, SpriteRef& v, const FieldContext& c) {
    // Cleared first, so null and every error below leave no earlier sprite in the field.
    v.sprite = nullptr;
    if (j.is_null()) return true;
    if (!j.is_string()) return c.Error("expected a sprite: \"atlasPath:name\", a PNG path, or null"), false;
    Engine* engine = Engine::Current();
    if (!engine) return c.Error("sprites load only while an engine runs"), false;
    std::string error;
    v.sprite = engine->Service<UiService>().sprites().Load(j.get<std::string>(), &error);
    if (!v.sprite) return c.Error(error), false;
    return true;
}

// Follows the sprite codec step by step, but loads the whole atlas: one entry with a missing PNG
// fails the field.
bool FieldCodec<AtlasRef>::Read(const Json& j, AtlasRef& v, const FieldContext& c) {
    v.atlas = nullptr;
    if (j.is_null()) return true;
    if (!j.is_string()) return c.Error("expected the resource path of a sprite atlas, or null"), false;
    Engine* engine = Engine::Current();
    if (!engine) return c.Error("atlases load only while an engine runs"), false;
    std::string error;
    v.atlas = engine->Service<UiService>().sprites().LoadAtlas(j.get<std::string>(), &error);
    if (!v.atlas) return c.Error(error), false;
    return true;
}

}  // namespace hoist
