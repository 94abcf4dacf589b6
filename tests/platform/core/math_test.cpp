// Sections: [SECTION] Scalars, [SECTION] Vectors, [SECTION] Rotations, [SECTION] Text forms.

#include "platform/core/math.h"

#include <cmath>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

namespace hoist {
namespace {

// Tolerances: angles read back in degrees, directions as unit vectors.
constexpr float kDegTol = 1e-3f;
// Wide enough for rounding to add up through a few quaternion products: floats near 1 lie about
// 1.2e-7 apart, so this allows some eighty such steps.
constexpr float kVecTol = 1e-5f;

// Checks the components one by one, so the tolerance bounds each of them and not the distance
// between the points. It also serves Euler angles, which pass kDegTol because they are in degrees.
void ExpectVecNear(Vec3 actual, Vec3 expected, float tol = kVecTol) {
    EXPECT_NEAR(actual.x, expected.x, tol) << FormatVec3(actual) << " vs " << FormatVec3(expected);
    EXPECT_NEAR(actual.y, expected.y, tol) << FormatVec3(actual) << " vs " << FormatVec3(expected);
    EXPECT_NEAR(actual.z, expected.z, tol) << FormatVec3(actual) << " vs " << FormatVec3(expected);
}

// Compares by the angle between the two, in degrees, so q and -q pass as the same rotation; a test
// that cares about the sign has to look at the components or the dot product. A NaN angle fails
// too, since NaN is not less than anything.
void ExpectSameRotation(Quat actual, Quat expected) {
    EXPECT_LT(Quat::Angle(actual, expected), kDegTol)
        << FormatQuat(actual) << " vs " << FormatQuat(expected);
}

// False for NaN as well as for infinity, so a division by a zero length or a zero sine shows up
// here.
bool AllFinite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// [SECTION] Scalars

TEST(MathScalar, DeltaAngleIsShortestSignedDifference) {
    struct Case { float from, to, expected; };
    static const Case kCases[] = {
        {179, -179, 2},  {-179, 179, -2}, {0, 360, 0},   {360, 0, 0},     {0, 180, 180},
        {180, 0, 180},   {10, 350, -20},  {350, 10, 20}, {0, 540, 180},   {720, 30, 30},
        {0, -180, 180},  {90, -90, 180},  {45, 44, -1},
    };
    // The result lies in (-180, 180], so a half turn has one reading whichever way it is written:
    // 0 to -180 and 90 to -90 both give +180. From 10 to 350 the plain difference is 340, and
    // taking off a full turn leaves -20.
    for (const Case& c : kCases) {
        float d = DeltaAngle(c.from, c.to);
        EXPECT_NEAR(d, c.expected, 1e-4f) << c.from << " -> " << c.to;
        EXPECT_GT(d, -180.0f) << c.from << " -> " << c.to;
        EXPECT_LE(d, 180.0f) << c.from << " -> " << c.to;
    }
}

// Negative input wraps upward instead of keeping its sign as fmod does: -10 in 360 gives 350 and
// -0.25 in 1 gives 0.75. A whole multiple of the length gives 0, not the length.
TEST(MathScalar, RepeatWrapsIntoHalfOpenRange) {
    struct Case { float t, length, expected; };
    static const Case kCases[] = {
        {-10, 360, 350}, {360, 360, 0}, {725, 360, 5}, {0, 360, 0}, {-360, 360, 0},
        {2.5f, 1, 0.5f}, {-0.25f, 1, 0.75f},
    };
    for (const Case& c : kCases) EXPECT_NEAR(Repeat(c.t, c.length), c.expected, 1e-4f) << c.t;
    // A tiny negative angle must not round up to the length itself.
    float r = Repeat(-1e-9f, 360);
    // Floats just below 360 lie about 3e-5 apart, so 360 - 1e-9 rounds to exactly 360. The upper
    // bound is therefore checked strictly, without a tolerance.
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 360.0f);
}

TEST(MathScalar, InterpolationAndStepping) {
    EXPECT_FLOAT_EQ(Lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(Lerp(2, 4, 1.5f), 4);  // clamped
    EXPECT_FLOAT_EQ(Lerp(2, 4, -1), 2);
    EXPECT_FLOAT_EQ(LerpUnclamped(2, 4, 1.5f), 5);
    EXPECT_EQ(Lerp(0.1f, 0.7f, 1), 0.7f);  // exact at the end: tweens land on their target
    EXPECT_FLOAT_EQ(InverseLerp(2, 4, 3), 0.5f);
    // An empty range would divide 1 by 0; the expected answer is 0.
    EXPECT_FLOAT_EQ(InverseLerp(2, 2, 3), 0);

    // The shortest difference from 10 to 350 is -20, so halfway is 10 - 10 = 0. On the next line
    // it is +20, and a quarter of that gives 355.
    EXPECT_FLOAT_EQ(LerpAngle(10, 350, 0.5f), 0);   // through 0, not through 180
    EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.25f), 355);
    EXPECT_FLOAT_EQ(LerpAngle(0, 90, 2), 90);

