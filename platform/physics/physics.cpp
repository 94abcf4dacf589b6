// The physics world on Bullet. Only this file sees Bullet (and ragdoll.cpp, whose joints reach
// the world through physics_native.h, and soft_rope_reference.cpp, a yardstick for the
// benchmarks that the game never uses).
//
// Model: the service keeps one record per Rigidbody, collider and FixedJoint that has been
// shown, in the order they were first shown. Before every fixed step (and ray cast) Sync()
// brings the Bullet world up to what the components and transforms say now; hiding a
// component removes its Bullet objects at once. So game code may write component fields and
// transforms freely, and tests can count what is in the world.
//
// The sync reads transforms only for records on its dirty lists: the service watches the
// transform of every record (Transform::Watch), and a change to it or to a transform above it
// puts the records on that object on the lists. Showing, hiding and the service's own
// rebuilds do the same. Component fields are plain members that game code writes directly, so
// a flat pass compares them (and whether each component is still shown) with what was built:
// plain values, no transforms, no hierarchy. Dirty records are synced in the order they joined
// the world, so the world sees the same calls in the same order as a sync of every record.
//
// Bullet objects:
// - a body is a btRigidBody whose shape is a compound of its solid colliders (or an empty
//   shape that pairs with nothing when it has none);
// - a static solid collider is a static btCollisionObject of its own;
// - every trigger is a btCollisionObject of its own without contact response, placed from its
//   transform each step (also when it belongs to a body, so a body's triggers never push).
// Pairs are filtered by our own broadphase callback, so the rules (who pairs with whom) live
// in one place: PairAllowed().
//
// Sections: [SECTION] Conversions, [SECTION] Records, [SECTION] Shapes, [SECTION] World,
//           [SECTION] Sync, [SECTION] Contacts, [SECTION] Ray casts, [SECTION] Components.

#include "platform/physics/physics.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <typeindex>

#include "platform/log.h"
#include "platform/physics/physics_native.h"

namespace hoist {

// Calls the contact hooks, which are private to Component.
class ContactDispatch {
public:
    static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void TriggerExit(Component& c, Collider& other) { c.OnTriggerExit(other); }
    static void CollisionEnter(Component& c, const Collision& collision) { c.OnCollisionEnter(collision); }
};

namespace physics_detail {
namespace {

// [SECTION] Conversions
// Our math and Bullet's use the same quaternion and cross-product formulas, so components map
// one to one; handedness only changes how the numbers are read, not the arithmetic.

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat FromBt(const btQuaternion& q) { return Quat{q.x(), q.y(), q.z(), q.w()}.Normalized(); }
btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

struct Pose {
    Vec3 p;
    Quat q;
    bool Same(const Pose& o) const {
        return p.x == o.p.x && p.y == o.p.y && p.z == o.p.z && q.x == o.q.x && q.y == o.q.y && q.z == o.q.z &&
               q.w == o.q.w;
    }
};

Pose WorldPose(const Transform& t) { return {t.Position(), t.Rotation()}; }

constexpr float kMinMass = 1e-4f;
// Contact hysteresis (world units of separation): a pair starts when the surfaces come this
// close and ends only when they part further, so a resting body does not flicker.
constexpr float kTriggerEnter = 0.0f, kTriggerStay = 0.01f;
constexpr float kSolidEnter = 0.01f, kSolidStay = 0.03f;

}  // namespace

// [SECTION] Records

enum class ShapeKind { None, Box, Sphere, Capsule, Cylinder, Cone, Hull };

/// What a collider's Bullet shape is built from, in world-scaled units.
struct ShapeKey {
    ShapeKind kind = ShapeKind::None;
    std::vector<float> params;  // box: half extents; sphere: r; capsule: r, cylinder part, axis; ...
    std::vector<Vec3> points;   // hull
    bool operator==(const ShapeKey& o) const {
        if (kind != o.kind || params != o.params || points.size() != o.points.size()) return false;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].x != o.points[i].x || points[i].y != o.points[i].y || points[i].z != o.points[i].z)
                return false;
        return true;
    }
};

enum class HandleKind { Body, Static, Trigger };

/// Set as the user pointer of every Bullet object we make.
struct Handle {
    HandleKind kind = HandleKind::Static;
    BodyRec* body = nullptr;          // Body: the body; Trigger: the body it moves with, or null
    ColliderRec* collider = nullptr;  // Static and Trigger
};

enum class ColliderKind { Other, Box, Sphere, Capsule, Mesh };

/// A collider's own fields as last synced, to notice game code writing them.
struct ColliderSettings {
    bool isTrigger = false;
    Vec3 center, size;
    float radius = 0, height = 0;
    int direction = 0;
    std::string mesh;
    std::vector<Vec3> points;
};

struct ColliderRec {
    enum class Mode { None, Static, Trigger, BodyPart };
    Ref<Collider> comp;
    std::uint32_t serial = 0;
    ColliderKind kind = ColliderKind::Other;
    bool dirty = false;       // on the service's list of records to sync
    bool shown = false;       // as last synced
    ColliderSettings settings;
    BodyRec* partOf = nullptr;  // the body it is a solid part of, as last synced,
    ShapeKey partKey;           // and its shape and pose in that body
    Pose partRel;
    Mode mode = Mode::None;
    BodyRec* body = nullptr;  // BodyPart and attached Trigger
    ShapeKey key;
    Pose pose;                // Static / Trigger: the world pose set last
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    Vec3 hullCentre;          // hull points are re-centred; this is where their middle was
    Handle handle;
    bool warned = false;
};

struct BodyPart {
    ColliderRec* collider = nullptr;
    ShapeKey key;
    Pose rel;  // the shape's frame in the body object's (unscaled) frame
    bool operator==(const BodyPart& o) const {
        return collider == o.collider && key == o.key && rel.Same(o.rel);
    }
};

struct BodyRec {
    Ref<Rigidbody> comp;
    PhysicsService* service = nullptr;  // spares per-body calls the service lookup
    std::uint32_t serial = 0;
    bool dirty = false;       // on the service's list of records to sync
    bool shown = false;       // as last synced
    bool partsChanged = false;  // a collider joined, left or changed: gather `desired` again
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCollisionShape> shape;  // compound, or empty
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::vector<BodyPart> parts;     // as built, compound child i = parts[i]
    std::vector<BodyPart> desired;   // gathered by Sync
    btTransform principal = btTransform::getIdentity();  // centre-of-mass frame in the object frame
    btVector3 unitInertia{0.1f, 0.1f, 0.1f};             // principal inertia per kilogram
    bool empty = true;               // no solid colliders
    // Settings as built.
    bool kinematic = false;
    float mass = 1, drag = -1, angularDrag = -1;
    bool useGravity = true;
    Vec3 gravity;
    std::uint64_t generation = 0;    // changes whenever the centre-of-mass frame may have moved
    Pose readback;                   // transform pose after the last write-back
    bool hasReadback = false;
    Handle handle;
};

struct JointRec {
    Ref<FixedJoint> comp;
    std::uint32_t serial = 0;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;
    std::uint64_t genA = 0, genB = 0;
    // What the held pose was taken against.
    Rigidbody* connected = nullptr;
    bool connectedSet = false;
    bool enableCollision = false;
    bool haveRel = false;
    bool warned = false;
    btTransform rel = btTransform::getIdentity();  // A's object frame in B's object frame (or the world)
};

