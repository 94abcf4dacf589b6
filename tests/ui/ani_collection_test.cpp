// The UI animation helpers: the marker on a bar, the dot chase, the breathing loop, the strip,
// rotation and blinking, and the rocking of AniCollect2.

#include "ui/ani_collection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// A z (or y) reading of [0, 360) folded into (-180, 180].
float Folded(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }

// Fixture for scenes built from JSON text. Load comes first in each test, because the path helpers
// look through the engine it starts; they use what they find at once, so the object and its
// component have to exist.
class AniCollectionTest : public test::EngineTest {
protected:
    /// Loads a scene whose UI root holds `children` (JSON objects); runs no frame.
    Engine& Load(const std::string& children) {
        // `children` is spliced in as raw text, so several siblings are written as objects
        // separated by commas, with no outer brackets.
        Scene("Scene_1", R"({"objects": [{"name": "UIRoot", "components": [{"type": "Canvas"}], "children": [)" +
                             children + "]}]}");
        Engine& e = Start(R"({"scenes": ["Scene_1"]})");
        // EXPECT rather than ASSERT, since gtest's fatal checks return nothing and so cannot stand
        // in a method that returns a value.
        EXPECT_TRUE(e.LoadSceneNow(0)) << (e.SceneErrors().empty() ? "" : e.SceneErrors()[0]);
        return e;
    }
    GameObject* Obj(const std::string& path) { return engine->FindByPath(path); }
    AniCollection* Ani(const std::string& path) { return Obj(path)->GetComponent<AniCollection>(); }
    Transform& T(const std::string& path) { return Obj(path)->transform(); }
    float Alpha(const std::string& path) { return Obj(path)->GetComponent<Image>()->Alpha(); }
    // Adding a half rounds to the nearest frame at 60 frames per second: 1.9 s is 114 frames even
    // if the product falls a hair below 114.
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

    /// A panel with an AniCollection of `fields` over a 300 x 40 bar whose marker starts at x 40.
    static std::string BarPanel(const std::string& fields) {
        // `fields` follows a comma inside the component, so it has to hold at least one key and
        // end without a comma. The marker starts away from 0 on both axes, which lets a test tell
        // a coordinate that was reset from one that was kept.
        return R"({"name": "Panel", "components": [{"type": "AniCollection", )" + fields + R"(}], "children": [
            {"name": "Pivot", "rect": {"anchoredPosition": [0, -100]}},
            {"name": "Bar", "rect": {"size": [300, 40]}, "children": [
              {"name": "Marker", "rect": {"anchoredPosition": [40, 5], "size": [10, 40]}}]}]})";
    }
};

// [SECTION] Marker on a bar

TEST_F(AniCollectionTest, ShakeBarSpeedFollowsTheBarWidthAndSweepTime) {
    Load(BarPanel(R"("aniType": "ShakeBar", "barTrans": "/UIRoot/Panel/Bar/Marker", "barAniAllTime": 2)"));
    AniCollection& ani = *Ani("/UIRoot/Panel");
    Transform& marker = T("/UIRoot/Panel/Bar/Marker");
    EXPECT_EQ(marker.LocalPosition().x, 0) << "put at the start of the bar when shown";
    EXPECT_EQ(marker.LocalPosition().y, 5) << "y kept";
    EXPECT_FLOAT_EQ(ani.barParentWidth, 300);
    EXPECT_FLOAT_EQ(ani.barMoveSpeed, 0.75f) << "300 / 2 / 200 units per second";

    // The marker moves in screen pixels near x 540, so float steps leave a little rounding.
    Seconds(2);
    // 0.75 units per second for 2 s.
    EXPECT_NEAR(marker.LocalPosition().x, 1.5f, 5e-3);
    const float stoppedAt = marker.LocalPosition().x;
    // GetPercent is a query with a side effect: it returns the marker's share of the bar width
    // (here about 1.5 / 300 = 0.005) and also ends the motion. Without the stop the marker would
    // be near 2.25 a second later.
    EXPECT_NEAR(ani.GetPercent(), stoppedAt / 300, 1e-6);
    Seconds(1);
    EXPECT_EQ(marker.LocalPosition().x, stoppedAt) << "GetPercent stops the marker";
}

