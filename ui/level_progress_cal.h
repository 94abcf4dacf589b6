#pragma once
// The row of coming levels: items passed, the current level, the ones to come and the bonus
// level at the right end. Still on the main panel before a level; one step forward, animated,
// on the result panel after a won level, where it also decides whether the claw machine is next.

#include "platform/reflect.h"
#include "platform/scene.h"

namespace hoist {

class LevelProgressCal : public Component {
public:
    // Level pacing numbers, in the profile's order; the owning panel hands over the profile's.
    int levelNumToChangeTool_0 = 2;
    int levelNumToPopBonusLevel_0 = 1;
    int level_enterStage_1 = 15;
    int levelNumToChangeTool = 3;
    int levelNumToPopBonusLevel = 1;
    int level_enterStage_2 = 15;
    int levelNumToChangeTool_stage_2 = 4;
    int levelNumToPopBonusLevel_stage_2 = 2;

    Ref<Transform> trans_awardLevelProgress;  ///< the row; children are the item slots
    bool isInMainPanel = false;                ///< main-panel instance (still picture)
    bool isNeedEnterWWJScene = false;          ///< result: the claw machine comes next
    int num_need_show_final = 4;               ///< items of the current row

    void SetSomeToolAwardSorderData(int a, int a1, int a2, int a3, int a4, int a5, int a6, int a7);
    /// Builds and shows the row.
    void ShowAwardProgressAndChangeLevel();
    bool IsNeedEnterWWJScene() const { return isNeedEnterWWJScene; }

    static void Describe(Fields<LevelProgressCal>& f);

protected:
    void OnShown() override;
};

}  // namespace hoist
