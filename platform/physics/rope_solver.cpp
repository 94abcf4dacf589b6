// Sections: [SECTION] Double-precision helpers, [SECTION] Bodies within a step,
//           [SECTION] Colliders, [SECTION] Rope chain, [SECTION] Stepping.

#include "platform/physics/rope_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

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
    if (!(n > 0)) return DQuat{};
    const double inv = 1.0 / n;
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}
D3 Rotate(DQuat q, D3 v) {
    D3 u{q.x, q.y, q.z};
    D3 t = Cross(u, v) * 2.0;
    return v + t * q.w + Cross(u, t);
}
// First-order turn by a small angle vector (radians), not renormalised: a rope's pushes
// within a substep turn a body by tiny angles, and the substep renormalises once at its end.
DQuat TurnedBy(DQuat q, D3 angle) {
    DQuat dq = Mul(DQuat{angle.x, angle.y, angle.z, 0}, q);
    return {q.x + 0.5 * dq.x, q.y + 0.5 * dq.y, q.z + 0.5 * dq.z, q.w + 0.5 * dq.w};
}


struct DMat3 {
    D3 row[3];
    D3 operator*(D3 v) const { return {Dot(row[0], v), Dot(row[1], v), Dot(row[2], v)}; }
};
DMat3 ToD(const RopeMat3& m) { return {{ToD(m.row[0]), ToD(m.row[1]), ToD(m.row[2])}}; }


// [SECTION] Two doubles at a time
// The chain's loops work on two particles (or two segments) at once: SSE2 on x86-64, SIMD128
// in a WebAssembly build that enables it, else a plain pair. Each lane does exactly the
// operations a plain double would (no fused multiply-add), so every build steps a rope to the
// same bits and a replay keeps its hash.

