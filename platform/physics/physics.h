#pragma once
// Rigid bodies, colliders, fixed joints, contact callbacks and ray casts, as scene
// components. The simulation underneath is hidden in physics.cpp; game code sees only these
// types.
//
//   auto* body = car->AddComponent<Rigidbody>();   // joins the world at the next fixed step
//   body->mass = 10;
//   body->isKinematic = true;                      // follows its transform (tweens, parents)
//   auto& physics = engine.Service<PhysicsService>();
//   auto hit = physics.Raycast(camera->ScreenPointToRay(pointer), 100, engine.LayerMask("Sucker"));
//   // or, with no camera component at hand: physics.Raycast(CameraView{...}, pointer, 100, mask)
//   if (hit && hit->transform->gameObject().CompareTag("Btn")) ...
//
// Scene files:
//   {"type": "Rigidbody", "mass": 10, "isKinematic": true, "useGravity": true, "drag": 0, "angularDrag": 0.05}
//   {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1, 1, 1], "isTrigger": false}
//   {"type": "SphereCollider", "center": [0, 0, 0], "radius": 0.5}
//   {"type": "CapsuleCollider", "radius": 0.5, "height": 2, "direction": "Y"}
//   {"type": "MeshCollider", "mesh": "cylinder"}  or  {"type": "MeshCollider", "points": [[0,0,0], ...]}
//   {"type": "FixedJoint", "connectedBody": "/Car"}
//
// How objects make bodies:
// - A GameObject with a shown Rigidbody is a body. Its solid colliders are those on its own
//   object and on descendants that have no shown Rigidbody of their own nearer to them
//   (compound body). Mass is spread over the solid colliders by volume, so the centre of
//   mass and inertia follow the shape.
// - A collider with no shown Rigidbody on itself or above it is static: it never moves by
//   physics, but follows its transform when game code moves it.
// - Dynamic bodies (not kinematic) write their pose back to their transform after every
//   fixed step. Moving the transform of a dynamic body teleports it (velocity kept).
// - Kinematic bodies follow their transform (tweens, parents, game code) at every fixed
//   step and push dynamic bodies with the speed of that motion; forces do not move them.
// - Component fields may be changed at any time; the world picks the changes up at the next
//   fixed step (or ray cast).
//
// Contacts, delivered in the contacts phase of each fixed step (after the world stepped,
// before the ropes; before the frame's OnFirstFrame/OnFrame), in a fixed order, only to shown
// components:
// - OnTriggerEnter / OnTriggerExit(other collider) when a trigger collider starts or stops
//   overlapping another collider, provided at least one of the two belongs to a body
//   (dynamic or kinematic; a kinematic body against a static trigger counts).
// - OnCollisionEnter(collision) when two solid colliders start touching, provided at least
//   one belongs to a dynamic body.
// - Each event goes to the components on the collider's own object and on its body's object
//   (once when they are the same), for both colliders of the pair.
// - Hiding a collider (disable, deactivate, destroy) or its body reports no exit and
//   forgets its contacts; showing it again reports what it then overlaps as enters.
// - A callback may deactivate, reparent or destroy any object, including its own: events
//   whose colliders died or were hidden meanwhile are dropped, and the world takes the
//   changes at the next step.
//
// Units: world units (metres), seconds, kilograms; angles in degrees (angular velocity in
// degrees per second). Determinism: a fixed step, bodies and colliders handled in the order
// they joined the world, contacts delivered in a fixed order.
//
// Sections: [SECTION] Rigidbody, [SECTION] Colliders, [SECTION] Fixed joint,
//           [SECTION] Contacts and ray hits, [SECTION] Physics service.

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace hoist {

class PhysicsService;
namespace physics_native {
struct Access;
}  // namespace physics_native
namespace physics_detail {
struct BodyRec;
struct ColliderRec;
struct JointRec;
}  // namespace physics_detail

// [SECTION] Rigidbody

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
    friend struct physics_native::Access;
    PhysicsService& World() const;
    physics_detail::BodyRec* rec_ = nullptr;
};

// [SECTION] Colliders

/// Common part of every collider kind.
class Collider : public Component {
public:
    bool isTrigger = false;  ///< reports overlaps (OnTriggerEnter/Exit) instead of colliding

