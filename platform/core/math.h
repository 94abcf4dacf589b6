#pragma once
// Scalar helpers, vectors, rotations and colours for the engine and the game.
//
// Conventions, fixed for the whole game:
// - Angles are degrees everywhere in this interface.
// - The space is LEFT-handed: x right, y up, z forward.
// - A positive rotation about an axis turns clockwise when seen from the positive end of the
//   axis looking towards the origin. So, by +90 degrees:
//       about Up      (y): Forward -> Right,  Right -> Back
//       about Right   (x): Up -> Forward,     Forward -> Down
//       about Forward (z): Right -> Up,       Up -> Left
// - Cross follows the left-hand rule: Cross(Right, Up) == Forward, Cross(Up, Forward) == Right.
// - Euler angles (x, y, z) turn about z first, then about x, then about y: a lever tilt is
//   (x, 0, z), a yaw is (0, y, 0). Read-backs give each angle in [0, 360).
//
// Sections: [SECTION] Scalars, [SECTION] Vec2, [SECTION] Vec3, [SECTION] Vec4,
//           [SECTION] Quat, [SECTION] Color, [SECTION] Text forms.

#include <iosfwd>
#include <numbers>
#include <string>

namespace hoist {

// [SECTION] Scalars

inline constexpr float kPi = std::numbers::pi_v<float>;
/// Multiply degrees by this to get radians.
inline constexpr float kDeg2Rad = kPi / 180.0f;
/// Multiply radians by this to get degrees.
inline constexpr float kRad2Deg = 180.0f / kPi;
/// Approximately() accepts differences up to this fraction of the larger magnitude...
inline constexpr float kApproxRelative = 1e-5f;
/// ...or up to this absolute difference, whichever is larger.
inline constexpr float kApproxAbsolute = 1e-6f;

/// v limited to [lo, hi] (requires lo <= hi).
float Clamp(float v, float lo, float hi);
/// v limited to [0, 1].
float Clamp01(float v);
/// a at t = 0, b at t = 1; t is clamped to [0, 1]. Exact at both ends.
float Lerp(float a, float b, float t);
/// As Lerp, but t may leave [0, 1] and extrapolates.
float LerpUnclamped(float a, float b, float t);
/// Where v lies between a and b: 0 at a, 1 at b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float v);
/// t wrapped into [0, length) (length > 0; returns 0 otherwise). Repeat(-10, 360) == 350.
float Repeat(float t, float length);
/// t bounced back and forth in [0, length]: 0 -> length -> 0 -> ... (length > 0).
float PingPong(float t, float length);
/// Shortest signed difference from one angle to another, degrees in (-180, 180].
float DeltaAngle(float from, float to);
/// Angle between a and b the shortest way round; t clamped to [0, 1]. The result is not wrapped
/// (LerpAngle(350, 10, 0.5) == 360).
float LerpAngle(float a, float b, float t);
/// cur moved towards target by at most maxDelta, never past it (a negative maxDelta moves away).
float MoveTowards(float cur, float target, float maxDelta);
/// As MoveTowards for angles in degrees, going the shortest way round; lands exactly on target.
float MoveTowardsAngle(float cur, float target, float maxDelta);
/// True when a and b differ by at most kApproxAbsolute or kApproxRelative of the larger one.
bool Approximately(float a, float b);

// [SECTION] Vec2

/// A 2D vector: screen positions in pixels, UI offsets.
struct Vec2 {
    float x = 0, y = 0;

    static constexpr Vec2 Zero() { return {0, 0}; }
    static constexpr Vec2 One() { return {1, 1}; }

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
    /// True when the two points are less than 1e-5 apart.
    bool operator==(Vec2 o) const;
    bool operator!=(Vec2 o) const { return !(*this == o); }

    /// Euclidean length.
    float Length() const;
    /// Squared length (cheaper, for comparisons).
    constexpr float SqrLength() const { return x * x + y * y; }
    /// Same direction with length 1; a zero vector stays zero.
    Vec2 Normalized() const;

    static float Distance(Vec2 a, Vec2 b);
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    /// a at t = 0, b at t = 1; t clamped to [0, 1].
    static Vec2 Lerp(Vec2 a, Vec2 b, float t);
};
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

// [SECTION] Vec3

/// A 3D vector: positions and offsets in world units, directions, Euler angles in degrees.
struct Vec3 {
    float x = 0, y = 0, z = 0;

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    /// True when the two points are less than 1e-5 apart.
    bool operator==(Vec3 o) const;
    bool operator!=(Vec3 o) const { return !(*this == o); }

    /// Euclidean length.
    float Length() const;
    /// Squared length (cheaper, for comparisons).
    constexpr float SqrLength() const { return x * x + y * y + z * z; }
    /// Same direction with length 1; a zero vector stays zero.
    Vec3 Normalized() const;

