// Bodies: their Bullet body and compound shape built from their parts, their settings, and
// the write-back of dynamic bodies' poses after each step.

#include "platform/physics/world.h"

#include <algorithm>
#include <cmath>

namespace hoist::physics_detail {

namespace {

/// Bullet damps by (1 - d)^dt; we want 1 / (1 + drag·dt) per step of dt.
float DampingFor(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

}  // namespace

btTransform World::ObjectPose(const Transform& t) { return ToBt(t.Position(), t.Rotation()); }

void World::RebuildShape(BodyRec& b) {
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

void World::ApplySettings(BodyRec& b, bool outOfWorld) {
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

void World::FollowTransform(BodyRec& b) {
    Rigidbody* rb = b.comp.get();
    if (!rb || !b.body) return;
    Pose now = WorldPose(rb->transform());
    btTransform com = ToBt(now.p, now.q) * b.principal;
    if (b.kinematic) {
        // Bullet derives the pushing speed from the previous (interpolation) pose.
        b.body->setWorldTransform(com);
        if (b.body->getMotionState()) b.body->getMotionState()->setWorldTransform(com);
        // A body held to it by a joint sleeps on its own island: moved, it must follow (a cup
        // on a glider the crane carries), so the move wakes it.
        if (b.hasReadback && !now.Same(b.readback))
            for (const auto& j : joints) {
                BodyRec* other = j->a == &b ? j->b : j->b == &b ? j->a : nullptr;
                if (j->constraint && other && other->body && !other->kinematic) other->body->activate(true);
            }
    } else if (!b.hasReadback || !now.Same(b.readback)) {
        b.body->setWorldTransform(com);
        b.body->setInterpolationWorldTransform(com);
        b.body->activate(true);
    }
    b.readback = now;
    b.hasReadback = true;
}

void World::WriteBack() {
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

}  // namespace hoist::physics_detail
