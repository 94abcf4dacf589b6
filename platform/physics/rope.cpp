// Sections: [SECTION] Small matrix work for combined bodies (double, symmetric 3x3),
//           [SECTION] Rope, [SECTION] Cursor, [SECTION] Adapters, [SECTION] Service.

#include "platform/physics/rope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace hoist {

HOIST_COMPONENT(SimRope)
HOIST_COMPONENT(SimRopeCursor)
HOIST_COMPONENT(SimRopeBodyAdapter)
HOIST_COMPONENT(SimRopeColliderAdapter)

namespace {

// Null counts as not shown, so callers can pass the result of a lookup directly. An object waiting
// to be destroyed is also left out, although it may still be active.
bool Shown(const Component* c) { return c && c->IsActiveAndEnabled() && !c->IsDestroyPending(); }

// [SECTION] Small matrix work for combined bodies (double, symmetric 3x3)

struct M3 {
    double m[3][3] = {};
};

M3 FromRows(const Vec3 rows[3]) {
    M3 r;
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = rows[i].x;
        r.m[i][1] = rows[i].y;
        r.m[i][2] = rows[i].z;
    }
    return r;
}

// Divides the cofactors by the determinant. For a diagonal matrix of 2, 4 and 5, c00 is 20 and det
// is 40, so the first entry becomes 0.5. On failure `out` is left untouched.
bool Invert(const M3& a, M3& out) {
    const auto& m = a.m;
    double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // Written as a negated comparison so that a NaN determinant is refused along with one too
    // close to zero.
    if (!(std::fabs(det) > 1e-30)) return false;
    double inv = 1.0 / det;
    out.m[0][0] = c00 * inv;
    out.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    out.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    out.m[1][0] = c01 * inv;
    out.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    out.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    out.m[2][0] = c02 * inv;
    out.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    out.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    return true;
}

Vec3 Times(const M3& a, Vec3 v) {
    auto row = [&](int i) { return a.m[i][0] * v.x + a.m[i][1] * v.y + a.m[i][2] * v.z; };
    return {static_cast<float>(row(0)), static_cast<float>(row(1)), static_cast<float>(row(2))};
}

}  // namespace

// [SECTION] Rope

void SimRope::Describe(Fields<SimRope>& f) {
    // The fields given with two member pointers live inside `def`, yet they are named as if they
    // were the component's own, so a scene file needs no nested object for them.
    f.Field("hangPoint", &SimRope::hangPoint)
        .Field("attachedTo", &SimRope::attachedTo)
        .Field("attachPoint", &SimRope::attachPoint)
        .Field("spacing", &SimRope::def, &RopeDef::spacing)
        .Field("restLength", &SimRope::def, &RopeDef::restLength)
        .Field("massPerLength", &SimRope::def, &RopeDef::massPerLength)
        .Field("radius", &SimRope::def, &RopeDef::radius)
        .Field("damping", &SimRope::def, &RopeDef::damping)
        .Field("stretchCompliance", &SimRope::def, &RopeDef::stretchCompliance)
        .Field("maxLengthSpeed", &SimRope::def, &RopeDef::maxLengthSpeed);
    f.Method("SetRestLength", &SimRope::SetRestLength);
}

Vec3 SimRope::HangPosition() const { return hangPoint ? hangPoint->Position() : transform().Position(); }

// The attachment wins over the chain, so a rope tied to something reports the tie point itself
// rather than its last particle. A free rope gives its last particle once built, and its hang
// point before that.
Vec3 SimRope::AttachPosition() const {
    if (attachedTo) return attachedTo->TransformPoint(attachPoint);
    if (chain_) return chain_->Positions().back();
    return HangPosition();
}

