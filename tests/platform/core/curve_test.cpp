#include "platform/core/curve.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace hoist {
namespace {

float SmoothStep(float s) { return s * s * (3 - 2 * s); }

TEST(Curve, EmptyConstantAndSingleKey) {
    Curve empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Evaluate(-3), 0);
    EXPECT_EQ(empty.Evaluate(0.5f), 0);

    Curve constant = Curve::Constant(5);
    Curve single({{2, 7, 3, 3}});  // tangents of a lone key have nothing to shape
    for (float t : {-10.0f, 0.0f, 2.0f, 100.0f}) {
        EXPECT_EQ(constant.Evaluate(t), 5) << t;
        EXPECT_EQ(single.Evaluate(t), 7) << t;
    }
}

TEST(Curve, LinearHitsEndpointsMidpointAndClampsOutside) {
    Curve line = Curve::Linear(1, 10, 3, 20);
    struct Case { float t, expected; };
    static const Case kCases[] = {
        {1, 10}, {3, 20}, {2, 15}, {1.5f, 12.5f}, {2.9f, 19.5f}, {-5, 10}, {0.999f, 10}, {9, 20},
    };
    for (const Case& c : kCases) EXPECT_NEAR(line.Evaluate(c.t), c.expected, 1e-5f) << c.t;

    Curve step = Curve::Linear(1, 0, 1, 4);  // zero-length: a jump at t = 1
    EXPECT_EQ(step.Evaluate(0.5f), 0);
    EXPECT_EQ(step.Evaluate(1), 4);
    EXPECT_TRUE(std::isfinite(step.Keys()[0].outTangent));
}

TEST(Curve, HermiteUsesOutTangentOfLeftKeyAndInTangentOfRightKey) {
    // Segment 1..3 (length 2), left out-slope 2, right in-slope 0.5. The unused tangents are
    // wild so that taking the wrong one shows. At the midpoint the Hermite weights are
    // h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125:
    //   0.5*0 + 0.125*2*2 + 0.5*1 - 0.125*2*0.5 = 0.875.
    Curve c({{1, 0, -100, 2}, {3, 1, 0.5f, 100}});
    EXPECT_NEAR(c.Evaluate(2), 0.875f, 1e-6f);
    // At s = 0.25: h00 = 0.84375, h10 = 0.140625, h01 = 0.15625, h11 = -0.046875:
    //   0.140625*2*2 + 0.15625*1 - 0.046875*2*0.5 = 0.671875.
    EXPECT_NEAR(c.Evaluate(1.5f), 0.671875f, 1e-6f);

    // Flat tangents make the ease-in-out smoothstep, on each segment of a three-key curve.
    Curve hill({{0, 0}, {1, 10}, {2, 0}});
    for (float s : {0.1f, 0.25f, 0.5f, 0.8f}) {
        EXPECT_NEAR(hill.Evaluate(s), 10 * SmoothStep(s), 1e-4f) << s;
        EXPECT_NEAR(hill.Evaluate(1 + s), 10 - 10 * SmoothStep(s), 1e-4f) << 1 + s;
    }
    EXPECT_EQ(hill.Evaluate(1), 10);  // exactly on an inner key
}

TEST(Curve, KeysAreSortedByTime) {
    Curve c({{2, 4}, {0, 0}, {1, 1, 2, 2}});
    ASSERT_EQ(c.Keys().size(), 3u);
    EXPECT_EQ(c.Keys()[0].time, 0);
    EXPECT_EQ(c.Keys()[1].time, 1);
    EXPECT_EQ(c.Keys()[1].outTangent, 2);  // keys move whole, tangents with them
    EXPECT_EQ(c.Keys()[2].time, 2);
    Curve sorted({{0, 0}, {1, 1, 2, 2}, {2, 4}});
    for (float t : {-1.0f, 0.3f, 1.0f, 1.7f, 3.0f}) EXPECT_EQ(c.Evaluate(t), sorted.Evaluate(t)) << t;
}

TEST(Curve, BadKeysAreDroppedWithAWarning) {
    LogCapture capture;
    Curve c({{0, 0}, {NAN, 5}, {1, 1}, {2, INFINITY}});
    EXPECT_EQ(c.Keys().size(), 2u);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "dropped 2 key"));
    EXPECT_NEAR(c.Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_EQ(c.Evaluate(NAN), 0);  // a NaN time reads the first value, not garbage
}

}  // namespace
}  // namespace hoist