namespace {

// [SECTION] Shapes

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Max3(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }
float Axis(Vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

const char* const kPrimitiveNames = "box, sphere, cylinder, capsule, plane, cone";

ShapeKey CapsuleKey(float radius, float height, int axis, Vec3 s) {
    float radial = 0;
    for (int i = 0; i < 3; ++i)
        if (i != axis) radial = std::max(radial, Axis(s, i));
    float r = std::max(0.0f, radius) * radial;
    float h = std::max(height * Axis(s, axis), 2 * r);
    return {ShapeKind::Capsule, {r, h - 2 * r, static_cast<float>(axis)}, {}};
}

/// The shape of a collider at world scale `scale`; kind None (with an error line once) when
/// it cannot be built.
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
        if (n == "cylinder") return {ShapeKind::Cylinder, {0.5f * s.x, 1.0f * s.y, 0.5f * s.z}, {}};
        if (n == "capsule") return CapsuleKey(0.5f, 2.0f, 1, s);
        if (n == "cone") return {ShapeKind::Cone, {0.5f * std::max(s.x, s.z), 1.0f * s.y}, {}};
        if (n == "plane") {
            ShapeKey key{ShapeKind::Hull, {}, {}};
            for (float x : {-5.0f, 5.0f})
                for (float z : {-5.0f, 5.0f}) key.points.push_back(Vec3::Scale({x, 0, z}, scale));
            return key;
        }
        if (!warned) {
            warned = true;
            log::Error(c.gameObject().Path() + ": MeshCollider.mesh: unknown primitive '" + n + "' (one of: " +
                       kPrimitiveNames + ", or give points)");
        }
        return {};
    }
    return {};
}

/// Bullet's box and cylinder keep their margin inside the given size; a margin larger than
/// the shape would turn it inside out, so thin shapes get a thinner one.
float InnerMargin(float smallestHalf) { return std::clamp(smallestHalf * 0.2f, 0.001f, 0.04f); }

/// A new Bullet shape for a key, its volume (for spreading mass) and the offset of its own
/// centre (hull points are re-centred so that the child's origin is its middle).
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
        Vec3 lo = key.points[0], hi = key.points[0];
        for (Vec3 q : key.points) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        }
        centre = (lo + hi) * 0.5f;
        auto shape = std::make_unique<btConvexHullShape>();
        for (Vec3 q : key.points) shape->addPoint(ToBt(q - centre), false);
        shape->recalcLocalAabb();
        shape->setMargin(0.005f);  // added outside the hull; keep it small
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

/// The pose of a collider's shape frame (its center) in the frame of the body object `body`
/// (unscaled), from local poses only: exact and independent of where the body is.
Pose RelativePose(const Transform& collider, Vec3 center, const Transform& body) {
    Vec3 p = center;
    Quat q = Quat::Identity();
    for (const Transform* t = &collider; t && t != &body; t = t->Parent()) {
        p = t->LocalPosition() + t->LocalRotation() * Vec3::Scale(t->LocalScale(), p);
        q = t->LocalRotation() * q;
    }
    return {Vec3::Scale(body.LossyScale(), p), q};
}

Vec3 ColliderCenter(const Collider& c) {
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) return box->center;
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) return sphere->center;
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) return capsule->center;
    return {};
}

/// Bullet damps by (1 - d)^dt; we want 1 / (1 + drag·dt) per step of dt.
float DampingFor(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// [SECTION] World

/// Our pairing rules, asked by the broadphase before any pair exists.
bool PairAllowed(const Handle& a, const Handle& b) {
    BodyRec* ba = a.body;
    BodyRec* bb = b.body;
    if (ba && ba == bb) return false;  // a body never meets its own parts or triggers
    if ((a.kind == HandleKind::Body && ba->empty) || (b.kind == HandleKind::Body && bb->empty)) return false;
    if (a.kind == HandleKind::Trigger || b.kind == HandleKind::Trigger) return ba || bb;
    bool dynamicA = a.kind == HandleKind::Body && !ba->kinematic;
    bool dynamicB = b.kind == HandleKind::Body && !bb->kinematic;
    return dynamicA || dynamicB;
}

struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* h0 = static_cast<Handle*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* h1 = static_cast<Handle*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        return h0 && h1 && PairAllowed(*h0, *h1);
    }
};

}  // namespace
}  // namespace physics_detail

using namespace physics_detail;