    /// Component-wise product (a.x * b.x, a.y * b.y, a.z * b.z).
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    /// Left-hand rule: Cross(Right, Up) == Forward.
    static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vec3 a, Vec3 b);
    /// Unsigned angle between two directions, degrees in [0, 180]; 0 if either is zero.
    static float Angle(Vec3 from, Vec3 to);
    /// a at t = 0, b at t = 1; t clamped to [0, 1]. Exact at both ends.
    static Vec3 Lerp(Vec3 a, Vec3 b, float t);
    /// As Lerp, but t may leave [0, 1] and extrapolates.
    static Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
    /// cur moved in a straight line towards target by at most maxDistance, never past it.
    static Vec3 MoveTowards(Vec3 cur, Vec3 target, float maxDistance);
    /// v with its part along normal removed (normal need not be unit; a zero normal returns v).
    static Vec3 ProjectOnPlane(Vec3 v, Vec3 normal);
    /// v limited to at most maxLength, direction kept.
    static Vec3 ClampLength(Vec3 v, float maxLength);
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// [SECTION] Vec4

/// Four floats, for shader parameters and the like.
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// [SECTION] Quat

/// A rotation as a unit quaternion. Build with the static makers, not from raw components.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    /// Two rotations compare equal (==) when they differ by at most this many degrees.
    static constexpr float kEqualDegrees = 1e-3f;

    /// No rotation.
    static constexpr Quat Identity() { return {0, 0, 0, 1}; }

    /// Rotation from Euler angles in degrees: about z first, then x, then y (q = qy * qx * qz).
    static Quat Euler(Vec3 degrees);
    static Quat Euler(float x, float y, float z);
    /// The Euler angles (degrees, each in [0, 360)) that Euler() turns back into this rotation.
    /// x reads in [0, 90] or [270, 360). At x = 90 or 270 (gimbal lock) z reads 0 and y carries
    /// the whole turn about the vertical.
    Vec3 EulerAngles() const;

    /// Rotation by degrees about axis (any length; a zero axis gives Identity). Clockwise seen
    /// from the axis tip: AngleAxis(90, Up) * Forward == Right.
    static Quat AngleAxis(float degrees, Vec3 axis);
    /// Rotation that turns Forward onto forward and Up as close to up as possible.
    /// A zero forward gives Identity; forward parallel to up gives FromToRotation(Forward, forward).
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    /// Smallest rotation that turns direction from onto direction to. Opposite directions turn
    /// 180 degrees about Up (or about Right when they lie along Up). A zero vector gives Identity.
    static Quat FromToRotation(Vec3 from, Vec3 to);

    /// Composition: (a * b) applies b first, then a.
    Quat operator*(Quat o) const;
    /// v rotated by this rotation (assumes a unit quaternion).
    Vec3 operator*(Vec3 v) const;
    /// The opposite rotation: q.Inverse() * q == Identity.
    Quat Inverse() const;
    /// Scaled to length 1; a zero quaternion gives Identity.
    Quat Normalized() const;

    /// 4D dot product of the components.
    static float Dot(Quat a, Quat b);
    /// Size of the rotation that takes a to b, degrees in [0, 180].
    static float Angle(Quat a, Quat b);
    /// a at t = 0, b at t = 1, at constant angular speed the shortest way; t clamped to [0, 1].
    static Quat Slerp(Quat a, Quat b, float t);
    /// As Slerp, but t may leave [0, 1] and keeps turning.
    static Quat SlerpUnclamped(Quat a, Quat b, float t);
    /// from turned towards to by at most maxDegrees, never past it (negative turns away).
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees);

    /// Same rotation within kEqualDegrees; q and -q are equal.
    bool operator==(Quat o) const;
    bool operator!=(Quat o) const { return !(*this == o); }
};

// [SECTION] Color

/// A linear RGBA colour, each channel nominally in [0, 1].
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    /// Channel-wise product (tinting).
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    /// True when all four channels together differ by less than 1e-5.
    bool operator==(Color o) const;
    bool operator!=(Color o) const { return !(*this == o); }

    /// a at t = 0, b at t = 1, all four channels; t clamped to [0, 1].
    static Color Lerp(Color a, Color b, float t);
};
constexpr Color operator*(float s, Color c) { return c * s; }

// [SECTION] Text forms
// One text form for numbers in log lines across the game: "." decimal point, never the locale,
// and a value that rounds to zero prints without a minus sign.

/// Up to 6 significant digits, no trailing zeros: 0.5 -> "0.5", 3 -> "3", -1.25 -> "-1.25",
/// 1/3 -> "0.333333". Below 1e-4 or from 1e6 in size: exponent form, 1e6 -> "1e+06".
/// Not-a-number -> "NaN", infinities -> "Infinity" and "-Infinity".
std::string FormatFloat(float v);
/// Fixed number of decimals (0..9): FormatFixed(2.5, 2) -> "2.50", FormatFixed(-0.001, 2) -> "0.00".
std::string FormatFixed(float v, int decimals);
/// "(x, y)" with 2 decimals each: "(1.00, -2.50)".
std::string FormatVec2(Vec2 v);
/// "(x, y, z)" with 2 decimals each: "(1.00, -2.50, 0.00)".
std::string FormatVec3(Vec3 v);
/// "(x, y, z, w)" with 5 decimals each.
std::string FormatQuat(Quat q);
/// "RGBA(r, g, b, a)" with 3 decimals each: "RGBA(1.000, 0.000, 0.000, 1.000)".
std::string FormatColor(Color c);

/// Stream forms (the Format* texts above), so test failures print readable values.
std::ostream& operator<<(std::ostream& os, Vec2 v);
std::ostream& operator<<(std::ostream& os, Vec3 v);
std::ostream& operator<<(std::ostream& os, Quat q);
std::ostream& operator<<(std::ostream& os, Color c);

}  // namespace hoist
