/*
 * Picks the skin to offer next, grants skins and tells whether everything is owned. The ownership
 * flags live in GameData and are reached through clothInfoList, which loads them on demand;
 * GetRanSkinIndex filters them against the skin table. The offer position and the two "all
 * unlocked" answers are static, so every panel shares them until Reset.
 */
#include "profile/my_tool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"

namespace hoist {

std::vector<int>* MyTool::clothInfoList() {
    GameData* data = GameData::Instance();
    if (!data) return nullptr;
    // The skin table has to be filled first, because its row count becomes the length of the
    // ownership list.
    if (data->cloth_lock_list.empty()) {
        SkinDataManager& skins = DataManager::m_SkinDataManager;
        if (skins.m_SkinDataDic.empty()) skins.GetSkinData(0);
        data->AnalysisClothLockData(static_cast<int>(skins.m_SkinDataDic.size()));
    }
    // Points at the profile's own list: a flag changed through it reaches the store only after
    // SaveClothLockListData.
    return &data->cloth_lock_list;
}

int MyTool::GetRanSkinIndex(bool random) {
    std::vector<int>* owned = clothInfoList();
    if (!owned) return -1;
    const auto& rows = DataManager::m_SkinDataManager.m_SkinDataDic;
    std::vector<int> candidates;
    for (int id = 0; id < static_cast<int>(owned->size()); ++id) {
        if ((*owned)[id] != 0) continue;
        auto row = rows.find(id);
        // A flag without a skin row is never offered.
        if (row != rows.end() && row->second.SkinType() == 0) candidates.push_back(id);
    }
    if (candidates.empty()) return -1;
    // Sorting by fresh random keys shuffles the ids. Each call shuffles anew, so the same position
    // can name another skin next time.
    if (random) {
        Random& rng = Engine::Get().random();
        std::vector<std::pair<std::array<std::uint64_t, 2>, int>> keyed;
        for (int id : candidates) keyed.push_back({rng.Key128(), id});
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < keyed.size(); ++i) candidates[i] = keyed[i].second;
    }
    // The wrap is stored, not just applied: with candidates 2, 5, 7 and position 3, skin 2 is
    // offered and the next ModifySkinRanIndex leads to skin 5.
    if (currentSelectSkinIndex < 0 || currentSelectSkinIndex >= static_cast<int>(candidates.size()))
        currentSelectSkinIndex = 0;
    return candidates[currentSelectSkinIndex];
}

void MyTool::ModifySkinRanIndex() { ++currentSelectSkinIndex; }

// Asks for an unshuffled candidate, which can also wrap the shared offer position to 0. Without a
// profile the answer is false and is not remembered.
bool MyTool::IsSkinAllUnlocked() {
    if (isAleadyUnlockAllSkin) return true;
    if (GameData::Instance() && GetRanSkinIndex(false) == -1) isAleadyUnlockAllSkin = true;
    return isAleadyUnlockAllSkin;
}

bool MyTool::IsHomeAllUnlocked() {
    if (isAleadyUnlockAllHome) return true;
    HouseDataManager& houses = DataManager::m_HouseDataManager;
    if (houses.m_HouseDataDic.empty()) houses.GetHouseData(0);
    // An empty table would pass the loop below with nothing locked, and true would then be
    // remembered.
    if (houses.m_HouseDataDic.empty()) return false;
    for (const auto& [houseId, house] : houses.m_HouseDataDic)
        for (const auto& [styleId, style] : house.m_HouseStyleDataDic)
            if (!HouseDataManager::IsStyleOwned(house, styleId)) return false;
    isAleadyUnlockAllHome = true;
    return true;
}

void MyTool::TellGameDataSkinId(int id) {
    GameData* data = GameData::Instance();
    std::vector<int>* owned = clothInfoList();
    if (!data || !owned) return;
    if (id < 0 || id >= static_cast<int>(owned->size())) {
        // -1 is what GetRanSkinIndex answers when every skin is owned.
        log::Warning("TellGameDataSkinId: no skin " + std::to_string(id) + " in the ownership list of " +
                     std::to_string(owned->size()));
        return;
    }
    // Works on a copy, so the setter replaces the live list and writes the store together.
    std::vector<int> list = *owned;
    list[id] = 1;
    data->Batch([&] {
        data->SetCloth_lock_list(std::move(list));
        data->SetCurrentClothId(id);
    });
}

void MyTool::Reset() {
    currentSelectSkinIndex = 0;
    isAleadyUnlockAllSkin = false;
    isAleadyUnlockAllHome = false;
}

namespace {
// A run starts with no remembered answers.
const bool kMyToolRunReset = AddRunReset(&MyTool::Reset);
}  // namespace

}  // namespace hoist
