#pragma once
// Skin and home helpers shared by the skin popup, the claw machine and the result panel:
// which skin can be offered next, whether everything is owned, and granting a skin.

#include <vector>

namespace hoist {

class MyTool {
public:
    /// Position of the offer in the candidate list of GetRanSkinIndex.
    static inline int currentSelectSkinIndex = 0;
    /// Remembered answers: once every skin / house style is owned they stay owned.
    static inline bool isAleadyUnlockAllSkin = false;
    static inline bool isAleadyUnlockAllHome = false;

    /// The profile's skin ownership list (1/0 per skin id), loaded with the skin table's row count
    /// on first use; null without a profile.
    static std::vector<int>* clothInfoList();
    /// A skin id that can be offered: not owned, with a skin row of SkinType 0. Candidates in id
    /// order, shuffled when `random`; the one at currentSelectSkinIndex (wrapped to 0). -1 if none.
    static int GetRanSkinIndex(bool random);
    /// Moves the offer on to the next candidate.
    static void ModifySkinRanIndex();
    /// True when no skin can be offered any more (remembered once true).
    static bool IsSkinAllUnlocked();
    /// True when every style of every house is unlocked (remembered once true; false while the
    /// house table is empty).
    static bool IsHomeAllUnlocked();
    /// Marks skin `id` owned and selects it, both in one store transaction. An id outside the
    /// ownership list is ignored with a log line.
    static void TellGameDataSkinId(int id);
    /// Every field back to its start value (when a run starts and ends, see AddRunReset).
    static void Reset();
};

}  // namespace hoist
