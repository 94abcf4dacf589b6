#pragma once
// The row of coming levels: items passed, the current level, the ones to come and the bonus
// level at the right end. Still on the main panel before a level; one step forward, animated,
// on the result panel after a won level, where it also decides whether the claw machine is next.
//
// Layout (Prefab/Panel/LevelProgress): the root carries LevelProgressCal; trans_awardLevelProgress
// is the row, its parent the row's frame, its children six item slots spaced evenly along x.
// Each slot:
//   child 0   holder of the connector toward the next item; its child 0 is a Filled image (0..1)
//   child 1   the current-level marker
//   child 2   the reached marker; on the last slot the bonus level's picture
// (the game's layout also puts the claw-machine badge on slot 4, the link before the bonus level).
// A row of N items uses the last N slots. Slot 0 and slot 1 are never moved: their x distance
// is the spacing d of every showing.
//
// Row arithmetic, with the pacing numbers A0 B0 S1 A1 B1 S2 A2 B2 (the profile's order) and L
// the row's level (the level about to be played on the main panel, the level just won on the
// result panel): CalRowPlace gives the row length N and L's place P (1-based) in it. P == N is
// the level a bonus level follows, P == N - 1 the one the claw machine follows.
//
//   {"template": "Prefab/Panel/LevelProgress", "name": "LevelProgress",
//    "set": {"": {"LevelProgressCal": {"isInMainPanel": true}}}}

#include <array>
#include <vector>

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/anim/tween.h"
#include "profile/level_pacing.h"

namespace hoist {

class Image;

/// Length of the current row and the level's place in it.
struct LevelRowPlace {
    int num = 0;  ///< N, items of the row
    int pos = 0;  ///< P, 1..N
};

class LevelProgressCal : public Component, public LevelPacing {
public:
    /// Item slots the layout provides (the largest row).
    static constexpr int kSlotCount = 6;

    // The pacing numbers (LevelPacing) start at 2, 1, 15, 3, 1, 15, 4, 2 here; the owning panel
    // hands over the profile's.
    LevelProgressCal() { level_enterStage_1 = level_enterStage_2 = 15; }

    Ref<Transform> trans_awardLevelProgress;  ///< the row; children are the item slots
    bool isInMainPanel = false;                ///< main-panel instance (still picture)
    bool isNeedEnterWWJScene = false;          ///< result: the claw machine comes next
    int num_need_show_final = 4;               ///< items of the current row
    int num_current_pos = 1;                   ///< place of the row's level in it (1-based)

    /// Builds and shows the row (sequence "WaitPlayAwardProgress"); a running build is dropped.
    void ShowAwardProgressAndChangeLevel();
    bool IsNeedEnterWWJScene() const { return isNeedEnterWWJScene; }

    /// The row's level: the profile's level id - 1, plus 1 on the main panel (0 without a profile).
    int RowLevel() const;
    /// N and P of `level` for the pacing numbers and the A/B index (0 changes the first stage).
    /// A row length below 1 (pacing numbers that give no row) comes back as it is, with P = 1.
    static LevelRowPlace CalRowPlace(const std::array<int, 8>& pacing, int sorderIndex, int level);

    static void Describe(Fields<LevelProgressCal>& f);

protected:
    void OnShown() override;
    void OnHidden() override;

private:
    Co WaitPlayAwardProgress();
    Co InitProgressItems();
    void KillTweens();
    Tween Keep(Tween t);

    std::vector<Tween> tweens;  // started by this build; killed when the row is rebuilt
};

}  // namespace hoist
