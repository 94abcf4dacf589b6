#pragma once
// The eight level pacing numbers: after how many levels a tool reward and a bonus level come,
// in three stages (A0, B0, S1, A1, B1, S2, A2, B2 in this order). The profile holds the live
// set; the result panel, the multi-coin block and the progress row keep copies handed over
// from it, so all of them count the same cycles.

#include <array>

#include "platform/engine/reflect.h"

namespace hoist {

struct LevelPacing {
    int levelNumToChangeTool_0 = 2;           ///< A0: levels per tool in stage 0
    int levelNumToPopBonusLevel_0 = 1;        ///< B0: bonus levels of a stage-0 cycle
    int level_enterStage_1 = 2;               ///< S1: last level of stage 0
    int levelNumToChangeTool = 3;             ///< A1
    int levelNumToPopBonusLevel = 1;          ///< B1
    int level_enterStage_2 = 14;              ///< S2: last level of stage 1
    int levelNumToChangeTool_stage_2 = 4;     ///< A2
    int levelNumToPopBonusLevel_stage_2 = 2;  ///< B2

    void SetSomeToolAwardSorderData(int a, int a1, int a2, int a3, int a4, int a5, int a6, int a7) {
        levelNumToChangeTool_0 = a;
        levelNumToPopBonusLevel_0 = a1;
        level_enterStage_1 = a2;
        levelNumToChangeTool = a3;
        levelNumToPopBonusLevel = a4;
        level_enterStage_2 = a5;
        levelNumToChangeTool_stage_2 = a6;
        levelNumToPopBonusLevel_stage_2 = a7;
    }
    void SetSomeToolAwardSorderData(const std::array<int, 8>& p) {
        SetSomeToolAwardSorderData(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }
    /// The eight numbers in the order above.
    std::array<int, 8> PacingNumbers() const {
        return {levelNumToChangeTool_0,  levelNumToPopBonusLevel_0, level_enterStage_1,
                levelNumToChangeTool,    levelNumToPopBonusLevel,   level_enterStage_2,
                levelNumToChangeTool_stage_2, levelNumToPopBonusLevel_stage_2};
    }

    /// Declares the eight numbers as designer fields of a component that carries them.
    template <class T>
    static void DescribePacing(Fields<T>& f) {
        f.Field("levelNumToChangeTool_0", &LevelPacing::levelNumToChangeTool_0)
            .Field("levelNumToPopBonusLevel_0", &LevelPacing::levelNumToPopBonusLevel_0)
            .Field("level_enterStage_1", &LevelPacing::level_enterStage_1)
            .Field("levelNumToChangeTool", &LevelPacing::levelNumToChangeTool)
            .Field("levelNumToPopBonusLevel", &LevelPacing::levelNumToPopBonusLevel)
            .Field("level_enterStage_2", &LevelPacing::level_enterStage_2)
            .Field("levelNumToChangeTool_stage_2", &LevelPacing::levelNumToChangeTool_stage_2)
            .Field("levelNumToPopBonusLevel_stage_2", &LevelPacing::levelNumToPopBonusLevel_stage_2);
    }
};

}  // namespace hoist