TEST_F(AniCollectionTest, ShakeBarTurnsAtBothEndsAndNeverLeavesTheBar) {
    // 300 / 0.02 / 200 = 75 units per second: 4 s from one end to the other.
    Load(BarPanel(R"("aniType": "ShakeBar", "barTrans": "/UIRoot/Panel/Bar/Marker", "barAniAllTime": 0.02)"));
    Transform& marker = T("/UIRoot/Panel/Bar/Marker");
    float lowest = 1e9f, highest = -1e9f;
    // At 1.25 units a frame the marker meets the far end at frame 240 and the start again at frame
    // 480, so 600 frames cover both turns and part of a second sweep.
    for (int frame = 1; frame <= 600; ++frame) {
        Frames(1);
        float x = marker.LocalPosition().x;
        ASSERT_GE(x, 0) << "frame " << frame;
        ASSERT_LE(x, 300) << "frame " << frame;
        // The marker sets out from 0, so the early frames would meet the check on `lowest` by
        // themselves. Counting from frame 300 makes it prove the return.
        if (frame > 300) lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        if (frame == 300) {
            // Frame 300 is 5 s: 4 s out to 300, then 1 s back at 75 units per second leaves 225.
            EXPECT_NEAR(x, 225, 1.5) << "a second on its way back";
        }
    }
    // Exact on purpose: the marker has to land on the end itself, not a step short of it. The
    // return is looser, with room for a little more than one step of 1.25.
    EXPECT_EQ(highest, 300);
    EXPECT_LE(lowest, 1.5f) << "back at the start after 8 s";
}

TEST_F(AniCollectionTest, NoMarkerMotionWithoutASweepTime) {
    for (const char* kind : {"ShakeBar", "RotateBar"})
        for (const char* time : {"0", "-1"}) {
            SCOPED_TRACE(std::string(kind) + " " + time);
            // Both kinds get the same fields, the pivot included, so the sweep time is the only
            // reason left for the marker to stand still.
            Load(BarPanel(std::string(R"("aniType": ")") + kind +
                          R"(", "barTrans": "/UIRoot/Panel/Bar/Marker", "rotatePointTrans": "/UIRoot/Panel/Pivot", )"
                          R"("barAniAllTime": )" + time));
            Transform& marker = T("/UIRoot/Panel/Bar/Marker");
            // Taken after loading, so this compares motion from the shown position, wherever
            // showing the panel put the marker.
            Vec3 before = marker.LocalPosition();
            Quat turn = marker.LocalRotation();
            Seconds(1);
            EXPECT_EQ(marker.LocalPosition(), before);
            EXPECT_EQ(marker.LocalRotation(), turn);
            EXPECT_FALSE(Ani("/UIRoot/Panel")->isCanPlayShakeBarAni);
            EXPECT_TRUE(logs.Contains(LogLevel::Error, "AniCollection.barAniAllTime is"));
        }
}

