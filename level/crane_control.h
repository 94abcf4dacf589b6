#pragma once
// The crane side of crane levels (frame, clamp and the second half of Plane levels):
//
//   DiaoCarControl  the crane truck (scene singleton): its arm turns about the local y axis
//                   and telescopes in three sections, one frame at a time, from the lever values
//   JiaZiControl    on a clamp load: closes and opens the two jaws
//   StepExpand      optional scene singleton: a second pass with new markers, views and character,
//                   and optionally a second crane with its own load and rope
//
// Scene files:
//   {"type": "DiaoCarControl", "rotateTrans": "/Crane/Turret", "trans_stage_1": "/Crane/Turret/Arm_1",
//    "trans_stage_2": "/Crane/Turret/Arm_1/Arm_2", "trans_stage_3": "/Crane/Turret/Arm_1/Arm_2/Arm_3",
//    "rotateSpeed": 5, "changeLengthSpeed": 2, "maxLengthChangeValue": 3, "minLengthChangeValue_new": 0}
//   {"type": "JiaZiControl", "trans_left": "/Clamp/Left", "tran_right": "/Clamp/Right", "angle": 50}
//
// Two cranes in one level: the first pass steers the level's crane; the second pass hands the
// lever to a second crane, which carries a load of its own on a rope of its own. The second
// crane is a DiaoCarControl with "isSecondPassCrane": true (it stays out of the level's crane
// registration) named by the StepExpand:
//   {"type": "DiaoCarControl", "isSecondPassCrane": true, "rotateTrans": "/CraneB/Turret", ...}
//   {"type": "StepExpand", "tar_1": ..., "tar_2": ..., "crane_new": "/CraneB", "load_new": "/FrameB",
//    "rope_new": "/RopeB", ...}
// The second load is kinematic in the scene file and hangs still until its pass begins.
//
// Sections: [SECTION] DiaoCarControl, [SECTION] JiaZiControl, [SECTION] StepExpand.

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/physics/physics.h"
#include "platform/physics/rope.h"
#include "profile/singleton.h"

namespace hoist {

class PlayerControl;

// [SECTION] DiaoCarControl

/// The crane. Each telescoping section slides along its own local z: a positive length value
/// pulls it towards smaller z (down to its start z − maxLengthChangeValue), a negative one
/// pushes it towards larger z (up to its start z + minLengthChangeValue_new). Sections are
/// taken in the order 1, 2, 3 in both directions: the first one that may still move in that
/// direction moves; one that passes its limit stops that direction from the next frame on (it
/// may overshoot by one frame's travel).
class DiaoCarControl : public Singleton<DiaoCarControl> {
public:
    Ref<Transform> rotateTrans;                            ///< the turning part
    Ref<Transform> trans_stage_1, trans_stage_2, trans_stage_3;  ///< the three sections
    float rotateSpeed = 5;                                 ///< degrees per second at full lever
    float changeLengthSpeed = 2;                           ///< units per second of section travel at full lever
    float maxLengthChangeValue = 3;                        ///< travel of each section towards smaller local z (units)
    float minLengthChangeValue_new = 0;                    ///< travel of each section towards larger local z (units)
    bool isSecondPassCrane = false;                        ///< steered only in the second pass (StepExpand.crane_new)

    // Run-time fields, taken when the scene starts
    float oriZ_1 = 0, oriZ_2 = 0, oriZ_3 = 0;
    float min_1 = 0, min_2 = 0, min_3 = 0;
    float max_1 = 0, max_2 = 0, max_3 = 0;
    bool isCanChangeLong_1 = true, isCanChangeLong_2 = true, isCanChangeLong_3 = true;
    bool isCanChangeShort_1 = true, isCanChangeShort_2 = true, isCanChangeShort_3 = true;

    static void Describe(Fields<DiaoCarControl>& f);

    /// One frame of crane motion: turn by rotateSpeed × rotatePara, telescope by
    /// changeLengthSpeed × lengthPara (both values in [-1, 1]), times the frame time.
    void RotateAndChangeLength(float rotatePara, float lengthPara);

protected:
    /// A second-pass crane stays unregistered: the level's crane is the first one.
    void OnRegister() override;
    void OnCreated() override;

private:
    Transform* Stage(int i) const;
};

// [SECTION] JiaZiControl

/// The clamp's jaws: closed, the left jaw turns to (0, 0, −angle) and the right one to
/// (0, 0, angle) locally; open, both go back to (0, 0, 0); each over actionTime seconds.
class JiaZiControl : public Component {
public:
    float actionTime = 0.5f;     ///< seconds of a jaw move
    float angle = 50;            ///< degrees of a closed jaw
    Ref<Transform> trans_left;   ///< left jaw
    Ref<Transform> tran_right;   ///< right jaw

    static void Describe(Fields<JiaZiControl>& f);

    /// Close (true) or open (false) the jaws.
    void Open(bool close);
};

// [SECTION] StepExpand

/// A second pass of a crane level: when the first pass's step 2 has been put down, the level
/// controller takes over these markers, views and character instead of winning; with
/// crane_new, also that crane, its load and its rope (the first load stays where it was put).
class StepExpand : public Singleton<StepExpand> {
public:
    Ref<Transform> tar_1, tar_2;                            ///< markers of the second pass
    Ref<Transform> trans_came_hang, trans_came_balance;     ///< camera poses of the second pass
    Ref<PlayerControl> playerControl_new;                   ///< the character of the second pass
    Ref<Transform> trans_active;                            ///< shown when the second pass begins
    bool isActive = false;                                  ///< show trans_active then
    bool isNeedForceResetPos = false;                       ///< return the load to its snapshot first
    Ref<DiaoCarControl> crane_new;                          ///< the crane of the second pass (none: the same crane)
    Ref<Rigidbody> load_new;                                ///< its load (frame or clamp), kinematic in the file
    Ref<SimRope> rope_new;                                  ///< the rope that hangs load_new from crane_new

    static void Describe(Fields<StepExpand>& f);

    /// The first pass has not ended yet.
    bool IsFirstPlayStep2() const { return isFirstPlayStep2_; }
    void SetIsFirstPlayStep2(bool value) { isFirstPlayStep2_ = value; }
    /// Shows trans_active when isActive is set and the object exists.
    void DoSth();

private:
    bool isFirstPlayStep2_ = true;
};

}  // namespace hoist
