#pragma once
// Loads the game's scenes and turns the player's running level numbers into scene names.
// One LoadSceneManager sits on a start-up scene's object and keeps it across scene loads
// (unless isTest: a test scene holding its own copy).
//
// Scene names: "Scene_" + N for a normal level and "Bonus_" + N for a bonus level, where N
// is the number in the order table row that the level position rule picks for the running
// level. The name is built from the parsed number only. A row that is missing, holds no
// decimal number or names a scene outside the build list logs "数据有误" and row 1 is used
// instead; if row 1 fails too the name is "" and loading it keeps the current scene.

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"

namespace hoist {

class LoadSceneManager : public Component {
public:
    /// The instance set when the last one was created; never creates one. Null when none lives.
    static LoadSceneManager* Instance() { return s_Instance.get(); }

    bool isTest = false;                ///< designer: not kept across scene loads
    float progress = 0;                 ///< what LoadProgress reports; nothing writes it, so 0
    std::shared_ptr<AsyncLoad> async;   ///< the running LoadEasyScene load; null when none

    /// Replaces the current scene with the named one at the start of the next frame. An empty or
    /// unknown name logs one line and keeps the current scene.
    void LoadSceneDirect(std::string sceneName);
    /// The same by build index (0 boot, 1 loading, ...).
    void LoadSceneDirect(int indexScene);
    /// Loads build index `sceneIndex` over several frames (sequence "LoadEasyAsync"); `async`
    /// holds the load while it runs. `panelName` has no effect.
    void LoadEasyScene(int sceneIndex, std::string panelName);
    /// "Scene_" + N for the profile's running level over the level order table; "" when neither
    /// that row nor row 1 names a loadable scene.
    std::string GetLevelId_SceneIndex();
    /// "Bonus_" + N for the profile's running bonus level over the bonus order table; "" as above.
    std::string GetBonusLevelId_SceneIndex();
    /// Load progress as the screens read it: always `progress` (0).
    float LoadProgress() const { return progress; }

    /// "Scene_" + N (or "Bonus_" + N when `bonus`) for running number `runningNumber` over a table
    /// of `rowCount` rows, with the row-1 fallback. For callers that hold the numbers themselves.
    std::string SceneNameFor(bool bonus, int runningNumber, int rowCount);

    static void Describe(Fields<LoadSceneManager>& f) {
        f.Field("isTest", &LoadSceneManager::isTest);
        using ByName = void (LoadSceneManager::*)(std::string);
        f.Method("LoadSceneDirect", static_cast<ByName>(&LoadSceneManager::LoadSceneDirect));
    }

protected:
    void OnCreated() override;

private:
    Co LoadEasyAsync(int sceneIndex);

    static inline Ref<LoadSceneManager> s_Instance;
};

}  // namespace hoist
