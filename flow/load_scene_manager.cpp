/*
 * Turns running level numbers into scene names and starts scene loads. The two profile getters
 * pass their number and row count to SceneNameFor, which looks up the order table, checks the
 * build list and falls back to row 1. An empty string means failure throughout, and
 * LoadSceneDirect refuses it, so a failed lookup leaves the player where they are.
 */
#include "flow/load_scene_manager.h"

#include <optional>

#include "platform/core/log.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/scene_names.h"

namespace hoist {

void LoadSceneManager::OnCreated() {
    s_Instance = Ref<LoadSceneManager>(this);
    // The root is what gets kept, so everything else under the same root survives scene loads too.
    if (!isTest) engine().DontDestroyOnLoad(&transform().Root()->gameObject());
}

void LoadSceneManager::LoadSceneDirect(std::string sceneName) {
    if (sceneName.empty()) {
        log::Error("LoadSceneDirect: no scene name; staying in " + engine().ActiveScene().Name());
        return;
    }
    engine().LoadScene(sceneName);  // an unknown name is logged by the engine and changes nothing
}

void LoadSceneManager::LoadSceneDirect(int indexScene) { engine().LoadScene(indexScene); }

void LoadSceneManager::LoadEasyScene(int sceneIndex, std::string /*panelName*/) {
    StartSequence("LoadEasyAsync", LoadEasyAsync(sceneIndex));
}

Co LoadSceneManager::LoadEasyAsync(int sceneIndex) {
    // A null result skips the loop below, and the sequence ends in the same step.
    async = engine().LoadSceneAsync(sceneIndex);
    // A frame loop rather than WaitUntil with a capturing lambda: the compiler mishandles
    // temporaries that hold shared state inside a co_await expression.
    std::shared_ptr<AsyncLoad> load = async;
    while (load && !load->IsDone()) co_await WaitFrame{};
    async.reset();
}

std::string LoadSceneManager::SceneNameFor(bool bonus, int runningNumber, int rowCount) {
    LevelDataManager& tables = DataManager::m_LevelDataManager;
    const char* prefix = bonus ? SceneName::BonusPrefix : SceneName::LevelPrefix;
    // Both failures, no usable row and a scene outside the build, come back as "", so the fallback
    // needs a single test. With 7 in the row, a normal level gives "Scene_7".
    auto sceneAt = [&](int number) -> std::string {
        std::optional<int> n = bonus ? tables.GetBonusLevelNumber(number, rowCount)
                                     : tables.GetLevelNumber(number, rowCount);
        if (!n) return "";
        std::string name = prefix + std::to_string(*n);
        if (!engine().BuildIndexOf(name)) {
            log::Error("数据有误 " + std::string(bonus ? "bonus" : "level") + " order: scene " + name +
                       " is not in the build list");
            return "";
        }
        return name;
    };
    std::string name = sceneAt(runningNumber);
    // When the running number already lands on row 1, a second lookup would only fail again and
    // log the same error twice.
    if (name.empty() && LevelDataManager::LevelPosition(runningNumber, rowCount) != 1) {
        // Running number 1 always lands on row 1, whatever the row count.
        name = sceneAt(1);
    }
    if (name.empty())
        log::Error(std::string("no ") + (bonus ? "bonus" : "level") + " scene for running number " +
                   std::to_string(runningNumber));
    return name;
}

std::string LoadSceneManager::GetLevelId_SceneIndex() {
    // Without a profile there is no running number to look up, so row 1 is not tried either.
    GameData* data = GameData::Instance();
    if (!data) {
        log::Error("GetLevelId_SceneIndex: no profile");
        return "";
    }
    return SceneNameFor(false, data->levelId, data->allnum);
}

std::string LoadSceneManager::GetBonusLevelId_SceneIndex() {
    GameData* data = GameData::Instance();
    if (!data) {
        log::Error("GetBonusLevelId_SceneIndex: no profile");
        return "";
    }
    return SceneNameFor(true, data->bonusLevelId, data->bonusLevelAllNum);
}

HOIST_COMPONENT(LoadSceneManager)

}  // namespace hoist