    // The third argument is the longest step allowed: 3 of the 10 are covered here, while a
    // distance of 2 is shorter than the step and ends on the target instead of passing it.
    EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(MoveTowards(0, 2, 3), 2);
    EXPECT_FLOAT_EQ(MoveTowards(5, 0, 2), 3);
    EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 5), 355);
    // The 20 degrees left are less than the step, so the target comes back as it was written, 10
    // and not 370.
    EXPECT_FLOAT_EQ(MoveTowardsAngle(350, 10, 30), 10);

    // The value climbs to the length and comes back, with a period of twice the length: 3 is one
    // past the peak at 2 and gives 1, while 5 is 1 into the second period and gives 1 again.
    EXPECT_FLOAT_EQ(PingPong(3, 2), 1);
    EXPECT_FLOAT_EQ(PingPong(5, 2), 1);
    EXPECT_FLOAT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_FLOAT_EQ(Clamp01(-2), 0);
}

// The relative part lets 1e6 and 1e6 + 1 match, a difference of one millionth. Near zero that part
// shrinks to nothing, so an absolute floor has to accept 0 and 1e-7 while still telling 0 from
// 1e-4.
TEST(MathScalar, ApproximatelyUsesRelativeAndAbsoluteTolerance) {
    struct Case { float a, b; bool expected; };
    static const Case kCases[] = {
        {1, 1 + 1e-7f, true}, {0, 1e-7f, true},       {1e6f, 1e6f + 1, true},
        {1, 1.001f, false},   {0, 1e-4f, false},       {-1, 1, false},
        {0.1f + 0.2f, 0.3f, true},
    };
    for (const Case& c : kCases) EXPECT_EQ(Approximately(c.a, c.b), c.expected) << c.a << " ~ " << c.b;
}

// [SECTION] Vectors