    /// The body this collider moves with (its own object's or the nearest shown one above),
    /// or null for a static collider.
    Rigidbody* AttachedRigidbody() const;

protected:
    Collider() = default;
    void OnShown() override;
    void OnHidden() override;
    void OnDestroyed() override;

private:
    friend class PhysicsService;
    physics_detail::ColliderRec* rec_ = nullptr;
};

/// A box of `size` (local units, scaled by the object's scale) centred at `center`.
class BoxCollider final : public Collider {
public:
    Vec3 center;                ///< local position of the box centre
    Vec3 size = Vec3::One();    ///< edge lengths in local units, each >= 0

    static void Describe(Fields<BoxCollider>& f);
};

/// A ball; the radius is scaled by the largest of the object's three scale factors.
class SphereCollider final : public Collider {
public:
    Vec3 center;          ///< local position of the centre
    float radius = 0.5f;  ///< local units, >= 0

    static void Describe(Fields<SphereCollider>& f);
};

/// Axis of a capsule in its object's local space.
enum class CapsuleDirection { X, Y, Z };

/// A capsule: `height` end to end including both round caps, along `direction`.
class CapsuleCollider final : public Collider {
public:
    Vec3 center;                                   ///< local position of the middle
    float radius = 0.5f;                           ///< local units, >= 0
    float height = 2;                              ///< local units end to end; below 2·radius it is a ball
    CapsuleDirection direction = CapsuleDirection::Y;

    static void Describe(Fields<CapsuleCollider>& f);
};

/// A convex solid: the hull of `points`, or a primitive shape by name when `points` is empty:
/// "box" (1 × 1 × 1), "sphere" (diameter 1), "cylinder" (diameter 1, height 2), "capsule"
/// (diameter 1, height 2), "plane" (10 × 10 in x and z, flat), "cone" (base diameter 1 at
/// y = -0.5, tip at y = 0.5): the same unit shapes as the mesh renderer's primitives.
class MeshCollider final : public Collider {
public:
    std::string mesh = "box";     ///< primitive name, used when `points` is empty
    std::vector<Vec3> points;     ///< local points whose convex hull is the collider (>= 4, not all in a plane, for a solid)

    static void Describe(Fields<MeshCollider>& f);
};

// [SECTION] Fixed joint

/// Holds its object's body in the pose it had relative to `connectedBody` (or to the world
/// when none is set) at the moment the joint was made or given a new connectedBody. Needs a
/// Rigidbody on its own object. The two bodies do not collide with each other unless
/// `enableCollision`. DestroyImmediate (or disabling) lets go at once, in the same call.
class FixedJoint final : public Component {
public:
    Ref<Rigidbody> connectedBody;   ///< the other body; empty: held to the world. A destroyed one holds nothing
    bool enableCollision = false;   ///< let the two joined bodies collide

    static void Describe(Fields<FixedJoint>& f);

    /// True while the joint is in the world, holding its bodies.
    bool IsHolding() const;

protected:
    void OnShown() override;
    void OnHidden() override;
    void OnDestroyed() override;

private:
    friend class PhysicsService;
    physics_detail::JointRec* rec_ = nullptr;
};

// [SECTION] Contacts and ray hits

