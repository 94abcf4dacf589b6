// The sync before every step and ray cast: the flat check of component fields, then the
// dirty records in the order they joined the world, then the joints and other modules' constraints.

#include "platform/physics/world.h"

#include <algorithm>

#include "platform/core/log.h"

namespace hoist::physics_detail {

// Climbs from the collider's own object to the root and takes the first body that is enabled, not
// being destroyed and has a record. A disabled body is passed over, so a collider under it can
// join one further up.
BodyRec* World::FindBody(const Collider& c) {
    for (const Transform* t = &c.transform(); t; t = t->Parent())
        for (const auto& comp : t->gameObject().Components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (rb->IsActiveAndEnabled() && !rb->IsDestroyPending() && rb->rec_) return rb->rec_;
    return nullptr;
}

// Makes the Bullet object of a collider that is not a solid part of a body. `body` is noted for a
// trigger below one, but the object itself is placed from the collider's transform.
void World::BuildLoose(ColliderRec& c, ColliderRec::Mode mode, BodyRec* body, ShapeKey key) {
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
        // A trigger takes part in overlaps without pushing anything. It is kept awake because
        // Bullet skips pairs in which both objects sleep, so a body at rest inside it would no
        // longer be tested.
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
    // Asleep, so that Bullet skips its pairs with sleeping bodies; an active static object would
    // keep them being tested.
    if (mode == ColliderRec::Mode::Static) c.object->setActivationState(ISLAND_SLEEPING);
    c.mode = mode;
    c.body = body;
}

// The collider's centre goes through the full transform, but `hullCentre` is only turned: the
// points it came from were already scaled in MakeKey.
Pose World::LoosePose(const Collider& col, Vec3 hullCentre) {
    const Transform& t = col.transform();
    Quat q = t.Rotation();
    Vec3 p = t.TransformPoint(ColliderCenter(col)) + q * hullCentre;
    return {p, q};
}

// ReadSettings and SameSettings static_cast on the strength of this kind, so it has to come from
// the same component they are given.
ColliderKind World::KindOf(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return ColliderKind::Box;
    if (dynamic_cast<const SphereCollider*>(&c)) return ColliderKind::Sphere;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return ColliderKind::Capsule;
    if (dynamic_cast<const MeshCollider*>(&c)) return ColliderKind::Mesh;
    return ColliderKind::Other;
}

void World::ReadSettings(const Collider& c, ColliderKind kind, ColliderSettings& s) {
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

// Exact, with no tolerance: the smallest edit to a field counts as a change.
bool World::Same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool World::SameSettings(const Collider& c, ColliderKind kind, const ColliderSettings& s) {
    // In place, without a copy: this runs for every shown collider before every step.
    if (c.isTrigger != s.isTrigger) return false;
    switch (kind) {
    case ColliderKind::Box: {
        auto& box = static_cast<const BoxCollider&>(c);
        return Same(box.center, s.center) && Same(box.size, s.size);
    }
    case ColliderKind::Sphere: {
        auto& sphere = static_cast<const SphereCollider&>(c);
        return Same(sphere.center, s.center) && sphere.radius == s.radius;
    }
    case ColliderKind::Capsule: {
        auto& capsule = static_cast<const CapsuleCollider&>(c);
        return Same(capsule.center, s.center) && capsule.radius == s.radius && capsule.height == s.height &&
               static_cast<int>(capsule.direction) == s.direction;
    }
    case ColliderKind::Mesh: {
        auto& mesh = static_cast<const MeshCollider&>(c);
        // The sizes are compared first because the loop below indexes both lists by one count.
        if (mesh.mesh != s.mesh || mesh.points.size() != s.points.size()) return false;
        for (std::size_t i = 0; i < s.points.size(); ++i)
            if (!Same(mesh.points[i], s.points[i])) return false;
        return true;
    }
    case ColliderKind::Other:
        break;
    }
    return true;
}

// Compares with effective values, not the raw fields: mass raised to kMinMass, gravity zero for a
// kinematic body or one that does not use it. With the raw mass, a Rigidbody of mass 0 would
// differ from its raised value at every check. A change of the world's gravity shows up here as
// well.
bool World::SettingsDiffer(const BodyRec& b) const {
    const Rigidbody& rb = *b.comp;
    Vec3 g = rb.useGravity && !rb.isKinematic ? gravity : Vec3{};
    return rb.isKinematic != b.kinematic || std::max(rb.mass, kMinMass) != b.mass || rb.useGravity != b.useGravity ||
           g != b.gravity || rb.drag != b.drag || rb.angularDrag != b.angularDrag;
}

// Finds what changed and marks it dirty; the rebuilding is left to the rest of Sync. Records of
// dead components go before the bodies are compared, since that last loop dereferences `comp`
// without a check.
void World::CheckFields() {
    // One walk over the colliders (each record and its component read once): records whose
    // component died are forgotten, the rest compared with what was built. A collider synced as
    // shown can only have become destroy-pending through a Destroy call (a hide has its hook),
    // so its object is read only when there was one since the last walk.
    const std::uint64_t destroys = engine.DestroyRequests();
    const bool destroysAsked = destroys != seenDestroyRequests;
    seenDestroyRequests = destroys;
    bool died = false;
    // The records, their life blocks and their components lie all over the heap, and a step
    // reads every one: each is asked for a few records ahead (the record, then what it points
    // at), so that the reads overlap instead of waiting one after another.
    constexpr std::size_t kAhead = 4;
    const std::size_t count = colliders.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Record 20, for example, is asked for at i = 8, its life block at 12 and its component at
        // 16, so each pointer has had time to arrive before it is followed.
        if (i + 3 * kAhead < count) __builtin_prefetch(colliders[i + 3 * kAhead].get());
        if (i + 2 * kAhead < count) __builtin_prefetch(colliders[i + 2 * kAhead]->comp.LifeBlockPtr().get());
        if (i + kAhead < count)
            if (const LifeBlock* life = colliders[i + kAhead]->comp.LifeBlockPtr().get(); life && life->object) {
                const char* ahead = reinterpret_cast<const char*>(life->object);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
        auto& c = colliders[i];
        const Collider* col = c->comp.get();
        if (!col) {
            // Cleaned up while the record still exists. The entry itself is erased after the loop,
            // so `count` and the indices ahead stay right.
            ForgetPairs(*c);
            ForgetColliderRecord(*c);
            died = true;
            continue;
        }
        if (c->dirty) continue;
        const bool shown = c->shown && !destroysAsked ? col->IsActiveAndEnabled() : Shown(*col);
        if (shown != c->shown) {
            MarkDirty(*c);
            continue;
        }
        if (c->shown && !SameSettings(*col, c->kind, c->settings)) MarkDirty(*c);
    }
    if (died) std::erase_if(colliders, [](const auto& c) { return !c->comp; });
    for (auto& b : bodies)
        if (!b->comp) ForgetBodyRecord(*b);
    std::erase_if(bodies, [](const auto& b) { return !b->comp; });
    std::erase_if(joints, [](const auto& j) { return !j->comp; });
    // Pruned only when the list outgrows a limit, which is then set from what is left, so the cost
    // spreads over many additions: 100 live entries put the next pruning above 264.
    if (watched.size() > pruneWatchedAt) {
        std::erase_if(watched, [](const Ref<Transform>& t) { return !t; });
        pruneWatchedAt = 2 * watched.size() + 64;
    }

    for (auto& b : bodies) {
        Rigidbody& rb = *b->comp;
        bool shown = Shown(rb);
        if (shown != b->shown) {
            MarkDirty(*b);
            // The colliders below have to look for a body again: a hidden one leaves them to a
            // body further up or makes them static, a shown one takes them in.
            MarkCollidersBelow(rb.transform());
        } else if (shown && !b->dirty && (!b->body || SettingsDiffer(*b))) {
            MarkDirty(*b);
        }
    }
}

bool World::Shown(const Component& c) { return c.IsActiveAndEnabled() && !c.IsDestroyPending(); }

template <class Rec>
void World::TakeInOrder(std::vector<Rec*>& list, std::vector<Rec*>& into) {
    // Swapped, so that records marked while these are synced wait on the list for the next
    // sync, and both buffers keep their memory from step to step.
    into.clear();
    into.swap(list);
    // The order they joined the world, as a walk over every record would take them.
    std::sort(into.begin(), into.end(), [](const Rec* a, const Rec* b) { return a->serial < b->serial; });
    // Cleared before any of them is synced, so a record changed during the sync can be marked
    // again.
    for (Rec* r : into) r->dirty = false;
}

// Settles where the collider belongs: hidden, a solid part of a body, or loose as a static object
// or trigger. Bodies are only marked here; SyncBody, later in the same Sync, rebuilds their
// shapes. `partOf` names the body that should hold the collider, while `mode` and `body` tell what
// it is in the world now, so the two can disagree until then.
void World::SyncCollider(ColliderRec& rec) {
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
        // A body that moves together with its colliders leaves key and relative pose as they were,
        // so no rebuild follows. When the collider changes hands both bodies are marked, as one
        // gains a part and the other loses it.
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
    // From here on the collider is loose. `body` can be set only for a trigger, since a solid
    // collider with a body has returned above.
    if (was) was->partsChanged = true, MarkDirty(*was);
    ColliderRec::Mode mode = col.isTrigger ? ColliderRec::Mode::Trigger : ColliderRec::Mode::Static;
    ShapeKey key = MakeKey(col, col.transform().LossyScale(), c->warned);
    if (c->mode == ColliderRec::Mode::BodyPart) {
        // Leaves its body (made a trigger, or moved away); the body rebuild below drops it.
        c->mode = ColliderRec::Mode::None;
    }
    // The last test catches an object that is gone although mode, body and key still match.
    if (c->mode != mode || c->body != body || !(c->key == key) || (!c->object && key.kind != ShapeKind::None)) {
        if (c->mode != mode || c->body != body) ForgetPairs(*c);
        BuildLoose(*c, mode, body, std::move(key));
    } else if (c->object) {
        Pose now = LoosePose(col, c->hullCentre);
        if (!now.Same(c->pose)) {
            c->pose = now;
            btVector3 oldMin, oldMax;
            // The old bounds have to be read before the transform is replaced; WakeBodiesNear
            // needs both places.
            c->object->getCollisionShape()->getAabb(c->object->getWorldTransform(), oldMin, oldMax);
            c->object->setWorldTransform(ToBt(now.p, now.q));
            // Refreshes the broadphase box at once, so a ray cast right after this sync finds the
            // collider in its new place.
            world->updateSingleAabb(c->object.get());
            // Only what it may have touched, where it was or where it is now, wakes: the
            // control desk's levers and buttons move at every touch, far from every body.
            if (mode == ColliderRec::Mode::Static) WakeBodiesNear(*c->object, oldMin, oldMax);
        }
    }
}

void World::WakeBodiesNear(const btCollisionObject& moved, btVector3 oldMin, btVector3 oldMax) {
    struct Waker final : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (auto* body = btRigidBody::upcast(object); body && !body->isStaticOrKinematicObject()) body->activate(true);
            return true;
        }
    } waker;
    btVector3 newMin, newMax;
    moved.getCollisionShape()->getAabb(moved.getWorldTransform(), newMin, newMax);
    oldMin.setMin(newMin);
    oldMax.setMax(newMax);
    // Resting contacts start within the contact breaking distance of the surface.
    const btVector3 reach(kWakeMargin, kWakeMargin, kWakeMargin);
    world->getBroadphase()->aabbTest(oldMin - reach, oldMax + reach, waker);
}

// The shape comes first, because RebuildShape may replace what ApplySettings and FollowTransform
// then work on.
void World::SyncBody(BodyRec& b) {
    Rigidbody& rb = *b.comp;
    const bool wasShown = b.shown;
    b.shown = Shown(rb);
    if (b.shown != wasShown) ++structure;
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
        // Whole lists are compared, so changes that cancel out cause no rebuild.
        if (!b.body || b.desired != b.parts) RebuildShape(b);
    }
    ApplySettings(b, false);
    FollowTransform(b);
}