TEST(MathVec, Vec3Basics) {
    EXPECT_EQ(Vec3::Cross(Vec3::Right(), Vec3::Up()), Vec3::Forward());  // left-hand rule
    EXPECT_EQ(Vec3::Cross(Vec3::Up(), Vec3::Forward()), Vec3::Right());
    EXPECT_FLOAT_EQ((Vec3{3, 4, 12}).Length(), 13);
    EXPECT_FLOAT_EQ(Vec3::Distance({1, 1, 1}, {4, 5, 1}), 5);
    EXPECT_EQ(Vec3::Scale({1, 2, 3}, {2, 3, 4}), (Vec3{2, 6, 12}));
    // A zero vector has no direction; it stays zero instead of turning into NaN through 0 / 0.
    EXPECT_EQ(Vec3::Zero().Normalized(), Vec3::Zero());
    // Squaring 1e-25 gives 1e-50, which underflows to 0 in float, so a length taken from float
    // squares would mistake this vector for zero.
    ExpectVecNear((Vec3{1e-25f, 0, 0}).Normalized(), Vec3::Right());  // short, not zero
    ExpectVecNear((Vec3{0, -3, 4}).Normalized(), {0, -0.6f, 0.8f});

    // The compound operators work in place, one after the other: (1, 2, 3) becomes (2, 3, 4), then
    // (4, 6, 8), then (3, 6, 8).
    Vec3 v{1, 2, 3};
    v += {1, 1, 1};
    v *= 2;
    v -= {1, 0, 0};
    EXPECT_EQ(v, (Vec3{3, 6, 8}));
    EXPECT_EQ(-v / 2, (Vec3{-1.5f, -3, -4}));
    // 3.000001f is a different float from 3, since floats there lie about 2.4e-7 apart, so an
    // exact comparison would fail this line.
    EXPECT_EQ((Vec3{1, 2, 3}), (Vec3{1, 2, 3.000001f}));  // == tolerates rounding...
    EXPECT_NE((Vec3{1, 2, 3}), (Vec3{1, 2, 3.001f}));     // ...but not real offsets

    ExpectVecNear(Vec3::Lerp({0, 0, 0}, {10, 0, 0}, 0.25f), {2.5f, 0, 0});
    ExpectVecNear(Vec3::Lerp({0, 0, 0}, {10, 0, 0}, 2), {10, 0, 0});
    ExpectVecNear(Vec3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
    ExpectVecNear(Vec3::MoveTowards({0, 0, 0}, {0, 3, 4}, 6), {0, 3, 4});
    // The part along the normal is dot(v, n) / dot(n, n) = 4 / 4 = 1 times n, which leaves (1, 0,
    // 3). Without the division by the squared length, 4 times n would be taken off and y would end
    // at -6.
    ExpectVecNear(Vec3::ProjectOnPlane({1, 2, 3}, {0, 2, 0}), {1, 0, 3});  // normal not unit
    // A zero normal describes no plane, so the vector comes back unchanged instead of being
    // divided by zero.
    ExpectVecNear(Vec3::ProjectOnPlane({1, 2, 3}, {}), {1, 2, 3});
    ExpectVecNear(Vec3::ClampLength({0, 6, 8}, 5), {0, 3, 4});
}

TEST(MathVec, Vec3AngleIsUnsignedAndAccurateWhenNearlyParallel) {
    struct Case { Vec3 from, to; float expected; };
    static const Case kCases[] = {
        {Vec3::Up(), Vec3::Right(), 90},  {Vec3::Up(), Vec3::Down(), 180},
        {{1, 0, 0}, {2, 0, 0}, 0},        {{1, 0, 0}, {1, 1, 0}, 45},
        {{1, 0, 0}, {-1, 1, 0}, 135},     {{}, Vec3::Up(), 0},
        // 1e-4 rad: acos of the dot product would give 0 in float.
        {{1, 0, 0}, {1, 1e-4f, 0}, 1e-4f * kRad2Deg},
    };
    // The tolerance is far below the smallest angle in the table, 1e-4 rad or about 0.0057
    // degrees, so an answer of 0 for that row fails. The cosine of that angle is 1 - 5e-9, which
    // float rounds to 1. A zero vector makes an angle of 0 with anything.
    for (const Case& c : kCases)
        EXPECT_NEAR(Vec3::Angle(c.from, c.to), c.expected, 1e-5f)
            << FormatVec3(c.from) << " " << FormatVec3(c.to);
}

TEST(MathVec, Vec2Basics) {
    Vec2 v{3, 4};
    EXPECT_FLOAT_EQ(v.Length(), 5);
    EXPECT_EQ(v.Normalized(), (Vec2{0.6f, 0.8f}));
    EXPECT_EQ(Vec2::Zero().Normalized(), Vec2::Zero());
    EXPECT_FLOAT_EQ(Vec2::Dot({1, 2}, {3, 4}), 11);
    EXPECT_FLOAT_EQ(Vec2::Distance({1, 1}, {4, 5}), 5);
    // (3, 4) becomes (2, 3) and then (4, 6); half of that, negated, is (-2, -3), and adding (1, 1)
    // gives (-1, -2).
    v -= {1, 1};
    v *= 2;
    EXPECT_EQ(-(v / 2) + (Vec2{1, 1}), (Vec2{-1, -2}));
}

TEST(MathColor, LerpAndEquality) {
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), (Color{0.5f, 0.5f, 0.5f, 1}));
    // Alpha is blended like the other channels: a quarter of the way from opaque red to clear
    // leaves 0.75 in both red and alpha.
    EXPECT_EQ(Color::Lerp(Color::Red(), Color::Clear(), 0.25f), (Color{0.75f, 0, 0, 0.75f}));
    EXPECT_EQ(Color::Lerp(Color::Red(), Color::Blue(), 3), Color::Blue());
    // Alpha takes part in the sums, and the value in between is not clamped: red plus green has
    // alpha 2, and taking off opaque black brings it back to 1. Clamping after each step would end
    // at 0.
    EXPECT_EQ(Color::Red() + Color::Green() - Color::Black(), (Color{1, 1, 0, 1}));
    EXPECT_EQ(Color::White() * 0.5f, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_NE(Color::Red(), Color::Green());
    // A default colour is opaque white, not transparent black.
    EXPECT_EQ(Color{}, Color::White());
}

