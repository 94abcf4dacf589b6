// The dynamics world's walks, each as Bullet's own with the static colliders left out (see the
// header). The island manager's two walks are Bullet's too, in the form its union-find is built
// for (static and kinematic objects out of the islands).

#include "platform/physics/dynamics_world.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <new>

namespace hoist::physics_detail {

namespace {

/// An object no walk needs: a static collision object (not a body) that is asleep.
bool StaticCollider(const btCollisionObject& o) {
    return o.getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && o.isStaticObject() &&
           o.getActivationState() == ISLAND_SLEEPING;
}

class Islands final : public btSimulationIslandManager {
public:
    explicit Islands(DynamicsWorld& world) : world_(world) {}

    void updateActivationState(btCollisionWorld* colWorld, btDispatcher* dispatcher) override {
        const btCollisionObjectArray& objects = colWorld->getCollisionObjectArray();
        const btAlignedObjectArray<int>& walked = world_.Walked();
        int index = 0;
        for (int k = 0; k < walked.size(); ++k) {
            btCollisionObject* o = objects[walked[k]];
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(btScalar(1.));
        }
        initUnionFind(index);
        findUnions(dispatcher, colWorld);
    }

    void storeIslandActivationState(btCollisionWorld* colWorld) override {
        const btCollisionObjectArray& objects = colWorld->getCollisionObjectArray();
        const btAlignedObjectArray<int>& walked = world_.Walked();
        int index = 0;
        for (int k = 0; k < walked.size(); ++k) {
            const int i = walked[k];
            btCollisionObject* o = objects[i];
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = i;  // where the object sits in the array
                o->setCompanionId(-1);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
    }

private:
    DynamicsWorld& world_;
};

}  // namespace

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    // The world owns its island manager and frees it as Bullet allocates it.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(Islands), 16)) Islands(*this);
}

void DynamicsWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    stale_ = true;
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
}

void DynamicsWorld::removeCollisionObject(btCollisionObject* object) {
    stale_ = true;
    btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
    stale_ = true;
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

const btAlignedObjectArray<int>& DynamicsWorld::Walked() {
    if (!stale_) return walked_;
    stale_ = false;
    walked_.resize(0);
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!StaticCollider(*o)) {
            walked_.push_back(i);
            continue;
        }
        // What the island walks leave on a static object after every step.
        o->setIslandTag(-1);
        o->setCompanionId(-2);
        o->setHitFraction(btScalar(1.));
    }
    return walked_;
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
    const btAlignedObjectArray<int>& walked = Walked();
    for (int k = 0; k < walked.size(); ++k) {
        btRigidBody* body = btRigidBody::upcast(m_collisionObjects[walked[k]]);
        if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
            body->saveKinematicState(timeStep);  // for the velocities of the next step
    }
}

void DynamicsWorld::updateAabbs() {
    // Only active objects have their boxes updated (setForceUpdateAllAabbs(false)); a static
    // collider moved by game code has its box updated where the move is seen.
    if (m_forceUpdateAllAabbs) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    const btAlignedObjectArray<int>& walked = Walked();
    for (int k = 0; k < walked.size(); ++k) {
        btCollisionObject* o = m_collisionObjects[walked[k]];
        if (o->isActive()) updateSingleAabb(o);
    }
}

}  // namespace hoist::physics_detail