#if defined(__SSE2__)
struct D2 {
    __m128d v;
};
inline D2 Load(const double* p) { return {_mm_loadu_pd(p)}; }
inline D2 LoadOne(const double* p) { return {_mm_load1_pd(p)}; }
inline void Store(double* p, D2 a) { _mm_storeu_pd(p, a.v); }
inline void StoreOne(double* p, D2 a) { _mm_store_sd(p, a.v); }
inline D2 Splat(double s) { return {_mm_set1_pd(s)}; }
inline D2 Pair(double first, double second) { return {_mm_set_pd(second, first)}; }
inline D2 operator+(D2 a, D2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline D2 operator-(D2 a, D2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline D2 operator*(D2 a, D2 b) { return {_mm_mul_pd(a.v, b.v)}; }
inline D2 operator/(D2 a, D2 b) { return {_mm_div_pd(a.v, b.v)}; }
inline D2 Sqrt(D2 a) { return {_mm_sqrt_pd(a.v)}; }
/// `value` in the lanes where a > b, 0 in the others.
inline D2 WhereGreater(D2 value, D2 a, D2 b) { return {_mm_and_pd(value.v, _mm_cmpgt_pd(a.v, b.v))}; }
/// a where a > b, else b.
inline D2 Max(D2 a, D2 b) { return {_mm_max_pd(a.v, b.v)}; }
/// Whether a > b in either lane.
inline bool AnyGreater(D2 a, D2 b) { return _mm_movemask_pd(_mm_cmpgt_pd(a.v, b.v)) != 0; }
/// (lo[0], hi[0]) and (lo[1], hi[1]).
inline D2 Firsts(D2 lo, D2 hi) { return {_mm_unpacklo_pd(lo.v, hi.v)}; }
inline D2 Seconds(D2 lo, D2 hi) { return {_mm_unpackhi_pd(lo.v, hi.v)}; }
#elif defined(__wasm_simd128__)
struct D2 {
    v128_t v;
};
inline D2 Load(const double* p) { return {wasm_v128_load(p)}; }
inline D2 LoadOne(const double* p) { return {wasm_v128_load64_splat(p)}; }
inline void Store(double* p, D2 a) { wasm_v128_store(p, a.v); }
inline void StoreOne(double* p, D2 a) { wasm_v128_store64_lane(p, a.v, 0); }
inline D2 Splat(double s) { return {wasm_f64x2_splat(s)}; }
inline D2 Pair(double first, double second) { return {wasm_f64x2_make(first, second)}; }
inline D2 operator+(D2 a, D2 b) { return {wasm_f64x2_add(a.v, b.v)}; }
inline D2 operator-(D2 a, D2 b) { return {wasm_f64x2_sub(a.v, b.v)}; }
inline D2 operator*(D2 a, D2 b) { return {wasm_f64x2_mul(a.v, b.v)}; }
inline D2 operator/(D2 a, D2 b) { return {wasm_f64x2_div(a.v, b.v)}; }
inline D2 Sqrt(D2 a) { return {wasm_f64x2_sqrt(a.v)}; }
inline D2 WhereGreater(D2 value, D2 a, D2 b) { return {wasm_v128_and(value.v, wasm_f64x2_gt(a.v, b.v))}; }
inline D2 Max(D2 a, D2 b) { return {wasm_v128_bitselect(a.v, b.v, wasm_f64x2_gt(a.v, b.v))}; }
inline bool AnyGreater(D2 a, D2 b) { return wasm_v128_any_true(wasm_f64x2_gt(a.v, b.v)); }
inline D2 Firsts(D2 lo, D2 hi) { return {wasm_i64x2_shuffle(lo.v, hi.v, 0, 2)}; }
inline D2 Seconds(D2 lo, D2 hi) { return {wasm_i64x2_shuffle(lo.v, hi.v, 1, 3)}; }
#else
struct D2 {
    double a, b;
};
inline D2 Load(const double* p) { return {p[0], p[1]}; }
inline D2 LoadOne(const double* p) { return {p[0], p[0]}; }
inline void Store(double* p, D2 v) { p[0] = v.a, p[1] = v.b; }
inline void StoreOne(double* p, D2 v) { p[0] = v.a; }
inline D2 Splat(double s) { return {s, s}; }
inline D2 Pair(double first, double second) { return {first, second}; }
inline D2 operator+(D2 x, D2 y) { return {x.a + y.a, x.b + y.b}; }
inline D2 operator-(D2 x, D2 y) { return {x.a - y.a, x.b - y.b}; }
inline D2 operator*(D2 x, D2 y) { return {x.a * y.a, x.b * y.b}; }
inline D2 operator/(D2 x, D2 y) { return {x.a / y.a, x.b / y.b}; }
inline D2 Sqrt(D2 x) { return {std::sqrt(x.a), std::sqrt(x.b)}; }
inline D2 WhereGreater(D2 value, D2 x, D2 y) { return {x.a > y.a ? value.a : 0.0, x.b > y.b ? value.b : 0.0}; }
inline D2 Max(D2 x, D2 y) { return {x.a > y.a ? x.a : y.a, x.b > y.b ? x.b : y.b}; }
inline bool AnyGreater(D2 x, D2 y) { return x.a > y.a || x.b > y.b; }
inline D2 Firsts(D2 lo, D2 hi) { return {lo.a, hi.a}; }
inline D2 Seconds(D2 lo, D2 hi) { return {lo.b, hi.b}; }
#endif

// A stretched distance constraint moves its particles by (len - rest) / len of the way. After
// every substep the particles sit within a hair of their rest lengths, so with
// len^2 = rest^2 (1 + e) that is the series e/2 - 3e^2/8 + 5e^3/16 in the small e: no square
// root, no division. Its error is about 0.55 e^3 of the move; past kSeriesLimit (a rope jerked
// or paid in at once) the exact form is used.
constexpr double kSeriesLimit = 1e-3;
inline D2 ShortfallSeries(D2 e) { return e * (Splat(0.5) - e * (Splat(0.375) - e * Splat(0.3125))); }

/// Three axes of two lanes.
struct V2 {
    D2 x, y, z;
};
inline V2 operator-(const V2& a, const V2& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D2 Dot(const V2& a, const V2& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
/// The three axes of some points as raw arrays, taken once before a loop: through the vectors
/// the compiler would read their data pointers again after every store.
struct Axes {
    double* x;
    double* y;
    double* z;
};
inline Axes AxesOf(RopePoints& p) { return {p.x.data(), p.y.data(), p.z.data()}; }
inline V2 LoadPoints(const Axes& p, std::size_t i) { return {Load(p.x + i), Load(p.y + i), Load(p.z + i)}; }
inline V2 LoadPoint(const Axes& p, std::size_t i) { return {LoadOne(p.x + i), LoadOne(p.y + i), LoadOne(p.z + i)}; }
inline void StorePoints(const Axes& p, std::size_t i, const V2& v) {
    Store(p.x + i, v.x), Store(p.y + i, v.y), Store(p.z + i, v.z);
}
inline void StorePoint(const Axes& p, std::size_t i, const V2& v) {
    StoreOne(p.x + i, v.x), StoreOne(p.y + i, v.y), StoreOne(p.z + i, v.z);
}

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
    // Per substep: the speed gravity adds, and what is kept of the velocities after drag.
    D3 fall;
    double linearKeep = 1, angularKeep = 1;
};

// How the body answers a pull along the unit direction n at arm r from its centre: its
// generalised inverse mass, and the turn per unit of impulse (I^-1 (r x n)).
struct BodyAnswer {
    double inverseMass;
    D3 turn;
};
inline BodyAnswer AnswerTo(const BodyProxy& b, D3 r, D3 n) {
    const D3 rn = Cross(r, n);
    const D3 turn = b.inverseInertia * rn;
    return {b.start.inverseMass + Dot(rn, turn), turn};
}

// Moves the body as a positional impulse lambda * n at the arm `a` was worked out for.
inline void Push(BodyProxy& b, const BodyAnswer& a, D3 n, double lambda) {
    b.x += n * (lambda * b.start.inverseMass);
    b.q = TurnedBy(b.q, a.turn * lambda);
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

void RopePoints::Resize(std::size_t n) { x.resize(n), y.resize(n), z.resize(n); }

void RopePoints::Reserve(std::size_t n) { x.reserve(n), y.reserve(n), z.reserve(n); }

void RopePoints::Insert(std::size_t i, RopeVec3d p) {
    x.insert(x.begin() + static_cast<std::ptrdiff_t>(i), p.x);
    y.insert(y.begin() + static_cast<std::ptrdiff_t>(i), p.y);
    z.insert(z.begin() + static_cast<std::ptrdiff_t>(i), p.z);
}

void RopePoints::Erase(std::size_t i) {
    x.erase(x.begin() + static_cast<std::ptrdiff_t>(i));
    y.erase(y.begin() + static_cast<std::ptrdiff_t>(i));
    z.erase(z.begin() + static_cast<std::ptrdiff_t>(i));
}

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
    const std::size_t count = static_cast<std::size_t>(segments) + 1;
    x_.Resize(count);
    for (int i = 0; i <= segments; ++i) {
        double along = i == 0 ? 0 : topRest_ + (i - 1) * s;
        double f = length > kTiny ? along / length : static_cast<double>(i) / segments;
        x_.Set(static_cast<std::size_t>(i), Lerp(ToD(hang), ToD(end), f));
    }
    prev_ = x_;
    // Room for the rope paid out to twice its length (and at least a few particles more)
    // before a step has to find memory for it.
    x_.Reserve(2 * count + 8);
    prev_.Reserve(2 * count + 8);
    drawn_.reserve(2 * count + 8);
    inverseReach2_.reserve(2 * count + 8);
    drawn_.resize(count);
    for (std::size_t i = 0; i < count; ++i) drawn_[i] = ToF(x_.Get(i));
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
    for (std::size_t i = 1; i < x_.size(); ++i) sum += Length(x_.Get(i) - x_.Get(i - 1));
    return static_cast<float>(sum);
}

const std::vector<double>& RopeChain::InverseReach2() {
    if (inverseReach2_.size() == x_.size() && reachTopRest_ == topRest_) return inverseReach2_;
    inverseReach2_.resize(x_.size());
    for (std::size_t i = 1; i < x_.size(); ++i) {
        const double r = topRest_ + (static_cast<double>(i) - 1) * def_.spacing;
        inverseReach2_[i] = r > 0 ? 1 / (r * r) : std::numeric_limits<double>::infinity();
    }
    reachTopRest_ = topRest_;
    return inverseReach2_;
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
    // rest length below it, the remainder above. Nothing below moves; the new particle moves
    // as the rope there did over the last substep.
    const double f = (topRest_ - def_.spacing) / topRest_;
    x_.Insert(1, Lerp(x_.Get(0), x_.Get(1), f));
    prev_.Insert(1, Lerp(prev_.Get(0), prev_.Get(1), f));
}

void RopeChain::RemoveBelowTop() {
    x_.Erase(1);
    prev_.Erase(1);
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
            b.fall = ToD(b.start.gravity) * h;
            b.linearKeep = 1.0 / (1 + b.start.linearDrag * h);
            b.angularKeep = 1.0 / (1 + b.start.angularDrag * h);
        }

        work.clear();
        for (RopeChain* rope : ropes) {
            if (!rope) continue;
            RopeWork r;
            r.rope = rope;
            r.hangFrom = rope->x_.Get(0);
            r.hangTo = ToD(rope->hangTarget_);
            r.endFrom = rope->x_.Get(rope->x_.size() - 1);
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
                b.v = (b.v + b.fall) * b.linearKeep;
                b.w = b.w * b.angularKeep;
                b.x += b.v * h;
                b.q = TurnedBy(b.q, b.w * h);
            }
            for (RopeWork& r : work) Chain(r, t, h, colliders, settings);
            Tethers(work, bodies, h, true);
            // The particles' velocities are their moves over the substep (x_ - prev_), and the
            // ends on bodies were put on their bodies by the tethers: only the bodies' own
            // velocities are left to take.
            const double perSecond = 1.0 / h;
            for (BodyProxy& b : bodies) {
                if (!b.dynamic) continue;
                b.q = Normalised(b.q);
                b.v = (b.x - b.xPrev) * perSecond;
                DQuat dq = Mul(b.q, Conj(b.qPrev));
                b.w = D3{dq.x, dq.y, dq.z} * ((dq.w < 0 ? -2.0 : 2.0) * perSecond);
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
            if (r.body) {
                const D3 end = BodyPoint(r);
                c.x_.Set(c.x_.size() - 1, end);
                c.bodyPointWorld_ = ToF(end);
            }
            c.drawn_.resize(c.x_.size());
            for (size_t i = 0; i < c.x_.size(); ++i) c.drawn_[i] = ToF(c.x_.Get(i));
        }
    }

    // One substep of one rope's own constraints: ends moved, particles predicted, neighbours
    // and tethers to the hang point solved, colliders pushed out of.
    static void Chain(RopeWork& r, double t, double h, const std::vector<RopeCollider>& colliders,
                      const RopeStepSettings& settings) {
        RopeChain& c = *r.rope;
        RopePoints& x = c.x_;
        RopePoints& prev = c.prev_;
        const RopeDef& def = c.def_;
        const double h2 = h * h;

        prev.Set(0, x.Get(0));
        x.Set(0, Lerp(r.hangFrom, r.hangTo, t));
        c.Retopologise(r.lengthFrom + (r.lengthTo - r.lengthFrom) * t);

        const size_t n = x.size() - 1;
        using Mode = RopeChain::EndMode;
        const Mode mode = r.body ? Mode::Body : (c.endMode_ == Mode::Free ? Mode::Free : Mode::Pinned);
        const double wp = c.particleInvMass_;
        const size_t lastFree = mode == Mode::Free ? n : n - 1;
        Predict(c, 1, lastFree, h, settings.gravity);
        if (mode == Mode::Pinned) {
            prev.Set(n, x.Get(n));
            x.Set(n, Lerp(r.endFrom, r.endTo, t));
        } else if (mode == Mode::Body) {
            prev.Set(n, x.Get(n));
            x.Set(n, BodyPoint(r));
        }

        // The bottom segment on its own: it may pull a body or end on a pinned point (and on a
        // rope of one segment it is the top one too, whose rest length is its own). The top
        // segment of a longer rope is the tether of particle 1 below. A rope resists stretching
        // only: a slack or bunched rope (a long piece paid out at once, say) just falls into
        // shape instead of springing apart. Worked through without early returns: whether the
        // segment is stretched changes from substep to substep, and a branch on it would be
        // guessed wrong half the time.
        const double bottomRest = n == 1 ? c.topRest_ : def.spacing;
        const double wa = n == 1 ? 0 : wp;
        const double bottomAlpha = def.stretchCompliance * bottomRest / h2;
        bool lastPass = false;
        auto bottom = [&]() {
            const size_t i = n - 1;
            const D3 a = x.Get(i), b = x.Get(n);
            const D3 d = b - a;
            const double len = Length(d);
            const double C = len - bottomRest;
            const bool stretched = C > 0 && len >= kTiny;
            const D3 dir = d * (1.0 / std::max(len, kTiny));
            double wb = mode == Mode::Pinned ? 0 : wp;
            BodyAnswer answer{};
            if (mode == Mode::Body) {
                answer = AnswerTo(*r.body, b - r.body->x, dir);
                wb = answer.inverseMass;
            }
            const double denom = wa + wb + bottomAlpha;
            const double lambda = stretched && denom > 0 ? -C / denom : 0.0;
            x.Set(i, a - dir * (wa * lambda));
            r.pulled += std::fabs(lambda);
            if (mode != Mode::Body) {
                x.Set(n, b + dir * (wb * lambda));
                return;
            }
            Push(*r.body, answer, dir, lambda);
            r.body->pulled = r.body->pulled || stretched;
            // Read again only by another pass; the tethers and the next substep place the end
            // on the body themselves.
            if (!lastPass) x.Set(n, BodyPoint(r));
        };
        const int iterations = std::max(settings.iterations, 1);
        const double share = wp / (2 * wp + def.stretchCompliance * def.spacing / h2);
        for (int pass = 0; pass < iterations; ++pass) {
            lastPass = pass + 1 == iterations;
            // Between two free particles: first every other segment, then the rest. No two
            // segments of one pass share a particle, so they are solved two at a time and the
            // square roots do not wait on each other; the tethers below make up for the looser
            // order.
            Neighbours(c.x_, 1, n, def.spacing, share);
            Neighbours(c.x_, 2, n, def.spacing, share);
            bottom();
            HangTethers(c, lastFree, h2);
        }

        if (colliders.empty()) return;
        for (size_t i = 1; i <= lastFree; ++i) {
            D3 p = x.Get(i);
            for (const RopeCollider& col : colliders) {
                D3 normal;
                double depth;
                if (!Penetration(col, p, def.radius, normal, depth)) continue;
                p += normal * depth;
                // Coulomb friction: the sliding this substep is taken back up to friction x the
                // push out, so a steep surface still lets the rope slide off.
                D3 moved = p - prev.Get(i);
                D3 slide = moved - normal * Dot(moved, normal);
                double slideLen = Length(slide);
                double hold = std::max<double>(col.friction, 0) * depth;
                if (slideLen > kTiny) p -= slide * std::min(1.0, hold / slideLen);
            }
            x.Set(i, p);
        }
    }

    // Particles first..last moved on by their last move (damped) and gravity; the move before
    // is kept in prev_.
    static void Predict(RopeChain& c, size_t first, size_t last, double h, Vec3 gravity) {
        const Axes x = AxesOf(c.x_), prev = AxesOf(c.prev_);
        const double keep = 1.0 / (1.0 + c.def_.damping * h);
        const D2 k = Splat(keep);
        const V2 fall{Splat(gravity.x * h * h * keep), Splat(gravity.y * h * h * keep), Splat(gravity.z * h * h * keep)};
        auto move = [&](V2 p, V2 old) {
            return V2{p.x + (p.x - old.x) * k + fall.x, p.y + (p.y - old.y) * k + fall.y, p.z + (p.z - old.z) * k + fall.z};
        };
        size_t i = first;
        for (; i + 1 <= last; i += 2) {
            const V2 p = LoadPoints(x, i);
            StorePoints(x, i, move(p, LoadPoints(prev, i)));
            StorePoints(prev, i, p);
        }
        if (i <= last) {
            const V2 p = LoadPoint(x, i);
            StorePoint(x, i, move(p, LoadPoint(prev, i)));
            StorePoint(prev, i, p);
        }
    }

    // One segment's correction in each lane: a and b are its two ends, moved towards each other
    // by `share` of the stretch beyond `rest` each (nothing when not stretched). Every lane is
    // worked through, stretched or not: which segments are stretched changes from substep to
    // substep, and skipping the others would cost more in wrong guesses than it saves.
    static void Pull(V2& a, V2& b, D2 rest, D2 rest2, D2 inverseRest2, D2 share) {
        const V2 d = b - a;
        const D2 len2 = Dot(d, d);
        const D2 e = len2 * inverseRest2 - Splat(1), zero = Splat(0);
        D2 f;
        if (AnyGreater(e, Splat(kSeriesLimit))) {
            const D2 len = Sqrt(Max(len2, rest2));
            f = (len - rest) / len;
        } else {
            f = ShortfallSeries(e);
        }
        f = WhereGreater(share * f, e, zero);
        const V2 move{d.x * f, d.y * f, d.z * f};
        a = {a.x + move.x, a.y + move.y, a.z + move.z};
        b = {b.x - move.x, b.y - move.y, b.z - move.z};
    }

    // The segments first, first + 2, ... between free particles (segment i joins i and i + 1,
    // up to the one before the bottom segment), two at a time.
    static void Neighbours(RopePoints& points, size_t first, size_t n, double spacing, double share) {
        const Axes x = AxesOf(points);
        const D2 rest = Splat(spacing), rest2 = Splat(spacing * spacing), inverse = Splat(1 / (spacing * spacing)),
                 s = Splat(share);
        size_t i = first;
        for (; i + 3 < n; i += 4) {
            // Segments i and i + 2: particles i..i+3, split into the lanes' first and second ends.
            const V2 lo = LoadPoints(x, i), hi = LoadPoints(x, i + 2);
            V2 a{Firsts(lo.x, hi.x), Firsts(lo.y, hi.y), Firsts(lo.z, hi.z)};
            V2 b{Seconds(lo.x, hi.x), Seconds(lo.y, hi.y), Seconds(lo.z, hi.z)};
            Pull(a, b, rest, rest2, inverse, s);
            StorePoints(x, i, {Firsts(a.x, b.x), Firsts(a.y, b.y), Firsts(a.z, b.z)});
            StorePoints(x, i + 2, {Seconds(a.x, b.x), Seconds(a.y, b.y), Seconds(a.z, b.z)});
        }
        for (; i + 1 < n; i += 2) {
            V2 a = LoadPoint(x, i), b = LoadPoint(x, i + 1);
            Pull(a, b, rest, rest2, inverse, s);
            StorePoint(x, i, a);
            StorePoint(x, i + 1, b);
        }
    }

    // Tethers: no particle 1..last farther from the hang point than the rope above it, two
    // particles at a time.
    static void HangTethers(RopeChain& c, size_t last, double h2) {
        const Axes x = AxesOf(c.x_);
        const double wp = c.particleInvMass_;
        const double alphaPerLength = c.def_.stretchCompliance / h2;
        const double spacing = c.def_.spacing;
        const V2 top{Splat(x.x[0]), Splat(x.y[0]), Splat(x.z[0])};
        auto reach = [&](size_t i) { return c.topRest_ + (static_cast<double>(i) - 1) * spacing; };
        const D2 zero = Splat(0);
        if (alphaPerLength != 0) {
            // A stretchy rope: each tether gives by its share, exactly.
            auto pull = [&](V2 p, D2 r) {
                const V2 d = p - top;
                const D2 len2 = Dot(d, d), r2 = r * r;
                const D2 len = Sqrt(Max(len2, r2));
                D2 f = Splat(wp) / (Splat(wp) + Splat(alphaPerLength) * r) * ((len - r) / len);
                f = WhereGreater(f, len2, r2);
                return V2{p.x - d.x * f, p.y - d.y * f, p.z - d.z * f};
            };
            size_t i = 1;
            for (; i + 1 <= last; i += 2) StorePoints(x, i, pull(LoadPoints(x, i), Pair(reach(i), reach(i + 1))));
            if (i <= last) StorePoint(x, i, pull(LoadPoint(x, i), Splat(reach(i))));
            return;
        }
        // An inextensible rope puts each particle beyond its reach right on it.
        const std::vector<double>& inverse = c.InverseReach2();
        // Particle i may be reach(i) from the top; the lanes' reaches are only worked out for
        // the exact form.
        auto pull = [&](V2 p, D2 inverseR2, size_t i, bool two) {
            const V2 d = p - top;
            const D2 len2 = Dot(d, d);
            const D2 e = len2 * inverseR2 - Splat(1);
            D2 f;
            if (AnyGreater(e, Splat(kSeriesLimit))) {
                const D2 r = two ? Pair(reach(i), reach(i + 1)) : Splat(reach(i));
                const D2 len = Sqrt(Max(len2, r * r));
                f = (len - r) / len;
            } else {
                f = ShortfallSeries(e);
            }
            f = WhereGreater(f, e, zero);
            return V2{p.x - d.x * f, p.y - d.y * f, p.z - d.z * f};
        };
        size_t i = 1;
        for (; i + 1 <= last; i += 2) StorePoints(x, i, pull(LoadPoints(x, i), Load(&inverse[i]), i, true));
        if (i <= last) StorePoint(x, i, pull(LoadPoint(x, i), LoadOne(&inverse[i]), i, false));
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
            const D3 arm = Rotate(r.body->q, r.arm);
            D3 d = r.body->x + arm - c.x_.Get(0);
            const double len = Length(d);
            // No early way out for a tether that holds: whether it does changes from substep
            // to substep, and a branch on it would be guessed wrong often.
            const bool beyond = len > length && len >= kTiny;
            const D3 dir = d * (1.0 / std::max(len, kTiny));
            const double alpha = c.def_.stretchCompliance * length / (h * h);
            const BodyAnswer answer = AnswerTo(*r.body, arm, dir);
            const double lambda = beyond ? -(len - length) / (answer.inverseMass + alpha) : 0.0;
            r.body->sumMove += dir * (lambda * r.body->start.inverseMass);
            r.body->sumTurn += answer.turn * lambda;
            r.body->count += beyond ? 1 : 0;
            r.body->pulled = r.body->pulled || beyond;
            r.tetherLambda = lambda;
        }
        if (measure)
            for (RopeWork& r : work)
                if (r.body && r.tetherLambda != 0) r.pulled += std::fabs(r.tetherLambda) / r.body->count;
        for (BodyProxy& b : bodies) {
            if (b.count == 0) continue;
            const double share = 1.0 / b.count;
            b.x += b.sumMove * share;
            b.q = TurnedBy(b.q, b.sumTurn * share);
            b.sumMove = b.sumTurn = D3{};
            b.count = 0;
        }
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