// [SECTION] Rotations

// Worked out by hand for the left-handed frame, clockwise seen from the axis tip.
TEST(MathQuat, AngleAxisTurnsClockwiseSeenFromTheAxisTip) {
    struct Case { Vec3 axis, in, expected; };
    static const Case kCases[] = {
        {Vec3::Up(), Vec3::Forward(), Vec3::Right()},
        {Vec3::Up(), Vec3::Right(), Vec3::Back()},
        {Vec3::Right(), Vec3::Up(), Vec3::Forward()},
        {Vec3::Right(), Vec3::Forward(), Vec3::Down()},
        {Vec3::Forward(), Vec3::Right(), Vec3::Up()},
        {Vec3::Forward(), Vec3::Up(), Vec3::Left()},
        {{0, 5, 0}, Vec3::Forward(), Vec3::Right()},  // axis length does not matter
    };
    for (const Case& c : kCases) ExpectVecNear(Quat::AngleAxis(90, c.axis) * c.in, c.expected);
    ExpectVecNear(Quat::AngleAxis(-90, Vec3::Up()) * Vec3::Forward(), Vec3::Left());
    // A turn that is not a quarter separates sine from cosine: Up tips towards Forward, with cos
    // 30 = 0.866 left in y and sin 30 = 0.5 gained in z.
    ExpectVecNear(Quat::AngleAxis(30, Vec3::Right()) * Vec3::Up(), {0, 0.8660254f, 0.5f});
    // Without an axis there is nothing to turn about, so the angle is ignored.
    EXPECT_EQ(Quat::AngleAxis(45, Vec3::Zero()), Quat::Identity());
}

TEST(MathQuat, CompositionAppliesRightOperandFirst) {
    Quat yaw = Quat::AngleAxis(90, Vec3::Up());
    Quat pitch = Quat::AngleAxis(90, Vec3::Right());
    // pitch first: Up -> Forward, then yaw: Forward -> Right.
    ExpectVecNear((yaw * pitch) * Vec3::Up(), Vec3::Right());
    // yaw first leaves Up alone, then pitch: Up -> Forward.
    ExpectVecNear((pitch * yaw) * Vec3::Up(), Vec3::Forward());

    // Three unrelated angles and a vector without zeros, so that a wrong sign or swapped component
    // in the product or the inverse cannot cancel out.
    Quat q = Quat::Euler(20, 130, -70);
    Vec3 v{0.3f, -1.2f, 2};
    ExpectVecNear(q.Inverse() * (q * v), v);
    ExpectSameRotation(q * q.Inverse(), Quat::Identity());
    Quat unnormalised{q.x * 3, q.y * 3, q.z * 3, q.w * 3};
    ExpectSameRotation(unnormalised.Normalized(), q);
    // The angle check above accepts q and -q alike; a dot product of 1 also shows that normalising
    // keeps the sign.
    EXPECT_NEAR(Quat::Dot(unnormalised.Normalized(), q), 1, 1e-6f);
}

