#pragma once
// The Bullet side of the physics world, for the engine modules beside the world (world.h) that put
// constraints of their own between bodies (ragdoll.cpp). It includes Bullet, so only .cpp
// files of platform/ include it; no public header and no game code does.
//
//   class MyJoint : public physics_native::ConstraintOwner { ... };
//   physics_native::Access::AddOwner(physics, joint);     // called at every sync from now on
//   physics_native::BuiltBody a = physics_native::Access::Built(rigidbody);
//   if (a.body) { ... new btHingeConstraint(*a.body, ...) ... world.addConstraint(c, true); }
//
// Rules for an owner:
// - SyncConstraints runs at the end of every sync of the world (before each fixed step and
//   each ray cast), after the service built its bodies and its own joints: add what is
//   missing there, and rebuild a constraint whose body's `generation` changed (its centre of
//   mass moved within the object, so the frames given to Bullet are stale).
// - BodyLeaving runs just before a body leaves the world (hidden, destroyed, the service
//   closing): remove every constraint on that body from the world there, at once.
// - Remove the owner (RemoveOwner) before it dies.

#include <btBulletDynamicsCommon.h>

#include <cstdint>

#include "platform/physics/physics.h"

namespace hoist::physics_native {

/// A body as the world holds it now.
struct BuiltBody {
    btRigidBody* body = nullptr;                         ///< null while the body is not in the world
    btTransform principal = btTransform::getIdentity();  ///< centre-of-mass frame in the object's unscaled frame
    std::uint64_t generation = 0;                        ///< changes whenever `principal` may have changed
};

/// Keeps constraints of its own in the world.
class ConstraintOwner {
public:
    virtual ~ConstraintOwner() = default;
    virtual void SyncConstraints(btDiscreteDynamicsWorld& world) = 0;
    virtual void BodyLeaving(btRigidBody& body) = 0;
};

struct Access {
    static BuiltBody Built(const Rigidbody& rb);
    /// Adding twice adds once. Owners are called in the order they were added.
    static void AddOwner(PhysicsService& physics, ConstraintOwner& owner);
    static void RemoveOwner(PhysicsService& physics, ConstraintOwner& owner);
};

}  // namespace hoist::physics_native
