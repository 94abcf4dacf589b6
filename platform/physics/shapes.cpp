// Bullet shapes from colliders: the key a collider's fields and scale give, and the shape
// built from a key.

#include "platform/physics/world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace hoist::physics_detail {

namespace {

// [SECTION] Shapes

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Max3(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }
float Axis(Vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

const char* const kPrimitiveNames = "box, sphere, cylinder, capsule, plane, cone";

// `height` includes the round ends, while the key stores only the straight part between them. The
// radius takes the larger scale of the two axes across, the height the scale along `axis`. Radius
// 0.5, height 2, axis 1, scale (1, 3, 2): r = 0.5 * 2 = 1, h = 6, so the key holds 1, 4 and 1.
ShapeKey CapsuleKey(float radius, float height, int axis, Vec3 s) {
    float radial = 0;
    for (int i = 0; i < 3; ++i)
        if (i != axis) radial = std::max(radial, Axis(s, i));
    float r = std::max(0.0f, radius) * radial;
    // Raised to 2r so that the straight part is never negative: a capsule shorter than its own
    // ends becomes a sphere.
    float h = std::max(height * Axis(s, axis), 2 * r);
    return {ShapeKind::Capsule, {r, h - 2 * r, static_cast<float>(axis)}, {}};
}

}  // namespace

// Sizes and radii use the scale without its sign, but points use it signed, so a mirrored object
// gets a mirrored hull. A MeshCollider with points never has its primitive name looked at.
ShapeKey MakeKey(Collider& c, Vec3 scale, bool& warned) {
    Vec3 s = Abs(scale);
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        Vec3 h = Vec3::Scale(Abs(box->size), s) * 0.5f;
        return {ShapeKind::Box, {h.x, h.y, h.z}, {}};
    }
    if (auto* sphere = dynamic_cast<SphereCollider*>(&c))
        return {ShapeKind::Sphere, {std::max(0.0f, sphere->radius) * Max3(s)}, {}};
    if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c))
        return CapsuleKey(capsule->radius, capsule->height, static_cast<int>(capsule->direction), s);
    if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
        if (!mesh->points.empty()) {
            ShapeKey key{ShapeKind::Hull, {}, {}};
            for (Vec3 p : mesh->points) key.points.push_back(Vec3::Scale(p, scale));
            return key;
        }
        const std::string& n = mesh->mesh;
        if (n == "box") return {ShapeKind::Box, {0.5f * s.x, 0.5f * s.y, 0.5f * s.z}, {}};
        if (n == "sphere") return {ShapeKind::Sphere, {0.5f * Max3(s)}, {}};
        // Half extents, so the cylinder is 2 tall at scale 1; the cone below stores its full
        // height, 1.
        if (n == "cylinder") return {ShapeKind::Cylinder, {0.5f * s.x, 1.0f * s.y, 0.5f * s.z}, {}};
        if (n == "capsule") return CapsuleKey(0.5f, 2.0f, 1, s);
        if (n == "cone") return {ShapeKind::Cone, {0.5f * std::max(s.x, s.z), 1.0f * s.y}, {}};
        if (n == "plane") {
            ShapeKey key{ShapeKind::Hull, {}, {}};
            for (float x : {-5.0f, 5.0f})
                for (float z : {-5.0f, 5.0f}) key.points.push_back(Vec3::Scale({x, 0, z}, scale));
            return key;
        }
        // The flag belongs to the caller, who passes it in again whenever the key is remade, so
        // the error is not repeated at each sync.
        if (!warned) {
            warned = true;
            log::Error(c.gameObject().Path() + ": MeshCollider.mesh: unknown primitive '" + n + "' (one of: " +
                       kPrimitiveNames + ", or give points)");
        }
        return {};
    }
    return {};
}

namespace {

/// Bullet's box and cylinder keep their margin inside the given size; a margin larger than
/// the shape would turn it inside out, so thin shapes get a thinner one.
float InnerMargin(float smallestHalf) { return std::clamp(smallestHalf * 0.2f, 0.001f, 0.04f); }

}  // namespace

