// What bodies, joints, ropes and ragdolls add to the play part of the state hash
// (state_hash.h): everything the next physics step starts from.

#include "platform/physics/physics.h"
#include "platform/physics/ragdoll.h"
#include "platform/physics/rope.h"
#include "platform/engine/state_hash.h"

namespace hoist {
namespace {

// The constant exists for its initialiser, which registers the fields during static
// initialization, with no call needed from elsewhere.
const bool kBodyStateFields = AddStateFields<Rigidbody>(StatePart::Play, [](const Rigidbody& body, StateFields& out) {
    out.Add("position", body.transform().Position());
    out.Add("rotation", body.transform().Rotation());
    out.Add("velocity", body.Velocity());
    out.Add("angularVelocity", body.AngularVelocity());
    out.Add("isKinematic", body.isKinematic);
    out.Add("useGravity", body.useGravity);
    out.Add("mass", body.mass);
    // Two bodies with equal poses and velocities still step differently when one sleeps, since
    // Bullet does not move a sleeping body.
    out.Add("sleeping", body.IsSleeping());
}, StatePose::Component);

// Colliders: whether they are in the world (shown), and whether they only sense.
void ColliderFields(const Collider& collider, StateFields& out) { out.Add("isTrigger", collider.isTrigger); }
// The fields go in as set on the component, before any scale of its object; the pose is not among
// them.
const bool kBoxColliderStateFields = AddStateFields<BoxCollider>(StatePart::Play, [](const BoxCollider& c, StateFields& out) {
    ColliderFields(c, out);
    out.Add("center", c.center);
    out.Add("size", c.size);
});
const bool kSphereColliderStateFields =
    AddStateFields<SphereCollider>(StatePart::Play, [](const SphereCollider& c, StateFields& out) {
        ColliderFields(c, out);
        out.Add("radius", c.radius);
    });
const bool kCapsuleColliderStateFields =
    AddStateFields<CapsuleCollider>(StatePart::Play, [](const CapsuleCollider& c, StateFields& out) {
        ColliderFields(c, out);
        out.Add("radius", c.radius);
        out.Add("height", c.height);
    });
// Adds the trigger flag alone; the mesh or points that give the shape are not among these fields.
const bool kMeshColliderStateFields =
    AddStateFields<MeshCollider>(StatePart::Play, [](const MeshCollider& c, StateFields& out) { ColliderFields(c, out); });

// A path names the body the same way in each run, where a pointer would change the hash from run
// to run.
std::string BodyName(const Rigidbody* body) { return body ? body->gameObject().Path() : ""; }

const bool kFixedJointStateFields = AddStateFields<FixedJoint>(StatePart::Play, [](const FixedJoint& j, StateFields& out) {
    out.Add("connectedBody", BodyName(j.connectedBody.get()));
    // Kept apart from connectedBody, since a joint can name a body and have no constraint, as
    // before it is built.
    out.Add("holding", j.IsHolding());
});
// Here holding turns false as soon as the joint is hidden, because OnHidden drops the constraint
// at once.
const bool kRagdollJointStateFields =
    AddStateFields<RagdollJoint>(StatePart::Play, [](const RagdollJoint& j, StateFields& out) {
        out.Add("connectedBody", BodyName(j.connectedBody.get()));
        out.Add("holding", j.IsHolding());
    });
const bool kRagdollStateFields = AddStateFields<Ragdoll>(StatePart::Play, [](const Ragdoll& r, StateFields& out) {
    // Takes the requested state rather than the applied one, so a direct write to the field shows
    // before OnFrame acts on it. Being cast to a number, it also changes if the enumerators are
    // reordered.
    out.Add("state", static_cast<int>(r.state));
    out.Add("mode", static_cast<int>(r.mode));
});

const bool kSimRopeStateFields = AddStateFields<SimRope>(StatePart::Play, [](const SimRope& rope, StateFields& out) {
    out.Add("restLength", rope.RestLength());
    out.Add("attachedTo", rope.attachedTo ? rope.attachedTo->gameObject().Path() : "");
    // The whole list of positions goes in, so a single displaced particle is enough to change the
    // hash.
    out.Add("particles", rope.Positions());
});
// Registered without a function, so this call names no fields of its own.
const bool kSimRopeCursorStateFields = AddStateFields<SimRopeCursor>(StatePart::Play);
const bool kSimRopeBodyAdapterStateFields =
    AddStateFields<SimRopeBodyAdapter>(StatePart::Play, [](const SimRopeBodyAdapter& a, StateFields& out) {
        out.Add("kinematicForParticles", a.kinematicForParticles);
    });
const bool kSimRopeColliderAdapterStateFields = AddStateFields<SimRopeColliderAdapter>(StatePart::Play);

}  // namespace
}  // namespace hoist