TEST_F(AniCollectionTest, RotateBarSwingsBetweenMinusAndPlus45AboutThePivot) {
    // -90 / 0.5 = 180 degrees per second: 3 degrees a frame.
    Load(BarPanel(R"("aniType": "RotateBar", "barTrans": "/UIRoot/Panel/Bar/Marker",
                     "rotatePointTrans": "/UIRoot/Panel/Pivot", "barAniAllTime": 0.5)"));
    Transform& marker = T("/UIRoot/Panel/Bar/Marker");
    const Vec3 pivot = T("/UIRoot/Panel/Pivot").Position();
    // Turning about the pivot keeps the distance to it. The radius measured after the initial turn
    // therefore still tells where the marker stood before it, which the comparison with the bar's
    // centre below relies on.
    const float radius = Vec3::Distance(marker.Position(), pivot);
    EXPECT_NEAR(Folded(marker.LocalEulerAngles().z), 45, 1e-3) << "starts turned 45 degrees";
    EXPECT_NEAR(Vec3::Distance(T("/UIRoot/Panel/Bar").Position(), pivot), radius, 1e-3)
        << "the marker was put at the bar's centre first";

    float lowest = 1e9f, highest = -1e9f;
    // 180 frames at 3 degrees are 540 degrees of travel, three full swings of 90 degrees there and
    // 90 back.
    for (int frame = 1; frame <= 180; ++frame) {
        Frames(1);
        float z = Folded(marker.LocalEulerAngles().z);
        // The swing may pass 45 by one 3 degree step before it turns; the last 0.01 is for
        // rounding.
        ASSERT_LE(std::fabs(z), 45 + 3.01f) << "frame " << frame;
        ASSERT_NEAR(Vec3::Distance(marker.Position(), pivot), radius, 1e-2) << "frame " << frame;
        lowest = std::min(lowest, z);
        highest = std::max(highest, z);
    }
    // Each side has to come within one step of its turning point.
    EXPECT_LE(lowest, -42);
    EXPECT_GE(highest, 42);
}

// [SECTION] Dot chase

TEST_F(AniCollectionTest, DotChaseRunsItsFourStepsRoundAndRound) {
    // Five dots, one more than the chase uses, all starting transparent, so any visible alpha
    // comes from the animation.
    std::string dots;
    for (int i = 0; i < 5; ++i)
        dots += std::string(i ? ", " : "") + R"({"name": "D)" + std::to_string(i) +
                R"(", "components": [{"type": "Image", "color": [1, 1, 1, 0]}]})";
    Load(R"({"name": "Dots", "components": [{"type": "AniCollection", "aniType": "FadeListAni"}], "children": [)" + dots +
         "]}");
    AniCollection& ani = *Ani("/UIRoot/Dots");
    EXPECT_TRUE(ani.isNeedPlayFadeListAni);
    ASSERT_EQ(ani.progressPointList.size(), 5u);

    // Each step lasts 0.2 s (12 frames); its fades take 0.05 s. Sampled 8 frames into each step.
    const std::vector<std::vector<float>> kSteps = {
        {1, 0.8f, 0.6f, 0.4f}, {0.8f, 1, 0.8f, 0.6f}, {0.6f, 0.8f, 1, 0.8f}, {0.4f, 0.6f, 0.8f, 1}};
    // This offset holds for the whole loop: the 0.05 s fades end after 3 frames, so frame 8 reads
    // settled values, and steps of 12 frames keep each later sample at the same place in its step.
    Frames(8);
    // Nine steps are two full rounds and the first step once more, which shows that the chase
    // wraps from its fourth step to its first.
    for (int step = 0; step < 9; ++step) {
        const auto& expected = kSteps[step % 4];
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(Alpha("/UIRoot/Dots/D" + std::to_string(i)), expected[i], 1e-4) << "step " << step << " dot " << i;
        EXPECT_EQ(Alpha("/UIRoot/Dots/D4"), 0) << "only the first four take part";
        Frames(12);
    }

    Obj("/UIRoot/Dots")->SetActive(false);
    EXPECT_EQ(ani.RunningSequences(), 0) << "hiding stops the chase";
}

TEST_F(AniCollectionTest, DotChaseWithThreeImagesIsALayoutError) {
    // "Gap" has no Image. There are four children but three images, so the error has to count
    // images and not children.
    Load(R"({"name": "Dots", "components": [{"type": "AniCollection", "aniType": "FadeListAni"}], "children": [
        {"name": "D0", "components": [{"type": "Image"}]}, {"name": "D1", "components": [{"type": "Image"}]},
        {"name": "Gap"}, {"name": "D2", "components": [{"type": "Image"}]}]})");
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "/UIRoot/Dots: AniCollection: FadeListAni needs 4 child images, found 3"));
    EXPECT_EQ(Ani("/UIRoot/Dots")->RunningSequences(), 0);
    Seconds(1);
    // The images keep full alpha: a refused chase must not leave them half faded.
    for (const char* dot : {"D0", "D1", "D2"}) EXPECT_EQ(Alpha(std::string("/UIRoot/Dots/") + dot), 1);
}

// [SECTION] Breathing loop