void SimRope::EnsureChain() {
    if (chain_) return;
    // Built on first use rather than at creation, so that a rope added from code can have its
    // fields filled in first.
    Vec3 hang = HangPosition();
    // With an attachment, a rest length of zero or less means "as long as the gap": a hang point
    // at height 5 above a tie point at height 2 gives 3. A free rope has no gap to measure, so a
    // negative length becomes 0 and the rope is laid straight down from the hang point.
    float length = def.restLength;
    Vec3 end;
    if (attachedTo) {
        end = attachedTo->TransformPoint(attachPoint);
        if (length <= 0) length = Vec3::Distance(hang, end);
    } else {
        length = std::max(length, 0.0f);
        end = hang + Vec3::Down() * length;
    }
    // The resolved length goes into a copy, so that `def` keeps the values that were set on the
    // component.
    RopeDef built = def;
    built.restLength = length;
    if (!(def.spacing > 0)) log::Warning(gameObject().Path() + ": SimRope.spacing must be above 0; using 0.001");
    // Must run before chain_ is set: RestLength then still answers from the pending length or the
    // fields, so the check judges the length asked for and not one the chain has already settled
    // on. A problem is logged, and the rope is built all the same.
    if (std::string problem = LengthProblem(); !problem.empty())
        log::Error(gameObject().Path() + ": SimRope: " + problem);
    chain_ = std::make_unique<RopeChain>(built, hang, end);
    // A length requested before the chain existed is applied on top of the built one. Zero is a
    // real request, which is why the test is >= 0; SetRestLength never stores a negative number.
    if (pendingLength_ >= 0) chain_->SetRestLength(pendingLength_);
}

// Returns an empty string when the length and particle count are within the limits, otherwise a
// sentence for the log. Only the first problem found is reported, the length being checked before
// the particle count.
std::string SimRope::LengthProblem() const {
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", v);
        return std::string(text);
    };
    const float length = RestLength();
    if (!(length <= RopeChain::kMaxLength))
        return "the rope is " + number(length) + " units long (restLength, or the distance from hangPoint to "
               "attachedTo); a rope may be at most " + number(RopeChain::kMaxLength) +
               ", and this one is built that long";
    const double spacing = std::max(def.spacing, RopeChain::kMinSpacing);
    // The count is taken as a double, so a huge length with a tiny spacing cannot overflow an
    // integer before it is compared. A length of 10 at a spacing of 0.5 gives 20 + 2 = 22
    // particles.
    const double particles = std::floor(length / spacing) + 2;
    if (particles > RopeChain::kMaxParticles)
        return "a rope " + number(length) + " units long at spacing " + number(spacing) + " needs " +
               number(particles) + " particles; a rope may have at most " +
               std::to_string(RopeChain::kMaxParticles) + ", so this one is built with a wider spacing";
    return {};
}

// Answers in the order of authority: the built chain, then a length requested early, then the
// fields. The last two lines follow the same choices as EnsureChain, so the value read before the
// build agrees with the length the chain is given.
float SimRope::RestLength() const {
    if (chain_) return chain_->RestLength();
    if (pendingLength_ >= 0) return pendingLength_;
    if (def.restLength > 0 || !attachedTo) return std::max(def.restLength, 0.0f);
    return Vec3::Distance(HangPosition(), AttachPosition());
}

void SimRope::SetRestLength(float length) {
    length = std::max(length, 0.0f);
    // Without a chain the request is only remembered, and a later one replaces it. EnsureChain
    // hands it over when the rope is built.
    if (chain_) chain_->SetRestLength(length);
    else pendingLength_ = length;
}

const std::vector<Vec3>& SimRope::Positions() const {
    // One shared empty list, so that a reference can be returned even when the rope has no chain
    // yet.
    static const std::vector<Vec3> kNone;
    return chain_ ? chain_->Positions() : kNone;
}

int SimRope::ParticleCount() const { return chain_ ? chain_->ParticleCount() : 0; }
float SimRope::PathLength() const { return chain_ ? chain_->PathLength() : 0; }
float SimRope::Tension() const { return chain_ ? chain_->Tension() : 0; }

void SimRope::OnShown() { engine().Service<RopeService>().Add(*this); }

void SimRope::OnHidden() {
    if (auto* s = engine().FindService<RopeService>()) s->Remove(*this);
}

// [SECTION] Cursor

void SimRopeCursor::Describe(Fields<SimRopeCursor>& f) { f.Method("ChangeLength", &SimRopeCursor::ChangeLength); }

