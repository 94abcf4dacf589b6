#pragma once
// The building scene's controller: the house's parts, the camera and the saved progress. Each
// upgrade reveals the next part with a short camera sequence; the panel "BuildPanel" pays for it.
//
//   int price = BuildManager::Instance()->GetUnLockCoinNum();   // -1 short of coins, -999 all built
//   BuildManager::Instance()->Upgrade([&] { data->AddCoinAllNum(-price); });
//   BuildManager::UpgrageEvent.Add(this, &BuildPanel::HandleUpgrageEvent);
//
// The parts are the children of item_house_outParent (outside parts, in child order) and then of
// item_house_inParent (inside parts), inactive in the scene file. The first currentLevelNum of
// them are shown when the scene starts. A part's last child, if it has children, is its reveal
// effect (dust), switched on while the part appears.
//
// The one promise: a part is paid for and stored together. Upgrade runs the payment, the new
// part count and "LevelUpgrade" in one store transaction before anything moves, so a game killed
// at any moment of the reveal has either both the coins and no part, or the part and no coins.
// An upgrade that is still running refuses a second one.
//
// Idle camera swing: every frame while isNeedRotateCamera the camera turns about the vertical
// axis through carTrans by rotateSpeed degrees per second, back and forth between local yaw
// -angLimt and +angLimt (the main pose looks along +z, yaw 0).
//
// Scene file:
//   {"type": "BuildManager", "item_house_outParent": "/House/Out", "item_house_inParent": "/House/In",
//    "camera_main_trans": "/Poses/Main", "camera_out_trans": "/Poses/Out",
//    "camera_in_trans": "/Poses/In", "carTrans": "/House", "unlockConditionList": [80, 120, 200, 300]}
//
// Stored: "LevelUpgrade" (int, parts built; absent reads 0).

#include <functional>
#include <vector>

#include "platform/core/event.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/core/sequence.h"
#include "profile/singleton.h"

namespace hoist {

/// What an UpgrageEvent tells.
enum class UpgradeEventType { Default, CompleteUpgrade };

}  // namespace hoist

HOIST_ENUM(hoist::UpgradeEventType, "Default", "CompleteUpgrade")

namespace hoist {

class BuildManager : public Singleton<BuildManager> {
public:
    /// GetUnLockCoinNum's answers besides a price.
    static constexpr int kCoinsShort = -1, kAllBuilt = -999;
    /// Outside reveal: camera flight (s), part drop height (units), wait before the drop (s),
    /// drop time (s), wait after the dust (s).
    static constexpr float kOutCameraSeconds = 1, kDropHeight = 5, kDropDelay = 0.1f, kDropSeconds = 0.2f,
                           kEffectWait = 0.5f;
    /// Inside reveal: camera flight (s), turn to the part (s), wait after the part (s), wait on
    /// the way back (s).
    static constexpr float kInCameraSeconds = 1.2f, kInTurnSeconds = 0.5f, kInPartWait = 0.5f, kInBackWait = 1;

    /// Raised with CompleteUpgrade when an upgrade's reveal has ended.
    static inline Event<UpgradeEventType> UpgrageEvent;

    // Designer fields
    Ref<Transform> item_house_outParent;  ///< children: the outside parts in order
    Ref<Transform> item_house_inParent;   ///< children: the inside parts in order
    Ref<Transform> camera_main_trans;     ///< camera pose of the normal view
    Ref<Transform> camera_out_trans;      ///< camera pose for outside upgrades
    Ref<Transform> camera_in_trans;       ///< camera pose for inside upgrades
    Ref<Transform> carTrans;              ///< centre of the idle camera swing
    std::vector<int> unlockConditionList;  ///< coin price of upgrade n (from 0); later ones cost the last
    float rotateSpeed = 60;               ///< idle swing (degrees per second; the sign is the direction)
    float angLimt = 40;                   ///< idle swing limit either side of yaw 0 (degrees)

    // Run state
    int currentLevelNum = 0;              ///< parts built, 0 .. inCount + outCount
    int inCount = 0, outCount = 0;        ///< inside and outside parts
    std::vector<Ref<Transform>> itemTransList;  ///< outside parts, then inside parts
    bool isEnterUpgradeHouse_in_State = false;  ///< every outside part is built
    bool isNeedRotateCamera = true;       ///< the idle swing runs
    Ref<Transform> trans_camera;          ///< the main camera, taken on the first frame

    /// The price of the next upgrade; kCoinsShort when the player cannot afford it (never for the
    /// first upgrade, nor beyond the price list, which cost their price whatever the coins);
    /// kAllBuilt when every part is built (or the price list is empty).
    int GetUnLockCoinNum() const;
    /// Runs one upgrade: `pay` (may be empty; a video upgrade pays nothing), the new part count
    /// and "LevelUpgrade" in one store transaction, then the reveal. False, with nothing paid,
    /// while an upgrade runs or when every part is built.
    bool Upgrade(const std::function<void()>& pay = {});
    /// True from Upgrade until the reveal has ended.
    bool IsUpgrading() const { return upgrading_; }
    /// "LevelUpgrade" from the store (absent 0).
    static int GetCurentLevetNum();
    static void SaveCurrentLevelNum(int n);

    static void Describe(Fields<BuildManager>& f);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    /// The panel belongs to this scene: it hides when the scene goes, however it was left.
    void OnDestroyed() override;

private:
    /// The reveal of part `index` (already counted and stored).
    Co WaitActUpgradeProcess(int index, bool inside);
    void FlyCamera(Transform* pose, float seconds);

    bool upgrading_ = false;
    bool started_ = false;
};

}  // namespace hoist
