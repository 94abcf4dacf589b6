#pragma once
// Loads assets by name, each kind from its own resource folder. A missing asset is
// logged with its full path and answered with nothing. Holds no cache of its own.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/resources.h"

namespace hoist {

class GameObject;

class ResourcesManager {
public:
    /// The loader, created on first use and kept for the whole run.
    static ResourcesManager& Instance();

    const std::string dataPath = "Config";
    const std::string itemPath = "Prefab";
    const std::string commonPath = "Prefab/common";
    const std::string regionPath = "Prefab/Level";
    const std::string effectPath = "Prefab/Effect";
    const std::string toolLineEffectPath = "Prefab/effectPrefab";
    const std::string musicPath = "Prefab/MusicPrefab";
    const std::string playerPath = "Player";
    const std::string decreatorPath = "Decreator";
    const std::string levelTexPath = "Prefab/Tail";
    const std::string freeTexPath = "Tex";

    /// Text of "Config/<name>" (the XML tables).
    std::optional<std::string> GetDataAsset(const std::string& name) const;
    /// Templates to copy with Engine::Instantiate; null when missing.
    GameObject* GetPrefab(const std::string& name) const { return Template(itemPath, name); }
    GameObject* GetCommonPrefab(const std::string& name) const { return Template(commonPath, name); }
    GameObject* GetLevelPrefab(const std::string& name) const { return Template(regionPath, name); }
    GameObject* GetEffectPrefab(const std::string& name) const { return Template(effectPath, name); }
    GameObject* GetTEffectPrefab(const std::string& name) const { return Template(toolLineEffectPath, name); }
    GameObject* GetPlayerPrefab(const std::string& name) const { return Template(playerPath, name); }
    GameObject* GetDecreatorPrefab(const std::string& name) const { return Template(decreatorPath, name); }
    std::optional<Resources::AudioClipInfo> GetMusicPrefab(const std::string& name) const;
    std::optional<Resources::TextureInfo> GetTex(const std::string& name) const;
    /// Every texture of "Tex"; empty (and logged) when there is none.
    std::vector<Resources::TextureInfo> GetFreeTextures() const;

private:
    ResourcesManager() = default;
    GameObject* Template(const std::string& folder, const std::string& name) const;
};

}  // namespace hoist
