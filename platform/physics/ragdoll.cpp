// Ragdoll joints on Bullet's cone-twist and hinge constraints, kept in the physics world through
// physics_native.h; the ragdoll itself only switches its parts between kinematic and dynamic.
//
// Sections: [SECTION] Joint build, [SECTION] Joint component, [SECTION] Ragdoll.

#include "platform/physics/ragdoll.h"

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_native.h"

namespace hoist {

namespace ragdoll_detail {
namespace {

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
float Radians(float degrees) { return degrees * 3.14159265f / 180.0f; }

/// The unscaled frame of an object: its world position and rotation.
btTransform ObjectFrame(const Transform& t) { return btTransform(ToBt(t.Rotation()), ToBt(t.Position())); }

}  // namespace

// [SECTION] Joint build

/// The Bullet constraint of one RagdollJoint, built and rebuilt as its parts come and go.
struct JointBuild final : physics_native::ConstraintOwner {
    explicit JointBuild(RagdollJoint& j) : joint(j) {}
    ~JointBuild() override { Drop(); }

    RagdollJoint& joint;
    PhysicsService* physics = nullptr;         // registered with, while not null
    btDiscreteDynamicsWorld* world = nullptr;  // the constraint's world, while built
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* a = nullptr;  // the joint's own part
    btRigidBody* b = nullptr;  // the connected part
    std::uint64_t genA = 0, genB = 0;

    // The rest pose: the pivot frame in each part's object frame, taken when first built.
    struct Pose {
        const Rigidbody* connected = nullptr;
        RagdollJoint::Kind kind = RagdollJoint::Kind::ConeTwist;
        Vec3 anchor, axis;
        bool operator==(const Pose&) const = default;
    } pose;
    bool haveRest = false;
    btTransform restA = btTransform::getIdentity(), restB = btTransform::getIdentity();
    // Limits as built.
    float limits[4] = {};
    bool warned = false;

    void Drop() {
        if (constraint && world) world->removeConstraint(constraint.get());
        constraint.reset();
        world = nullptr;
        a = b = nullptr;
    }

    void Warn(const std::string& what) {
        if (warned) return;
        warned = true;
        log::Warning(joint.gameObject().Path() + ": RagdollJoint " + what);
    }

    void BodyLeaving(btRigidBody& body) override {
        if (constraint && (a == &body || b == &body)) Drop();
    }