// Looked up on each call and not cached, so a rope added or removed after the cursor is noticed.
SimRope* SimRopeCursor::Rope() const { return gameObject().GetComponent<SimRope>(); }

void SimRopeCursor::ChangeLength(float newRestLength) {
    SimRope* rope = Rope();
    if (!rope) {
        log::Warning(gameObject().Path() + ": SimRopeCursor has no SimRope on its object; length not changed");
        return;
    }
    rope->SetRestLength(newRestLength);
}

float SimRopeCursor::Length() const {
    SimRope* rope = Rope();
    return rope ? rope->RestLength() : 0;
}

// [SECTION] Adapters

void SimRopeBodyAdapter::Describe(Fields<SimRopeBodyAdapter>& f) {
    f.Field("kinematicForParticles", &SimRopeBodyAdapter::kinematicForParticles);
}

void SimRopeBodyAdapter::OnShown() {
    // A tool that had no adapter is remembered with a null pointer, which GroupsStillHold skips. A
    // newly shown adapter would therefore go unnoticed there and has to be announced.
    if (auto* s = engine().FindService<RopeService>()) s->BodiesChanged();
}

void SimRopeBodyAdapter::OnDestroyed() {
    // The cached groups may still hold a pointer to this adapter, so they must be dropped before
    // it is followed again. Hiding needs no such call, because GroupsStillHold compares the
    // adapter's shown state itself.
    if (auto* s = engine().FindService<RopeService>()) s->BodiesChanged();
}

void SimRopeColliderAdapter::Describe(Fields<SimRopeColliderAdapter>& f) {
    f.Field("friction", &SimRopeColliderAdapter::friction);
}

void SimRopeColliderAdapter::OnShown() { engine().Service<RopeService>().AddCollider(*this); }

void SimRopeColliderAdapter::OnHidden() {
    if (auto* s = engine().FindService<RopeService>()) s->RemoveCollider(*this);
}

// [SECTION] Service

// Bodies held together by fixed joints, pulled by the ropes as one rigid body.
struct RopeService::BodyGroup final : RopeBodyLink {
    // A snapshot of one body taken in Prepare. ReadState and AddVelocityChange both calculate from
    // it, so the two agree on where the body was and how it moved.
    struct Member {
        Rigidbody* body;
        Vec3 com, v, w;  // w in rad/s
    };
    std::vector<Rigidbody*> bodies;
    std::vector<Member> members;
    // Set by ReadState and used by AddVelocityChange for its lever arms, so for each step the
    // order is Prepare, ReadState, AddVelocityChange.
    Vec3 com;
    Vec3 physicsGravity;
    float step = 1.0f / 60;  // seconds of the physics step the velocity change is for
    bool movable = false;

    // Reads every member; false when the group cannot be pulled (a kinematic member, a body not
    // in the world yet), and the ropes then just follow its points.
    bool Prepare(Vec3 gravity, float dt) {
        physicsGravity = gravity;
        step = dt;
        members.clear();
        movable = false;
        for (Rigidbody* rb : bodies) {
            // One kinematic member holds the whole group in place. The member list is left half
            // filled here, but `movable` is already false and the other two methods check it
            // first.
            if (rb->isKinematic) return false;
            members.push_back({rb, rb->WorldCenterOfMass(), rb->Velocity(), rb->AngularVelocity() * kDeg2Rad});
        }
        movable = !members.empty();
        return movable;
    }

