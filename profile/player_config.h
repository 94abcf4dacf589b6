#pragma once
// The A/B test values: which variant of the order tables ("_New" or not) and which set of
// level pacing numbers this run uses. PlayerConfigManager sits on the boot scene and keeps
// its object across scene loads, because later scenes read the A/B index.
//
// On its first frame it sets both values to 1 and starts the profile's data load
// (GameData::StartLoadData), unless the bridge's IsNeedOpenABTestPanel leaves the choice
// to the loading screen's A/B test panel (which calls SetSorderIndex, then StartLoadData).
//
// Stored (ints): "player_ab_1" the A/B index, "bonus_ab_1" the second value, "GetABDone_1"
// 1 once the values were fixed. They only record the last choice; nothing reads them back.

#include <optional>

#include "platform/engine/reflect.h"
#include "profile/singleton.h"

namespace hoist {

/// The two A/B values.
struct PlayerConfig {
    int level_optimized = 0;    ///< A/B index: 1 = "_New" order tables and the second pacing set, 0 = the others
    int norewardlevel_rv = 0;   ///< second A/B value; stored, no feature uses it
};

class PlayerConfigManager : public Singleton<PlayerConfigManager> {
public:
    PlayerConfig playerConfig;  ///< both 0 until fixed
    bool isNeedGet = true;      ///< true until the data load starts

    /// The A/B index (0 or 1; any value other than 0 selects the "_New" tables).
    int GetSorderIndex() const { return playerConfig.level_optimized; }
    /// The second A/B value.
    int GetBonusIndex() const { return playerConfig.norewardlevel_rv; }
    /// Stores both values and writes "player_ab_1" and "bonus_ab_1" (the A/B test panel's confirm).
    void SetSorderIndex(int sorderIndex, int bonusIndex);

    bool IsNeedGetFromServer() const { return isNeedGet; }
    /// Stores the flag and writes "GetABDone_1" = 1, "player_ab_1" and "bonus_ab_1"
    /// (GameData::StartLoadData sets it to false).
    void SetIsNeedGetFromServer(bool value);

    /// The A/B index of the running manager; 0 when there is none (tests, scenes started alone).
    static int CurrentSorderIndex();
    /// The A/B index the running manager's first frame is about to fix (kOwnSorderIndex) and
    /// load the order tables with; nullopt when there is no manager, the data load has started
    /// or the loading screen's test panel is to choose.
    static std::optional<int> SorderIndexToCome();
    static constexpr int kOwnSorderIndex = 1;

    static void Describe(Fields<PlayerConfigManager>&) {}

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    void SaveValues();
};

}  // namespace hoist