/// One point where two colliders touch.
struct ContactPoint {
    Vec3 point;                 ///< world position, on the other collider's surface
    Vec3 normal;                ///< unit, pointing from the other collider towards this one
    float separation = 0;       ///< distance between the surfaces, negative when they overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// What OnCollisionEnter receives, seen from the receiving side. Pointers are valid at the
/// start of the callback; check Refs after destroying anything.
struct Collision {
    Collider* collider = nullptr;        ///< the other collider
    Rigidbody* rigidbody = nullptr;      ///< the other collider's body, null when static
    GameObject* gameObject = nullptr;    ///< the other body's object, else the other collider's
    Transform* transform = nullptr;      ///< transform of gameObject
    std::vector<ContactPoint> contacts;  ///< at least one
};

/// The nearest hit of a ray cast.
struct RaycastHit {
    Collider* collider = nullptr;      ///< the collider hit
    Rigidbody* rigidbody = nullptr;    ///< its body, null when static
    GameObject* gameObject = nullptr;  ///< the collider's object
    Transform* transform = nullptr;    ///< the body's transform when it has one, else the collider's
    Vec3 point;                        ///< world position of the hit
    Vec3 normal;                       ///< unit surface normal at the hit, facing the ray's start
    float distance = 0;                ///< world units from the ray's start to the point
};

/// A perspective (or orthographic) view, for ray casts through screen points by any camera.
struct CameraView {
    Vec3 position;                    ///< camera position, world
    Quat rotation;                    ///< camera looks along rotation * Forward, up is rotation * Up
    float fieldOfView = 60;           ///< vertical, degrees, 1..179 (perspective)
    Vec2 screenSize = {1080, 1920};   ///< pixels
    float nearClipPlane = 0.3f;       ///< world units; rays start on this plane
    bool orthographic = false;
    float orthographicSize = 5;       ///< half the view height in world units (orthographic)
};

/// Every layer, for ray casts.
inline constexpr unsigned kAllLayers = 0xFFFFFFFFu;

// [SECTION] Physics service

/// The world: steps it at a fixed rate and delivers contacts. Reached as
/// engine.Service<PhysicsService>() (made on first use; components make it when shown).
class PhysicsService final : public EngineService {
public:
    explicit PhysicsService(Engine& engine);
    ~PhysicsService() override;
    PhysicsService(const PhysicsService&) = delete;
    PhysicsService& operator=(const PhysicsService&) = delete;

    /// The engine's fixed steps: the world steps in the physics phase, its contact callbacks
    /// run in the contacts phase (FixedPhase in engine.h).
    void FixedStep(FixedPhase phase, float fixedDeltaTime) override;
    /// One step of `dt` seconds now with its contact callbacks, outside the engine's clock
    /// (tests and tools).
    void Step(float dt);

    /// Gravity for bodies with useGravity (units/s²); default (0, -9.81, 0).
    Vec3 Gravity() const;
    void SetGravity(Vec3 g);

    /// Nearest hit from `origin` along `direction` (any non-zero length) within
    /// `maxDistance` units, against colliders whose object's layer is in `layerMask`
    /// (bit i = layer i, e.g. engine.LayerMask("Sucker")). Triggers count unless `hitTriggers`
    /// is false. Brings the world up to date with transforms first.
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      unsigned layerMask = kAllLayers, bool hitTriggers = true);
    /// As above for any ray type with `origin` and `direction` (such as Camera::ScreenPointToRay's).
    template <class R>
        requires requires(const R& r) {
            Vec3(r.origin);
            Vec3(r.direction);
        }
    std::optional<RaycastHit> Raycast(const R& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                      unsigned layerMask = kAllLayers, bool hitTriggers = true) {
        return Raycast(Vec3(ray.origin), Vec3(ray.direction), maxDistance, layerMask, hitTriggers);
    }
    /// As above, from the near plane of a view through a screen point (pixels, origin bottom-left, y up).
    std::optional<RaycastHit> Raycast(const CameraView& view, Vec2 screenPoint, float maxDistance,
                                      unsigned layerMask = kAllLayers, bool hitTriggers = true);
    /// Start (on the near plane) and unit direction of the ray through a screen point.
    static void ScreenPointToRay(const CameraView& view, Vec2 screenPoint, Vec3& origin, Vec3& direction);

    /// Brings the world up to date with components and transforms now (done before every
    /// step and ray cast anyway).
    void SyncTransforms();

    /// Fixed steps taken since the service started.
    std::int64_t StepCount() const;
    /// What is in the world now (for tests and tools).
    int BodyCount() const;
    int ColliderCount() const;   ///< colliders in the world: static, trigger and body parts
    int JointCount() const;      ///< joints holding

private:
    friend class Rigidbody;
    friend class Collider;
    friend class FixedJoint;
    friend struct physics_native::Access;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hoist

HOIST_ENUM(hoist::CapsuleDirection, "X", "Y", "Z")
HOIST_ENUM(hoist::ForceMode, "Force", "Acceleration", "Impulse", "VelocityChange")
