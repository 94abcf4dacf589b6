#pragma once
// Inside the physics world: the records it keeps of every body, collider and joint, and the
// world that keeps them in step with Bullet. Included only by this folder's sources.
//
// Model: the world keeps one record per Rigidbody, collider and FixedJoint that has been
// shown, in the order they were first shown. Before every fixed step (and ray cast) Sync()
// brings the Bullet world up to what the components and transforms say now; hiding a
// component removes its Bullet objects at once. So game code may write component fields and
// transforms freely, and tests can count what is in the world.
//
// The sync reads transforms only for records on its dirty lists: the world watches the
// transform of every record (Transform::Watch), and a change to it or to a transform above it
// puts the records on that object on the lists. Showing, hiding and the world's own
// rebuilds do the same. Component fields are plain members that game code writes directly, so
// a flat pass compares them (and whether each component is still shown) with what was built:
// plain values, no transforms, no hierarchy. Dirty records are synced in the order they joined
// the world, so Bullet sees the same calls in the same order as a sync of every record.
//
// Bullet objects:
// - a body is a btRigidBody whose shape is a compound of its solid colliders (or an empty
//   shape that pairs with nothing when it has none);
// - a static solid collider is a static btCollisionObject of its own;
// - every trigger is a btCollisionObject of its own without contact response, placed from its
//   transform each step (also when it belongs to a body, so a body's triggers never push).
// Pairs are filtered by our own broadphase callback, so the rules (who pairs with whom) live
// in one place: PairAllowed() (world.cpp).
//
// Where each part lives: world.cpp (records, change notices, removal), bodies.cpp (building
// bodies, their settings, the write-back), sync.cpp (the sync before each step), contacts.cpp
// (contact events and their delivery), shapes.cpp (Bullet shapes from colliders), physics.cpp
// (the service, stepping and ray casts), and the components' own files.
//
// Sections: [SECTION] Conversions, [SECTION] Records, [SECTION] Shapes, [SECTION] World.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/physics/dynamics_world.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_native.h"

namespace hoist::physics_detail {

// [SECTION] Conversions
// Our math and Bullet's use the same quaternion and cross-product formulas, so components map
// one to one; handedness only changes how the numbers are read, not the arithmetic.

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return Quat{q.x(), q.y(), q.z(), q.w()}.Normalized(); }
inline btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

struct Pose {
    Vec3 p;
    Quat q;
    bool Same(const Pose& o) const {
        return p.x == o.p.x && p.y == o.p.y && p.z == o.p.z && q.x == o.q.x && q.y == o.q.y && q.z == o.q.z &&
               q.w == o.q.w;
    }
};

inline Pose WorldPose(const Transform& t) { return {t.Position(), t.Rotation()}; }

inline constexpr float kMinMass = 1e-4f;
// Contact hysteresis (world units of separation): a pair starts when the surfaces come this
// close and ends only when they part further, so a resting body does not flicker.
inline constexpr float kTriggerEnter = 0.0f, kTriggerStay = 0.01f;
inline constexpr float kSolidEnter = 0.01f, kSolidStay = 0.03f;
// How far around a moved static collider bodies are woken (world units): beyond Bullet's
// contact breaking distance, so a body resting on it always wakes.
inline constexpr float kWakeMargin = 0.1f;

// [SECTION] Records

enum class ShapeKind { None, Box, Sphere, Capsule, Cylinder, Cone, Hull };

/// What a collider's Bullet shape is built from, in world-scaled units.
struct ShapeKey {
    ShapeKind kind = ShapeKind::None;
    std::array<float, 3> params{};  // box: half extents; sphere: r; capsule: r, cylinder part, axis; ...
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


// [SECTION] Shapes (shapes.cpp)

/// The shape of a collider at world scale `scale`; kind None (with an error line once) when
/// it cannot be built.
ShapeKey MakeKey(Collider& c, Vec3 scale, bool& warned);
/// A new Bullet shape for a key, its volume (for spreading mass) and the offset of its own
/// centre (hull points are re-centred so that the child's origin is its middle).
std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& key, float& volume, Vec3& centre);
/// The pose of a collider's shape frame (its center) in the frame of the body object `body`
/// (unscaled), from local poses only: exact and independent of where the body is.
Pose RelativePose(const Transform& collider, Vec3 center, const Transform& body);
/// The `center` field of a box, sphere or capsule collider; zero for the others.
Vec3 ColliderCenter(const Collider& c);

