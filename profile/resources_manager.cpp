/*
 * Builds resource paths from a folder and a name and loads text, templates, audio and textures
 * through the current engine. A failed load is logged with its path and still returned as an empty
 * result, so callers must check what they get.
 */
#include "profile/resources_manager.h"

#include "platform/engine/engine.h"
#include "platform/core/log.h"

namespace hoist {

// Created on the first call and kept until the program exits. The loaders ask for the engine on
// every call, so this object holds no engine pointer.
ResourcesManager& ResourcesManager::Instance() {
    static ResourcesManager instance;
    return instance;
}

std::optional<std::string> ResourcesManager::GetDataAsset(const std::string& name) const {
    std::string path = dataPath + "/" + name;
    auto text = Engine::Get().resources().LoadText(path);
    if (!text) log::Error("加载资源没成功，请检查路径：" + path);
    return text;
}

GameObject* ResourcesManager::Template(const std::string& folder, const std::string& name) const {
    std::string path = folder + "/" + name;
    GameObject* proto = Engine::Get().LoadTemplate(path);
    if (!proto) log::Error("资源加载错误：" + path);
    return proto;
}

std::optional<Resources::AudioClipInfo> ResourcesManager::GetMusicPrefab(const std::string& name) const {
    std::string path = musicPath + "/" + name;
    auto clip = Engine::Get().resources().LoadAudioClip(path);
    if (!clip) log::Error("资源加载错误：" + path);
    return clip;
}

std::optional<Resources::TextureInfo> ResourcesManager::GetTex(const std::string& name) const {
    std::string path = levelTexPath + "/" + name;
    auto tex = Engine::Get().resources().LoadTexture(path);
    if (!tex) log::Error("资源加载错误：" + path);
    return tex;
}

// Loads the whole folder at once; the list can be empty, so check it before picking an entry.
std::vector<Resources::TextureInfo> ResourcesManager::GetFreeTextures() const {
    auto all = Engine::Get().resources().LoadAllTextures(freeTexPath);
    if (all.empty()) log::Error("资源加载错误：" + freeTexPath);
    return all;
}

}  // namespace hoist