// The order matters. Syncing colliders marks the bodies whose parts changed, so bodies come after
// them; joints need the Bullet bodies and generations which that leaves behind; waking comes last,
// so that it reaches newly built bodies too.
void World::Sync() {
    CheckFields();
    if (!dirtyColliders.empty()) {
        TakeInOrder(dirtyColliders, syncingColliders);
        for (ColliderRec* c : syncingColliders) SyncCollider(*c);
        syncingColliders.clear();
    }
    if (!dirtyBodies.empty()) {
        TakeInOrder(dirtyBodies, syncingBodies);
        for (BodyRec* b : syncingBodies) SyncBody(*b);
        syncingBodies.clear();
    }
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
    // The size is read anew at each turn, so an owner added during one of these calls is reached
    // as well.
    for (std::size_t i = 0; i < owners.size(); ++i) owners[i]->SyncConstraints(*world);

    if (wakeAll) {
        for (auto& b : bodies)
            if (b->body && !b->kinematic) b->body->activate(true);
        wakeAll = false;
    }
}

// A shortcut for one body that avoids the walk over every record. A body not built yet needs the
// full Sync. The dirty mark is not cleared here, so the next Sync still takes the body in its
// turn.
void World::SyncOne(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (!b || !b->body) {
        Sync();
        return;
    }
    if (!rb.IsActiveAndEnabled() || rb.IsDestroyPending()) return;
    ApplySettings(*b, false);
    if (b->dirty) FollowTransform(*b);  // else its transform has not moved since
}