// `centre` is the offset of the shape's origin from the collider's, with scale already in it. It
// can be non-zero for hulls alone, and whoever places the shape has to add it back, as LoosePose
// does. A key of kind None gives null and volume 0.
std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& key, float& volume, Vec3& centre) {
    centre = {};
    const auto& p = key.params;
    switch (key.kind) {
    case ShapeKind::Box: {
        auto shape = std::make_unique<btBoxShape>(btVector3(p[0], p[1], p[2]));
        shape->setMargin(InnerMargin(std::min(p[0], std::min(p[1], p[2]))));
        volume = 8 * p[0] * p[1] * p[2];
        return shape;
    }
    case ShapeKind::Sphere:
        volume = 4.0f / 3.0f * kPi * p[0] * p[0] * p[0];
        return std::make_unique<btSphereShape>(p[0]);
    case ShapeKind::Capsule: {
        float r = p[0], c = p[1];
        volume = kPi * r * r * c + 4.0f / 3.0f * kPi * r * r * r;
        int axis = static_cast<int>(p[2]);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, c);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, c);
        return std::make_unique<btCapsuleShape>(r, c);
    }
    case ShapeKind::Cylinder: {
        auto shape = std::make_unique<btCylinderShape>(btVector3(p[0], p[1], p[2]));
        shape->setMargin(InnerMargin(std::min(p[0], std::min(p[1], p[2]))));
        volume = kPi * p[0] * p[2] * 2 * p[1];
        return shape;
    }
    case ShapeKind::Cone: {
        auto shape = std::make_unique<btConeShape>(p[0], p[1]);
        shape->setMargin(0.005f);  // outside the cone; keep it small
        volume = kPi * p[0] * p[0] * p[1] / 3;
        return shape;
    }
    case ShapeKind::Hull: {
        // A hull key needs at least one point; MakeKey builds them from a non-empty list or from
        // the plane's four corners.
        Vec3 lo = key.points[0], hi = key.points[0];
        for (Vec3 q : key.points) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        }
        // The points are stored around the middle of their box: x from 2 to 4 becomes -1 to 1,
        // with centre 3.
        centre = (lo + hi) * 0.5f;
        auto shape = std::make_unique<btConvexHullShape>();
        for (Vec3 q : key.points) shape->addPoint(ToBt(q - centre), false);
        shape->recalcLocalAabb();
        shape->setMargin(0.005f);  // added outside the hull; keep it small
        // Sides count as at least 0.001 below, or a flat hull would have zero volume: the plane,
        // 10 by 0 by 10, gives 0.05.
        Vec3 e = hi - lo;
        // The box around the hull overstates its volume; half of it is a fair middle for
        // spreading mass between parts.
        volume = 0.5f * std::max(e.x, 1e-3f) * std::max(e.y, 1e-3f) * std::max(e.z, 1e-3f);
        return shape;
    }
    case ShapeKind::None:
        break;
    }
    volume = 0;
    return nullptr;
}

// Climbs from the collider towards `body`, applying local scale, rotation and position at each
// step, and stops before the body's own transform. The body's world scale comes in last, so the
// result has world units but the body's axes. `body` must be the collider's transform or one above
// it, as FindBody finds it. On the body's own object the loop does not run: center (0, 1, 0) at
// scale 2 gives (0, 2, 0).
Pose RelativePose(const Transform& collider, Vec3 center, const Transform& body) {
    Vec3 p = center;
    Quat q = Quat::Identity();
    for (const Transform* t = &collider; t && t != &body; t = t->Parent()) {
        p = t->LocalPosition() + t->LocalRotation() * Vec3::Scale(t->LocalScale(), p);
        q = t->LocalRotation() * q;
    }
    return {Vec3::Scale(body.LossyScale(), p), q};
}

// Mesh colliders give zero here; a hull's offset comes from MakeShape instead.
Vec3 ColliderCenter(const Collider& c) {
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) return box->center;
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) return sphere->center;
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) return capsule->center;
    return {};
}

}  // namespace hoist::physics_detail