TEST(MathQuat, EulerTurnsAboutZThenXThenY) {
    struct Case { Vec3 euler, in, expected; };
    static const Case kCases[] = {
        {{0, 90, 0}, Vec3::Forward(), Vec3::Right()},
        {{90, 0, 0}, Vec3::Forward(), Vec3::Down()},
        {{0, 0, 90}, Vec3::Right(), Vec3::Up()},
        // Each of these ends elsewhere if the order is wrong.
        {{90, 90, 0}, Vec3::Forward(), Vec3::Down()},   // x then y; y first would give Right
        {{0, 90, 90}, Vec3::Right(), Vec3::Up()},       // z then y; y first would give Back
        {{90, 0, 90}, Vec3::Right(), Vec3::Forward()},  // z then x; x first would give Up
    };
    for (const Case& c : kCases) ExpectVecNear(Quat::Euler(c.euler) * c.in, c.expected);

    // The same order written as a product: the right operand acts first, so z stands last and y
    // first. The three angles all differ, so swapping two of them cannot go unnoticed.
    Quat q = Quat::Euler(25, -140, 63);
    Quat chain = Quat::AngleAxis(-140, Vec3::Up()) * Quat::AngleAxis(25, Vec3::Right()) *
                 Quat::AngleAxis(63, Vec3::Forward());
    ExpectSameRotation(q, chain);
}

TEST(MathQuat, EulerAnglesReadEachAngleInZeroTo360) {
    struct Case { Vec3 written, read; };
    static const Case kCases[] = {
        {{-10, 0, 0}, {350, 0, 0}},   {{0, -90, 0}, {0, 270, 0}},  {{0, 0, -40}, {0, 0, 320}},
        {{0, 360, 0}, {0, 0, 0}},     {{0, 725, 0}, {0, 5, 0}},    {{30, 200, 10}, {30, 200, 10}},
        {{0, -0.001f, 0}, {0, 359.999f, 0}},
        {{120, 0, 0}, {60, 180, 180}},  // the same rotation, read with x in [-90, 90]
    };
    // The angles are compared as plain numbers, without wrapping, so reading 359.999 where 0 is
    // expected fails although the rotations are almost the same. This pins down which of the many
    // equal triples is returned.
    for (const Case& c : kCases) {
        Vec3 e = Quat::Euler(c.written).EulerAngles();
        ExpectVecNear(e, c.read, kDegTol);
    }
}

// Levers are written as Euler(x, 0, z) every frame and read back the next: a drift or a 359.99
// for 0 would move the lever on its own.
TEST(MathQuat, EulerRoundTripOverTheLeverRange) {
    // A 9 by 9 grid that includes zero and both signs of each angle. Negative angles are read back
    // from the top of the circle, so -40 is expected as 320.
    for (int x = -40; x <= 40; x += 10) {
        for (int z = -40; z <= 40; z += 10) {
            Vec3 e = Quat::Euler(float(x), 0, float(z)).EulerAngles();
            SCOPED_TRACE(testing::Message() << "x " << x << " z " << z << " read " << FormatVec3(e));
            EXPECT_NEAR(e.x, Repeat(float(x), 360), kDegTol);
            // y was written as 0 and is checked without wrapping: a tiny negative rounding error
            // that came back as 359.99 would fail here.
            EXPECT_NEAR(e.y, 0, kDegTol);
            EXPECT_NEAR(e.z, Repeat(float(z), 360), kDegTol);
        }
    }
}

