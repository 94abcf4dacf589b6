#pragma once
// A simulated body as a scene component: its mass, its kind (dynamic or kinematic), its drag,
// and the calls that push it or read its motion. What makes a body, how its colliders join
// it and when it moves are the world's rules, in physics.h.
//
//   auto* body = car->AddComponent<Rigidbody>();   // joins the world at the next fixed step
//   body->mass = 10;
//   body->AddForce({0, 100, 0});                   // newtons, over the next fixed step
//
// Scene file: {"type": "Rigidbody", "mass": 10, "isKinematic": true, "useGravity": true,
//              "drag": 0, "angularDrag": 0.05}
//
// Units: kilograms, world units (metres), seconds; angular velocity in degrees per second.

#include "platform/engine/engine.h"
#include "platform/core/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace hoist {

class PhysicsService;
namespace physics_native {
struct Access;
}  // namespace physics_native
namespace physics_detail {
class World;
struct BodyRec;
struct ColliderRec;
struct JointRec;
}  // namespace physics_detail

/// How AddForce applies its vector.
enum class ForceMode {
    Force,           ///< newtons, applied over the next fixed step
    Acceleration,    ///< units/s², over the next fixed step, whatever the mass
    Impulse,         ///< newton-seconds, at once
    VelocityChange,  ///< units/s, at once, whatever the mass
};

/// Makes its object (and its child colliders) a simulated body.
class Rigidbody final : public Component {
public:
    float mass = 1;              ///< kilograms, > 0 (smaller values count as 1e-4)
    bool isKinematic = false;    ///< moved only by its transform; pushes dynamic bodies
    bool useGravity = true;      ///< falls under PhysicsService::Gravity() when dynamic
    float drag = 0;              ///< linear damping, 1/s, >= 0 (v shrinks by 1/(1 + drag·dt) per step)
    float angularDrag = 0.05f;   ///< angular damping, 1/s, >= 0, as drag

    static void Describe(Fields<Rigidbody>& f);

    /// Linear velocity of the centre of mass (units/s); zero before the body joined the world.
    Vec3 Velocity() const;
    void SetVelocity(Vec3 v);
    /// Angular velocity (degrees/s about each world axis).
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 degreesPerSecond);
    /// Pushes the body at its centre of mass; ignored while kinematic.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// World position of the centre of mass.
    Vec3 WorldCenterOfMass() const;
    /// True while the simulation has put the body to rest (it wakes when touched or changed).
    bool IsSleeping() const;
    void WakeUp();
    // Added for the rope solver (platform/physics/rope.cpp), which pulls bodies through their inertia.
    /// Inverse inertia tensor about the centre of mass, world axes, by rows (1/(kg m^2)); all
    /// zero while kinematic or before the body joined the world.
    void InverseInertiaWorld(Vec3 rows[3]) const;

protected:
    void OnShown() override;
    void OnHidden() override;
    void OnDestroyed() override;

private:
    friend class PhysicsService;
    friend class physics_detail::World;
    friend struct physics_native::Access;
    PhysicsService& World() const;
    physics_detail::BodyRec* rec_ = nullptr;
};


}  // namespace hoist

HOIST_ENUM(hoist::ForceMode, "Force", "Acceleration", "Impulse", "VelocityChange")