    RopeBodyState ReadState() override {
        RopeBodyState s;
        if (!movable) return s;
        double mass = 0;
        Vec3 weighted, momentum, gravitySum;
        double drag = 0, angularDrag = 0;
        for (const Member& m : members) {
            double mi = std::max(m.body->mass, 1e-4f);
            mass += mi;
            // Sums for the mass-weighted averages below. Bodies of mass 1 at x = 0 and mass 3 at x
            // = 4 add up to 12, which divided by 4 puts the common centre at x = 3.
            weighted += m.com * static_cast<float>(mi);
            momentum += m.v * static_cast<float>(mi);
            if (m.body->useGravity) gravitySum += physicsGravity * static_cast<float>(mi);
            // Drag is averaged by mass as well: masses 1 and 3 with drags 0 and 0.4 make the group
            // behave with a drag of 1.2 / 4 = 0.3.
            drag += m.body->drag * mi;
            angularDrag += m.body->angularDrag * mi;
        }
        com = weighted / static_cast<float>(mass);
        Vec3 v = momentum / static_cast<float>(mass);
        // Combined inertia about the common centre (parallel axes) and angular momentum.
        M3 inertia;
        Vec3 angularMomentum;
        for (const Member& m : members) {
            Vec3 rows[3];
            m.body->InverseInertiaWorld(rows);
            M3 own;
            // A body that has not joined the world reports a zero inverse inertia, which cannot be
            // inverted. Clearing `movable` also makes AddVelocityChange ignore the group for this
            // step.
            if (!Invert(FromRows(rows), own)) {
                movable = false;
                return RopeBodyState{};
            }
            double mi = std::max(m.body->mass, 1e-4f);
            Vec3 d = m.com - com;
            double dd = Vec3::Dot(d, d);
            const double dv[3] = {d.x, d.y, d.z};
            // Moves each member's inertia from its own centre to the common one. A mass of 2
            // sitting 3 units away along x adds nothing about x, and 2 * 9 = 18 about y and about
            // z.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) inertia.m[i][j] += own.m[i][j] + mi * ((i == j ? dd : 0) - dv[i] * dv[j]);
            // The member's own spin plus its motion around the common centre. Velocities are taken
            // relative to the group's, so a group that only slides along has no angular momentum.
            angularMomentum += Times(own, m.w) + Vec3::Cross(d, (m.v - v) * static_cast<float>(mi));
        }
        M3 inverse;
        if (!Invert(inertia, inverse)) {
            movable = false;
            return RopeBodyState{};
        }
        s.centerOfMass = com;
        // The first member's rotation stands for the whole group, which turns as one. The list
        // cannot be empty here, since `movable` requires a member.
        s.rotation = members.front().body->transform().Rotation();
        s.linearVelocity = v;
        s.angularVelocity = Times(inverse, angularMomentum);
        s.inverseMass = static_cast<float>(1.0 / mass);
        for (int i = 0; i < 3; ++i)
            s.inverseInertia.row[i] = {static_cast<float>(inverse.m[i][0]), static_cast<float>(inverse.m[i][1]),
                                       static_cast<float>(inverse.m[i][2])};
        // A sleeping body is not moved by its step; the ropes must not expect it to fall.
        s.gravity = members.front().body->IsSleeping() ? Vec3{} : gravitySum / static_cast<float>(mass);
        s.linearDrag = static_cast<float>(drag / mass);
        s.angularDrag = static_cast<float>(angularDrag / mass);
        return s;
    }

    void AddVelocityChange(Vec3 linear, Vec3 angular) override {
        if (!movable) return;
        // A rigid motion of the whole group: every member gets the same turn, and the linear
        // change of its own point of the group. The linear part goes in as a force over the
        // coming physics step, which changes the velocity just as much, so that game code
        // reading Velocity() between steps sees the body's real motion rather than the speed
        // the ropes hand it in advance against gravity.
        for (const Member& m : members) {
            // Force times step over mass gives the velocity change, so the force is mass * change
            // / step: for a mass of 2, a change of 0.5 and a step of 0.02 it is 50. The mass floor
            // matches the one in ReadState, keeping both on the same figures.
            float mi = std::max(m.body->mass, 1e-4f);
            m.body->AddForce((linear + Vec3::Cross(angular, m.com - com)) * (mi / step), ForceMode::Force);
            // A load hanging still gets no turn; leaving it alone saves the physics world a sync.
            if (angular.SqrLength() > 1e-12f) m.body->SetAngularVelocity((m.w + angular) * kRad2Deg);
        }
    }
};

RopeService::RopeService(Engine& engine) : engine_(engine) {
    // The bodies the ropes pull live there; made first, as the ropes have always been.
    engine.Service<PhysicsService>();
}

RopeService::~RopeService() = default;

