/*
 * Watches the active scene's file and the JSON and PNG files under Resources, and loads a changed
 * scene into the running engine. Changed compares a fresh snapshot of modification times with the
 * last one; Reload builds the scene in a scratch engine first and touches the running one only if
 * that gives no errors. The snapshot and scene_ belong together, and the constructor takes the
 * first pair.
 */
#include "platform/host/scene_reload.h"

#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/engine/scene_file.h"

namespace hoist {

SceneReloader::SceneReloader(Engine& engine) : engine_(engine) {
    scene_ = engine_.ActiveScene().Name();
    snapshot_ = Look();
}

// The error_code overloads keep a missing or vanishing file from throwing; it is simply left out,
// and Changed then lists it as removed.
SceneReloader::Snapshot SceneReloader::Look() const {
    namespace fs = std::filesystem;
    Snapshot files;
    const fs::path assets = engine_.options().assetsDir;
    std::error_code ec;
    const std::string scene = "Scenes/" + engine_.ActiveScene().Name() + ".json";
    if (auto t = fs::last_write_time(assets / scene, ec); !ec) files[scene] = t;
    const fs::path resources = assets / "Resources";
    for (auto it = fs::recursive_directory_iterator(resources, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const auto ext = it->path().extension();
        if ((ext != ".json" && ext != ".png") || !it->is_regular_file(ec)) continue;
        if (auto t = fs::last_write_time(it->path(), ec); !ec)
            files["Resources/" + fs::relative(it->path(), resources, ec).generic_string()] = t;
        ec.clear();
    }
    return files;
}

bool SceneReloader::Changed(double nowSeconds) {
    if (nowSeconds - lastLook_ < 1.0) return false;
    lastLook_ = nowSeconds;
    Snapshot now = Look();
    const std::string scene = engine_.ActiveScene().Name();
    // The key of the scene file contains the scene name, so comparing across a switch would report
    // one file removed and another added.
    if (scene != scene_) {  // the game moved on to another scene by itself
        scene_ = scene;
        snapshot_ = std::move(now);
        return false;
    }
    std::vector<std::string> changed;
    for (const auto& [file, time] : now)
        if (auto it = snapshot_.find(file); it == snapshot_.end() || it->second != time) changed.push_back(file);
    for (const auto& [file, time] : snapshot_)
        if (!now.count(file)) changed.push_back(file);
    // The baseline moves on even if Reload later fails, so each edit is reported once.
    snapshot_ = std::move(now);
    if (changed.empty()) return false;
    changed_ = std::move(changed);
    return true;
}

bool SceneReloader::Reload() {
    const std::string name = engine_.ActiveScene().Name();
    auto index = engine_.BuildIndexOf(name);
    if (!index) return false;
    const std::filesystem::path file = engine_.options().assetsDir / "Scenes" / (name + ".json");
    // A scratch engine reads every file afresh (its own templates and animation files) and
    // builds the scene without running any of it: the game's engine is not touched.
    std::vector<std::string> errors;
    {
        EngineOptions options = engine_.options();
        options.inMemoryPrefs = true;
        Engine scratch(options);
        Scene holder;
        // Only the errors are kept; the built objects go while scratch and holder still exist.
        for (GameObject* root : BuildSceneFile(scratch, file, holder, errors)) scratch.DestroyImmediate(root);
    }
    if (!errors.empty()) {
        errors_ = std::move(errors);
        log::Error("Scenes/" + name + ".json was changed but does not build; the running scene stays:");
        for (const auto& e : errors_) log::Error(e);
        return false;
    }
    errors_.clear();
    // Cached templates and animation files are dropped before LoadScene, so the load does not
    // build from old contents.
    engine_.ForgetTemplates();
    engine_.Service<AnimatorService>().ForgetFiles();
    engine_.LoadScene(*index);
    log::Info("reloading Scenes/" + name + ".json");
    return true;
}

}  // namespace hoist