void World::SyncJoints() {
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
        // Any of these changes starts the joint over: with `haveRel` cleared, the objects are
        // joined as they stand at that moment.
        if (other != j->connected || set != j->connectedSet || fj.enableCollision != j->enableCollision) {
            DropConstraint(*j);
            j->connected = other;
            j->connectedSet = set;
            j->enableCollision = fj.enableCollision;
            j->haveRel = false;
        }
        // With no partner ever set, the joint ties its body to the world. A partner that was set
        // but is now dead or disabled is another case: `set` is true and `b` null, so the joint
        // lets go instead of pinning the body in place. A body cannot be joined to itself.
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
            // The pose of this object in the partner's frame, or in the world's without a partner:
            // x = 3 against x = 1, both unrotated, gives 2. While `haveRel` holds, a rebuilt
            // constraint reuses this offset, so drift is not taken for the intended pose.
            j->rel = objB.inverse() * objA;
            j->haveRel = true;
        }
        // The generation tells a rebuilt Bullet body from the one before it when the record is the
        // same; without it the constraint would go on referring to the replaced body.
        if (j->constraint && j->a == a && j->b == b && j->genA == a->generation &&
            j->genB == (b ? b->generation : 0))
            continue;
        DropConstraint(*j);
        // The inverse of `principal` leads from the Bullet body's frame back to its object's
        // origin. Both frames describe this joint's own object, one seen from each body, and
        // coincide when the offset is held. The fixed body stands at the world's origin, so there
        // `rel` serves as it is.
        btTransform frameA = a->principal.inverse();
        btTransform frameB = b ? b->principal.inverse() * j->rel : j->rel;
        btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
        auto fixed = std::make_unique<btFixedConstraint>(*a->body, bodyB, frameA, frameB);
        // Correct most of the drift each step: a heavy load on a light tool must not sag.
        for (int axis = 0; axis < 6; ++axis) fixed->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
        j->constraint = std::move(fixed);
        ++structure;
        // Bullet's flag asks whether to disable collisions between the two, hence the negation.
        world->addConstraint(j->constraint.get(), !fj.enableCollision);
        j->a = a;
        j->b = b;
        j->genA = a->generation;
        j->genB = b ? b->generation : 0;
        // A sleeping body would not respond to the new constraint until something else woke it.
        a->body->activate(true);
        if (b) b->body->activate(true);
    }
}

}  // namespace hoist::physics_detail
