// Sections: [SECTION] Scalars, [SECTION] Vec2, [SECTION] Vec3, [SECTION] Quat, [SECTION] Color,
//           [SECTION] Text forms.

#include "platform/core/math.h"

#include <algorithm>
#include <initializer_list>
#include <charconv>
#include <cmath>
#include <ostream>

namespace hoist {
namespace {

// Rotation maths that feeds angles back to game rules (Euler read-backs, slerp, look and
// from-to rotations) runs in double and rounds once at the end, so that a lever written as
// Euler(-30, 0, 10) reads back as (330, 0, 10) to well within a thousandth of a degree.
struct DQuat {
    double x, y, z, w;
};
struct DVec3 {
    double x, y, z;
};

constexpr double kDegToRadD = std::numbers::pi / 180.0;
constexpr double kRadToDegD = 180.0 / std::numbers::pi;

DQuat ToD(Quat q) { return {q.x, q.y, q.z, q.w}; }
DVec3 ToD(Vec3 v) { return {v.x, v.y, v.z}; }
Quat ToF(DQuat q) {
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
            static_cast<float>(q.w)};
}

DQuat Mul(DQuat a, DQuat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
DQuat Conj(DQuat q) { return {-q.x, -q.y, -q.z, q.w}; }
double Dot4(DQuat a, DQuat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
DQuat NormalizedD(DQuat q) {
    double len = std::sqrt(Dot4(q, q));
    if (len == 0.0) return {0, 0, 0, 1};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

double Dot3(DVec3 a, DVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len3(DVec3 v) { return std::sqrt(Dot3(v, v)); }
DVec3 Cross3(DVec3 a, DVec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
DVec3 Scaled(DVec3 v, double s) { return {v.x * s, v.y * s, v.z * s}; }
DVec3 Add(DVec3 a, DVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

DQuat AxisHalfTurn(DVec3 unitAxis, double radians) {
    double s = std::sin(radians * 0.5);
    return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(radians * 0.5)};
}

// Wraps degrees into [0, 360). The float rounding check matters: -1e-9 wraps to 359.999...
// in double, which rounds to exactly 360.0f, outside the promised range.
float WrapDegrees(double degrees) {
    double r = std::fmod(degrees, 360.0);
    if (r < 0) r += 360.0;
    float f = static_cast<float>(r + 0.0);  // + 0.0 turns -0 into 0
    return f >= 360.0f ? 0.0f : f;
}

// Rotation matrix columns (right, up, forward) to quaternion, choosing the largest diagonal
// term as the divisor so the result stays accurate for half turns.
DQuat FromBasis(DVec3 r, DVec3 u, DVec3 f) {
    double m00 = r.x, m10 = r.y, m20 = r.z;
    double m01 = u.x, m11 = u.y, m21 = u.z;
    double m02 = f.x, m12 = f.y, m22 = f.z;
    double trace = m00 + m11 + m22;
    DQuat q;
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
    }
    return NormalizedD(q);
}

DQuat FromToD(DVec3 from, DVec3 to) {
    double lf = Len3(from), lt = Len3(to);
    if (lf == 0.0 || lt == 0.0) return {0, 0, 0, 1};
    DVec3 f = Scaled(from, 1.0 / lf), t = Scaled(to, 1.0 / lt);
    // Half-way vector: q = (f x h, f . h) turns f by twice the f-h angle, i.e. onto t. Unlike
    // the (f x t, 1 + f . t) form it keeps full precision for directions close to opposite.
    DVec3 h = Add(f, t);
    double lh = Len3(h);
    if (lh < 1e-9) {
        // Opposite: any axis at right angles works; prefer the vertical so a reversed heading
        // is a plain yaw.
        DVec3 axis = Add(DVec3{0, 1, 0}, Scaled(f, -f.y));
        if (Len3(axis) < 1e-6) axis = Add(DVec3{1, 0, 0}, Scaled(f, -f.x));
        axis = Scaled(axis, 1.0 / Len3(axis));
        return {axis.x, axis.y, axis.z, 0};
    }
    h = Scaled(h, 1.0 / lh);
    DVec3 c = Cross3(f, h);
    return NormalizedD({c.x, c.y, c.z, Dot3(f, h)});
}

double AngleRad(DQuat a, DQuat b) {
    // The angle from the relative rotation's vector and scalar parts via atan2: acos of the dot
    // loses most digits for nearly equal rotations, which == relies on.
    DQuat r = Mul(Conj(a), b);
    double v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return 2.0 * std::atan2(v, std::abs(r.w));
}

DQuat SlerpD(DQuat a, DQuat b, double t) {
    a = NormalizedD(a);
    b = NormalizedD(b);
    double d = Dot4(a, b);
    if (d < 0) {  // q and -q are the same rotation; take the one on the short arc
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    double wa, wb;
    if (d > 1.0 - 1e-9) {
        wa = 1.0 - t;  // nearly equal: the straight blend is exact to far below float precision
        wb = t;
    } else {
        double theta = std::acos(std::min(d, 1.0));
        double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return NormalizedD(
        {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w});
}

std::string NonFinite(float v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

}  // namespace

// [SECTION] Scalars

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return std::lerp(a, b, Clamp01(t)); }
float LerpUnclamped(float a, float b, float t) { return std::lerp(a, b, t); }
float InverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return Clamp01((v - a) / (b - a));
}

float Repeat(float t, float length) {
    if (!(length > 0)) return 0.0f;
    double r = std::fmod(static_cast<double>(t), static_cast<double>(length));
    if (r < 0) r += length;
    float f = static_cast<float>(r + 0.0);
    return f >= length ? 0.0f : f;
}

float PingPong(float t, float length) {
    if (!(length > 0)) return 0.0f;
    float r = Repeat(t, length * 2.0f);
    return length - std::abs(r - length);
}

float DeltaAngle(float from, float to) {
    float d = Repeat(to - from, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowards(float cur, float target, float maxDelta) {
    if (std::abs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}

float MoveTowardsAngle(float cur, float target, float maxDelta) {
    float d = DeltaAngle(cur, target);
    if (std::abs(d) <= maxDelta) return target;
    return cur + (d > 0 ? maxDelta : -maxDelta);
}

bool Approximately(float a, float b) {
    float scale = std::max(std::abs(a), std::abs(b));
    return std::abs(a - b) <= std::max(kApproxRelative * scale, kApproxAbsolute);
}

// [SECTION] Vec2

bool Vec2::operator==(Vec2 o) const { return (*this - o).SqrLength() < 1e-10f; }
float Vec2::Length() const { return static_cast<float>(std::hypot(double(x), double(y))); }
Vec2 Vec2::Normalized() const {
    // Length in double so that very short vectors (1e-25) still normalise instead of
    // underflowing to a zero length.
    double len = std::hypot(double(x), double(y));
    if (len == 0.0) return {};
    return {static_cast<float>(x / len), static_cast<float>(y / len)};
}
float Vec2::Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
Vec2 Vec2::Lerp(Vec2 a, Vec2 b, float t) {
    t = Clamp01(t);
    return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t)};
}

// [SECTION] Vec3

bool Vec3::operator==(Vec3 o) const { return (*this - o).SqrLength() < 1e-10f; }
float Vec3::Length() const { return static_cast<float>(Len3(ToD(*this))); }
Vec3 Vec3::Normalized() const {
    double len = Len3(ToD(*this));
    if (len == 0.0) return {};
    return {static_cast<float>(x / len), static_cast<float>(y / len), static_cast<float>(z / len)};
}
float Vec3::Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

float Vec3::Angle(Vec3 from, Vec3 to) {
    DVec3 a = ToD(from), b = ToD(to);
    if (Dot3(a, a) == 0.0 || Dot3(b, b) == 0.0) return 0.0f;
    // atan2 of |a x b| and a . b stays accurate for nearly parallel and nearly opposite vectors.
    return static_cast<float>(std::atan2(Len3(Cross3(a, b)), Dot3(a, b)) * kRadToDegD);
}

Vec3 Vec3::Lerp(Vec3 a, Vec3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
Vec3 Vec3::LerpUnclamped(Vec3 a, Vec3 b, float t) {
    return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t), std::lerp(a.z, b.z, t)};
}

Vec3 Vec3::MoveTowards(Vec3 cur, Vec3 target, float maxDistance) {
    Vec3 d = target - cur;
    float dist = d.Length();
    if (dist <= maxDistance || dist == 0.0f) return target;
    return cur + d * (maxDistance / dist);
}

Vec3 Vec3::ProjectOnPlane(Vec3 v, Vec3 normal) {
    float nn = Dot(normal, normal);
    if (nn == 0.0f) return v;
    return v - normal * (Dot(v, normal) / nn);
}

Vec3 Vec3::ClampLength(Vec3 v, float maxLength) {
    float len = v.Length();
    if (len <= maxLength || len == 0.0f) return v;
    return v * (maxLength / len);
}

// [SECTION] Quat

Quat Quat::Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

Quat Quat::Euler(float x, float y, float z) {
    DQuat qx = AxisHalfTurn({1, 0, 0}, x * kDegToRadD);
    DQuat qy = AxisHalfTurn({0, 1, 0}, y * kDegToRadD);
    DQuat qz = AxisHalfTurn({0, 0, 1}, z * kDegToRadD);
    return ToF(Mul(qy, Mul(qx, qz)));
}

Vec3 Quat::EulerAngles() const {
    DQuat q = NormalizedD(ToD(*this));
    // Entries of R = Ry(y) Rx(x) Rz(z). Multiplied out:
    //   m12 = -sin x,  m02 = sin y cos x,  m22 = cos y cos x,
    //   m10 = cos x sin z,  m11 = cos x cos z.
    double m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    double m02 = 2 * (q.x * q.z + q.w * q.y);
    double m10 = 2 * (q.x * q.y + q.w * q.z);
    double m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    double m12 = 2 * (q.y * q.z - q.w * q.x);
    double m20 = 2 * (q.x * q.z - q.w * q.y);
    double m22 = 1 - 2 * (q.x * q.x + q.y * q.y);

    double cosX = std::hypot(m10, m11);
    double ax = std::atan2(-m12, cosX);  // asin(-m12) without its loss of digits near +-90
    double ay, az;
    // Below this cos x the y and z terms are rounding noise. At the lock only y + z (or y - z)
    // is defined, so z is pinned to 0; treating cos x as 0 here costs under 1e-5 degrees.
    if (cosX > 1e-7) {
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        // With z = 0: m00 = cos y, m20 = -sin y.
        ay = std::atan2(-m20, m00);
        az = 0.0;
    }
    return {WrapDegrees(ax * kRadToDegD), WrapDegrees(ay * kRadToDegD), WrapDegrees(az * kRadToDegD)};
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    DVec3 a = ToD(axis);
    double len = Len3(a);
    if (len == 0.0) return Identity();
    return ToF(AxisHalfTurn(Scaled(a, 1.0 / len), degrees * kDegToRadD));
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    DVec3 f = ToD(forward);
    double lf = Len3(f);
    if (lf == 0.0) return Identity();
    f = Scaled(f, 1.0 / lf);
    DVec3 r = Cross3(ToD(up), f);
    double lr = Len3(r);
    double lu = Len3(ToD(up));
    if (lu == 0.0 || lr < 1e-6 * lu) return ToF(FromToD({0, 0, 1}, f));
    r = Scaled(r, 1.0 / lr);
    return ToF(FromBasis(r, Cross3(f, r), f));
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) { return ToF(FromToD(ToD(from), ToD(to))); }

Quat Quat::operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(Vec3 v) const {
    // q v q* expanded: v + w t + u x t with u the vector part and t = 2 u x v.
    Vec3 u{x, y, z};
    Vec3 t = Vec3::Cross(u, v) * 2.0f;
    return v + t * w + Vec3::Cross(u, t);
}

Quat Quat::Inverse() const {
    float n = x * x + y * y + z * z + w * w;
    if (n == 0.0f) return Identity();
    return {-x / n, -y / n, -z / n, w / n};
}

Quat Quat::Normalized() const { return ToF(NormalizedD(ToD(*this))); }

float Quat::Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float Quat::Angle(Quat a, Quat b) {
    return static_cast<float>(AngleRad(ToD(a), ToD(b)) * kRadToDegD);
}

Quat Quat::Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }
Quat Quat::SlerpUnclamped(Quat a, Quat b, float t) { return ToF(SlerpD(ToD(a), ToD(b), t)); }

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
    double angle = AngleRad(ToD(from), ToD(to)) * kRadToDegD;
    if (angle == 0.0 || maxDegrees >= angle) return to;
    return ToF(SlerpD(ToD(from), ToD(to), maxDegrees / angle));
}

bool Quat::operator==(Quat o) const { return Angle(*this, o) <= kEqualDegrees; }

// [SECTION] Color

bool Color::operator==(Color o) const {
    Color d = *this - o;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}

Color Color::Lerp(Color a, Color b, float t) {
    t = Clamp01(t);
    return {std::lerp(a.r, b.r, t), std::lerp(a.g, b.g, t), std::lerp(a.b, b.b, t),
            std::lerp(a.a, b.a, t)};
}

// [SECTION] Text forms
// std::to_chars is used throughout because it never looks at the C or C++ locale.

std::string FormatFloat(float v) {
    if (!std::isfinite(v)) return NonFinite(v);
    if (v == 0.0f) return "0";
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, res.ptr);
}

std::string FormatFixed(float v, int decimals) {
    if (!std::isfinite(v)) return NonFinite(v);
    decimals = std::clamp(decimals, 0, 9);
    char buf[64];  // the largest float has 39 integer digits
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

namespace {
// "(a, b, ...)" of numbers in fixed notation. Appended in steps: g++ 12 warns falsely on
// "(" + std::string&& in an optimised build (-Wstringop-overflow).
std::string Tuple(std::initializer_list<float> values, int decimals) {
    std::string s = "(";
    for (float v : values) {
        if (s.size() > 1) s.append(", ");
        s.append(FormatFixed(v, decimals));
    }
    s.push_back(')');
    return s;
}
}  // namespace

std::string FormatVec2(Vec2 v) { return Tuple({v.x, v.y}, 2); }

std::string FormatVec3(Vec3 v) { return Tuple({v.x, v.y, v.z}, 2); }

std::string FormatQuat(Quat q) { return Tuple({q.x, q.y, q.z, q.w}, 5); }

std::string FormatColor(Color c) {
    return "RGBA(" + FormatFixed(c.r, 3) + ", " + FormatFixed(c.g, 3) + ", " + FormatFixed(c.b, 3) +
           ", " + FormatFixed(c.a, 3) + ")";
}

std::ostream& operator<<(std::ostream& os, Vec2 v) { return os << FormatVec2(v); }
std::ostream& operator<<(std::ostream& os, Vec3 v) { return os << FormatVec3(v); }
std::ostream& operator<<(std::ostream& os, Quat q) { return os << FormatQuat(q); }
std::ostream& operator<<(std::ostream& os, Color c) { return os << FormatColor(c); }

}  // namespace hoist