void RopeService::Add(SimRope& rope) {
    // A changed version makes GroupsStillHold fail, so the groups are gathered again on the next
    // step. Showing a rope that is already listed adds no second entry and keeps its place in the
    // order.
    ++ropesVersion_;
    Ref<SimRope> ref(&rope);
    if (std::find(ropes_.begin(), ropes_.end(), ref) == ropes_.end()) ropes_.push_back(ref);
}

void RopeService::Remove(SimRope& rope) {
    ++ropesVersion_;
    // References to ropes that no longer exist are swept out on the same pass.
    std::erase_if(ropes_, [&](const Ref<SimRope>& r) { return !r || r.get() == &rope; });
}

void RopeService::AddCollider(SimRopeColliderAdapter& adapter) {
    Ref<SimRopeColliderAdapter> ref(&adapter);
    if (std::find(colliderAdapters_.begin(), colliderAdapters_.end(), ref) == colliderAdapters_.end())
        colliderAdapters_.push_back(ref);
}

void RopeService::RemoveCollider(SimRopeColliderAdapter& adapter) {
    std::erase_if(colliderAdapters_, [&](const auto& r) { return !r || r.get() == &adapter; });
}

void RopeService::FixedStep(FixedPhase phase, float fixedDeltaTime) {
    if (phase == FixedPhase::Ropes) StepAll(fixedDeltaTime);
}

void RopeService::SceneLoaded() {
    // Builds the chains as soon as the scene is there, so positions and lengths can be read before
    // the first fixed step. Ropes shown later get theirs when the groups are gathered.
    for (const auto& ref : ropes_)
        if (SimRope* rope = ref.get(); Shown(rope)) rope->EnsureChain();
}

// Rebuilds the list from nothing on each step, so moved, resized or hidden colliders need no
// change tracking. Whatever the source, a collider reaches the solver as a box, a sphere or a
// capsule in world space.
void RopeService::GatherColliders() {
    colliders_.clear();
    // Dead references must go first, because the loop below follows each adapter that passes
    // Shown.
    std::erase_if(colliderAdapters_, [](const auto& r) { return !r; });
    for (const auto& adapter : colliderAdapters_) {
        if (!Shown(adapter.get())) continue;
        const float friction = std::max(adapter->friction, 0.0f);
        const Transform& t = adapter->transform();
        const Quat rot = t.Rotation();
        Vec3 scale = t.LossyScale();
        // A mirrored object has a negative scale, which would otherwise give negative extents and
        // radii.
        scale = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
        const float maxScale = std::max({scale.x, scale.y, scale.z});
        // Colliders are taken from the adapter's own object, not from its children. One adapter
        // can yield several shapes, which share its friction and position source.
        for (const auto& comp : adapter->gameObject().Components()) {
            auto* collider = dynamic_cast<Collider*>(comp.get());
            if (!Shown(collider) || collider->isTrigger) continue;
            RopeCollider c;
            c.friction = friction;
            c.rotation = rot;
            auto box = [&](Vec3 localCenter, Vec3 size) {
                c.shape = RopeCollider::Shape::Box;
                c.center = t.TransformPoint(localCenter);
                c.halfExtents = Vec3::Scale(size, scale) * 0.5f;
            };
            auto ball = [&](Vec3 localCenter, float r) {
                c.shape = RopeCollider::Shape::Sphere;
                c.center = t.TransformPoint(localCenter);
                // A sphere cannot be stretched, so the largest scale counts: radius 0.5 under a
                // scale of (1, 2, 3) becomes 1.5.
                c.radius = r * maxScale;
            };
            auto capsule = [&](Vec3 localCenter, float r, float height, CapsuleDirection dir) {
                c.shape = RopeCollider::Shape::Capsule;
                c.center = t.TransformPoint(localCenter);
                Vec3 axis = dir == CapsuleDirection::X ? Vec3::Right() : dir == CapsuleDirection::Z ? Vec3::Forward() : Vec3::Up();
                // Splits the scale into the part along the capsule and the parts across it. Radius
                // 0.5 and height 2 along y under a scale of (1, 2, 3) give a radius of 0.5 * 3 =
                // 1.5 and a half height of 2 - 1.5 = 0.5. The half height excludes the caps, and a
                // capsule wider than it is tall ends at 0, a plain sphere.
                float along = Vec3::Dot(scale, axis);
                Vec3 across = scale - Vec3::Scale(axis, scale);
                c.radius = r * std::max({across.x, across.y, across.z});
                c.halfHeight = std::max(0.0f, 0.5f * height * along - c.radius);
                // An extra turn lays the capsule's length, which runs along up, onto the chosen
                // axis before the object's own rotation is applied.
                c.rotation = rot * Quat::FromToRotation(Vec3::Up(), axis);
            };
            if (auto* b = dynamic_cast<BoxCollider*>(collider)) {
                box(b->center, b->size);
            } else if (auto* s = dynamic_cast<SphereCollider*>(collider)) {
                ball(s->center, s->radius);
            } else if (auto* cap = dynamic_cast<CapsuleCollider*>(collider)) {
                capsule(cap->center, cap->radius, cap->height, cap->direction);
            } else if (auto* mesh = dynamic_cast<MeshCollider*>(collider)) {
                if (!mesh->points.empty()) {
                    // A point mesh is replaced by its bounding box in local units, so ropes rest
                    // on the box and not in any hollow of the shape. Points from (0, 0, 0) to (2,
                    // 4, 2) give a centre of (1, 2, 1) and a size of (2, 4, 2).
                    Vec3 lo = mesh->points.front(), hi = lo;
                    for (Vec3 p : mesh->points) {
                        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                    }
                    box((lo + hi) * 0.5f, hi - lo);
                } else if (mesh->mesh == "sphere") {
                    ball({}, 0.5f);
                } else if (mesh->mesh == "capsule") {
                    capsule({}, 0.5f, 2, CapsuleDirection::Y);
                } else if (mesh->mesh == "cylinder") {
                    // The cylinder becomes a box too, so to a rope it has corners.
                    box({}, {1, 2, 1});
                } else if (mesh->mesh == "plane") {
                    box({}, {10, 0, 10});
                } else {
                    // Any other mesh name, including an unknown one, is treated as a unit cube.
                    box({}, {1, 1, 1});
                }
            } else {
                continue;
            }
            colliders_.push_back(c);
        }
    }
}