TEST_F(AniCollectionTest, StartScaleAniBreathesAfterItsWaitUntilDisabled) {
    Load(R"({"name": "Btn", "components": [{"type": "AniCollection", "aniType": "ScaleAni"}]})");
    AniCollection& ani = *Ani("/UIRoot/Btn");
    Transform& btn = T("/UIRoot/Btn");
    ani.SetEnabled(false);  // panels keep it off until they want attention drawn
    // Lasting 10 s, this tween outlives the test. Left running beside the loop, it would keep
    // pulling the scale towards 3 and spoil the samples below.
    tween::Scale(btn, 3.0f, 10);  // some other tween of the object, stopped by the loop

    // Starting the loop also switches the component back on, so callers need no SetEnabled(true)
    // of their own.
    ani.StartScaleAni(0.5f);
    EXPECT_TRUE(ani.Enabled());
    Seconds(0.5);
    EXPECT_GT(btn.LocalScale().x, 1.0f) << "the other tween runs during the wait";
    const float atStart = btn.LocalScale().x;
    // Loop of scaleTime 0.5: 0.95 at 1.0 s, 1.05 at 1.5 s, and so on for each loop.
    static const std::pair<double, float> kSamples[] = {{0.5, 0.95f}, {0.5, 1.05f}, {1.0, 1.05f}, {1.5, 0.95f}};
    // The waits add up: counted from StartScaleAni the samples fall at 1.0, 1.5, 2.5 and 4.0 s.
    // The loop lasts 1 s, so 2.5 s repeats the high point and 4.0 s the low one.
    for (auto [wait, scale] : kSamples) {
        Seconds(wait);
        EXPECT_NEAR(btn.LocalScale().x, scale, 0.01) << "started from " << atStart;
        EXPECT_EQ(btn.LocalScale().x, btn.LocalScale().z);
    }

    ani.SetEnabled(false);
    const Vec3 stopped = btn.LocalScale();
    Seconds(1);
    EXPECT_EQ(btn.LocalScale(), stopped) << "disabling stops the loop";
    // An unchanged scale could also mean a paused tween; a count of zero shows that none is left
    // on the object.
    EXPECT_EQ(tween::Count(btn), 0);
}

TEST_F(AniCollectionTest, AutoScaleGrowsThenBreathes) {
    Load(R"({"name": "Btn", "components": [{"type": "AniCollection", "aniType": "AutoScaleAni", "scaleTime": 0.25}]})");
    Transform& btn = T("/UIRoot/Btn");
    // Growth to 1.05 over 0.1 s, then the loop between 0.95 and 1.05 (0.25 s each way).
    float grown = 0, low = 1e9f, high = -1e9f;
    // The growth fills frames 1 to 6. The loop then reaches 0.95 near frame 21 and 1.05 near frame
    // 36, and 60 frames leave time for another low point.
    for (int frame = 1; frame <= 60; ++frame) {
        Frames(1);
        float x = btn.LocalScale().x;
        if (frame <= 6) grown = std::max(grown, x);
        if (frame > 6) low = std::min(low, x);
        // Frames up to 24 are left out because the growth itself ends at 1.05; the high point has
        // to be reached again by the loop.
        if (frame > 24) high = std::max(high, x);
    }
    EXPECT_GT(grown, 1.04f);
    EXPECT_NEAR(low, 0.95f, 1e-3);
    EXPECT_NEAR(high, 1.05f, 1e-3);
    Obj("/UIRoot/Btn")->SetActive(false);
    EXPECT_FALSE(Ani("/UIRoot/Btn")->sequence_scale.IsActive()) << "hiding kills the loop";
}

// [SECTION] Rotation, blinking, strip