struct PhysicsService::Impl final : TransformWatcher {
    Impl(Engine& e, PhysicsService& owner) : engine(e), service(owner) {
        dispatcher = std::make_unique<btCollisionDispatcher>(&config);
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), &config);
        world->getPairCache()->setOverlapFilterCallback(&filter);
        world->getDispatchInfo().m_deterministicOverlappingPairs = true;
        // Sleeping objects keep their boxes; a static collider moved by game code gets its box
        // updated where the move is seen (Sync).
        world->setForceUpdateAllAabbs(false);
        world->setGravity(btVector3(0, 0, 0));  // each body gets its own (useGravity)
        // Push overlapping bodies apart by position only, never by velocity: otherwise a
        // deep hit bounces off (restitution 0 should mean the bodies move on together).
        world->getSolverInfo().m_splitImpulse = true;
        world->getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        // Twice the default: fixed joints between a heavy load and light tools stay tight.
        world->getSolverInfo().m_numIterations = 20;
    }
    ~Impl() {
        // No transform may keep telling a world that is gone (a replaced transform carries its
        // watcher over, so the records' own transforms are asked too).
        auto unwatch = [this](Transform& t) {
            if (t.Watcher() == this) t.Watch(nullptr);
        };
        for (const Ref<Transform>& t : watched)
            if (t) unwatch(*t);
        for (auto& b : bodies)
            if (b->comp) unwatch(b->comp->transform());
        for (auto& c : colliders)
            if (c->comp) unwatch(c->comp->transform());
        for (auto& j : joints) DropConstraint(*j);
        for (auto& c : colliders) RemoveObject(*c);
        for (auto& b : bodies) RemoveBodyObject(*b);
        for (auto& j : joints)
            if (FixedJoint* fj = j->comp.get()) fj->rec_ = nullptr;
        for (auto& c : colliders)
            if (Collider* col = c->comp.get()) col->rec_ = nullptr;
        for (auto& b : bodies)
            if (Rigidbody* rb = b->comp.get()) rb->rec_ = nullptr;
    }

    Engine& engine;
    PhysicsService& service;
    btDefaultCollisionConfiguration config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    PairFilter filter;

    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<std::unique_ptr<JointRec>> joints;
    std::vector<physics_native::ConstraintOwner*> owners;  // constraints kept by other modules
    std::uint32_t nextSerial = 1;

    // Change notices: the records to look at in the next sync, and the transforms we watch.
    std::vector<BodyRec*> dirtyBodies;
    std::vector<ColliderRec*> dirtyColliders;
    std::vector<Ref<Transform>> watched;
    std::size_t pruneWatchedAt = 64;
    BodyRec* writingBack = nullptr;  // the body whose pose WriteBack is setting
    bool checkParts = false;         // a body was rebuilt: look for parts it let go

    std::int64_t steps = 0;
    Vec3 gravity{0, -9.81f, 0};
    bool wakeAll = false;
    float stepSeconds = 1.0f / 60.0f;

    // Colliders in contact after the last step, sorted by key. Records, not Refs: a collider's
    // pairs are forgotten before its record can go.
    struct Pair {
        std::uint64_t key = 0;
        ColliderRec* a = nullptr;  // the lower serial
        ColliderRec* b = nullptr;
        bool trigger = false;
    };
    std::vector<Pair> pairs;

    // -- change notices --------------------------------------------------------------------
    // The sync looks only at records on these lists. A record gets on them when its transform
    // (or one above it) changes, when it is shown or hidden, when its fields differ from what
    // was built (a flat check of plain values, see Sync), and when the service itself changes
    // what it depends on (a body rebuilt or taken out).

    void MarkDirty(BodyRec& b) {
        if (!b.dirty) b.dirty = true, dirtyBodies.push_back(&b);
    }
    void MarkDirty(ColliderRec& c) {
        if (!c.dirty) c.dirty = true, dirtyColliders.push_back(&c);
    }
    /// Every collider at or below `t`: the body they belong to may have changed.
    void MarkCollidersBelow(Transform& t) {
        for (const auto& comp : t.gameObject().Components())
            if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->rec_) MarkDirty(*col->rec_);
        for (int i = 0; i < t.ChildCount(); ++i) MarkCollidersBelow(*t.GetChild(i));
    }
    void WatchTransform(Transform& t) {
        if (t.Watcher() == this) return;
        t.Watch(this);
        watched.emplace_back(&t);
    }

    // The registered classes of records' components: told apart by a pointer compare, as this
    // runs for every watched transform that moves (each dynamic body after every step).
    const ComponentInfo* const bodyInfo = ComponentRegistry::Get().Find(std::type_index(typeid(Rigidbody)));
    const ComponentInfo* const colliderInfos[4] = {
        ComponentRegistry::Get().Find(std::type_index(typeid(BoxCollider))),
        ComponentRegistry::Get().Find(std::type_index(typeid(SphereCollider))),
        ComponentRegistry::Get().Find(std::type_index(typeid(CapsuleCollider))),
        ComponentRegistry::Get().Find(std::type_index(typeid(MeshCollider)))};

    void TransformChanged(Transform& t) override {
        for (const auto& comp : t.gameObject().Components()) {
            const ComponentInfo* info = comp->Info();
            if (!info) continue;
            if (info == bodyInfo) {
                BodyRec* b = static_cast<Rigidbody&>(*comp).rec_;
                if (b && b != writingBack) MarkDirty(*b);
            } else if (std::find(std::begin(colliderInfos), std::end(colliderInfos), info) != std::end(colliderInfos)) {
                // The body's own new pose leaves its parts where they are within it.
                ColliderRec* c = static_cast<Collider&>(*comp).rec_;
                if (c && !(writingBack && c->partOf == writingBack)) MarkDirty(*c);
            }
        }
    }

    // -- records ---------------------------------------------------------------------------

    BodyRec& Register(Rigidbody& rb) {
        if (!rb.rec_) {
            auto rec = std::make_unique<BodyRec>();
            rec->comp = &rb;
            rec->service = &service;
            rec->serial = nextSerial++;
            rec->handle.kind = HandleKind::Body;
            rec->handle.body = rec.get();
            rb.rec_ = rec.get();
            bodies.push_back(std::move(rec));
            WatchTransform(rb.transform());
        }
        MarkDirty(*rb.rec_);
        MarkCollidersBelow(rb.transform());
        return *rb.rec_;
    }
    ColliderRec& Register(Collider& c) {
        if (!c.rec_) {
            auto rec = std::make_unique<ColliderRec>();
            rec->comp = &c;
            rec->serial = nextSerial++;
            rec->handle.collider = rec.get();
            rec->kind = KindOf(c);
            c.rec_ = rec.get();
            colliders.push_back(std::move(rec));
            WatchTransform(c.transform());
        }
        MarkDirty(*c.rec_);
        return *c.rec_;
    }
    JointRec& Register(FixedJoint& j) {
        if (!j.rec_) {
            auto rec = std::make_unique<JointRec>();
            rec->comp = &j;
            rec->serial = nextSerial++;
            j.rec_ = rec.get();
            joints.push_back(std::move(rec));
        }
        return *j.rec_;
    }

    // -- removal (immediate) ---------------------------------------------------------------

    void ForgetPairs(const ColliderRec& c) {
        std::erase_if(pairs, [&](const Pair& p) { return p.a == &c || p.b == &c; });
    }

    void DropConstraint(JointRec& j) {
        if (!j.constraint) return;
        world->removeConstraint(j.constraint.get());
        j.constraint.reset();
        j.a = j.b = nullptr;
    }

    void RemoveObject(ColliderRec& c) {
        if (c.object) {
            world->removeCollisionObject(c.object.get());
            if (c.mode == ColliderRec::Mode::Static) wakeAll = true;
        }
        c.object.reset();
        c.shape.reset();
        if (c.mode == ColliderRec::Mode::Static || c.mode == ColliderRec::Mode::Trigger) {
            c.mode = ColliderRec::Mode::None;
            c.body = nullptr;
        }
    }

    /// Takes the Bullet body out (its joints first); the record stays for a later showing.
    void RemoveBodyObject(BodyRec& b) {
        for (auto& j : joints)
            if (j->a == &b || j->b == &b) DropConstraint(*j);
        if (b.body) {
            for (std::size_t i = 0; i < owners.size(); ++i) owners[i]->BodyLeaving(*b.body);
            world->removeRigidBody(b.body.get());
            wakeAll = true;
        }
        b.body.reset();
        b.shape.reset();
        b.childShapes.clear();
        for (auto& part : b.parts) {
            part.collider->mode = ColliderRec::Mode::None;
            part.collider->body = nullptr;
            ForgetPairs(*part.collider);
        }
        for (auto& part : b.parts) MarkDirty(*part.collider);
        b.parts.clear();
        for (auto& c : colliders)
            if (c->body == &b) {  // triggers riding on it become static ones at the next sync
                ForgetPairs(*c);
                RemoveObject(*c);
                MarkDirty(*c);
            }
        b.generation++;
        b.hasReadback = false;
        b.drag = b.angularDrag = -1;
    }

    void HideBody(Rigidbody& rb) {
        if (rb.rec_) RemoveBodyObject(*rb.rec_);
    }
    void DestroyBody(Rigidbody& rb) {
        if (!rb.rec_) return;
        RemoveBodyObject(*rb.rec_);
        BodyRec* rec = rb.rec_;
        ForgetBodyRecord(*rec);
        std::erase_if(bodies, [&](const auto& p) { return p.get() == rec; });
        rb.rec_ = nullptr;
    }
    /// Before a body's record goes: nothing may point at it any more.
    void ForgetBodyRecord(BodyRec& rec) {
        for (auto& j : joints) {
            if (j->a == &rec) j->a = nullptr;
            if (j->b == &rec) j->b = nullptr;
        }
        for (auto& c : colliders)
            if (c->partOf == &rec) c->partOf = nullptr, MarkDirty(*c);
        std::erase(dirtyBodies, &rec);
    }

    void HideCollider(Collider& c) {
        ColliderRec* rec = c.rec_;
        if (!rec) return;
        ForgetPairs(*rec);
        if (rec->mode == ColliderRec::Mode::BodyPart && rec->body) {
            // Rebuild the body without it now, so that nothing refers to a hidden collider.
            BodyRec* body = rec->body;
            body->desired.clear();
            for (const BodyPart& part : body->parts)
                if (part.collider != rec) body->desired.push_back(part);
            RebuildShape(*body);
            rec->mode = ColliderRec::Mode::None;
            rec->body = nullptr;
            rec->partOf = nullptr;  // shown again, it joins its body anew
        } else {
            RemoveObject(*rec);
        }
        MarkDirty(*rec);
    }
    void DestroyCollider(Collider& c) {
        HideCollider(c);
        ColliderRec* rec = c.rec_;
        if (!rec) return;
        ForgetColliderRecord(*rec);
        std::erase_if(colliders, [&](const auto& p) { return p.get() == rec; });
        c.rec_ = nullptr;
    }
    /// Before a collider's record goes: its body gathers its parts again without it.
    void ForgetColliderRecord(ColliderRec& rec) {
        if (rec.partOf) rec.partOf->partsChanged = true, MarkDirty(*rec.partOf);
        rec.partOf = nullptr;
        std::erase(dirtyColliders, &rec);
    }

    void HideJoint(FixedJoint& j) {
        if (j.rec_) DropConstraint(*j.rec_);
    }
    void DestroyJoint(FixedJoint& j) {
        if (!j.rec_) return;
        DropConstraint(*j.rec_);
        JointRec* rec = j.rec_;
        std::erase_if(joints, [&](const auto& p) { return p.get() == rec; });
        j.rec_ = nullptr;
    }

    // -- bodies ----------------------------------------------------------------------------

    static btTransform ObjectPose(const Transform& t) { return ToBt(t.Position(), t.Rotation()); }

    /// Builds the body's shape from `desired` (and the body itself if it has none yet).
    void RebuildShape(BodyRec& b) {
        Rigidbody* rb = b.comp.get();
        bool existed = b.body != nullptr;
        btVector3 linear(0, 0, 0), angular(0, 0, 0);
        btTransform objectPose = rb ? ObjectPose(rb->transform()) : btTransform::getIdentity();
        if (existed) {
            linear = b.body->getLinearVelocity();
            angular = b.body->getAngularVelocity();
            objectPose = b.body->getWorldTransform() * b.principal.inverse();
            world->removeRigidBody(b.body.get());
        }
        for (auto& part : b.parts) {
            bool stays = std::any_of(b.desired.begin(), b.desired.end(),
                                     [&](const BodyPart& d) { return d.collider == part.collider; });
            if (!stays) {
                ForgetPairs(*part.collider);
                part.collider->mode = ColliderRec::Mode::None;
                part.collider->body = nullptr;
                MarkDirty(*part.collider);
            }
        }

        // Parts, each with its share of the mass by volume.
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::vector<btTransform> frames;
        std::vector<btScalar> volumes;
        std::vector<BodyPart> parts;
        for (const BodyPart& part : b.desired) {
            float volume = 0;
            Vec3 centre;
            auto shape = MakeShape(part.key, volume, centre);
            if (!shape) continue;
            frames.push_back(ToBt(part.rel.p + part.rel.q * centre, part.rel.q));
            volumes.push_back(std::max(volume, 1e-9f));
            shapes.push_back(std::move(shape));
            parts.push_back(part);
        }
        std::unique_ptr<btCollisionShape> shape;
        btTransform principal = btTransform::getIdentity();
        btVector3 unitInertia(0.1f, 0.1f, 0.1f);
        if (shapes.empty()) {
            shape = std::make_unique<btEmptyShape>();
        } else if (shapes.size() == 1) {
            // One part: its own frame is the centre-of-mass frame and its shape is used as it
            // is, which spares the compound's per-pair overhead (the common case).
            principal = frames[0];
            shapes[0]->calculateLocalInertia(1, unitInertia);
            shape = std::move(shapes[0]);
            shapes.clear();
        } else {
            btScalar total = 0;
            for (btScalar v : volumes) total += v;
            btCompoundShape probe(false, static_cast<int>(shapes.size()));
            for (std::size_t i = 0; i < shapes.size(); ++i) probe.addChildShape(frames[i], shapes[i].get());
            std::vector<btScalar> masses;
            for (btScalar v : volumes) masses.push_back(v / total);  // one kilogram in all
            probe.calculatePrincipalAxisTransform(masses.data(), principal, unitInertia);
            auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(shapes.size()));
            btTransform toPrincipal = principal.inverse();
            for (std::size_t i = 0; i < shapes.size(); ++i)
                compound->addChildShape(toPrincipal * frames[i], shapes[i].get());
            shape = std::move(compound);
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            parts[i].collider->mode = ColliderRec::Mode::BodyPart;
            parts[i].collider->body = &b;
        }
        b.empty = parts.empty();
        b.parts = std::move(parts);
        b.childShapes = std::move(shapes);
        b.principal = principal;
        b.unitInertia = unitInertia;
        b.shape = std::move(shape);
        b.generation++;
        checkParts = true;
        MarkDirty(b);  // the next sync puts a kinematic body back on its transform exactly

        if (!b.body) {
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.shape.get());
            b.body = std::make_unique<btRigidBody>(info);
            b.body->setUserPointer(&b.handle);
            b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.kinematic = !(rb && rb->isKinematic);  // forces ApplySettings to set the kind
            b.mass = -1;
        } else {
            b.body->setCollisionShape(b.shape.get());
        }
        btTransform com = objectPose * b.principal;
        b.body->setWorldTransform(com);
        b.body->setInterpolationWorldTransform(com);
        b.body->setLinearVelocity(linear);
        b.body->setAngularVelocity(angular);
        b.mass = -1;  // inertia changed: set the mass properties again
        ApplySettings(b, /*outOfWorld=*/true);
        world->addRigidBody(b.body.get(), 1, -1);
        b.body->activate(true);
    }

    void ApplySettings(BodyRec& b, bool outOfWorld) {
        Rigidbody* rb = b.comp.get();
        if (!rb || !b.body) return;
        btRigidBody& body = *b.body;
        bool kinematic = rb->isKinematic;
        float mass = std::max(rb->mass, kMinMass);
        bool kindChanged = kinematic != b.kinematic;
        bool reAdd = kindChanged && !outOfWorld;
        if (reAdd) world->removeRigidBody(&body);  // pairs depend on the kind: drop them
        if (kindChanged || mass != b.mass) {
            if (kinematic) {
                body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                body.setMassProps(0, btVector3(0, 0, 0));
                body.forceActivationState(DISABLE_DEACTIVATION);
            } else {
                body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
                body.setMassProps(mass, b.unitInertia * mass);
                body.forceActivationState(ACTIVE_TAG);
                if (kindChanged) {  // a released kinematic body starts at rest
                    body.setLinearVelocity(btVector3(0, 0, 0));
                    body.setAngularVelocity(btVector3(0, 0, 0));
                }
            }
            body.updateInertiaTensor();
            b.kinematic = kinematic;
            b.mass = mass;
            body.activate(true);
        }
        if (reAdd) {
            world->addRigidBody(&body, 1, -1);
            body.setInterpolationWorldTransform(body.getWorldTransform());
        }
        Vec3 g = rb->useGravity && !kinematic ? gravity : Vec3{};
        if (kindChanged || rb->useGravity != b.useGravity || g != b.gravity || outOfWorld) {
            body.setGravity(ToBt(g));
            b.useGravity = rb->useGravity;
            b.gravity = g;
            body.activate(true);
        }
        if (rb->drag != b.drag || rb->angularDrag != b.angularDrag) {
            body.setDamping(DampingFor(rb->drag, stepSeconds), DampingFor(rb->angularDrag, stepSeconds));
            b.drag = rb->drag;
            b.angularDrag = rb->angularDrag;
        }
    }

    /// Kinematic bodies take their transform's pose; dynamic ones are teleported when game
    /// code moved the transform since the last write-back.
    void FollowTransform(BodyRec& b) {
        Rigidbody* rb = b.comp.get();
        if (!rb || !b.body) return;
        Pose now = WorldPose(rb->transform());
        btTransform com = ToBt(now.p, now.q) * b.principal;
        if (b.kinematic) {
            // Bullet derives the pushing speed from the previous (interpolation) pose.
            b.body->setWorldTransform(com);
            if (b.body->getMotionState()) b.body->getMotionState()->setWorldTransform(com);
        } else if (!b.hasReadback || !now.Same(b.readback)) {
            b.body->setWorldTransform(com);
            b.body->setInterpolationWorldTransform(com);
            b.body->activate(true);
        }
        b.readback = now;
        b.hasReadback = true;
    }

    void WriteBack() {
        for (auto& b : bodies) {
            Rigidbody* rb = b->comp.get();
            if (!rb || !b->body || b->kinematic) continue;
            btTransform pose = b->body->getWorldTransform() * b->principal.inverse();
            Transform& t = rb->transform();
            writingBack = b.get();
            t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
            writingBack = nullptr;
            b->readback = WorldPose(t);
            b->hasReadback = true;
        }
    }

    // [SECTION] Sync

    /// The nearest shown body at or above a collider's object.
    static BodyRec* FindBody(const Collider& c) {
        for (const Transform* t = &c.transform(); t; t = t->Parent())
            for (const auto& comp : t->gameObject().Components())
                if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                    if (rb->IsActiveAndEnabled() && !rb->IsDestroyPending() && rb->rec_) return rb->rec_;
        return nullptr;
    }

    void BuildLoose(ColliderRec& c, ColliderRec::Mode mode, BodyRec* body, ShapeKey key) {
        Collider& col = *c.comp;
        RemoveObject(c);
        float volume = 0;
        Vec3 centre;
        c.shape = MakeShape(key, volume, centre);
        c.key = std::move(key);
        if (!c.shape) return;
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionShape(c.shape.get());
        c.handle.kind = mode == ColliderRec::Mode::Trigger ? HandleKind::Trigger : HandleKind::Static;
        c.handle.body = body;
        c.object->setUserPointer(&c.handle);
        if (mode == ColliderRec::Mode::Trigger) {
            c.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
            c.object->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            wakeAll = true;
        }
        c.hullCentre = centre;
        c.pose = LoosePose(col, centre);
        c.object->setWorldTransform(ToBt(c.pose.p, c.pose.q));
        world->addCollisionObject(c.object.get(), 1, -1);
        if (mode == ColliderRec::Mode::Static) c.object->setActivationState(ISLAND_SLEEPING);
        c.mode = mode;
        c.body = body;
    }

    static Pose LoosePose(const Collider& col, Vec3 hullCentre) {
        const Transform& t = col.transform();
        Quat q = t.Rotation();
        Vec3 p = t.TransformPoint(ColliderCenter(col)) + q * hullCentre;
        return {p, q};
    }

    static ColliderKind KindOf(const Collider& c) {
        if (dynamic_cast<const BoxCollider*>(&c)) return ColliderKind::Box;
        if (dynamic_cast<const SphereCollider*>(&c)) return ColliderKind::Sphere;
        if (dynamic_cast<const CapsuleCollider*>(&c)) return ColliderKind::Capsule;
        if (dynamic_cast<const MeshCollider*>(&c)) return ColliderKind::Mesh;
        return ColliderKind::Other;
    }
    /// The collider's own fields now.
    static void ReadSettings(const Collider& c, ColliderKind kind, ColliderSettings& s) {
        s.isTrigger = c.isTrigger;
        s.center = s.size = {};
        s.radius = s.height = 0;
        s.direction = 0;
        s.mesh.clear();
        s.points.clear();
        switch (kind) {
        case ColliderKind::Box: {
            auto& box = static_cast<const BoxCollider&>(c);
            s.center = box.center;
            s.size = box.size;
            break;
        }
        case ColliderKind::Sphere: {
            auto& sphere = static_cast<const SphereCollider&>(c);
            s.center = sphere.center;
            s.radius = sphere.radius;
            break;
        }
        case ColliderKind::Capsule: {
            auto& capsule = static_cast<const CapsuleCollider&>(c);
            s.center = capsule.center;
            s.radius = capsule.radius;
            s.height = capsule.height;
            s.direction = static_cast<int>(capsule.direction);
            break;
        }
        case ColliderKind::Mesh: {
            auto& mesh = static_cast<const MeshCollider&>(c);
            s.mesh = mesh.mesh;
            s.points = mesh.points;
            break;
        }
        case ColliderKind::Other:
            break;
        }
    }
    static bool Same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    static bool SameSettings(const ColliderSettings& a, const ColliderSettings& b) {
        if (a.isTrigger != b.isTrigger || !Same(a.center, b.center) || !Same(a.size, b.size) || a.radius != b.radius ||
            a.height != b.height || a.direction != b.direction || a.mesh != b.mesh || a.points.size() != b.points.size())
            return false;
        for (std::size_t i = 0; i < a.points.size(); ++i)
            if (!Same(a.points[i], b.points[i])) return false;
        return true;
    }
    /// Whether the body's fields differ from what ApplySettings last gave the Bullet body.
    bool SettingsDiffer(const BodyRec& b) const {
        const Rigidbody& rb = *b.comp;
        Vec3 g = rb.useGravity && !rb.isKinematic ? gravity : Vec3{};
        return rb.isKinematic != b.kinematic || std::max(rb.mass, kMinMass) != b.mass || rb.useGravity != b.useGravity ||
               g != b.gravity || rb.drag != b.drag || rb.angularDrag != b.angularDrag;
    }

    /// The flat check of what no notice reports: records whose component died, was hidden
    /// or destroyed without a hook, or whose fields game code wrote. Plain values only: no
    /// transforms, no hierarchy.
    void CheckFields() {
        for (auto& c : colliders)
            if (!c->comp) {
                ForgetPairs(*c);
                ForgetColliderRecord(*c);
            }
        std::erase_if(colliders, [](const auto& c) { return !c->comp; });
        for (auto& b : bodies)
            if (!b->comp) ForgetBodyRecord(*b);
        std::erase_if(bodies, [](const auto& b) { return !b->comp; });
        std::erase_if(joints, [](const auto& j) { return !j->comp; });
        if (watched.size() > pruneWatchedAt) {
            std::erase_if(watched, [](const Ref<Transform>& t) { return !t; });
            pruneWatchedAt = 2 * watched.size() + 64;
        }

        ColliderSettings now;
        for (auto& c : colliders) {
            if (c->dirty) continue;
            const Collider& col = *c->comp;
            if (Shown(col) != c->shown) {
                MarkDirty(*c);
                continue;
            }
            if (!c->shown) continue;
            ReadSettings(col, c->kind, now);
            if (!SameSettings(now, c->settings)) MarkDirty(*c);
        }
        for (auto& b : bodies) {
            Rigidbody& rb = *b->comp;
            bool shown = Shown(rb);
            if (shown != b->shown) {
                MarkDirty(*b);
                MarkCollidersBelow(rb.transform());
            } else if (shown && !b->dirty && (!b->body || SettingsDiffer(*b))) {
                MarkDirty(*b);
            }
        }
    }
    static bool Shown(const Component& c) { return c.IsActiveAndEnabled() && !c.IsDestroyPending(); }

    template <class Rec>
    static std::vector<Rec*> TakeInOrder(std::vector<Rec*>& list) {
        std::vector<Rec*> out;
        out.swap(list);
        // The order they joined the world, as a walk over every record would take them.
        std::sort(out.begin(), out.end(), [](const Rec* a, const Rec* b) { return a->serial < b->serial; });
        for (Rec* r : out) r->dirty = false;
        return out;
    }

    void SyncCollider(ColliderRec& rec) {
        ColliderRec* c = &rec;
        Collider& col = *c->comp;
        c->shown = Shown(col);
        ReadSettings(col, c->kind, c->settings);
        BodyRec* was = c->partOf;
        c->partOf = nullptr;
        if (!c->shown) {
            if (c->mode == ColliderRec::Mode::Static || c->mode == ColliderRec::Mode::Trigger) {
                ForgetPairs(*c);
                RemoveObject(*c);
            }
            if (was) was->partsChanged = true, MarkDirty(*was);
            return;
        }
        BodyRec* body = FindBody(col);
        if (body && !body->comp->IsActiveAndEnabled()) body = nullptr;
        if (!col.isTrigger && body) {
            if (c->mode == ColliderRec::Mode::Static || c->mode == ColliderRec::Mode::Trigger) {
                ForgetPairs(*c);
                RemoveObject(*c);
            }
            ShapeKey key = MakeKey(col, col.transform().LossyScale(), c->warned);
            Pose rel = RelativePose(col.transform(), ColliderCenter(col), body->comp->transform());
            if (was != body || !(key == c->partKey) || !rel.Same(c->partRel)) {
                body->partsChanged = true;
                MarkDirty(*body);
                if (was && was != body) was->partsChanged = true, MarkDirty(*was);
            }
            c->partOf = body;
            c->partKey = std::move(key);
            c->partRel = rel;
            return;
        }
        if (was) was->partsChanged = true, MarkDirty(*was);
        ColliderRec::Mode mode = col.isTrigger ? ColliderRec::Mode::Trigger : ColliderRec::Mode::Static;
        ShapeKey key = MakeKey(col, col.transform().LossyScale(), c->warned);
        if (c->mode == ColliderRec::Mode::BodyPart) {
            // Leaves its body (made a trigger, or moved away); the body rebuild below drops it.
            c->mode = ColliderRec::Mode::None;
        }
        if (c->mode != mode || c->body != body || !(c->key == key) || (!c->object && key.kind != ShapeKind::None)) {
            if (c->mode != mode || c->body != body) ForgetPairs(*c);
            BuildLoose(*c, mode, body, std::move(key));
        } else if (c->object) {
            Pose now = LoosePose(col, c->hullCentre);
            if (!now.Same(c->pose)) {
                c->pose = now;
                c->object->setWorldTransform(ToBt(now.p, now.q));
                world->updateSingleAabb(c->object.get());
                if (mode == ColliderRec::Mode::Static) wakeAll = true;
            }
        }
    }

    void SyncBody(BodyRec& b) {
        Rigidbody& rb = *b.comp;
        b.shown = Shown(rb);
        if (!b.shown) {
            if (b.body) RemoveBodyObject(b);
            return;
        }
        if (!b.body || b.partsChanged) {
            // Its solid parts, in the order the colliders joined the world.
            b.desired.clear();
            for (auto& c : colliders)
                if (c->partOf == &b) b.desired.push_back({c.get(), c->partKey, c->partRel});
            b.partsChanged = false;
            if (!b.body || b.desired != b.parts) RebuildShape(b);
        }
        ApplySettings(b, false);
        FollowTransform(b);
    }

    void Sync() {
        CheckFields();
        if (!dirtyColliders.empty())
            for (ColliderRec* c : TakeInOrder(dirtyColliders)) SyncCollider(*c);
        if (!dirtyBodies.empty())
            for (BodyRec* b : TakeInOrder(dirtyBodies)) SyncBody(*b);
        if (checkParts) {
            // Parts whose body let them go without taking them back.
            checkParts = false;
            for (auto& c : colliders)
                if (c->mode == ColliderRec::Mode::BodyPart &&
                    !(c->body && std::any_of(c->body->parts.begin(), c->body->parts.end(),
                                             [&](const BodyPart& p) { return p.collider == c.get(); })))
                    c->mode = ColliderRec::Mode::None, c->body = nullptr;
        }

        SyncJoints();
        for (std::size_t i = 0; i < owners.size(); ++i) owners[i]->SyncConstraints(*world);

        if (wakeAll) {
            for (auto& b : bodies)
                if (b->body && !b->kinematic) b->body->activate(true);
            wakeAll = false;
        }
    }

    /// Brings one body up to date before a per-body call (velocity, force): its settings and
    /// its transform, nothing else. Only a body not in the world yet needs the whole sync,
    /// which finds its colliders; that happens once.
    void SyncOne(Rigidbody& rb) {
        BodyRec* b = rb.rec_;
        if (!b || !b->body) {
            Sync();
            return;
        }
        if (!rb.IsActiveAndEnabled() || rb.IsDestroyPending()) return;
        ApplySettings(*b, false);
        if (b->dirty) FollowTransform(*b);  // else its transform has not moved since
    }

    void SyncJoints() {
        for (auto& j : joints) {
            FixedJoint& fj = *j->comp;
            if (!fj.IsActiveAndEnabled() || fj.IsDestroyPending()) {
                DropConstraint(*j);
                continue;
            }
            Rigidbody* own = fj.gameObject().GetComponent<Rigidbody>();
            BodyRec* a = own && own->IsActiveAndEnabled() && own->rec_ && own->rec_->body ? own->rec_ : nullptr;
            Rigidbody* other = fj.connectedBody.get();
            bool set = fj.connectedBody.WasSet();
            BodyRec* b = other && other->IsActiveAndEnabled() && other->rec_ && other->rec_->body ? other->rec_ : nullptr;
            if (other != j->connected || set != j->connectedSet || fj.enableCollision != j->enableCollision) {
                DropConstraint(*j);
                j->connected = other;
                j->connectedSet = set;
                j->enableCollision = fj.enableCollision;
                j->haveRel = false;
            }
            bool valid = a && (!set || (b && b != a));
            if (!valid) {
                DropConstraint(*j);
                if (!own && !j->warned) {
                    j->warned = true;
                    log::Warning(fj.gameObject().Path() + ": FixedJoint needs a Rigidbody on its object");
                }
                continue;
            }
            if (!j->haveRel) {
                btTransform objA = ObjectPose(own->transform());
                btTransform objB = b ? ObjectPose(other->transform()) : btTransform::getIdentity();
                j->rel = objB.inverse() * objA;
                j->haveRel = true;
            }
            if (j->constraint && j->a == a && j->b == b && j->genA == a->generation &&
                j->genB == (b ? b->generation : 0))
                continue;
            DropConstraint(*j);
            btTransform frameA = a->principal.inverse();
            btTransform frameB = b ? b->principal.inverse() * j->rel : j->rel;
            btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
            auto fixed = std::make_unique<btFixedConstraint>(*a->body, bodyB, frameA, frameB);
            // Correct most of the drift each step: a heavy load on a light tool must not sag.
            for (int axis = 0; axis < 6; ++axis) fixed->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
            j->constraint = std::move(fixed);
            world->addConstraint(j->constraint.get(), !fj.enableCollision);
            j->a = a;
            j->b = b;
            j->genA = a->generation;
            j->genB = b ? b->generation : 0;
            a->body->activate(true);
            if (b) b->body->activate(true);
        }
    }

    // [SECTION] Contacts

    Collider* PartCollider(const Handle& h, int index, ColliderRec** rec) const {
        ColliderRec* c = nullptr;
        if (h.kind == HandleKind::Body) {
            if (index >= 0 && index < static_cast<int>(h.body->parts.size())) c = h.body->parts[index].collider;
            else if (h.body->parts.size() == 1) c = h.body->parts[0].collider;
        } else {
            c = h.collider;
        }
        if (rec) *rec = c;
        return c ? c->comp.get() : nullptr;
    }

    struct Event {
        enum class Kind { TriggerExit, TriggerEnter, CollisionEnter } kind;
        Ref<Collider> a, b;
        std::vector<ContactPoint> contactsA;  // seen from a (this = a)
        std::vector<ContactPoint> contactsB;
    };

    bool HadPair(std::uint64_t key) const {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                                   [](const Pair& p, std::uint64_t k) { return p.key < k; });
        return it != pairs.end() && it->key == key;
    }

    std::vector<Event> ScanContacts() {
        std::vector<Pair> now;
        struct Fresh {
            std::uint64_t key;
            ContactPoint forA, forB;  // seen from the lower and the higher serial
        };
        std::vector<Fresh> fresh;  // contact points of solid pairs that were not touching before
        int manifolds = dispatcher->getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            int n = m->getNumContacts();
            if (n == 0) continue;
            auto* h0 = static_cast<const Handle*>(m->getBody0()->getUserPointer());
            auto* h1 = static_cast<const Handle*>(m->getBody1()->getUserPointer());
            if (!h0 || !h1) continue;
            bool trigger = h0->kind == HandleKind::Trigger || h1->kind == HandleKind::Trigger;
            for (int k = 0; k < n; ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                ColliderRec *r0 = nullptr, *r1 = nullptr;
                Collider* c0 = PartCollider(*h0, pt.m_index0, &r0);
                Collider* c1 = PartCollider(*h1, pt.m_index1, &r1);
                if (!c0 || !c1) continue;
                std::uint64_t key = PairKey(r0->serial, r1->serial);
                bool had = HadPair(key);
                float limit = trigger ? (had ? kTriggerStay : kTriggerEnter) : (had ? kSolidStay : kSolidEnter);
                if (pt.getDistance() > limit) continue;
                bool zeroFirst = r0->serial < r1->serial;
                if (now.empty() || now.back().key != key)
                    now.push_back({key, zeroFirst ? r0 : r1, zeroFirst ? r1 : r0, trigger});
                if (!trigger && !had) {
                    // m_normalWorldOnB points from body 1 to body 0.
                    ContactPoint seen0{FromBt(pt.getPositionWorldOnB()), FromBt(pt.m_normalWorldOnB),
                                       pt.getDistance(), c0, c1};
                    ContactPoint seen1{FromBt(pt.getPositionWorldOnA()), -FromBt(pt.m_normalWorldOnB),
                                       pt.getDistance(), c1, c0};
                    fresh.push_back({key, zeroFirst ? seen0 : seen1, zeroFirst ? seen1 : seen0});
                }
            }
        }
        std::stable_sort(now.begin(), now.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
        now.erase(std::unique(now.begin(), now.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                  now.end());
        std::stable_sort(fresh.begin(), fresh.end(), [](const Fresh& x, const Fresh& y) { return x.key < y.key; });

        // Both lists are sorted by key: walk them together.
        std::vector<Event> exits, enters;
        std::size_t i = 0, j = 0, f = 0;
        while (i < pairs.size() || j < now.size()) {
            if (j == now.size() || (i < pairs.size() && pairs[i].key < now[j].key)) {
                const Pair& gone = pairs[i++];
                if (gone.trigger) exits.push_back({Event::Kind::TriggerExit, gone.a->comp, gone.b->comp, {}, {}});
            } else if (i == pairs.size() || now[j].key < pairs[i].key) {
                const Pair& start = now[j++];
                Event e{start.trigger ? Event::Kind::TriggerEnter : Event::Kind::CollisionEnter, start.a->comp,
                        start.b->comp, {}, {}};
                while (f < fresh.size() && fresh[f].key < start.key) ++f;
                for (; f < fresh.size() && fresh[f].key == start.key; ++f) {
                    e.contactsA.push_back(fresh[f].forA);
                    e.contactsB.push_back(fresh[f].forB);
                }
                enters.push_back(std::move(e));
            } else {
                ++i, ++j;
            }
        }
        pairs = std::move(now);
        for (Event& e : enters) exits.push_back(std::move(e));
        return exits;
    }

    static bool Shown(Collider* c) { return c && c->IsActiveAndEnabled() && !c->IsDestroyPending(); }

    Rigidbody* BuiltBody(const Collider& c) const {
        return c.rec_ && c.rec_->body ? c.rec_->body->comp.get() : nullptr;
    }

    /// Calls `hook` on the shown components of the collider's object and of its body's object.
    template <class Hook>
    void Deliver(const Ref<Collider>& self, const Ref<Collider>& other, Hook hook) {
        if (!Shown(self.get()) || !Shown(other.get())) return;
        std::vector<Ref<GameObject>> receivers{&self->gameObject()};
        if (Rigidbody* rb = BuiltBody(*self))
            if (&rb->gameObject() != &self->gameObject()) receivers.emplace_back(&rb->gameObject());
        for (const Ref<GameObject>& object : receivers) {
            if (!object) continue;
            std::vector<Ref<Component>> targets;
            for (const auto& comp : object->Components()) targets.emplace_back(comp.get());
            for (const Ref<Component>& target : targets) {
                if (!Shown(self.get()) || !Shown(other.get())) return;
                Component* c = target.get();
                if (c && c->IsActiveAndEnabled() && !c->IsDestroyPending()) hook(*c);
            }
        }
    }

    Collision MakeCollision(Collider& other, std::vector<ContactPoint> contacts) const {
        Collision col;
        col.collider = &other;
        col.rigidbody = BuiltBody(other);
        col.gameObject = col.rigidbody ? &col.rigidbody->gameObject() : &other.gameObject();
        col.transform = &col.gameObject->transform();
        col.contacts = std::move(contacts);
        return col;
    }

    void Dispatch(std::vector<Event>& events) {
        for (Event& e : events) {
            switch (e.kind) {
            case Event::Kind::TriggerExit:
            case Event::Kind::TriggerEnter: {
                bool enter = e.kind == Event::Kind::TriggerEnter;
                auto call = [enter](const Ref<Collider>& other) {
                    return [enter, other](Component& c) {
                        if (!other) return;
                        if (enter) ContactDispatch::TriggerEnter(c, *other);
                        else ContactDispatch::TriggerExit(c, *other);
                    };
                };
                Deliver(e.a, e.b, call(e.b));
                Deliver(e.b, e.a, call(e.a));
                break;
            }
            case Event::Kind::CollisionEnter: {
                if (Shown(e.a.get()) && Shown(e.b.get())) {
                    Collision seenByA = MakeCollision(*e.b, e.contactsA);
                    Deliver(e.a, e.b, [&](Component& c) { ContactDispatch::CollisionEnter(c, seenByA); });
                }
                if (Shown(e.a.get()) && Shown(e.b.get())) {
                    Collision seenByB = MakeCollision(*e.a, e.contactsB);
                    Deliver(e.b, e.a, [&](Component& c) { ContactDispatch::CollisionEnter(c, seenByB); });
                }
                break;
            }
            }
        }
    }

    void StepWorld(float dt) {
        stepSeconds = dt;
        Sync();
        world->stepSimulation(dt, 0, dt);
        ++steps;
        WriteBack();
    }
    void DeliverContacts() {
        auto events = ScanContacts();
        Dispatch(events);
    }

    // [SECTION] Ray casts

    struct RayCallback final : btCollisionWorld::RayResultCallback {
        const Impl* impl = nullptr;
        unsigned mask = kAllLayers;
        bool triggers = true;
        ColliderRec* hit = nullptr;
        btVector3 normal;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* h = static_cast<Handle*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
            if (!h) return false;
            if (h->kind == HandleKind::Trigger && !triggers) return false;
            if (h->kind == HandleKind::Body && h->body->empty) return false;
            return true;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            auto* h = static_cast<const Handle*>(r.m_collisionObject->getUserPointer());
            int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderRec* rec = nullptr;
            Collider* c = h ? impl->PartCollider(*h, index, &rec) : nullptr;
            if (!c) return m_closestHitFraction;
            int layer = c->gameObject().Layer();
            if (layer < 0 || layer > 31 || !((mask >> layer) & 1u)) return m_closestHitFraction;
            if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            hit = rec;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    };

    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, unsigned mask, bool triggers) {
        Vec3 dir = direction.Normalized();
        if (dir.SqrLength() == 0 || !(maxDistance > 0)) return std::nullopt;
        float length = std::min(maxDistance, 1e6f);
        Sync();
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
        hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &hit.collider->transform();
        hit.distance = cb.m_closestHitFraction * length;
        hit.point = origin + dir * hit.distance;
        hit.normal = FromBt(cb.normal).Normalized();
        return hit;
    }
};

