#pragma once
// Small rule components that level designers place on objects of particular levels. Each talks
// to the level controller (GameManager) only through its public operations and fields.
//
//   HelpMagnetFunc        trigger volume that catches "Player" items into same-named slots;
//                         hides itself at scene start, step 2 begins 3.5 s after it is shown
//   HelpGreenTarAndHide   turns a target point green and hides it after time_waitHide
//   HelpCheckIsFailed     fails the level (tools keep hold) once two up vectors part by > 45°
//   HelpCheckIsInGround   on the load: GameManager.IsIsinfailState while inside a "Death" trigger
//   HelpCollisionSuccess  trigger volume: a body tagged checkTag wins a GouZi level
//   ActiveWhenCollision   activates trans_active on the first contact with a "Death" body
//   AdjustHangParent      moves its object under trans_targetParent at scene start
//
// Sections: one per component, in the order above.

#include <string>
#include <vector>

#include "level/game_manager.h"
#include "level/rope_rig.h"
#include "platform/physics/physics.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace hoist {

// [SECTION] HelpMagnetFunc

/// A magnet (crane step 1 of a magnet level). Active in the scene file; at scene start it hides
/// itself and tells the level controller that step 1 neither returns the load nor enters step 2
/// by itself. When a reaction shows it again it catches "Player" items entering its trigger,
/// parents each to its descendant of the same name (0.5 s glide to the slot), asks for step 2
/// 3.5 s after being shown (once per level) and lets the items fall at JustCompetePutDown.
class HelpMagnetFunc : public Component {
public:
    std::vector<Ref<Transform>> garbageList;  ///< caught items, in catching order (run time)
    bool isCanColloison = false;              ///< catching allowed (run time)
    bool isFirst = true;                      ///< not yet past scene start (run time)

    static constexpr float kEnterStep2Seconds = 3.5f;  ///< from being shown to EnterStep2_Manua
    static constexpr float kCatchSeconds = 0.5f;       ///< glide of a caught item into its slot

    static void Describe(Fields<HelpMagnetFunc>& f);

protected:
    void OnShown() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;
    void OnTriggerEnter(Collider& other) override;

private:
    void HandleGameStateChange(GameManager::StateType state);
    Co WaitEnterFirstStep2();
    Co WaitRelease();
    bool subscribed_ = false;
    bool step2Requested_ = false;
};

// [SECTION] HelpGreenTarAndHide

/// Lights a target point green at scene start and hides it `time_waitHide` seconds later.
class HelpGreenTarAndHide : public Component {
public:
    Ref<SuckerPos> suckerPos;     ///< the target point (empty: does nothing)
    float time_waitHide = 1.5f;   ///< seconds before it hides (>= 0)

    static void Describe(Fields<HelpGreenTarAndHide>& f);

protected:
    void OnFirstFrame() override;

private:
    Co WaitHide();
};

// [SECTION] HelpCheckIsFailed

/// Tilt watcher: once the up vectors of trans_checkTar and trans_tar are more than 45° apart it
/// ends its watch and, when trans_isNeedActive is set, activates that object and fails the level
/// with the tools keeping hold. Without trans_isNeedActive the watch ends silently.
class HelpCheckIsFailed : public Component {
public:
    Ref<Transform> trans_checkTar;      ///< the watched object (usually the load)
    Ref<Transform> trans_tar;           ///< the reference it is compared with
    Ref<Transform> trans_isNeedActive;  ///< shown at the failure (and required for it)
    bool isNeedCheck = true;            ///< the watch runs

    static constexpr float kMaxAngle = 45;  ///< degrees; exactly this does not fail

    static void Describe(Fields<HelpCheckIsFailed>& f);

protected:
    void OnFrame() override;
};

// [SECTION] HelpCheckIsInGround

/// On the load: sets GameManager.IsIsinfailState while the load overlaps at least one trigger
/// tagged "Death" and clears it once it has left all of them (zones may overlap).
class HelpCheckIsInGround : public Component {
public:
    static void Describe(Fields<HelpCheckIsInGround>&) {}

    /// "Death" trigger overlaps now (entered minus left).
    int ZoneCount() const { return zones_; }

protected:
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    int zones_ = 0;
};

// [SECTION] HelpCollisionSuccess

/// Success trigger: a body tagged `checkTag` entering it calls GameManager.ForceSuccess with this
/// object, which hides it (and wins the level in GouZi levels only).
class HelpCollisionSuccess : public Component {
public:
    std::string checkTag = "Player";  ///< tag of the body that wins (collider's or body's object)

    static void Describe(Fields<HelpCollisionSuccess>& f);

protected:
    void OnTriggerEnter(Collider& other) override;
};

// [SECTION] ActiveWhenCollision

/// Shows trans_active on the first solid contact with a body tagged "Death", then disables itself.
class ActiveWhenCollision : public Component {
public:
    Ref<Transform> trans_active;  ///< the object shown

    static void Describe(Fields<ActiveWhenCollision>& f);

protected:
    void OnCollisionEnter(const Collision& collision) override;
};

// [SECTION] AdjustHangParent

/// Moves its object under trans_targetParent at scene start, keeping its world pose.
class AdjustHangParent : public Component {
public:
    Ref<Transform> trans_targetParent;  ///< the new parent (empty: stays where it is)

    static void Describe(Fields<AdjustHangParent>& f);

protected:
    void OnFirstFrame() override;
};

}  // namespace hoist