TEST(MathQuat, EulerRoundTripForRandomAndGimbalRotations) {
    std::mt19937 rng(20240611);  // fixed seed: the same rotations on every run
    // Dividing by 2^32 in double maps the generator's 32-bit output to at least 0 and below 1. The
    // standard fixes the sequence of mt19937 but leaves the results of
    // std::uniform_real_distribution to the library, so scaling by hand keeps the rotations the
    // same across libraries.
    auto uniform = [&rng](float lo, float hi) {
        return lo + (hi - lo) * float(double(rng()) / 4294967296.0);
    };
    std::vector<Quat> rotations;
    for (int i = 0; i < 500; ++i) {
        // Braces evaluate their parts from left to right, so the four draws land in the same
        // components with each compiler; function arguments would not promise that.
        Quat q{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        rotations.push_back(q.Normalized());
    }
    // At x = 90 or -90 the y and z turns share one axis, so just their sum or difference can be
    // recovered. The other values sit barely beside the pole, on either side, where dividing by a
    // nearly zero cosine would magnify rounding errors.
    for (float x : {90.0f, -90.0f, 270.0f, 89.9999f, -89.9999f, 90.0001f, 89.97f})
        for (Vec3 yz : {Vec3{0, 0, 0}, Vec3{0, 30, 0}, Vec3{0, 30, 40}, Vec3{0, -170, 75}})
            rotations.push_back(Quat::Euler(x, yz.y, yz.z));

    // The angles read need not be those written, above all at the poles, so the check rebuilds a
    // rotation from them and compares that. Each angle must also lie in [0, 360), where a small
    // negative value rounding up to 360 would break the upper bound.
    for (Quat q : rotations) {
        Vec3 e = q.EulerAngles();
        SCOPED_TRACE(FormatQuat(q) + " read " + FormatVec3(e));
        for (float a : {e.x, e.y, e.z}) {
            ASSERT_TRUE(std::isfinite(a));
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
        ExpectSameRotation(Quat::Euler(e), q);
    }
}

TEST(MathQuat, AngleBetweenRotations) {
    Quat q = Quat::AngleAxis(70, {1, 2, 3});
    // Negating all four components gives the same rotation. The angle must take the sign out of
    // the dot product, or this pair would read as 360 degrees apart instead of 0.
    Quat negated{-q.x, -q.y, -q.z, -q.w};
    struct Case { Quat a, b; float expected; };
    const Case cases[] = {
        {Quat::Identity(), Quat::AngleAxis(30, {1, 2, 3}), 30},
        {Quat::AngleAxis(10, Vec3::Up()), Quat::AngleAxis(50, Vec3::Up()), 40},
        {Quat::AngleAxis(270, Vec3::Up()), Quat::Identity(), 90},
        {Quat::AngleAxis(180, Vec3::Right()), Quat::Identity(), 180},
        {q, negated, 0},
        {Quat::AngleAxis(0.002f, Vec3::Up()), Quat::Identity(), 0.002f},  // acos would say 0
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Quat::Angle(c.a, c.b), c.expected, 1e-4f) << FormatQuat(c.a) << FormatQuat(c.b);

    // Equality follows the rotation and not the components, and it has a tolerance: half a
    // thousandth of a degree still counts as equal, a hundredth does not.
    EXPECT_TRUE(q == negated);
    EXPECT_TRUE(Quat::AngleAxis(0.0005f, Vec3::Up()) == Quat::Identity());
    EXPECT_TRUE(Quat::AngleAxis(0.01f, Vec3::Up()) != Quat::Identity());
}

TEST(MathQuat, SlerpAndRotateTowards) {
    // The ends lie 90 degrees apart on one axis, so each expected blend is 20 plus t times 90: 65
    // at a half, 42.5 at a quarter and 155 at 1.5 without clamping. Normalising a straight blend
    // would give about 41.6 at a quarter.
    Quat a = Quat::AngleAxis(20, Vec3::Up());
    Quat b = Quat::AngleAxis(110, Vec3::Up());
    ExpectSameRotation(Quat::Slerp(a, b, 0), a);
    ExpectSameRotation(Quat::Slerp(a, b, 1), b);
    ExpectSameRotation(Quat::Slerp(a, b, 0.5f), Quat::AngleAxis(65, Vec3::Up()));
    ExpectSameRotation(Quat::Slerp(a, b, 0.25f), Quat::AngleAxis(42.5f, Vec3::Up()));  // even speed
    ExpectSameRotation(Quat::Slerp(a, b, 1.5f), b);  // clamped
    ExpectSameRotation(Quat::SlerpUnclamped(a, b, 1.5f), Quat::AngleAxis(155, Vec3::Up()));
    // -b is the same rotation; the blend still takes the 90 degree arc, not the 270 one.
    Quat negB{-b.x, -b.y, -b.z, -b.w};
    // The dot product of a and -b is negative, so one end has to be negated before blending.
    ExpectSameRotation(Quat::Slerp(a, negB, 0.5f), Quat::AngleAxis(65, Vec3::Up()));
    // Nearly equal rotations must not divide by a vanishing sine.
    Quat near = Quat::AngleAxis(20.00001f, Vec3::Up());
    EXPECT_TRUE(AllFinite(Quat::Slerp(a, near, 0.5f)));
    ExpectSameRotation(Quat::Slerp(a, near, 0.5f), a);

    Quat to = Quat::AngleAxis(90, Vec3::Right());
    // The step is in degrees: 30 of the 90 are covered here, while the 200 asked for below is more
    // than the whole distance and stops at the target.
    ExpectSameRotation(Quat::RotateTowards(Quat::Identity(), to, 30), Quat::AngleAxis(30, Vec3::Right()));
    Quat reached = Quat::RotateTowards(Quat::Identity(), to, 200);
    EXPECT_EQ(reached.x, to.x);  // lands exactly, so "reached" checks can use ==
    EXPECT_EQ(reached.w, to.w);
    ExpectSameRotation(Quat::RotateTowards(a, to, 0), a);
}

TEST(MathQuat, LookRotation) {
    struct Case { Vec3 forward, up; Quat expected; };
    const Case cases[] = {
        {Vec3::Forward(), Vec3::Up(), Quat::Identity()},
        {Vec3::Right(), Vec3::Up(), Quat::AngleAxis(90, Vec3::Up())},
        {Vec3::Back(), Vec3::Up(), Quat::AngleAxis(180, Vec3::Up())},
        {{5, 0, 0}, {0, 3, 0}, Quat::AngleAxis(90, Vec3::Up())},  // lengths do not matter
        {{1, 1, 0}, Vec3::Up(), Quat::Euler(-45, 90, 0)},         // face right, look 45 up
        {{0, -1, 1}, Vec3::Up(), Quat::Euler(45, 0, 0)},          // look 45 down
        {Vec3::Forward(), Vec3::Right(), Quat::AngleAxis(-90, Vec3::Forward())},  // rolled
        {{1, 0, 0}, {1, 1, 0}, Quat::AngleAxis(90, Vec3::Up())},  // up need not be at right angles
    };
    // The forward vector decides where the result faces; up merely settles the roll about it, so
    // it may lean or have another length. Positive x turns the view down, which is why looking 45
    // degrees up is written as -45.
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatVec3(c.forward) + " up " + FormatVec3(c.up));
        ExpectSameRotation(Quat::LookRotation(c.forward, c.up), c.expected);
    }
    // Degenerate input stays finite and still faces the asked direction.
    Quat upward = Quat::LookRotation(Vec3::Up());
    // Looking straight up leaves a vertical up vector no say in the roll, so just finiteness and
    // the facing are checked, not one particular rotation.
    EXPECT_TRUE(AllFinite(upward));
    ExpectVecNear(upward * Vec3::Forward(), Vec3::Up());
    EXPECT_EQ(Quat::LookRotation(Vec3::Zero()), Quat::Identity());
}