// [SECTION] Components

PhysicsService::PhysicsService(Engine& engine) : impl_(std::make_unique<Impl>(engine, *this)) {}
PhysicsService::~PhysicsService() = default;

void PhysicsService::FixedStep(FixedPhase phase, float fixedDeltaTime) {
    if (phase == FixedPhase::Physics) impl_->StepWorld(fixedDeltaTime);
    else if (phase == FixedPhase::Contacts) impl_->DeliverContacts();
}

void PhysicsService::Step(float dt) {
    impl_->StepWorld(dt);
    impl_->DeliverContacts();
}

Vec3 PhysicsService::Gravity() const { return impl_->gravity; }
void PhysicsService::SetGravity(Vec3 g) { impl_->gravity = g; }

std::optional<RaycastHit> PhysicsService::Raycast(Vec3 origin, Vec3 direction, float maxDistance, unsigned layerMask,
                                                  bool hitTriggers) {
    return impl_->Raycast(origin, direction, maxDistance, layerMask, hitTriggers);
}

void PhysicsService::ScreenPointToRay(const CameraView& view, Vec2 screenPoint, Vec3& origin, Vec3& direction) {
    float w = std::max(1.0f, view.screenSize.x), h = std::max(1.0f, view.screenSize.y);
    float nx = 2 * screenPoint.x / w - 1, ny = 2 * screenPoint.y / h - 1;
    float aspect = w / h;
    if (view.orthographic) {
        Vec3 local{nx * view.orthographicSize * aspect, ny * view.orthographicSize, view.nearClipPlane};
        origin = view.position + view.rotation * local;
        direction = (view.rotation * Vec3::Forward()).Normalized();
        return;
    }
    float t = std::tan(std::clamp(view.fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    Vec3 local{nx * t * aspect, ny * t, 1};
    origin = view.position + view.rotation * (local * view.nearClipPlane);
    direction = (view.rotation * local).Normalized();
}

std::optional<RaycastHit> PhysicsService::Raycast(const CameraView& view, Vec2 screenPoint, float maxDistance,
                                                  unsigned layerMask, bool hitTriggers) {
    Vec3 origin, direction;
    ScreenPointToRay(view, screenPoint, origin, direction);
    return Raycast(origin, direction, maxDistance, layerMask, hitTriggers);
}

void PhysicsService::SyncTransforms() { impl_->Sync(); }
std::int64_t PhysicsService::StepCount() const { return impl_->steps; }
int PhysicsService::BodyCount() const {
    int n = 0;
    for (auto& b : impl_->bodies) n += b->body != nullptr;
    return n;
}
int PhysicsService::ColliderCount() const {
    int n = 0;
    for (auto& c : impl_->colliders)
        n += c->object != nullptr || (c->mode == ColliderRec::Mode::BodyPart && c->body);
    return n;
}
int PhysicsService::JointCount() const {
    int n = 0;
    for (auto& j : impl_->joints) n += j->constraint != nullptr;
    return n;
}

// Rigidbody

void Rigidbody::Describe(Fields<Rigidbody>& f) {
    f.Field("mass", &Rigidbody::mass)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag);
}

void Rigidbody::OnShown() { engine().Service<PhysicsService>().impl_->Register(*this); }
void Rigidbody::OnHidden() {
    if (auto* s = engine().FindService<PhysicsService>()) s->impl_->HideBody(*this);
}
void Rigidbody::OnDestroyed() {
    if (auto* s = engine().FindService<PhysicsService>()) s->impl_->DestroyBody(*this);
}

namespace {
btRigidBody* BuiltRigidBody(const physics_detail::BodyRec* rec) { return rec ? rec->body.get() : nullptr; }
}  // namespace

PhysicsService& Rigidbody::World() const {
    return rec_ && rec_->service ? *rec_->service : engine().Service<PhysicsService>();
}

Vec3 Rigidbody::Velocity() const {
    btRigidBody* b = BuiltRigidBody(rec_);
    return b ? FromBt(b->getLinearVelocity()) : Vec3{};
}
void Rigidbody::SetVelocity(Vec3 v) {
    World().impl_->SyncOne(*this);
    if (btRigidBody* b = BuiltRigidBody(rec_)) {
        b->setLinearVelocity(ToBt(v));
        b->activate(true);
    }
}
Vec3 Rigidbody::AngularVelocity() const {
    btRigidBody* b = BuiltRigidBody(rec_);
    return b ? FromBt(b->getAngularVelocity()) * kRad2Deg : Vec3{};
}
void Rigidbody::SetAngularVelocity(Vec3 degreesPerSecond) {
    World().impl_->SyncOne(*this);
    if (btRigidBody* b = BuiltRigidBody(rec_)) {
        b->setAngularVelocity(ToBt(degreesPerSecond * kDeg2Rad));
        b->activate(true);
    }
}
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    World().impl_->SyncOne(*this);
    btRigidBody* b = BuiltRigidBody(rec_);
    if (!b || rec_->kinematic) return;
    float m = rec_->mass;
    switch (mode) {
    case ForceMode::Force: b->applyCentralForce(ToBt(force)); break;
    case ForceMode::Acceleration: b->applyCentralForce(ToBt(force * m)); break;
    case ForceMode::Impulse: b->applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + ToBt(force)); break;
    }
    b->activate(true);
}
Vec3 Rigidbody::WorldCenterOfMass() const {
    if (btRigidBody* b = BuiltRigidBody(rec_)) return FromBt(b->getCenterOfMassPosition());
    return transform().Position();
}
bool Rigidbody::IsSleeping() const {
    btRigidBody* b = BuiltRigidBody(rec_);
    return b && b->getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::WakeUp() {
    if (btRigidBody* b = BuiltRigidBody(rec_)) b->activate(true);
}
// Added for the rope solver (platform/physics/rope.cpp).
void Rigidbody::InverseInertiaWorld(Vec3 rows[3]) const {
    btRigidBody* b = BuiltRigidBody(rec_);
    for (int i = 0; i < 3; ++i)
        rows[i] = b && !rec_->kinematic ? FromBt(b->getInvInertiaTensorWorld().getRow(i)) : Vec3{};
}

// Colliders

Rigidbody* Collider::AttachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->Parent())
        for (const auto& comp : t->gameObject().Components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (rb->IsActiveAndEnabled() && !rb->IsDestroyPending()) return rb;
    return nullptr;
}

