// The world's records: made when a component is first shown, told of transform changes, and
// taken apart at once when a component is hidden or destroyed.

#include "platform/physics/world.h"

#include <algorithm>
#include <iterator>
#include <typeindex>

namespace hoist::physics_detail {

namespace {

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

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* h0 = static_cast<Handle*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* h1 = static_cast<Handle*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    return h0 && h1 && PairAllowed(*h0, *h1);
}

World::World(Engine& e, PhysicsService& owner) : engine(e), service(owner) {
    dispatcher = std::make_unique<btCollisionDispatcher>(&config);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), &config);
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

World::~World() {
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

void World::MarkDirty(BodyRec& b) {
    if (!b.dirty) b.dirty = true, dirtyBodies.push_back(&b);
}

void World::MarkDirty(ColliderRec& c) {
    if (!c.dirty) c.dirty = true, dirtyColliders.push_back(&c);
}

void World::MarkCollidersBelow(Transform& t) {
    for (const auto& comp : t.gameObject().Components())
        if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->rec_) MarkDirty(*col->rec_);
    for (int i = 0; i < t.ChildCount(); ++i) MarkCollidersBelow(*t.GetChild(i));
}

void World::WatchTransform(Transform& t) {
    if (t.Watcher() == this) return;
    t.Watch(this);
    watched.emplace_back(&t);
}

void World::TransformChanged(Transform& t) {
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

BodyRec& World::Register(Rigidbody& rb) {
    ++structure;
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
        // Room on the dirty lists for every record, so that marking records in a later step
        // takes no memory.
        dirtyBodies.reserve(bodies.capacity());
        syncingBodies.reserve(bodies.capacity());
    }
    MarkDirty(*rb.rec_);
    MarkCollidersBelow(rb.transform());
    return *rb.rec_;
}

ColliderRec& World::Register(Collider& c) {
    if (!c.rec_) {
        auto rec = std::make_unique<ColliderRec>();
        rec->comp = &c;
        rec->serial = nextSerial++;
        rec->handle.collider = rec.get();
        rec->kind = KindOf(c);
        c.rec_ = rec.get();
        colliders.push_back(std::move(rec));
        WatchTransform(c.transform());
        dirtyColliders.reserve(colliders.capacity());
        syncingColliders.reserve(colliders.capacity());
    }
    MarkDirty(*c.rec_);
    return *c.rec_;
}

JointRec& World::Register(FixedJoint& j) {
    ++structure;
    if (!j.rec_) {
        auto rec = std::make_unique<JointRec>();
        rec->comp = &j;
        rec->serial = nextSerial++;
        j.rec_ = rec.get();
        joints.push_back(std::move(rec));
    }
    return *j.rec_;
}

void World::ForgetPairs(const ColliderRec& c) {
    std::erase_if(pairs, [&](const Pair& p) { return p.a == &c || p.b == &c; });
}

void World::DropConstraint(JointRec& j) {
    if (!j.constraint) return;
    ++structure;
    world->removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.a = j.b = nullptr;
}

void World::RemoveObject(ColliderRec& c) {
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

void World::RemoveBodyObject(BodyRec& b) {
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

void World::HideBody(Rigidbody& rb) {
    ++structure;
    if (rb.rec_) RemoveBodyObject(*rb.rec_);
}

void World::DestroyBody(Rigidbody& rb) {
    ++structure;
    if (!rb.rec_) return;
    RemoveBodyObject(*rb.rec_);
    BodyRec* rec = rb.rec_;
    ForgetBodyRecord(*rec);
    std::erase_if(bodies, [&](const auto& p) { return p.get() == rec; });
    rb.rec_ = nullptr;
}

void World::ForgetBodyRecord(BodyRec& rec) {
    for (auto& j : joints) {
        if (j->a == &rec) j->a = nullptr;
        if (j->b == &rec) j->b = nullptr;
    }
    for (auto& c : colliders)
        if (c->partOf == &rec) c->partOf = nullptr, MarkDirty(*c);
    std::erase(dirtyBodies, &rec);
}

void World::HideCollider(Collider& c) {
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

void World::DestroyCollider(Collider& c) {
    HideCollider(c);
    ColliderRec* rec = c.rec_;
    if (!rec) return;
    ForgetColliderRecord(*rec);
    std::erase_if(colliders, [&](const auto& p) { return p.get() == rec; });
    c.rec_ = nullptr;
}

void World::ForgetColliderRecord(ColliderRec& rec) {
    if (rec.partOf) rec.partOf->partsChanged = true, MarkDirty(*rec.partOf);
    rec.partOf = nullptr;
    std::erase(dirtyColliders, &rec);
}

void World::HideJoint(FixedJoint& j) {
    ++structure;
    if (j.rec_) DropConstraint(*j.rec_);
}

void World::DestroyJoint(FixedJoint& j) {
    ++structure;
    if (!j.rec_) return;
    DropConstraint(*j.rec_);
    JointRec* rec = j.rec_;
    std::erase_if(joints, [&](const auto& p) { return p.get() == rec; });
    j.rec_ = nullptr;
}

}  // namespace hoist::physics_detail
