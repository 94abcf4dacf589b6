#pragma once
// What the world hands back: the points where two colliders touch (OnCollisionEnter's
// Collision), the nearest hit of a ray cast, and the view a ray through a screen point starts
// from. When contacts are delivered and to whom: physics.h.

#include <vector>

#include "platform/core/math.h"
#include "platform/engine/scene.h"

namespace hoist {

class Collider;
class Rigidbody;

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


}  // namespace hoist