// One step in fixed order: refresh the groups, snapshot their bodies, place both ends of each
// rope, collect the colliders, then solve. The groups come first because the chains refer to them
// by index.
void RopeService::StepAll(float dt) {
    std::erase_if(ropes_, [](const Ref<SimRope>& r) { return !r; });
    if (ropes_.empty()) return;
    auto& physics = engine_.Service<PhysicsService>();
    const Vec3 g = physics.Gravity();
    const std::uint64_t physicsVersion = physics.StructureVersion();
    if (!GroupsStillHold(physicsVersion)) GatherGroups(physicsVersion);
    for (SimRope* rope : live_) rope->EnsureChain();

    while (groups_.size() < groupBodies_.size()) groups_.push_back(std::make_unique<BodyGroup>());
    links_.clear();
    for (size_t gi = 0; gi < groupBodies_.size(); ++gi) {
        BodyGroup& group = *groups_[gi];
        group.bodies.assign(groupBodies_[gi].begin(), groupBodies_[gi].end());
        const bool movable = !group.bodies.empty() && group.Prepare(g, dt);
        // One entry per group, even for a group that cannot be pulled, so that an index from
        // groupOf_ also fits links_. A null entry makes the rope's end follow its attachment
        // instead.
        links_.push_back(movable ? &group : nullptr);
    }

    chains_.clear();
    for (size_t i = 0; i < live_.size(); ++i) {
        SimRope* rope = live_[i];
        RopeChain& chain = *rope->chain_;
        chain.SetHang(rope->HangPosition());
        const int group = groupOf_[i];
        // The end is set anew on each step, so a rope can change between hanging free, pulling a
        // body and being pinned as its attachment or the body's kind changes.
        if (!rope->attachedTo) chain.FreeEnd();
        else if (group >= 0 && links_[group]) chain.AttachEndToBody(group, rope->AttachPosition());
        else chain.PinEnd(rope->AttachPosition());
        chains_.push_back(&chain);
    }

    GatherColliders();
    RopeStepSettings settings;
    settings.substeps = std::max(substeps, 1);
    // The rope particles fall under this service's own gravity, while the groups were prepared
    // with the physics world's.
    settings.gravity = gravity;
    solver_.Step(dt, chains_, links_, colliders_, settings);
    ++steps_;
}

