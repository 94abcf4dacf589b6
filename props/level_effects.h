#pragma once
// Small visual helpers of level scenes. Each runs by itself from its lifecycle moments or is
// called from scene wiring (reactions, buttons, input-script invokes).
//
//   FollowPhisical    a visual that copies a physics object's pose and pops in when shown
//   ExploreAct        an explosion: hides the explosive, shows its effect, throws an obstacle up
//   EfectControl      shrinks a particle effect's start size to zero (enabled by a reaction)
//   ChangeColor       gives up to three renderers one material when shown
//   HelpChangeMat     copies its parent's materials
//   MoveTransControl  moves a group of objects onto a point; aligns a new crane with an old one
//   SlowmoToggler     slow motion on and off; normal speed again once it is hidden or gone and
//                     once the level's outcome is decided
//   CallsWhenShown    scene wiring: component methods called each time its object is shown
//   FlashFade         a short flash: a see-through sheet that fades out each time it is shown
//   Test              writes its rotation to the log when shown (class TransLog: a class named
//                     Test inside our namespace breaks the test framework's fixtures)
//
// Sections: one per component, in the order above.

#include <vector>

#include "level/game_manager.h"
#include "platform/engine/reflect.h"
#include "platform/render/render.h"
#include "platform/engine/scene.h"
#include "platform/anim/tween.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

// [SECTION] FollowPhisical

/// Keeps `transMe` on `follow`'s world pose every frame. It starts shrunk to nothing and, each
/// time it is shown, pops to the uniform scale `scaleY` 0.3 s later.
class FollowPhisical : public Component {
public:
    Ref<Transform> transMe;   ///< the visual
    Ref<Transform> follow;    ///< the physics object it copies
    float scaleY = 2.71f;     ///< uniform scale the visual pops to

    static constexpr float kPopDelay = 0.3f;  ///< seconds from showing to the pop

    static void Describe(Fields<FollowPhisical>& f);

protected:
    void OnShown() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    Co WaitShow();
};

// [SECTION] ExploreAct

/// On its first frame: the explosive `TntTrans` leaves its parent, its child 0 (the blast
/// effect) is shown and its own look hidden; the obstacle `exporeObs` is thrown by
/// 20 × world up + the main camera's forward over 2 s.
class ExploreAct : public Component {
public:
    Ref<Transform> TntTrans;   ///< the explosive; child 0 is the blast effect
    Ref<Transform> exporeObs;  ///< the obstacle thrown away (may be empty)

    static constexpr float kThrowUp = 20;       ///< units up
    static constexpr float kThrowSeconds = 2;

    static void Describe(Fields<ExploreAct>& f);

protected:
    void OnFirstFrame() override;
};

// [SECTION] EfectControl

/// Disabled in the scene; once enabled it tweens the particle system's start size range to 0
/// over `time_change` seconds, so new particles are born smaller and finally not at all.
class EfectControl : public Component {
public:
    Ref<ParticleSystem> par;   ///< the effect
    float minValue = 0;        ///< current start size range (run time; taken from the effect)
    float maxValue = 0;
    float time_change = 3;     ///< seconds of the shrink

    static void Describe(Fields<EfectControl>& f);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

// [SECTION] ChangeColor

/// When shown, gives each of mesh_1, mesh_2, mesh_3 that is set the material `material`.
class ChangeColor : public Component {
public:
    Ref<MeshRenderer> mesh_1, mesh_2, mesh_3;
    MaterialRef material;

    static void Describe(Fields<ChangeColor>& f);

protected:
    void OnShown() override;
};

// [SECTION] HelpChangeMat

/// On its first frame its own mesh renderer takes its parent's material list (shared).
class HelpChangeMat : public Component {
public:
    static void Describe(Fields<HelpChangeMat>&) {}

protected:
    void OnFirstFrame() override;
};

// [SECTION] MoveTransControl

/// Operations for scene wiring.
class MoveTransControl : public Component {
public:
    Ref<Transform> tarPos;                              ///< where the first object lands
    std::vector<Ref<Transform>> trans_willBeMovedList;  ///< moved together, keeping their offsets
    Ref<Transform> crane_old, crane_new;                ///< AlignCranes: copied from old to new

    static void Describe(Fields<MoveTransControl>& f);

    /// Moves every listed object by (tarPos − first object), in world space; nothing when empty.
    void MoveTrans();
    /// Copies crane_old's world pose and local scale to crane_new, then every part of the old
    /// crane (itself included) to the first part of the new one with the same name.
    void AlignCranes();
};

// [SECTION] FlashFade

/// Each time it is shown, its own mesh renderer's material (made transparent) starts at alpha
/// `startAlpha` and fades to 0 over `time_fade` seconds; the sheet then stays invisible.
class FlashFade : public Component {
public:
    float startAlpha = 0.5f;  ///< opacity the flash starts at, 0..1
    float time_fade = 0.25f;  ///< seconds to fade out

    static void Describe(Fields<FlashFade>& f);

protected:
    void OnShown() override;
};

// [SECTION] SlowmoToggler

/// Slow motion: time scale 0.25 on, 1 off. A slow motion it switched on never outlives it: hidden
/// or destroyed, and when the level is won or lost, the time scale goes back to 1.
class SlowmoToggler : public Component {
public:
    static constexpr float kSlowScale = 0.25f;

    static void Describe(Fields<SlowmoToggler>& f);

    void Slowmo(bool slowmo);
    /// Slow motion switched on by this toggler and not yet off.
    bool IsSlow() const { return slow_; }

protected:
    void OnCreated() override;
    void OnHidden() override;
    void OnDestroyed() override;

private:
    void HandleGameStateChange(GameManager::StateType state);
    bool slow_ = false;
    bool subscribed_ = false;
};

// [SECTION] CallsWhenShown

/// Scene wiring: each time its object is shown, the calls bound in the scene file run in order
/// (`{"type": "CallsWhenShown", "calls": [{"target": "/Cranes", "component": "MoveTransControl",
/// "method": "AlignCranes"}]}`). A call that fails logs an error naming the object.
class CallsWhenShown : public Component {
public:
    static void Describe(Fields<CallsWhenShown>& f);

protected:
    void OnShown() override;

private:
    UiCallList calls_;
};

// [SECTION] Test

/// Scene component "Test": writes "trans：" and its local Euler angles to the log whenever it
/// is shown.
class TransLog : public Component {
public:
    static void Describe(Fields<TransLog>&) {}

protected:
    void OnShown() override;
};

}  // namespace hoist
