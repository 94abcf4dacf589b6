#pragma once
// Bullet's dynamics world with its per-step walks over every collision object (the kinematic
// bodies' saved state, the boxes of active objects, the simulation islands) kept to the objects
// that are not static colliders. A static collider in a level (a wall, a shelf, a post) is asleep
// and never moves, so each of those walks only ever wrote it the same values; here it is given
// them once, when it joins, and costs the step nothing after that. Everything else sees the
// same calls in the same order as in Bullet's own world. Included only by this folder's sources.

#include <btBulletDynamicsCommon.h>

namespace hoist::physics_detail {

class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* config);

    void addCollisionObject(btCollisionObject* object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void removeRigidBody(btRigidBody* body) override;
    void updateAabbs() override;

    /// Places in the collision object array of every object but the static colliders, in
    /// array order (gathered again after any object joined or left).
    const btAlignedObjectArray<int>& Walked();

protected:
    void saveKinematicState(btScalar timeStep) override;

private:
    btAlignedObjectArray<int> walked_;
    bool stale_ = true;
};

}  // namespace hoist::physics_detail