bool RopeService::GroupsStillHold(std::uint64_t physicsVersion) const {
    // Everything GatherGroups read, compared with what it found: plain values and pointer
    // compares, no component searches. Cached pointers are only followed while nothing they
    // point at can have died: a destroyed body or joint changes the physics world's version, a
    // destroyed adapter this service's.
    if (!groupsGathered_ || physicsVersion != physicsVersionSeen_ || ropesVersion_ != ropesVersionSeen_) return false;
    if (ropesSeen_.size() != ropes_.size()) return false;
    // Counts shown ropes separately, because seen_ has a record for those alone while ropesSeen_
    // has one for every listed rope.
    std::size_t live = 0;
    for (std::size_t i = 0; i < ropes_.size(); ++i) {
        SimRope* rope = ropes_[i].get();
        const bool shown = Shown(rope);
        if (rope != ropesSeen_[i].rope || shown != ropesSeen_[i].shown) return false;
        if (!shown) continue;
        const RopeSeen& r = seen_[live++];
        if (rope->attachedTo.get() != r.tool) return false;
        if (!r.tool) continue;
        if (r.adapter && (Shown(r.adapter) != r.adapterShown || r.adapter->kinematicForParticles != r.kinematicForParticles))
            return false;
        // The same way up from the tool to its body (or to the top of the scene).
        const Transform* t = r.tool;
        for (std::size_t k = r.chainBegin; k < r.chainEnd; ++k, t = t->Parent())
            if (t != chainSeen_[k]) return false;
        // Without a body, the recorded path ran to the top of the scene, so a parent left over
        // means that something was placed above it. When a body was found the path ends there, and
        // what lies above does not matter.
        if (!r.body && t) return false;
        if (r.body && (!Shown(r.body) || r.body->isKinematic != r.bodyKinematic)) return false;
    }
    // A joint may start or stop holding, or be pointed at another body, without any rope changing,
    // and each of these alters which bodies move together.
    for (const JointSeen& j : jointsSeen_) {
        Rigidbody* other = j.joint->connectedBody.get();
        if ((Shown(j.joint) && j.joint->IsHolding()) != j.holding || other != j.other || (other && Shown(other) != j.otherShown))
            return false;
    }
    return true;
}

