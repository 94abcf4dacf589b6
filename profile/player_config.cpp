/*
 * Fixes the two A/B values at start-up and then starts the profile's data load, unless the test
 * panel is to choose. The values live in playerConfig; the store only receives copies.
 */
#include "profile/player_config.h"

#include "ads/game_bridge.h"
#include "platform/engine/engine.h"
#include "profile/game_data.h"

namespace hoist {

// The root object is what is kept, so everything beneath it outlives the scene too.
void PlayerConfigManager::OnCreated() {
    // Later scenes (progress row, multi-coin panel, the table loader) still ask for the index.
    if (Instance() == this) engine().DontDestroyOnLoad(&transform().Root()->gameObject());
}

void PlayerConfigManager::OnFirstFrame() {
    if (Instance() != this) return;
    GameBridge* bridge = GameBridge::Instance();
    if (bridge && bridge->IsNeedOpenABTestPanel) return;  // the loading screen's test panel decides
    // Both values must be set before StartLoadData, which chooses the pacing numbers by this
    // index.
    playerConfig.level_optimized = kOwnSorderIndex;
    playerConfig.norewardlevel_rv = 1;
    if (GameData* data = GameData::Instance()) data->StartLoadData();
}

void PlayerConfigManager::SetSorderIndex(int sorderIndex, int bonusIndex) {
    playerConfig.level_optimized = sorderIndex;
    playerConfig.norewardlevel_rv = bonusIndex;
    SaveValues();
}

void PlayerConfigManager::SetIsNeedGetFromServer(bool value) {
    isNeedGet = value;
    Prefs& prefs = engine().prefs();
    prefs.Batch([&] {
        // Written as 1 whatever `value` is.
        prefs.SetInt(StringManager::GetABDone, 1);
        SaveValues();
    });
}

void PlayerConfigManager::SaveValues() {
    Prefs& prefs = engine().prefs();
    prefs.Batch([&] {
        prefs.SetInt(StringManager::player_ab, playerConfig.level_optimized);
        prefs.SetInt(StringManager::bonus_ab, playerConfig.norewardlevel_rv);
    });
}

// Predicts what OnFirstFrame will do, so its bridge condition and index must stay in step with
// that method.
std::optional<int> PlayerConfigManager::SorderIndexToCome() {
    PlayerConfigManager* manager = Instance();
    if (!manager || !manager->isNeedGet) return std::nullopt;
    GameBridge* bridge = GameBridge::Instance();
    if (bridge && bridge->IsNeedOpenABTestPanel) return std::nullopt;
    return kOwnSorderIndex;
}

int PlayerConfigManager::CurrentSorderIndex() {
    // Also 0 while a manager exists but has not fixed its values yet.
    PlayerConfigManager* manager = Instance();
    return manager ? manager->GetSorderIndex() : 0;
}

HOIST_COMPONENT(PlayerConfigManager)

}  // namespace hoist
