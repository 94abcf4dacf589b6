/*
 * Connects the scene component to the Bullet body that the physics world keeps for it. Showing,
 * hiding and destroying are passed on to that world, while motion calls reach the native body
 * through rec_. Readers work with whatever exists at the moment and fall back to a default without
 * a native body. The two velocity setters and AddForce call SyncOne first and look for the body
 * afterwards. Angular velocity is in degrees on this side and in radians on Bullet's.
 */
#include "platform/physics/rigidbody.h"

#include "platform/physics/physics.h"
#include "platform/physics/world.h"

namespace hoist {

void Rigidbody::Describe(Fields<Rigidbody>& f) {
    f.Field("mass", &Rigidbody::mass)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag);
}

void Rigidbody::OnShown() { engine().Service<PhysicsService>().world_->Register(*this); }
void Rigidbody::OnHidden() {
    if (auto* s = engine().FindService<PhysicsService>()) s->world_->HideBody(*this);
}
void Rigidbody::OnDestroyed() {
    if (auto* s = engine().FindService<PhysicsService>()) s->world_->DestroyBody(*this);
}

namespace {
btRigidBody* BuiltRigidBody(const physics_detail::BodyRec* rec) { return rec ? rec->body.get() : nullptr; }
}  // namespace

PhysicsService& Rigidbody::World() const {
    return rec_ && rec_->service ? *rec_->service : engine().Service<PhysicsService>();
}

Vec3 Rigidbody::Velocity() const {
    btRigidBody* b = BuiltRigidBody(rec_);
    return b ? physics_detail::FromBt(b->getLinearVelocity()) : Vec3{};
}
void Rigidbody::SetVelocity(Vec3 v) {
    World().world_->SyncOne(*this);
    if (btRigidBody* b = BuiltRigidBody(rec_)) {
        b->setLinearVelocity(physics_detail::ToBt(v));
        // Setting a velocity does not wake a sleeping Bullet body, so without this call the new
        // motion could wait until something else woke it.
        b->activate(true);
    }
}
Vec3 Rigidbody::AngularVelocity() const {
    btRigidBody* b = BuiltRigidBody(rec_);
    return b ? physics_detail::FromBt(b->getAngularVelocity()) * kRad2Deg : Vec3{};
}
void Rigidbody::SetAngularVelocity(Vec3 degreesPerSecond) {
    World().world_->SyncOne(*this);
    if (btRigidBody* b = BuiltRigidBody(rec_)) {
        b->setAngularVelocity(physics_detail::ToBt(degreesPerSecond * kDeg2Rad));
        b->activate(true);
    }
}
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    World().world_->SyncOne(*this);
    btRigidBody* b = BuiltRigidBody(rec_);
    if (!b || rec_->kinematic) return;
    float m = rec_->mass;
    switch (mode) {
    case ForceMode::Force: b->applyCentralForce(physics_detail::ToBt(force)); break;
    // The mass turns the acceleration into a force, so heavy and light bodies gain the same speed:
    // 3 units/s² on a mass of 10 becomes a force of 30.
    case ForceMode::Acceleration: b->applyCentralForce(physics_detail::ToBt(force * m)); break;
    case ForceMode::Impulse: b->applyCentralImpulse(physics_detail::ToBt(force)); break;
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + physics_detail::ToBt(force)); break;
    }
    b->activate(true);
}
Vec3 Rigidbody::WorldCenterOfMass() const {
    if (btRigidBody* b = BuiltRigidBody(rec_)) return physics_detail::FromBt(b->getCenterOfMassPosition());
    return transform().Position();
}
bool Rigidbody::IsSleeping() const {
    btRigidBody* b = BuiltRigidBody(rec_);
    return b && b->getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::WakeUp() {
    if (btRigidBody* b = BuiltRigidBody(rec_)) b->activate(true);
}
void Rigidbody::InverseInertiaWorld(Vec3 rows[3]) const {
    btRigidBody* b = BuiltRigidBody(rec_);
    // Zero rows mean that no torque turns the body. The rope code relies on this: its matrix
    // inversion fails on them and the body is then not pulled.
    for (int i = 0; i < 3; ++i)
        rows[i] = b && !rec_->kinematic ? physics_detail::FromBt(b->getInvInertiaTensorWorld().getRow(i)) : Vec3{};
}

HOIST_COMPONENT(Rigidbody)

}  // namespace hoist