    void SyncConstraints(btDiscreteDynamicsWorld& w) override {
        if (!joint.IsActiveAndEnabled() || joint.IsDestroyPending()) {
            Drop();
            return;
        }
        Rigidbody* own = joint.gameObject().GetComponent<Rigidbody>();
        Rigidbody* other = joint.connectedBody.get();
        if (!own) Warn("needs a Rigidbody on its object (the part it holds)");
        if (!joint.connectedBody.WasSet()) Warn("connectedBody: not set (the part it hangs from)");
        if (own && own == other) Warn("connectedBody: is its own part");
        auto built = [](Rigidbody* rb) {
            return rb && rb->IsActiveAndEnabled() && !rb->IsDestroyPending() ? physics_native::Access::Built(*rb)
                                                                               : physics_native::BuiltBody{};
        };
        physics_native::BuiltBody A = built(own), B = built(other);
        if (!A.body || !B.body || A.body == B.body) {
            Drop();
            return;
        }

        const Vec3 axis = joint.axis.SqrLength() > 1e-12f ? joint.axis.Normalized() : Vec3::Up();
        Pose now{other, joint.kind, joint.anchor, axis};
        if (!haveRest || !(now == pose)) {
            // The pivot in the world, turned so that the constraint's own axis lies along `axis`:
            // Bullet twists a cone-twist joint about its frames' x axis and turns a hinge about z.
            const Vec3 base = joint.kind == RagdollJoint::Kind::Hinge ? Vec3::Forward() : Vec3::Right();
            const Transform& t = own->transform();
            btTransform pivot(ToBt(t.Rotation() * Quat::FromToRotation(base, axis)), ToBt(t.TransformPoint(joint.anchor)));
            restA = ObjectFrame(t).inverse() * pivot;
            restB = ObjectFrame(other->transform()).inverse() * pivot;
            pose = now;
            haveRest = true;
            Drop();
        }
        const float want[4] = {joint.swingLimit, joint.twistLimit, joint.lowLimit, joint.highLimit};
        if (constraint && a == A.body && b == B.body && genA == A.generation && genB == B.generation &&
            std::equal(want, want + 4, limits))
            return;

        Drop();
        const btTransform frameA = A.principal.inverse() * restA;
        const btTransform frameB = B.principal.inverse() * restB;
        if (joint.kind == RagdollJoint::Kind::Hinge) {
            auto hinge = std::make_unique<btHingeConstraint>(*A.body, *B.body, frameA, frameB);
            const float low = std::clamp(joint.lowLimit, -180.0f, 180.0f);
            const float high = std::clamp(joint.highLimit, low, 180.0f);
            hinge->setLimit(Radians(low), Radians(high));
            constraint = std::move(hinge);
        } else {
            auto cone = std::make_unique<btConeTwistConstraint>(*A.body, *B.body, frameA, frameB);
            const float swing = Radians(std::clamp(joint.swingLimit, 0.0f, 120.0f));
            cone->setLimit(swing, swing, Radians(std::clamp(joint.twistLimit, 0.0f, 180.0f)));
            constraint = std::move(cone);
        }
        w.addConstraint(constraint.get(), /*disableCollisionsBetweenLinkedBodies=*/true);
        world = &w;
        a = A.body;
        b = B.body;
        genA = A.generation;
        genB = B.generation;
        std::copy(want, want + 4, limits);
        a->activate(true);
        b->activate(true);
    }
};

}  // namespace ragdoll_detail

// [SECTION] Joint component

RagdollJoint::RagdollJoint() = default;
RagdollJoint::~RagdollJoint() {
    // Objects die before the services, so a joint never destroyed through OnDestroyed still
    // finds its world here.
    if (build_ && build_->physics) physics_native::Access::RemoveOwner(*build_->physics, *build_);
}

void RagdollJoint::Describe(Fields<RagdollJoint>& f) {
    f.Field("connectedBody", &RagdollJoint::connectedBody)
        .Field("kind", &RagdollJoint::kind)
        .Field("anchor", &RagdollJoint::anchor)
        .Field("axis", &RagdollJoint::axis)
        .Field("swingLimit", &RagdollJoint::swingLimit)
        .Field("twistLimit", &RagdollJoint::twistLimit)
        .Field("lowLimit", &RagdollJoint::lowLimit)
        .Field("highLimit", &RagdollJoint::highLimit);
}

bool RagdollJoint::IsHolding() const { return build_ && build_->constraint; }

void RagdollJoint::OnShown() {
    if (!build_) build_ = std::make_unique<ragdoll_detail::JointBuild>(*this);
    if (!build_->physics) {
        // Registered once, from the first showing on: joints keep the order they were first shown in.
        build_->physics = &engine().Service<PhysicsService>();
        physics_native::Access::AddOwner(*build_->physics, *build_);
    }
}

void RagdollJoint::OnHidden() {
    if (build_) build_->Drop();
}

void RagdollJoint::OnDestroyed() {
    if (!build_) return;
    build_->Drop();
    if (build_->physics) physics_native::Access::RemoveOwner(*build_->physics, *build_);
    build_->physics = nullptr;
}

// [SECTION] Ragdoll

void Ragdoll::Describe(Fields<Ragdoll>& f) {
    f.Field("state", &Ragdoll::state).Field("mode", &Ragdoll::mode).Field("animator", &Ragdoll::animator);
}

void Ragdoll::SetState(State s) {
    state = s;
    Apply();
}

void Ragdoll::SetMode(Mode m) {
    mode = m;
    Apply();
}

std::vector<Rigidbody*> Ragdoll::Parts() const {
    std::vector<Rigidbody*> parts;
    for (Rigidbody* rb : gameObject().GetComponentsInChildren<Rigidbody>())
        if (rb->IsActiveAndEnabled()) parts.push_back(rb);
    return parts;
}

bool Ragdoll::IsSimulated() const { return state == State::Dead && mode == Mode::Active; }

bool Ragdoll::IsAtRest(float speed, float spin) const {
    for (const Rigidbody* part : Parts())
        if (!part->IsSleeping() && (part->Velocity().Length() >= speed || part->AngularVelocity().Length() >= spin))
            return false;
    return true;
}

void Ragdoll::OnShown() { Apply(); }

void Ragdoll::OnFrame() {
    if (!applied_ || state != appliedState_ || mode != appliedMode_) Apply();
}

void Ragdoll::Apply() {
    const bool simulated = IsSimulated();
    for (Rigidbody* part : Parts()) part->isKinematic = !simulated;
    if (!animator) animator = gameObject().GetComponentInChildren<Animator>(true);
    if (animator) animator->SetEnabled(state == State::Alive);
    applied_ = true;
    appliedState_ = state;
    appliedMode_ = mode;
}

HOIST_COMPONENT(RagdollJoint)
HOIST_COMPONENT(Ragdoll)

}  // namespace hoist
