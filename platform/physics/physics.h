#pragma once
// Rigid bodies, colliders, fixed joints, contact callbacks and ray casts, as scene
// components. The simulation underneath (Bullet) is hidden in this folder's sources; game code
// sees only these types.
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
// The parts, one header each: rigidbody.h (Rigidbody, ForceMode), collider.h (the collider
// kinds), fixed_joint.h (FixedJoint), contact.h (contacts, ray hits, camera views); this file
// is the world itself. Inside: world.h holds the records the world keeps, and the sources are
// split by what they do (records, bodies, sync, contacts, shapes, the service and its ray casts).
//
// Sections: [SECTION] Physics service.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "platform/engine/engine.h"
#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/fixed_joint.h"
#include "platform/physics/rigidbody.h"

namespace hoist {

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
    /// A scene has loaded: its bodies, colliders and joints are built now rather than at the
    /// first step (the same sync the step would make).
    void SceneLoaded() override;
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
    /// Changes whenever a body or a fixed joint is shown, hidden or destroyed, or a joint starts
    /// or stops holding: modules that keep what they found out about bodies and joints (the
    /// ropes' body groups) look again when it changes.
    std::uint64_t StructureVersion() const;
    /// What is in the world now (for tests and tools).
    int BodyCount() const;
    int ColliderCount() const;   ///< colliders in the world: static, trigger and body parts
    int JointCount() const;      ///< joints holding

private:
    friend class Rigidbody;
    friend class Collider;
    friend class FixedJoint;
    friend struct physics_native::Access;
    std::unique_ptr<physics_detail::World> world_;
};

}  // namespace hoist