TEST_F(AniCollectionTest, RotateAndFadeStartWhenShown) {
    Load(R"({"name": "Sun", "components": [{"type": "AniCollection", "aniType": "Rotate"}]},
            {"name": "Tip", "components": [{"type": "Image"}, {"type": "AniCollection", "aniType": "Fade", "fadeAniTime": 0.5}]},
            {"name": "Still", "components": [{"type": "AniCollection", "aniType": "SkeleFadeAni"}]})");
    EXPECT_TRUE(Ani("/UIRoot/Sun")->isCanPlayAni);
    Seconds(0.5);
    EXPECT_NEAR(T("/UIRoot/Sun").LocalEulerAngles().z, 120, 0.05) << "240 degrees per second";
    // One fade lasts 0.5 s, so the samples half a second apart fall on the ends of the blink: 0,
    // 1, 0.
    EXPECT_NEAR(Alpha("/UIRoot/Tip"), 0, 1e-4);
    Seconds(0.5);
    EXPECT_NEAR(Alpha("/UIRoot/Tip"), 1, 1e-4);
    Seconds(0.5);
    EXPECT_NEAR(Alpha("/UIRoot/Tip"), 0, 1e-4) << "blinks forever";
    EXPECT_EQ(T("/UIRoot/Still").LocalRotation(), Quat::Identity());

    // Shown again, the blink starts over instead of a second one running beside the first.
    Obj("/UIRoot/Tip")->SetActive(false);
    Obj("/UIRoot/Tip")->SetActive(true);
    // A single blink accounts for two tweens on the image; one left over from before the hiding
    // would raise the count.
    EXPECT_EQ(tween::Count(*Obj("/UIRoot/Tip")->GetComponent<Image>()), 2);
}

TEST_F(AniCollectionTest, LoopingStripStaysOneIntervalApart) {
    // Two elements 14.81 wide sliding left at 60 units per second wrap behind each other.
    Load(R"({"name": "Strip", "components": [{"type": "AniCollection", "aniType": "AppendCircle",
               "isCircleAppendMove": true, "circleMoveSpeed": 60,
               "circleTransList": ["/UIRoot/Strip/A", "/UIRoot/Strip/B"]}], "children": [
            {"name": "A", "rect": {"anchoredPosition": [0, 0]}}, {"name": "B", "rect": {"anchoredPosition": [14.81, 0]}}]})");
    Transform& a = T("/UIRoot/Strip/A");
    Transform& b = T("/UIRoot/Strip/B");
    int wraps = 0;
    float lastA = a.LocalPosition().x;
    for (int frame = 1; frame <= 120; ++frame) {
        Frames(1);
        float xa = a.LocalPosition().x, xb = b.LocalPosition().x;
        // The gap has to survive a wrap, which comes after an overshoot. With A at -15 and B at
        // -0.19, A belongs at 14.62; a fixed 14.81 would open the gap to 15 and let the error
        // grow.
        ASSERT_NEAR(std::fabs(xa - xb), 14.81f, 1e-3) << "frame " << frame;
        // One unit is one frame of travel, the most an element can overshoot before it wraps.
        ASSERT_GE(std::min(xa, xb), -14.81f - 1) << "frame " << frame;
        ASSERT_LE(std::max(xa, xb), 14.81f + 1e-3) << "frame " << frame;
        // The strip slides left, so A's x can rise only by a wrap.
        if (xa > lastA) ++wraps;
        lastA = xa;
    }
    // A starts at 0 and wraps after about 14.81, 44.43, 74.05 and 103.67 units; the fifth wrap
    // would need 133.29.
    EXPECT_EQ(wraps, 4) << "120 units of travel over a 29.62 loop";
}

// [SECTION] AniCollect2

TEST_F(AniCollectionTest, AniCollect2RocksBetweenItsTurningPointsAfterTwoSeconds) {
    Load(R"({"name": "Car", "components": [{"type": "AniCollect2", "rotateSpeed": 60}]})");
    Transform& car = T("/UIRoot/Car");
    // 114 frames, six short of the 2 s wait, so the loop below begins with a few still frames.
    Seconds(1.9);
    EXPECT_EQ(car.LocalRotation(), Quat::Identity()) << "still for the first 2 s";
    float lowest = 1e9f, highest = -1e9f;
    // At 1 degree a frame, 25 degrees out and 50 across take about 75 frames, so 300 frames visit
    // both sides more than once.
    for (int frame = 0; frame < 300; ++frame) {
        Frames(1);
        float y = Folded(car.LocalEulerAngles().y);
        ASSERT_LE(std::fabs(y), 25 + 1.01f) << "frame " << frame;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    // Strictly beyond 25: the rocking turns once it has passed the limit, by at most the one
    // degree step allowed above.
    EXPECT_GT(highest, 25);
    EXPECT_LT(lowest, -25);
}

}  // namespace
}  // namespace hoist
