#pragma once
// The shapes a body is made of, or static and trigger shapes of their own, as scene
// components. Which body a collider belongs to, how triggers report and when changes reach
// the world are the world's rules, in physics.h.
//
// Scene files:
//   {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1, 1, 1], "isTrigger": false}
//   {"type": "SphereCollider", "center": [0, 0, 0], "radius": 0.5}
//   {"type": "CapsuleCollider", "radius": 0.5, "height": 2, "direction": "Y"}
//   {"type": "MeshCollider", "mesh": "cylinder"}  or  {"type": "MeshCollider", "points": [[0,0,0], ...]}
//
// Units: local units of the collider's object, scaled by its world scale.

#include <string>
#include <vector>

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

class Rigidbody;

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
    friend class physics_detail::World;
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


}  // namespace hoist

HOIST_ENUM(hoist::CapsuleDirection, "X", "Y", "Z")