TEST(MathQuat, FromToRotationIsTheSmallestTurn) {
    struct Case { Vec3 from, to; };
    static const Case kCases[] = {
        {Vec3::Forward(), Vec3::Right()}, {Vec3::Up(), {1, 1, 0}},    {{1, 2, 3}, {-3, 0.5f, 2}},
        {{1, 0, 0}, {2, 0, 0}},           {Vec3::Forward(), Vec3::Back()},
        {Vec3::Up(), Vec3::Down()},       {{1, 2, 3}, {-1, -2, -3}},
        {Vec3::Forward(), {1e-4f, 0, -1}},  // nearly opposite
    };
    // Landing on the target is not enough, since a rotation could add a twist about it and still
    // land there. The angle turned must also equal the angle between the vectors, which leaves the
    // shortest turn. For opposite vectors many axes qualify, so the axis is not checked here.
    for (const Case& c : kCases) {
        SCOPED_TRACE(FormatVec3(c.from) + " -> " + FormatVec3(c.to));
        Quat q = Quat::FromToRotation(c.from, c.to);
        ASSERT_TRUE(AllFinite(q));
        ExpectVecNear(q * c.from.Normalized(), c.to.Normalized());
        EXPECT_NEAR(Quat::Angle(Quat::Identity(), q), Vec3::Angle(c.from, c.to), kDegTol);
    }
    ExpectSameRotation(Quat::FromToRotation(Vec3::Forward(), Vec3::Right()),
                       Quat::AngleAxis(90, Vec3::Up()));
    ExpectSameRotation(Quat::FromToRotation(Vec3::Forward(), Vec3::Back()),
                       Quat::AngleAxis(180, Vec3::Up()));  // a reversed heading is a plain yaw
    EXPECT_EQ(Quat::FromToRotation(Vec3::Zero(), Vec3::Up()), Quat::Identity());
}

