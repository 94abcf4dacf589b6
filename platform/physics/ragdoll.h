#pragma once
// Ragdolls: a character whose parts (pelvis, chest, head, limbs) are rigid bodies held together
// by joints at the places where they meet. While the character is alive its animator poses the
// parts and they follow as kinematic bodies; once dead they fall limp under gravity, held only
// by the joints' limits, and come to rest on whatever is below.
//
//   auto* doll = character->GetComponent<Ragdoll>();
//   doll->SetState(Ragdoll::State::Dead);     // limp from the next fixed step on
//   doll->SetMode(Ragdoll::Mode::Active);     // simulated (Kinematic: held where it is)
//   if (doll->IsAtRest()) ...
//
// Scene files (the Ragdoll on the character's root, one Rigidbody and collider per part below
// it, and a RagdollJoint on every part but the first, naming the part it hangs from):
//   {"type": "Ragdoll", "state": "Alive", "mode": "Active", "animator": "/Guest/Look"}
//   {"type": "RagdollJoint", "connectedBody": "/Guest/Look/Hips", "kind": "ConeTwist",
//    "anchor": [0, -0.1, 0], "axis": [0, 1, 0], "swingLimit": 40, "twistLimit": 15}
//   {"type": "RagdollJoint", "connectedBody": "/Guest/Look/Hips/Leg_L", "kind": "Hinge",
//    "anchor": [0, 0.2, 0], "axis": [1, 0, 0], "lowLimit": 0, "highLimit": 120}
//
// Rules:
// - The parts are the shown Rigidbodies on the Ragdoll's object and below it. A part placed
//   below another part must come after it in the file (bodies write their poses back in the
//   order they joined the world, parents first, so a child's pose is never moved by its parent's
//   write-back afterwards).
// - State and mode decide how the parts move:
//     Alive (any mode)   the animator runs; the parts are kinematic, follow the animated
//                        transforms and push dynamic bodies they meet.
//     Dead + Active      the animator stops; the parts are dynamic: a limp fall.
//     Dead + Kinematic   the animator stops; the parts are kinematic, held where they are.
//     Frozen             as Dead + Kinematic, whatever the mode: the pose is kept as it is.
//   A part released from kinematic starts at rest. SetState/SetMode apply at once; writing the
//   fields directly takes effect on the Ragdoll's next frame.
// - A joint holds its part to `connectedBody` in the pose the two had when the joint was first
//   built (the first fixed step both were in the world). Its frame is at `anchor` (the part's
//   local units) with `axis` (the part's local axes) as the twist axis of a cone-twist joint or
//   the turning axis of a hinge. The two joined parts never collide with each other.
// - Joints hold in every state; between two kinematic parts they do nothing.
//
// Units: degrees, world units, seconds. Deterministic: joints are built and solved in the
// order they were first shown.
//
// Sections: [SECTION] Joint, [SECTION] Ragdoll.

#include <memory>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace hoist {

namespace ragdoll_detail {
struct JointBuild;
}  // namespace ragdoll_detail

// [SECTION] Joint

/// Holds its object's part (a Rigidbody on the same object) to another part.
class RagdollJoint final : public Component {
public:
    enum class Kind {
        ConeTwist,  ///< a ball joint: swings within a cone about `axis` and twists about it (shoulder, hip, neck)
        Hinge,      ///< turns about `axis` only, between lowLimit and highLimit (knee, elbow)
    };

    Ref<Rigidbody> connectedBody;   ///< the part this one hangs from; required
    Kind kind = Kind::ConeTwist;
    Vec3 anchor;                    ///< the joint's pivot in the part's local units
    Vec3 axis = Vec3::Up();         ///< twist or hinge axis in the part's local axes (any non-zero length)
    float swingLimit = 45;          ///< ConeTwist: half-angle of the swing cone, degrees, 0..90 (wider cones hold loosely)
    float twistLimit = 20;          ///< ConeTwist: twist either way, degrees, 0..180
    float lowLimit = -90;           ///< Hinge: lowest angle, degrees, -180..180
    float highLimit = 90;           ///< Hinge: highest angle, degrees, >= lowLimit

    RagdollJoint();
    ~RagdollJoint() override;
    static void Describe(Fields<RagdollJoint>& f);

    /// True while the joint is in the world, holding its two parts.
    bool IsHolding() const;

protected:
    void OnShown() override;
    void OnHidden() override;
    void OnDestroyed() override;

private:
    std::unique_ptr<ragdoll_detail::JointBuild> build_;
};

// [SECTION] Ragdoll

/// A character's ragdoll: its parts' state and mode.
class Ragdoll final : public Component {
public:
    enum class State { Alive = 0, Dead = 1, Frozen = 2 };
    enum class Mode { Active = 0, Kinematic = 1 };

    State state = State::Alive;
    Mode mode = Mode::Active;
    Ref<Animator> animator;   ///< poses the parts while alive; found on the object or below when empty

    static void Describe(Fields<Ragdoll>& f);

    /// Sets the state (and mode) and switches the parts and the animator at once.
    void SetState(State s);
    void SetMode(Mode m);

    /// The parts: every shown Rigidbody on this object and below, in hierarchy order.
    std::vector<Rigidbody*> Parts() const;
    /// True while the parts move by physics (dead and active).
    bool IsSimulated() const;
    /// Every part slower than `speed` (units/s) and turning slower than `spin` (degrees/s).
    bool IsAtRest(float speed = 0.05f, float spin = 5) const;

protected:
    void OnShown() override;
    void OnFrame() override;

private:
    void Apply();
    bool applied_ = false;
    State appliedState_ = State::Alive;
    Mode appliedMode_ = Mode::Active;
};

}  // namespace hoist

HOIST_ENUM(hoist::RagdollJoint::Kind, "ConeTwist", "Hinge")
HOIST_ENUM_VALUES(hoist::Ragdoll::State, {"Alive", 0}, {"Dead", 1}, {"Frozen", 2})
HOIST_ENUM_VALUES(hoist::Ragdoll::Mode, {"Active", 0}, {"Kinematic", 1})
