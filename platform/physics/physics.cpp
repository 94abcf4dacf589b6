// The physics service: the engine's fixed steps reach the world here, and ray casts go through it.
// The world itself (its records, sync and contacts) is in world.h and the sources beside it;
// the hooks of the components are in their own files.

#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/world.h"

namespace hoist {
namespace physics_detail {

// Sync comes first so that the step starts from the components' present fields and transforms;
// WriteBack comes last because it carries the stepped poses back.
void World::StepWorld(float dt) {
    stepSeconds = dt;
    Sync();
    // With zero substeps Bullet takes dt whole as one step and keeps no remainder in a clock of
    // its own. A dt of about zero simulates nothing, yet is still counted in steps.
    world->stepSimulation(dt, 0, dt);
    ++steps;
    WriteBack();
}

// [SECTION] Ray casts

namespace {

struct RayCallback final : btCollisionWorld::RayResultCallback {
    const World* impl = nullptr;
    unsigned mask = kAllLayers;
    bool triggers = true;
    ColliderRec* hit = nullptr;
    btVector3 normal;

    // Replaces Bullet's group and mask test. Layers wait for addSingleResult, since one body may
    // carry colliders on different layers and the part hit is not known yet.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* h = static_cast<Handle*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
        if (!h) return false;
        if (h->kind == HandleKind::Trigger && !triggers) return false;
        if (h->kind == HandleKind::Body && h->body->empty) return false;
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        auto* h = static_cast<const Handle*>(r.m_collisionObject->getUserPointer());
        // For a compound shape Bullet puts the child's index in m_triangleIndex, which lets
        // PartCollider find the collider that was hit; -1 stands for a hit without shape info.
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* rec = nullptr;
        Collider* c = h ? impl->PartCollider(*h, index, &rec) : nullptr;
        // Returning the unchanged fraction does not shorten the ray, so a collider behind a
        // rejected one can still be hit.
        if (!c) return m_closestHitFraction;
        int layer = c->gameObject().Layer();
        // The range is tested first because shifting by a negative count or by 32 and more is
        // undefined. Layer 3 passes a mask of 8, as 8 >> 3 is 1.
        if (layer < 0 || layer > 31 || !((mask >> layer) & 1u)) return m_closestHitFraction;
        // At equal fractions the hit reported first stays.
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = rec;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

}  // namespace

std::optional<RaycastHit> World::Raycast(Vec3 origin, Vec3 direction, float maxDistance, unsigned mask, bool triggers) {
    Vec3 dir = direction.Normalized();
    // The negated comparison also turns away a NaN distance.
    if (dir.SqrLength() == 0 || !(maxDistance > 0)) return std::nullopt;
    // The default distance is infinite and would give an end point Bullet cannot use, so the ray
    // is cut at a million units.
    float length = std::min(maxDistance, 1e6f);
    Sync();
    // Bullet picks the ray's candidates by their boxes, so these must catch up with what Sync
    // moved before the cast.
    world->updateAabbs();
    RayCallback cb;
    cb.impl = this;
    cb.mask = mask;
    cb.triggers = triggers;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    world->rayTest(from, to, cb);
    if (!cb.hit || !cb.hit->comp) return std::nullopt;
    RaycastHit hit;
    hit.collider = cb.hit->comp.get();
    hit.rigidbody = BuiltBody(*hit.collider);
    hit.gameObject = &hit.collider->gameObject();
    // For a part of a body this is the body's transform, while gameObject stays the collider's own
    // object.
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &hit.collider->transform();
    // The fraction runs along the cut length: 0.25 of a 40 unit ray is 10 units.
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = FromBt(cb.normal).Normalized();
    return hit;
}

}  // namespace physics_detail

// [SECTION] Service


PhysicsService::PhysicsService(Engine& engine) : world_(std::make_unique<physics_detail::World>(engine, *this)) {}
// Defined where World is a complete type, which unique_ptr needs to delete it.
PhysicsService::~PhysicsService() = default;

void PhysicsService::FixedStep(FixedPhase phase, float fixedDeltaTime) {
    if (phase == FixedPhase::Physics) world_->StepWorld(fixedDeltaTime);
    else if (phase == FixedPhase::Contacts) world_->DeliverContacts();
}

void PhysicsService::SceneLoaded() { world_->Sync(); }

// Does both phases of FixedStep in one call, in the same order.
void PhysicsService::Step(float dt) {
    world_->StepWorld(dt);
    world_->DeliverContacts();
}

Vec3 PhysicsService::Gravity() const { return world_->gravity; }
void PhysicsService::SetGravity(Vec3 g) { world_->gravity = g; }

std::optional<RaycastHit> PhysicsService::Raycast(Vec3 origin, Vec3 direction, float maxDistance, unsigned layerMask,
                                                  bool hitTriggers) {
    return world_->Raycast(origin, direction, maxDistance, layerMask, hitTriggers);
}

void PhysicsService::ScreenPointToRay(const CameraView& view, Vec2 screenPoint, Vec3& origin, Vec3& direction) {
    // A view of zero size counts as one pixel, so the divisions below hold.
    float w = std::max(1.0f, view.screenSize.x), h = std::max(1.0f, view.screenSize.y);
    // Maps pixels to -1..1 across the view: x = 600 on a width of 800 gives 0.5.
    float nx = 2 * screenPoint.x / w - 1, ny = 2 * screenPoint.y / h - 1;
    float aspect = w / h;
    // Orthographic rays all share one direction and differ only in origin; orthographicSize is
    // half the view's height.
    if (view.orthographic) {
        Vec3 local{nx * view.orthographicSize * aspect, ny * view.orthographicSize, view.nearClipPlane};
        origin = view.position + view.rotation * local;
        direction = (view.rotation * Vec3::Forward()).Normalized();
        return;
    }
    // Half the view's height at distance 1, about 0.577 for 60 degrees. The clamp keeps the half
    // angle below 90, where the tangent has no bound.
    float t = std::tan(std::clamp(view.fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    Vec3 local{nx * t * aspect, ny * t, 1};
    // The local point has z = 1, so scaling it by nearClipPlane puts it on the near plane.
    origin = view.position + view.rotation * (local * view.nearClipPlane);
    direction = (view.rotation * local).Normalized();
}

// Distances count from the near plane, not from the camera's position.
std::optional<RaycastHit> PhysicsService::Raycast(const CameraView& view, Vec2 screenPoint, float maxDistance,
                                                  unsigned layerMask, bool hitTriggers) {
    Vec3 origin, direction;
    ScreenPointToRay(view, screenPoint, origin, direction);
    return Raycast(origin, direction, maxDistance, layerMask, hitTriggers);
}

void PhysicsService::SyncTransforms() { world_->Sync(); }
std::int64_t PhysicsService::StepCount() const { return world_->steps; }
std::uint64_t PhysicsService::StructureVersion() const { return world_->structure; }
int PhysicsService::BodyCount() const {
    int n = 0;
    for (auto& b : world_->bodies) n += b->body != nullptr;
    return n;
}
// Static and trigger colliders count by their own collision object, body parts by the body they
// were built into.
int PhysicsService::ColliderCount() const {
    int n = 0;
    for (auto& c : world_->colliders)
        n += c->object != nullptr || (c->mode == physics_detail::ColliderRec::Mode::BodyPart && c->body);
    return n;
}
int PhysicsService::JointCount() const {
    int n = 0;
    for (auto& j : world_->joints) n += j->constraint != nullptr;
    return n;
}

namespace physics_native {
// The result is a snapshot with a borrowed body pointer, to be dropped at BodyLeaving; a Rigidbody
// not built yet gives the empty default.
BuiltBody Access::Built(const Rigidbody& rb) {
    BuiltBody out;
    if (const physics_detail::BodyRec* rec = rb.rec_; rec && rec->body) {
        out.body = rec->body.get();
        out.principal = rec->principal;
        out.generation = rec->generation;
    }
    return out;
}
void Access::AddOwner(PhysicsService& physics, ConstraintOwner& owner) {
    auto& owners = physics.world_->owners;
    if (std::find(owners.begin(), owners.end(), &owner) == owners.end()) owners.push_back(&owner);
}
void Access::RemoveOwner(PhysicsService& physics, ConstraintOwner& owner) {
    // Removing an owner that is not in the list does nothing.
    std::erase(physics.world_->owners, &owner);
}
}  // namespace physics_native

}  // namespace hoist