// [SECTION] Text forms

TEST(MathFormat, FloatText) {
    struct Case { float v; const char* text; };
    static const Case kCases[] = {
        {0.5f, "0.5"},       {3, "3"},           {-1.25f, "-1.25"},     {0.1f, "0.1"},
        {1.0f / 3, "0.333333"}, {100, "100"},    {123456.7f, "123457"}, {-0.0f, "0"},
        {0.0001f, "0.0001"}, {1e-5f, "1e-05"},   {1e6f, "1e+06"},       {0.1f + 0.2f, "0.3"},
        {NAN, "NaN"},        {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"},
    };
    // Six significant digits with trailing zeros dropped, so 123456.7 rounds to 123457 and 0.1f +
    // 0.2f reads as 0.3. Exponents begin below 0.0001 and from 1e6 on, and negative zero loses its
    // sign.
    for (const Case& c : kCases) EXPECT_EQ(FormatFloat(c.v), c.text);
}

TEST(MathFormat, VectorAndColourText) {
    EXPECT_EQ(FormatVec3({1, -2.5f, 0}), "(1.00, -2.50, 0.00)");
    // Rounding comes before the sign is decided: -0.001 rounds to zero at two decimals and must
    // not keep its minus.
    EXPECT_EQ(FormatVec3({-0.001f, 1234.5678f, 0.126f}), "(0.00, 1234.57, 0.13)");  // no "-0.00"
    EXPECT_EQ(FormatVec2({3, -0.75f}), "(3.00, -0.75)");
    EXPECT_EQ(FormatColor(Color::Red()), "RGBA(1.000, 0.000, 0.000, 1.000)");
    EXPECT_EQ(FormatColor({0.5f, 0.25f, 0.1234f, 0}), "RGBA(0.500, 0.250, 0.123, 0.000)");
    // With no decimals the point goes too, and the value is rounded, not cut: 2.6 gives 3.
    EXPECT_EQ(FormatFixed(2.6f, 0), "3");
    EXPECT_EQ(FormatFixed(-7.26f, 1), "-7.3");
}

}  // namespace
}  // namespace hoist
