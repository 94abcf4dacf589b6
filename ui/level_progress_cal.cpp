#include "ui/level_progress_cal.h"

namespace hoist {

void LevelProgressCal::SetSomeToolAwardSorderData(int a, int a1, int a2, int a3, int a4, int a5, int a6, int a7) {
    levelNumToChangeTool_0 = a;
    levelNumToPopBonusLevel_0 = a1;
    level_enterStage_1 = a2;
    levelNumToChangeTool = a3;
    levelNumToPopBonusLevel = a4;
    level_enterStage_2 = a5;
    levelNumToChangeTool_stage_2 = a6;
    levelNumToPopBonusLevel_stage_2 = a7;
}

void LevelProgressCal::ShowAwardProgressAndChangeLevel() {}

void LevelProgressCal::OnShown() { isNeedEnterWWJScene = false; }

void LevelProgressCal::Describe(Fields<LevelProgressCal>& f) {
    f.Field("trans_awardLevelProgress", &LevelProgressCal::trans_awardLevelProgress)
        .Field("isInMainPanel", &LevelProgressCal::isInMainPanel);
}

HOIST_COMPONENT(LevelProgressCal)

}  // namespace hoist