/// The key of a pair of records, lower serial first.
inline std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// [SECTION] World

/// Our pairing rules, asked by the broadphase before any pair exists (world.cpp).
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

/// The world behind PhysicsService: Bullet's objects, our records, and the sync between them.
class World final : public TransformWatcher {
public:
    World(Engine& e, PhysicsService& owner);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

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
    std::vector<BodyRec*> syncingBodies;          // the dirty records a sync is working through
    std::vector<ColliderRec*> syncingColliders;
    std::vector<Ref<Transform>> watched;
    std::size_t pruneWatchedAt = 64;
    BodyRec* writingBack = nullptr;  // the body whose pose WriteBack is setting
    bool checkParts = false;         // a body was rebuilt: look for parts it let go
    std::uint64_t seenDestroyRequests = 0;  // Engine::DestroyRequests() at the last field check

    std::int64_t steps = 0;
    std::uint64_t structure = 0;  // PhysicsService::StructureVersion()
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
        std::uint32_t order = 0;   // found order within a step, for sorting stably by key
    };
    std::vector<Pair> pairs;
    // Buffers of the contacts phase, kept from step to step (contacts.cpp).
    std::vector<Pair> pairsNow;
    std::vector<Ref<Component>> deliverTargets;


    // The registered classes of records' components: told apart by a pointer compare, as this
    // runs for every watched transform that moves (each dynamic body after every step).
    const ComponentInfo* const bodyInfo = ComponentRegistry::Get().Find(std::type_index(typeid(Rigidbody)));
    const ComponentInfo* const colliderInfos[4] = {
        ComponentRegistry::Get().Find(std::type_index(typeid(BoxCollider))),
        ComponentRegistry::Get().Find(std::type_index(typeid(SphereCollider))),
        ComponentRegistry::Get().Find(std::type_index(typeid(CapsuleCollider))),
        ComponentRegistry::Get().Find(std::type_index(typeid(MeshCollider)))};


    // -- change notices (world.cpp) ---------------------------------------------------------
    // The sync looks only at records on the dirty lists. A record gets on them when its
    // transform (or one above it) changes, when it is shown or hidden, when its fields differ
    // from what was built (a flat check of plain values, see CheckFields), and when the world
    // itself changes what it depends on (a body rebuilt or taken out).
    void MarkDirty(BodyRec& b);
    void MarkDirty(ColliderRec& c);
    /// Every collider at or below `t`: the body they belong to may have changed.
    void MarkCollidersBelow(Transform& t);
    void WatchTransform(Transform& t);
    void TransformChanged(Transform& t) override;

    // -- records and removal (world.cpp): removal is immediate ------------------------------
    BodyRec& Register(Rigidbody& rb);
    ColliderRec& Register(Collider& c);
    JointRec& Register(FixedJoint& j);
    void ForgetPairs(const ColliderRec& c);
    void DropConstraint(JointRec& j);
    void RemoveObject(ColliderRec& c);
    /// Takes the Bullet body out (its joints first); the record stays for a later showing.
    void RemoveBodyObject(BodyRec& b);
    void HideBody(Rigidbody& rb);
    void DestroyBody(Rigidbody& rb);
    /// Before a body's record goes: nothing may point at it any more.
    void ForgetBodyRecord(BodyRec& rec);
    void HideCollider(Collider& c);
    void DestroyCollider(Collider& c);
    /// Before a collider's record goes: its body gathers its parts again without it.
    void ForgetColliderRecord(ColliderRec& rec);
    void HideJoint(FixedJoint& j);
    void DestroyJoint(FixedJoint& j);

    // -- bodies (bodies.cpp) ----------------------------------------------------------------
    static btTransform ObjectPose(const Transform& t);
    /// Builds the body's shape from `desired` (and the body itself if it has none yet).
    void RebuildShape(BodyRec& b);
    void ApplySettings(BodyRec& b, bool outOfWorld);
    /// Kinematic bodies take their transform's pose; dynamic ones are teleported when game
    /// code moved the transform since the last write-back.
    void FollowTransform(BodyRec& b);
    void WriteBack();

    // -- sync (sync.cpp) --------------------------------------------------------------------
    /// The nearest shown body at or above a collider's object.
    static BodyRec* FindBody(const Collider& c);
    void BuildLoose(ColliderRec& c, ColliderRec::Mode mode, BodyRec* body, ShapeKey key);
    static Pose LoosePose(const Collider& col, Vec3 hullCentre);
    static ColliderKind KindOf(const Collider& c);
    /// The collider's own fields now.
    static void ReadSettings(const Collider& c, ColliderKind kind, ColliderSettings& s);
    static bool Same(Vec3 a, Vec3 b);
    /// Whether the collider's own fields still are what was last synced.
    static bool SameSettings(const Collider& c, ColliderKind kind, const ColliderSettings& s);
    /// Whether the body's fields differ from what ApplySettings last gave the Bullet body.
    bool SettingsDiffer(const BodyRec& b) const;
    /// The flat check of what no notice reports: records whose component died, was hidden
    /// or destroyed without a hook, or whose fields game code wrote. Plain values only: no
    /// transforms, no hierarchy.
    void CheckFields();
    static bool Shown(const Component& c);
    /// Moves the records on `list` to `into`, in the order they joined the world.
    template <class Rec>
    static void TakeInOrder(std::vector<Rec*>& list, std::vector<Rec*>& into);
    void SyncCollider(ColliderRec& rec);
    /// Wakes the dynamic bodies whose boxes meet what a static collider swept moving from
    /// the box (oldMin, oldMax) to where it is now.
    void WakeBodiesNear(const btCollisionObject& moved, btVector3 oldMin, btVector3 oldMax);
    void SyncBody(BodyRec& b);
    void Sync();
    /// Brings one body up to date before a per-body call (velocity, force): its settings and
    /// its transform, nothing else. Only a body not in the world yet needs the whole sync,
    /// which finds its colliders; that happens once.
    void SyncOne(Rigidbody& rb);
    void SyncJoints();

    // -- contacts (contacts.cpp) ------------------------------------------------------------
    struct Event {
        enum class Kind { TriggerExit, TriggerEnter, CollisionEnter } kind;
        Ref<Collider> a, b;
        std::vector<ContactPoint> contactsA;  // seen from a (this = a)
        std::vector<ContactPoint> contactsB;
    };
    Collider* PartCollider(const Handle& h, int index, ColliderRec** rec) const;
    bool HadPair(std::uint64_t key) const;
    /// Contact points of a solid pair that was not touching before, seen from either side.
    struct Fresh {
        std::uint64_t key;
        ContactPoint forA, forB;  // seen from the lower and the higher serial
        std::uint32_t order = 0;  // found order within the step
    };
    std::vector<Fresh> freshContacts;
    std::vector<Event> contactEvents, entering;
    /// The pairs touching after the step, compared with `pairs`: `events` gets the trigger
    /// exits, then the enters (triggers and collisions), in key order.
    void ScanContacts(std::vector<Event>& events);
    static bool Shown(Collider* c);
    Rigidbody* BuiltBody(const Collider& c) const;
    /// Calls `hook` on the shown components of the collider's object and of its body's object.
    template <class Hook>
    void Deliver(const Ref<Collider>& self, const Ref<Collider>& other, Hook hook);
    Collision MakeCollision(Collider& other, std::vector<ContactPoint> contacts) const;
    void Dispatch(std::vector<Event>& events);
    void DeliverContacts();

    // -- stepping and ray casts (physics.cpp) -----------------------------------------------
    void StepWorld(float dt);
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, unsigned mask, bool triggers);
};

}  // namespace hoist::physics_detail
