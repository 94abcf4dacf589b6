#pragma once
// The small scene components of the rope rig: the tool marker, the rope (its length and its
// blinking while a lever drives it), the target points and the XiPan height marker.
//
//   Rope object:    SimRope + SimRopeCursor + Rope (material, blink colour)
//   Tool object:    Rigidbody + SimRopeBodyAdapter + collider on "Sucker" + Sucker
//   Target point:   MeshRenderer (transparent materials) + collider on "SuckerPos" + SuckerPos
//   Height marker:  TargetXiPanPos; its first child holds SuckerPos markers
//
// The grab, drop and attach operations and the bookkeeping of which tool sits where belong to
// the level controller (game_manager.h); these components only mark and show.
//
// Sections: [SECTION] Sucker, [SECTION] RopeControl, [SECTION] Rope, [SECTION] SuckerPos,
//           [SECTION] TargetXiPanPos.

#include <vector>

#include "platform/engine/reflect.h"
#include "platform/render/render.h"
#include "platform/physics/rope.h"
#include "platform/engine/scene.h"
#include "platform/anim/tween.h"
#include "profile/singleton.h"

namespace hoist {

// [SECTION] Sucker

/// Marks a tool (suction cup or hook) at the free end of a rope. No behaviour.
class Sucker : public Component {
public:
    static void Describe(Fields<Sucker>&) {}
};

// [SECTION] Rope

/// The game's side of one simulated rope, on the rope's own object next to its SimRope and
/// SimRopeCursor: reads the length and, while enabled, blinks the rope's material between its
/// start colour and `color_splash` (the level controller enables it while a lever drives it).
/// It disables itself when created.
class Rope : public Component {
public:
    /// The rope's material. Scene files may give one inline; when empty, the first material
    /// of a MeshRenderer on this object is used, else a white one is made.
    MaterialRef mat_suckerPos;
    Color color_ori = Color::White();     ///< colour of the material when created (run time)
    Color color_splash = Color::White();  ///< colour blinked towards while enabled

    static constexpr float kBlinkSeconds = 0.4f;  ///< each half of the blink, and each pause

    static void Describe(Fields<Rope>& f);

    /// The simulated rope on this object, or null.
    SimRope* Sim() const;
    /// Its length cursor (the one way to change the length), or null.
    SimRopeCursor* Cursor() const;
    /// Rest length now (units); 0 without a SimRope.
    float RestLength() const;
    /// Sets the rest length through the cursor (units; below 0 counts as 0). Logs without one.
    void ChangeLength(float newRestLength);

protected:
    void OnCreated() override;
    void OnShown() override;
    void OnHidden() override;

private:
    Co WaitPlayCircleAlphaAni();
    bool created_ = false;
};

// [SECTION] RopeControl

/// Marks the rope being driven. The level controller may fill the two fields; no behaviour.
class RopeControl : public Component {
public:
    Ref<Rope> currentRope;
    Ref<SimRopeCursor> currentRopeCursor;

    static void Describe(Fields<RopeControl>& f);
};

// [SECTION] SuckerPos

/// A target point for a tool (and a crane target marker): blinks its materials' alpha between
/// 0 and 0.8 until `isNeedStop`, then stays at kStoppedAlpha; turns red or green on request.
class SuckerPos : public Component {
public:
    std::vector<MaterialRef> mat_suckerPos;  ///< the mesh renderer's own materials, taken when created
    Color color_no = Color::Red();           ///< colour of a point no tool hovers over
    Color color_yes = Color::Green();        ///< colour of the point under a dragged tool
    float aniTime = 0.8f;                    ///< seconds of each fade and each pause of the blink
    bool isNeedStop = false;                 ///< the blink ends after its next fade-out, the marker left in view
    static constexpr float kStoppedAlpha = 0.55f;  ///< alpha of a marker whose blink has ended

    static void Describe(Fields<SuckerPos>& f);

    /// Every material to `color_yes` (true) or `color_no` (false), alpha 1, at once.
    void ChangeTipColor(bool isToYesColor);

protected:
    void OnCreated() override;
    void OnShown() override;
    void OnHidden() override;

private:
    Co WaitPlayCircleAlphaAni();
    void FadeAll(float alpha);
    bool shownBefore_ = false;
};

// [SECTION] TargetXiPanPos

/// The spot a XiPan load must be lowered onto in levels with the height judgement (one per
/// scene). The level controller hides it at scene start and shows it when the levers come up.
class TargetXiPanPos : public Singleton<TargetXiPanPos> {
public:
    float offsetHeight = 0.2f;  ///< height above the marker that counts as arrived (units, >= 0)

    static void Describe(Fields<TargetXiPanPos>& f);

    /// Ends the blinking of every SuckerPos under the first child (nothing without a child).
    void StopFlash();
};

}  // namespace hoist