void RopeService::GatherGroups(std::uint64_t physicsVersion) {
    // Which ropes pull which bodies: a body and everything its own fixed joints hold, and
    // groups that share a body merged, keeping first-seen order. Gathered again only when
    // something it depends on changed (GroupsStillHold); the lists keep their memory.
    live_.clear();
    groupOf_.clear();
    for (auto& bodies : groupBodies_) bodies.clear();
    ropesSeen_.clear();
    seen_.clear();
    chainSeen_.clear();
    jointsSeen_.clear();
    groupsGathered_ = true;
    physicsVersionSeen_ = physicsVersion;
    ropesVersionSeen_ = ropesVersion_;
    std::size_t groups = 0;
    // Borrowed member storage, cleared for each rope, so that gathering does not allocate a new
    // list every time.
    std::vector<Rigidbody*>& group = pulled_;
    for (const auto& ref : ropes_) {
        SimRope* rope = ref.get();
        ropesSeen_.push_back({rope, Shown(rope)});
        if (!Shown(rope)) continue;
        rope->EnsureChain();
        live_.push_back(rope);
        group.clear();
        RopeSeen seen;
        seen.tool = rope->attachedTo.get();
        // Each rope owns a slice of the shared chainSeen_ list, from chainBegin up to but not
        // including chainEnd. The slice is empty for a rope without an attachment.
        seen.chainBegin = seen.chainEnd = chainSeen_.size();
        if (Transform* tool = seen.tool) {
            auto* adapter = tool->gameObject().GetComponent<SimRopeBodyAdapter>();
            Rigidbody* rb = nullptr;
            // Climbs from the attachment to the nearest shown Rigidbody, passing over hidden ones.
            // Each transform visited is recorded, the body's own included, so that a change of
            // parent can be detected.
            for (Transform* t = tool; t && !rb; t = t->Parent()) {
                chainSeen_.push_back(t);
                auto* found = t->gameObject().GetComponent<Rigidbody>();
                if (Shown(found)) rb = found;
            }
            seen.chainEnd = chainSeen_.size();
            seen.adapter = adapter;
            seen.adapterShown = Shown(adapter);
            seen.kinematicForParticles = adapter && adapter->kinematicForParticles;
            seen.body = rb;
            seen.bodyKinematic = rb && rb->isKinematic;
            // The rope pulls only with a shown adapter that allows it and a dynamic body. In all
            // other cases the group stays empty, and the rope's end just follows the attachment.
            if (Shown(adapter) && !adapter->kinematicForParticles && rb && !rb->isKinematic) {
                group.push_back(rb);
                // The list grows while it is walked, which is why it goes by index. If A carries a
                // joint to B and B one to C, it becomes A, then A B, then A B C. Joints are
                // followed from the body that carries them, and the duplicate check stops a ring
                // of joints from looping for ever.
                for (size_t k = 0; k < group.size(); ++k) {
                    for (const auto& comp : group[k]->gameObject().Components()) {
                        auto* joint = dynamic_cast<FixedJoint*>(comp.get());
                        if (!joint) continue;
                        Rigidbody* other = joint->connectedBody.get();
                        const bool holding = Shown(joint) && joint->IsHolding();
                        // Recorded before the holding test, so that a joint not yet in the world
                        // is watched too and the groups are gathered again once it holds.
                        jointsSeen_.push_back({joint, holding, other, Shown(other)});
                        if (!holding) continue;
                        if (Shown(other) && std::find(group.begin(), group.end(), other) == group.end())
                            group.push_back(other);
                    }
                }
            }
        }
        seen_.push_back(seen);
        // Minus one marks a rope that pulls nothing. It is still added, to keep groupOf_ in line
        // with live_.
        if (group.empty()) {
            groupOf_.push_back(-1);
            continue;
        }
        int target = -1;
        for (size_t gi = 0; gi < groups; ++gi)
            for (Rigidbody* rb : group)
                if (std::find(groupBodies_[gi].begin(), groupBodies_[gi].end(), rb) != groupBodies_[gi].end())
                    target = static_cast<int>(gi);
        if (target < 0) {
            // Takes a list left over from an earlier gathering, emptied at the start, and adds a
            // new one only when these run out.
            target = static_cast<int>(groups++);
            if (groupBodies_.size() < groups) groupBodies_.emplace_back();
        }
        auto& merged = groupBodies_[target];
        for (Rigidbody* rb : group)
            if (std::find(merged.begin(), merged.end(), rb) == merged.end()) merged.push_back(rb);
        groupOf_.push_back(target);
    }
    // A rope can bridge two groups made earlier (rare: two loads joined through a third body).
    for (size_t a = 0; a < groups; ++a)
        for (size_t b = a + 1; b < groups; ++b) {
            auto& first = groupBodies_[a];
            auto& second = groupBodies_[b];
            bool shared = std::any_of(second.begin(), second.end(), [&](Rigidbody* rb) {
                return std::find(first.begin(), first.end(), rb) != first.end();
            });
            if (!shared) continue;
            for (Rigidbody* rb : second)
                if (std::find(first.begin(), first.end(), rb) == first.end()) first.push_back(rb);
            // The merged list is emptied and not erased, since erasing would shift the indices
            // already stored in groupOf_. StepAll gives the empty group a null link.
            second.clear();
            for (int& gi : groupOf_)
                if (gi == static_cast<int>(b)) gi = static_cast<int>(a);
        }
    groupBodies_.resize(groups);
}

}  // namespace hoist
