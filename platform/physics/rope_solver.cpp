// Sections: [SECTION] Double-precision helpers, [SECTION] Bodies within a step,
//           [SECTION] Colliders, [SECTION] Rope chain, [SECTION] Stepping.

#include "platform/physics/rope_solver.h"

#include <algorithm>
#include <cmath>

namespace hoist {

namespace {

using D3 = RopeVec3d;
constexpr double kTiny = 1e-12;

// [SECTION] Double-precision helpers

D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
D3 operator/(D3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
D3& operator+=(D3& a, D3 b) { return a = a + b; }
D3& operator-=(D3& a, D3 b) { return a = a - b; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(D3 a) { return std::sqrt(Dot(a, a)); }
D3 Lerp(D3 a, D3 b, double t) { return a + (b - a) * t; }
D3 ToD(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 ToF(D3 v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

struct DQuat {
    double x = 0, y = 0, z = 0, w = 1;
};
DQuat ToD(Quat q) { return {q.x, q.y, q.z, q.w}; }
DQuat Mul(DQuat a, DQuat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
DQuat Conj(DQuat q) { return {-q.x, -q.y, -q.z, q.w}; }
DQuat Normalised(DQuat q) {
    double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return n > 0 ? DQuat{q.x / n, q.y / n, q.z / n, q.w / n} : DQuat{};
}
D3 Rotate(DQuat q, D3 v) {
    D3 u{q.x, q.y, q.z};
    D3 t = Cross(u, v) * 2.0;
    return v + t * q.w + Cross(u, t);
}
// First-order turn by a small angle vector (radians), renormalised.
DQuat Turned(DQuat q, D3 angle) {
    DQuat dq = Mul(DQuat{angle.x, angle.y, angle.z, 0}, q);
    return Normalised({q.x + 0.5 * dq.x, q.y + 0.5 * dq.y, q.z + 0.5 * dq.z, q.w + 0.5 * dq.w});
}

struct DMat3 {
    D3 row[3];
    D3 operator*(D3 v) const { return {Dot(row[0], v), Dot(row[1], v), Dot(row[2], v)}; }
};
DMat3 ToD(const RopeMat3& m) { return {{ToD(m.row[0]), ToD(m.row[1]), ToD(m.row[2])}}; }

// [SECTION] Bodies within a step

// A body's motion within one step. The ropes move this copy substep by substep; the real body
// is then given the velocity that takes its own step to the same pose.
struct BodyProxy {
    RopeBodyLink* link = nullptr;
    RopeBodyState start;
    DMat3 inverseInertia;
    D3 x0, x, xPrev, v, w;
    DQuat q0, q, qPrev;
    bool dynamic = false;
    bool pulled = false;  // some rope acted on it this step
    // Tether corrections gathered from every rope on this body in one substep.
    D3 sumMove, sumTurn;
    int count = 0;
};

double GeneralisedInverseMass(const BodyProxy& b, D3 r, D3 n) {
    D3 rn = Cross(r, n);
    return b.start.inverseMass + Dot(rn, b.inverseInertia * rn);
}

// Moves the body as a positional impulse `p` (kg units) at arm `r` from its centre would.
void Push(BodyProxy& b, D3 r, D3 p) {
    b.x += p * b.start.inverseMass;
    b.q = Turned(b.q, b.inverseInertia * Cross(r, p));
}

// [SECTION] Colliders

// Whether a particle of `radius` at p overlaps the collider; if so the outward normal and depth.
bool Penetration(const RopeCollider& c, D3 p, double radius, D3& normal, double& depth) {
    DQuat q = ToD(c.rotation);
    D3 local = Rotate(Conj(q), p - ToD(c.center));
    D3 nLocal;
    double dist = 0;
    switch (c.shape) {
        case RopeCollider::Shape::Sphere:
        case RopeCollider::Shape::Capsule: {
            D3 axisPoint;
            if (c.shape == RopeCollider::Shape::Capsule) axisPoint.y = std::clamp<double>(local.y, -c.halfHeight, c.halfHeight);
            D3 d = local - axisPoint;
            double len = Length(d);
            if (len >= c.radius + radius) return false;
            nLocal = len > kTiny ? d / len : D3{0, 1, 0};
            dist = len - c.radius;
            break;
        }
        case RopeCollider::Shape::Box: {
            D3 e = ToD(c.halfExtents);
            D3 clamped{std::clamp(local.x, -e.x, e.x), std::clamp(local.y, -e.y, e.y), std::clamp(local.z, -e.z, e.z)};
            D3 d = local - clamped;
            double len = Length(d);
            if (len > kTiny) {
                if (len >= radius) return false;
                nLocal = d / len;
                dist = len;
            } else {
                // Inside: leave through the nearest face.
                double fx = e.x - std::fabs(local.x), fy = e.y - std::fabs(local.y), fz = e.z - std::fabs(local.z);
                if (fx <= fy && fx <= fz) {
                    nLocal = {local.x < 0 ? -1.0 : 1.0, 0, 0};
                    dist = -fx;
                } else if (fy <= fz) {
                    nLocal = {0, local.y < 0 ? -1.0 : 1.0, 0};
                    dist = -fy;
                } else {
                    nLocal = {0, 0, local.z < 0 ? -1.0 : 1.0};
                    dist = -fz;
                }
            }
            break;
        }
    }
    normal = Rotate(q, nLocal);
    depth = radius - dist;
    return depth > 0;
}

}  // namespace

RopeMat3 RopeMat3::Rotated(Quat r, const RopeMat3& m) {
    // Column j of R is the rotated axis j; the result is R M R^T.
    Vec3 axis[3] = {r * Vec3::Right(), r * Vec3::Up(), r * Vec3::Forward()};
    float R[3][3], M[3][3];
    for (int i = 0; i < 3; ++i) {
        R[0][i] = axis[i].x;
        R[1][i] = axis[i].y;
        R[2][i] = axis[i].z;
        M[i][0] = m.row[i].x;
        M[i][1] = m.row[i].y;
        M[i][2] = m.row[i].z;
    }
    RopeMat3 out = Zero();
    for (int i = 0; i < 3; ++i) {
        float row[3];
        for (int k = 0; k < 3; ++k) {
            float sum = 0;
            for (int j = 0; j < 3; ++j)
                for (int l = 0; l < 3; ++l) sum += R[i][j] * M[j][l] * R[k][l];
            row[k] = sum;
        }
        out.row[i] = {row[0], row[1], row[2]};
    }
    return out;
}

// [SECTION] Rope chain

namespace {
// A length in [0, kMaxLength]; NaN counts as 0.
float BoundedLength(float length) {
    return length >= 0 ? std::min(length, RopeChain::kMaxLength) : 0.0f;
}
}  // namespace

RopeChain::RopeChain(const RopeDef& def, Vec3 hang, Vec3 end) : def_(def) {
    // Content decides these numbers: the chain's memory and its cost per step stay bounded
    // whatever a scene file says.
    def_.restLength = BoundedLength(def_.restLength);
    if (!(def_.spacing >= kMinSpacing)) def_.spacing = kMinSpacing;
    def_.spacing = std::max(def_.spacing, def_.restLength / (kMaxParticles - 2));
    targetLength_ = def_.restLength;
    particleInvMass_ = 1.0f / std::max(def_.massPerLength * def_.spacing, 1e-6f);
    const double s = def_.spacing, length = def_.restLength;
    int segments = 1;
    if (length >= 0.5 * s) segments = 1 + static_cast<int>(std::floor((length - 0.5 * s) / s));
    topRest_ = length - (segments - 1) * s;
    x_.resize(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        double along = i == 0 ? 0 : topRest_ + (i - 1) * s;
        double f = length > kTiny ? along / length : static_cast<double>(i) / segments;
        x_[i] = Lerp(ToD(hang), ToD(end), f);
    }
    prev_ = x_;
    v_.assign(x_.size(), D3{});
    drawn_.resize(x_.size());
    for (size_t i = 0; i < x_.size(); ++i) drawn_[i] = ToF(x_[i]);
    hangTarget_ = hang;
    endTarget_ = end;
}

void RopeChain::PinEnd(Vec3 world) {
    endMode_ = EndMode::Pinned;
    endTarget_ = world;
    body_ = -1;
}

void RopeChain::AttachEndToBody(int body, Vec3 world) {
    endMode_ = EndMode::Body;
    body_ = body;
    bodyPointWorld_ = world;
}

void RopeChain::FreeEnd() {
    endMode_ = EndMode::Free;
    body_ = -1;
}

void RopeChain::SetRestLength(float length) { targetLength_ = BoundedLength(length); }

float RopeChain::SimulatedRestLength() const {
    return static_cast<float>(topRest_ + (static_cast<double>(x_.size()) - 2) * def_.spacing);
}

float RopeChain::PathLength() const {
    double sum = 0;
    for (size_t i = 1; i < x_.size(); ++i) sum += Length(x_[i] - x_[i - 1]);
    return static_cast<float>(sum);
}

void RopeChain::Retopologise(double length) {
    const double s = def_.spacing;
    topRest_ = length - (static_cast<double>(x_.size()) - 2) * s;
    // The band [0.5, 1.5] x spacing gives hysteresis: a rope worked back and forth around one
    // length does not add and drop the same particle every substep.
    while (topRest_ > 1.5 * s && x_.size() < static_cast<size_t>(kMaxParticles)) {
        InsertBelowTop();
        topRest_ -= s;
    }
    while (topRest_ < 0.5 * s && x_.size() > 2) {
        RemoveBelowTop();
        topRest_ += s;
    }
}

void RopeChain::InsertBelowTop() {
    // Split the top segment where the new particle lies on the rope as it is: one spacing of
    // rest length below it, the remainder above. Nothing below moves.
    const double f = (topRest_ - def_.spacing) / topRest_;
    x_.insert(x_.begin() + 1, Lerp(x_[0], x_[1], f));
    prev_.insert(prev_.begin() + 1, Lerp(prev_[0], prev_[1], f));
    v_.insert(v_.begin() + 1, v_[1] * f);
}

void RopeChain::RemoveBelowTop() {
    x_.erase(x_.begin() + 1);
    prev_.erase(prev_.begin() + 1);
    v_.erase(v_.begin() + 1);
}

// [SECTION] Stepping

struct RopeStepper {
    struct RopeWork {
        RopeChain* rope = nullptr;
        D3 hangFrom, hangTo, endFrom, endTo;
        double lengthFrom = 0, lengthTo = 0;
        BodyProxy* body = nullptr;
        D3 arm;                  // attachment point in the body's frame, from its centre of mass
        double pulled = 0;       // sum of |lambda| on the end this step
        double tetherLambda = 0;
    };

    static D3 BodyPoint(const RopeWork& r) { return r.body->x + Rotate(r.body->q, r.arm); }

    static void Step(float dtf, const std::vector<RopeChain*>& ropes, const std::vector<RopeBodyLink*>& links,
                     const std::vector<RopeCollider>& colliders, const RopeStepSettings& settings,
                     std::vector<BodyProxy>& bodies, std::vector<RopeWork>& work) {
        if (dtf <= 0) return;
        const double dt = dtf;
        const int substeps = std::max(settings.substeps, 1);
        const double h = dt / substeps;

        bodies.assign(links.size(), BodyProxy{});
        for (size_t i = 0; i < links.size(); ++i) {
            BodyProxy& b = bodies[i];
            b.link = links[i];
            if (!b.link) continue;
            b.start = b.link->ReadState();
            b.inverseInertia = ToD(b.start.inverseInertia);
            b.x0 = b.x = ToD(b.start.centerOfMass);
            b.q0 = b.q = Normalised(ToD(b.start.rotation));
            b.v = ToD(b.start.linearVelocity);
            b.w = ToD(b.start.angularVelocity);
            b.dynamic = b.start.inverseMass > 0;
        }

        work.clear();
        for (RopeChain* rope : ropes) {
            if (!rope) continue;
            RopeWork r;
            r.rope = rope;
            r.hangFrom = rope->x_.front();
            r.hangTo = ToD(rope->hangTarget_);
            r.endFrom = rope->x_.back();
            r.endTo = ToD(rope->endTarget_);
            r.lengthFrom = rope->SimulatedRestLength();
            r.lengthTo = rope->targetLength_;
            if (rope->def_.maxLengthSpeed > 0)
                r.lengthTo = MoveTowards(static_cast<float>(r.lengthFrom), rope->targetLength_,
                                         rope->def_.maxLengthSpeed * dtf);
            if (rope->endMode_ == RopeChain::EndMode::Body) {
                const int i = rope->body_;
                BodyProxy* b = i >= 0 && i < static_cast<int>(bodies.size()) ? &bodies[i] : nullptr;
                if (b && b->link && b->dynamic) {
                    r.body = b;
                    r.arm = Rotate(Conj(b->q), ToD(rope->bodyPointWorld_) - b->x);
                } else {
                    // A body the rope cannot move: the end just follows its point.
                    r.endTo = ToD(rope->bodyPointWorld_);
                }
            }
            work.push_back(r);
        }

        // A body that starts the step beyond its ropes' reach (the physics step moved it, or a
        // rope was just shortened at once) is first put back without giving it speed: turned
        // into velocity over one tiny substep the correction would fling the load upwards.
        // Not counted in the tension: it moves the body without speeding it up.
        for (int i = 0; i < 4; ++i) Tethers(work, bodies, h, false);

        for (int k = 0; k < substeps; ++k) {
            const double t = static_cast<double>(k + 1) / substeps;
            for (BodyProxy& b : bodies) {
                if (!b.dynamic) continue;
                b.xPrev = b.x;
                b.qPrev = b.q;
                b.v = (b.v + ToD(b.start.gravity) * h) / (1 + b.start.linearDrag * h);
                b.w = b.w / (1 + b.start.angularDrag * h);
                b.x += b.v * h;
                b.q = Turned(b.q, b.w * h);
            }
            for (RopeWork& r : work) Chain(r, t, h, colliders, settings);
            Tethers(work, bodies, h, true);
            for (BodyProxy& b : bodies) {
                if (!b.dynamic) continue;
                b.v = (b.x - b.xPrev) / h;
                DQuat dq = Mul(b.q, Conj(b.qPrev));
                b.w = D3{dq.x, dq.y, dq.z} * ((dq.w < 0 ? -2.0 : 2.0) / h);
            }
            for (RopeWork& r : work) {
                RopeChain& c = *r.rope;
                const size_t n = c.x_.size() - 1;
                const size_t lastFree = c.endMode_ == RopeChain::EndMode::Free ? n : n - 1;
                for (size_t i = 1; i <= lastFree; ++i) c.v_[i] = (c.x_[i] - c.prev_[i]) / h;
                if (r.body) c.x_[n] = BodyPoint(r);
            }
        }

        // The body's own step will move it by its velocity after gravity and drag. Matching the
        // pose rather than handing over the final velocity matters: a body that ends each step a
        // little short of where the rope held it (drag or rounding the copy did not share) would
        // build up slack while the rope pays out, drop into it and be caught with a jolt, again
        // and again.
        for (BodyProxy& b : bodies) {
            if (!b.dynamic || !b.pulled) continue;
            const RopeBodyState& s = b.start;
            D3 linear = (b.x - b.x0) / dt * (1 + s.linearDrag * dt) - ToD(s.linearVelocity) - ToD(s.gravity) * dt;
            DQuat dq = Mul(b.q, Conj(b.q0));
            if (dq.w < 0) dq = {-dq.x, -dq.y, -dq.z, -dq.w};
            D3 axis{dq.x, dq.y, dq.z};
            double sine = Length(axis);
            D3 turn = sine > kTiny ? axis * (2.0 * std::atan2(sine, dq.w) / sine) : axis * 2.0;
            D3 angular = turn / dt * (1 + s.angularDrag * dt) - ToD(s.angularVelocity);
            b.link->AddVelocityChange(ToF(linear), ToF(angular));
        }
        for (RopeWork& r : work) {
            RopeChain& c = *r.rope;
            c.tension_ = static_cast<float>(r.pulled / (h * dt));
            if (r.body) c.bodyPointWorld_ = ToF(BodyPoint(r));
            c.drawn_.resize(c.x_.size());
            for (size_t i = 0; i < c.x_.size(); ++i) c.drawn_[i] = ToF(c.x_[i]);
        }
    }

    // One substep of one rope's own constraints: ends moved, particles predicted, neighbours
    // and tethers to the hang point solved, colliders pushed out of.
    static void Chain(RopeWork& r, double t, double h, const std::vector<RopeCollider>& colliders,
                      const RopeStepSettings& settings) {
        RopeChain& c = *r.rope;
        const RopeDef& def = c.def_;
        const double h2 = h * h;

        c.prev_[0] = c.x_[0];
        c.x_[0] = Lerp(r.hangFrom, r.hangTo, t);
        c.Retopologise(r.lengthFrom + (r.lengthTo - r.lengthFrom) * t);

        const size_t n = c.x_.size() - 1;
        using Mode = RopeChain::EndMode;
        const Mode mode = r.body ? Mode::Body : (c.endMode_ == Mode::Free ? Mode::Free : Mode::Pinned);
        const double wp = c.particleInvMass_;
        const double keep = 1.0 / (1.0 + def.damping * h);
        const D3 g = ToD(settings.gravity);
        const size_t lastFree = mode == Mode::Free ? n : n - 1;
        for (size_t i = 1; i <= lastFree; ++i) {
            c.prev_[i] = c.x_[i];
            c.v_[i] = (c.v_[i] + g * h) * keep;
            c.x_[i] += c.v_[i] * h;
        }
        if (mode == Mode::Pinned) {
            c.prev_[n] = c.x_[n];
            c.x_[n] = Lerp(r.endFrom, r.endTo, t);
        } else if (mode == Mode::Body) {
            c.prev_[n] = c.x_[n];
            c.x_[n] = BodyPoint(r);
        }

        // Neighbours. A rope resists stretching only: a slack or bunched rope (a long piece paid
        // out at once, say) just falls into shape instead of springing apart.
        auto segment = [&](size_t i) {
            const double rest = i == 0 ? c.topRest_ : def.spacing;
            D3 d = c.x_[i + 1] - c.x_[i];
            double len = Length(d);
            double C = len - rest;
            if (C <= 0 || len < kTiny) return;
            D3 dir = d / len;
            double wa = i == 0 ? 0 : wp;
            double wb = wp;
            const bool toEnd = i + 1 == n;
            if (toEnd && mode == Mode::Pinned) wb = 0;
            const bool onBody = toEnd && mode == Mode::Body;
            if (onBody) wb = GeneralisedInverseMass(*r.body, c.x_[n] - r.body->x, dir);
            double alpha = def.stretchCompliance * rest / h2;
            double denom = wa + wb + alpha;
            if (denom <= 0) return;
            double lambda = -C / denom;
            c.x_[i] -= dir * (wa * lambda);
            if (onBody) {
                Push(*r.body, c.x_[n] - r.body->x, dir * lambda);
                r.body->pulled = true;
                c.x_[n] = BodyPoint(r);
            } else {
                c.x_[i + 1] += dir * (wb * lambda);
            }
            if (toEnd) r.pulled += std::fabs(lambda);
        };
        const int iterations = std::max(settings.iterations, 1);
        for (int pass = 0; pass < iterations; ++pass) {
            segment(0);
            // Between two free particles: first every other segment, then the rest. No two segments
            // of one pass share a particle, so the square roots do not wait on each other, and the
            // tethers below make up for the looser order.
            {
                const double s = def.spacing, s2 = s * s;
                const double share = wp / (2 * wp + def.stretchCompliance * s / h2);
                for (size_t parity = 0; parity < 2; ++parity)
                    for (size_t i = 1 + parity; i + 1 < n; i += 2) {
                        D3 d = c.x_[i + 1] - c.x_[i];
                        double len2 = Dot(d, d);
                        if (len2 <= s2) continue;
                        double len = std::sqrt(len2);
                        D3 move = d * (share * (len - s) / len);
                        c.x_[i] += move;
                        c.x_[i + 1] -= move;
                    }
            }
            if (n >= 2) segment(n - 1);

            // Tethers: no particle farther from the hang point than the rope above it.
            {
                const D3 top = c.x_[0];
                const double alphaPerLength = def.stretchCompliance / h2;
                for (size_t i = 1; i <= lastFree; ++i) {
                    const double reach = c.topRest_ + (static_cast<double>(i) - 1) * def.spacing;
                    D3 d = c.x_[i] - top;
                    double len2 = Dot(d, d);
                    if (len2 <= reach * reach) continue;
                    double len = std::sqrt(len2);
                    double share = wp / (wp + alphaPerLength * reach);
                    c.x_[i] -= d * (share * (len - reach) / len);
                }
            }
        }

        if (colliders.empty()) return;
        for (size_t i = 1; i <= lastFree; ++i) {
            for (const RopeCollider& col : colliders) {
                D3 normal;
                double depth;
                if (!Penetration(col, c.x_[i], def.radius, normal, depth)) continue;
                c.x_[i] += normal * depth;
                // Coulomb friction: the sliding this substep is taken back up to friction x the
                // push out, so a steep surface still lets the rope slide off.
                D3 moved = c.x_[i] - c.prev_[i];
                D3 slide = moved - normal * Dot(moved, normal);
                double slideLen = Length(slide);
                double hold = std::max<double>(col.friction, 0) * depth;
                if (slideLen > kTiny) c.x_[i] -= slide * std::min(1.0, hold / slideLen);
            }
        }
    }

    // The rope-length tether of every rope on a body, solved together: each rope's correction is
    // worked out from the same pose and the body moves by their mean, so the ropes on a body
    // share its weight evenly rather than by the order they come in.
    static void Tethers(std::vector<RopeWork>& work, std::vector<BodyProxy>& bodies, double h, bool measure) {
        for (RopeWork& r : work) {
            r.tetherLambda = 0;
            if (!r.body) continue;
            RopeChain& c = *r.rope;
            const double length = c.SimulatedRestLength();
            D3 p = BodyPoint(r);
            D3 d = p - c.x_[0];
            double len = Length(d);
            if (len <= length || len < kTiny) continue;
            D3 dir = d / len;
            D3 arm = p - r.body->x;
            double alpha = c.def_.stretchCompliance * length / (h * h);
            double lambda = -(len - length) / (GeneralisedInverseMass(*r.body, arm, dir) + alpha);
            D3 push = dir * lambda;
            r.body->sumMove += push * r.body->start.inverseMass;
            r.body->sumTurn += r.body->inverseInertia * Cross(arm, push);
            r.body->count += 1;
            r.body->pulled = true;
            r.tetherLambda = lambda;
        }
        if (measure)
            for (RopeWork& r : work)
                if (r.body && r.tetherLambda != 0) r.pulled += std::fabs(r.tetherLambda) / r.body->count;
        for (BodyProxy& b : bodies) {
            if (b.count == 0) continue;
            b.x += b.sumMove / b.count;
            b.q = Turned(b.q, b.sumTurn / b.count);
            b.sumMove = b.sumTurn = D3{};
            b.count = 0;
        }
        for (RopeWork& r : work)
            if (r.body) r.rope->x_.back() = BodyPoint(r);
    }
};

struct RopeSolver::Scratch {
    std::vector<BodyProxy> bodies;
    std::vector<RopeStepper::RopeWork> work;
};

RopeSolver::RopeSolver() : scratch_(std::make_unique<Scratch>()) {}
RopeSolver::~RopeSolver() = default;

void RopeSolver::Step(float dt, const std::vector<RopeChain*>& ropes, const std::vector<RopeBodyLink*>& bodies,
                      const std::vector<RopeCollider>& colliders, const RopeStepSettings& settings) {
    RopeStepper::Step(dt, ropes, bodies, colliders, settings, scratch_->bodies, scratch_->work);
}

void StepRopes(float dt, const std::vector<RopeChain*>& ropes, const std::vector<RopeBodyLink*>& bodies,
               const std::vector<RopeCollider>& colliders, const RopeStepSettings& settings) {
    RopeSolver solver;
    solver.Step(dt, ropes, bodies, colliders, settings);
}

}  // namespace hoist