void Collider::OnShown() { engine().Service<PhysicsService>().impl_->Register(*this); }
void Collider::OnHidden() {
    if (auto* s = engine().FindService<PhysicsService>()) s->impl_->HideCollider(*this);
}
void Collider::OnDestroyed() {
    if (auto* s = engine().FindService<PhysicsService>()) s->impl_->DestroyCollider(*this);
}

void BoxCollider::Describe(Fields<BoxCollider>& f) {
    f.Field("isTrigger", &BoxCollider::isTrigger).Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
}
void SphereCollider::Describe(Fields<SphereCollider>& f) {
    f.Field("isTrigger", &SphereCollider::isTrigger)
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
}
void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
    f.Field("isTrigger", &CapsuleCollider::isTrigger)
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}
void MeshCollider::Describe(Fields<MeshCollider>& f) {
    f.Field("isTrigger", &MeshCollider::isTrigger).Field("mesh", &MeshCollider::mesh).Field("points", &MeshCollider::points);
}

// Fixed joint

void FixedJoint::Describe(Fields<FixedJoint>& f) {
    f.Field("connectedBody", &FixedJoint::connectedBody).Field("enableCollision", &FixedJoint::enableCollision);
}
bool FixedJoint::IsHolding() const { return rec_ && rec_->constraint; }
void FixedJoint::OnShown() { engine().Service<PhysicsService>().impl_->Register(*this); }
void FixedJoint::OnHidden() {
    if (auto* s = engine().FindService<PhysicsService>()) s->impl_->HideJoint(*this);
}
void FixedJoint::OnDestroyed() {
    if (auto* s = engine().FindService<PhysicsService>()) s->impl_->DestroyJoint(*this);
}

namespace physics_native {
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
    auto& owners = physics.impl_->owners;
    if (std::find(owners.begin(), owners.end(), &owner) == owners.end()) owners.push_back(&owner);
}
void Access::RemoveOwner(PhysicsService& physics, ConstraintOwner& owner) {
    std::erase(physics.impl_->owners, &owner);
}
}  // namespace physics_native

HOIST_COMPONENT(Rigidbody)
HOIST_COMPONENT(BoxCollider)
HOIST_COMPONENT(SphereCollider)
HOIST_COMPONENT(CapsuleCollider)
HOIST_COMPONENT(MeshCollider)
HOIST_COMPONENT(FixedJoint)

}  // namespace hoist
