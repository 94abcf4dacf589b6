// Tweens: eases, clocks and delays, kills, sequences and their loops, rotations, and what
// happens when targets, owners or scenes go away underneath them.
//
// Sections: [SECTION] Eases (no engine needed), [SECTION] Fixture, [SECTION] Values and clocks,
//           [SECTION] Kill, [SECTION] Sequences, [SECTION] Rotations, [SECTION] Lifetimes.

#include "platform/anim/tween.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// [SECTION] Eases (no engine needed)

struct EaseCase {
    const char* name;
    Ease ease;
    // For the InOut eases, the plain rows take t in the first half and the "late" rows in the
    // second, because the formula changes at 0.5. InOutQuad gives 2 * 0.25 * 0.25 = 0.125 at 0.25
    // and the mirrored 1 - 0.125 = 0.875 at 0.75.
    float t;
    float expected;  // textbook value of the ease at t
};

// Reference values worked out by hand from the usual Penner formulas (Back: s = 1.70158).
const EaseCase kEaseCases[] = {
    {"Linear", Ease::Linear, 0.3f, 0.3f},
    {"InSine", Ease::InSine, 0.5f, 0.292893f},       // 1 - cos(45°)
    {"OutSine", Ease::OutSine, 0.5f, 0.707107f},     // sin(45°)
    {"InOutSine", Ease::InOutSine, 0.25f, 0.146447f},
    {"InQuad", Ease::InQuad, 0.5f, 0.25f},
    {"OutQuad", Ease::OutQuad, 0.5f, 0.75f},
    {"InOutQuad", Ease::InOutQuad, 0.25f, 0.125f},
    {"InOutQuad late", Ease::InOutQuad, 0.75f, 0.875f},
    {"InCubic", Ease::InCubic, 0.5f, 0.125f},
    {"OutCubic", Ease::OutCubic, 0.5f, 0.875f},
    {"InOutCubic", Ease::InOutCubic, 0.25f, 0.0625f},
    {"InBack", Ease::InBack, 0.5f, -0.0876975f},
    {"OutBack", Ease::OutBack, 0.5f, 1.0876975f},
    {"InOutBack", Ease::InOutBack, 0.25f, -0.0996818f},
    {"InOutBack late", Ease::InOutBack, 0.75f, 1.0996818f},
};

// The ends are compared exactly, since later tests demand that a finished tween sits on its end
// value to the last bit. The midpoints get a tolerance because the table holds rounded decimals.
TEST(TweenEase, EndsAreExactAndMidpointsMatchTheTextbook) {
    for (const EaseCase& c : kEaseCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EaseValue(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 1.0f), 1.0f);
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f);
        // Outside [0, 1] the ease holds its ends.
        EXPECT_EQ(EaseValue(c.ease, -0.5f), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 2.0f), 1.0f);
    }
}

TEST(TweenEase, BackEasesOvershootByAboutTenPercent) {
    float peak = 0, dip = 0;
    for (int i = 0; i <= 1000; ++i) {
        float t = i / 1000.0f;
        peak = std::max(peak, EaseValue(Ease::OutBack, t));
        dip = std::min(dip, EaseValue(Ease::InBack, t));
    }
    EXPECT_NEAR(peak, 1.1f, 0.002f);
    EXPECT_NEAR(dip, -0.1f, 0.002f);
}

// [SECTION] Fixture

class Holder : public Component {
public:
    // Plain data for getter and setter tweens to drive. Some tests ignore it and use the component
    // merely as an owner whose life a tween is tied to.
    float fill = 0;
};

class TweenTest : public test::EngineTest {
protected:
    // The base set-up has to come first, as Start works on what it prepared. Every TEST_F gets a
    // new fixture object, so tweens and time scale do not carry over between tests.
    void SetUp() override {
        EngineTest::SetUp();
        Start();
    }
    // Creates an object without setting a parent, so the tests can treat its world and local
    // positions alike. The returned reference is good only while the object lives: a test that
    // destroys the object must not read through it afterwards.
    Transform& Make(const std::string& name, Vec3 position = {}) {
        GameObject* o = engine->CreateObject(name);
        o->transform().SetPosition(position);
        return o->transform();
    }
    // ActiveCount on this service covers tweens of any target, so a test that ends by expecting 0
    // also proves that nothing was left running unnoticed.
    TweenService& Tweens() { return engine->Service<TweenService>(); }
};

// [SECTION] Values and clocks

TEST_F(TweenTest, DefaultEaseAndCurveEaseShapeTheWay) {
    Transform& plain = Make("Plain");
    Transform& curved = Make("Curved");
    tween::LocalMoveX(plain, 10, 1);
    // A designer curve that is already 80% of the way at half time.
    Curve fast({{0, 0}, {0.5f, 0.8f}, {1, 1}});
    tween::LocalMoveX(curved, 10, 1).SetEase(fast);
    // A frame is 1/60 s here, so 30 frames are half of the one-second tweens.
    Frames(30);
    EXPECT_NEAR(plain.LocalPosition().x, 7.5f, 1e-3f);  // OutQuad, the default: 75% at half time
    EXPECT_NEAR(curved.LocalPosition().x, 8.0f, 1e-3f);
    // This makes 61 frames, one more than a second needs, so the exact checks below do not hang on
    // how 60 float steps add up.
    Frames(31);
    EXPECT_EQ(plain.LocalPosition().x, 10.0f);
    EXPECT_EQ(curved.LocalPosition().x, 10.0f);
}

TEST_F(TweenTest, GetterSetterTweensReachTheirEndsExactly) {
    // Ends chosen so that start + (end - start) rounds off the end in float: only setting the
    // end value itself lands on it.
    Transform& t = Make("Gauge");
    Holder* gauge = t.gameObject().AddComponent<Holder>();
    gauge->fill = 0.3f;
    t.SetLocalScale(0.7f);
    int count = 0;
    Color color{0.7f, 0, 0, 0};
    Vec2 anchor{1.1f, -40};
    std::vector<int> counts;
    // The trailing gauge argument ties the tween to that component. That is why Count(*gauge)
    // finds it below, and why it would end with the component.
    tween::Float([gauge] { return gauge->fill; }, [gauge](float v) { gauge->fill = v; }, 0.1f, 1, gauge)
        .SetEase(Ease::Linear);
    // Each value the setter receives is recorded, so the sorted check further down proves that
    // rounding never makes the integer step backwards on its way to 5.
    tween::Int([&] { return count; }, [&](int v) { count = v; counts.push_back(v); }, 5, 1).SetEase(Ease::Linear);
    tween::ColorTo([&] { return color; }, [&](Color c) { color = c; }, Color{0.1f, 0.5f, 0, 1}, 1).SetEase(Ease::Linear);
    tween::Vec2To([&] { return anchor; }, [&](Vec2 v) { anchor = v; }, Vec2{-0.3f, 0}, 1).SetEase(Ease::Linear);
    tween::Scale(t, 0.1f, 1).SetEase(Ease::Linear);
    Frames(15);
    // After a quarter of the time: 0.3 + (0.1 - 0.3) * 0.25 = 0.25. The other values follow the
    // same sum, for example red 0.7 - 0.6 * 0.25 = 0.55 and anchor x 1.1 - 1.4 * 0.25 = 0.75.
    EXPECT_NEAR(gauge->fill, 0.25f, 1e-4f);
    EXPECT_EQ(count, 1);  // 1.25 rounds to 1
    EXPECT_EQ(color, (Color{0.55f, 0.125f, 0, 0.25f}));
    EXPECT_EQ(anchor, (Vec2{0.75f, -30}));
    EXPECT_NEAR(t.LocalScale().y, 0.55f, 1e-4f);
    EXPECT_EQ(tween::Count(*gauge), 1);
    // Just the scale tween counts for the transform. The gauge tween belongs to the Holder, even
    // though both components sit on one object.
    EXPECT_EQ(tween::Count(t), 1);
    Frames(46);
    EXPECT_EQ(gauge->fill, 0.1f);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(color.r, 0.1f);
    EXPECT_EQ(anchor.x, -0.3f);
    EXPECT_EQ(t.LocalScale().z, 0.1f);
    EXPECT_EQ(tween::Count(*gauge), 0);
    EXPECT_EQ(Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, MissingGetterMakesNoTween) {
    Tween t = tween::Float(nullptr, [](float) {}, 1, 1);
    // A refused tween is reported through the log and an empty handle, so calling code can go on
    // chaining setters without a check.
    EXPECT_FALSE(t);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "getter and a setter"));
    t.SetDelay(1).OnComplete([] {}).Kill(true);  // an empty handle ignores everything
}

TEST_F(TweenTest, DelayWaitsAndStartValuesAreReadAfterIt) {
    Transform& t = Make("T", {1, 0, 0});
    int starts = 0, completes = 0;
    tween::MoveBy(t, {0, 2, 0}, 0.5f)
        .SetDelay(0.5f)
        .SetEase(Ease::Linear)
        .OnStart([&] { ++starts; })
        .OnComplete([&] { ++completes; });
    Frames(10);
    t.SetPosition({4, 0, 0});  // moved by hand during the delay: the tween starts from here
    // 29 frames so far, one short of the half-second delay. The hand-made move must survive them,
    // so a waiting tween may not write to its target.
    Frames(19);
    EXPECT_EQ(t.Position(), (Vec3{4, 0, 0}));
    EXPECT_EQ(starts, 0);
    Frames(16);  // 0.25 s into the move
    EXPECT_EQ(starts, 1);
    EXPECT_NEAR(t.Position().y, 1.0f, 1e-3f);
    // x = 4 shows that the start was read when the delay ended. Had it been read at creation, the
    // tween would have pulled x back to 1.
    EXPECT_NEAR(t.Position().x, 4.0f, 1e-5f);
    Frames(20);
    EXPECT_EQ(t.Position(), (Vec3{4, 2, 0}));
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, UnscaledTweensMoveAtTimeScaleZeroWhileScaledOnesHold) {
    Transform& menu = Make("Menu");
    Transform& world = Make("World");
    // SetUpdate(true) puts the tween on the unscaled clock, delay included: 60 frames are 0.5 s of
    // waiting plus 0.5 s of moving, hence x = 5.
    Tween real = tween::LocalMoveX(menu, 10, 1).SetUpdate(true).SetDelay(0.5f).SetEase(Ease::Linear);
    Tween game = tween::LocalMoveX(world, 10, 0.5f).SetDelay(0.25f).SetEase(Ease::Linear);
    engine->time().timeScale = 0;
    Frames(60);
    EXPECT_NEAR(menu.LocalPosition().x, 5.0f, 1e-3f);  // its delay ran on real time too
    EXPECT_EQ(world.LocalPosition().x, 0.0f);
    // Elapsed stays at zero because the scaled clock covers the delay as well. If the delay had
    // run down during the pause, the move would be too far along after the 30 frames at the end.
    EXPECT_EQ(game.Elapsed(), 0.0f);
    Frames(31);
    EXPECT_EQ(menu.LocalPosition().x, 10.0f);
    EXPECT_FALSE(real.IsActive());
    EXPECT_TRUE(game.IsActive());
    engine->time().timeScale = 1;
    Frames(30);  // 0.25 s delay, then 0.25 s of the move
    EXPECT_NEAR(world.LocalPosition().x, 5.0f, 1e-3f);
}

TEST_F(TweenTest, OrderIsCreationOrderAndASequencePlaysAtItsOwnPlace) {
    Transform& t = Make("T");
    std::vector<std::string> order;
    // The returned callback copies the name pointer but refers to the shared list, so the list
    // shows the order in which the tweens started.
    auto mark = [&](const char* name) { return [&order, name] { order.push_back(name); }; };
    tween::LocalMoveX(t, 1, 1).OnStart(mark("first"));
    // The sequence takes its place in the update order here, before the "second" tween exists.
    // Whatever is appended later plays at this place, not at the place of its own creation.
    TweenSequence seq = tween::NewSequence();
    tween::LocalMoveY(t, 1, 1).OnStart(mark("second"));
    seq.Append(tween::LocalMoveZ(t, 1, 1).OnStart(mark("in sequence")));  // made last, plays second
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "in sequence", "second"}));
}

// [SECTION] Kill

struct KillCase {
    const char* name;
    float delay;     // > 0: killed while still waiting
    bool viaTarget;  // tween::Kill(transform) instead of the handle
    bool complete;
    // Completing gives 10 when the tween had started, because its end was fixed as 0 + 10 and the
    // nudge is overwritten. In the delay no start has been read yet, so the end becomes 3 + 10 =
    // 13.
    float expectedX;
    // Expected callback counts. Completing a tween that is still waiting runs OnStart as well as
    // OnComplete, once each; stopping it there runs neither.
    int starts, completes;
};

// The tween moves x by +10 (relative); just before the kill x is nudged by +3 by hand.
const KillCase kKillCases[] = {
    {"handle, stop where it is", 0, false, false, 5 + 3, 1, 0},
    {"target, stop where it is", 0, true, false, 5 + 3, 1, 0},
    {"handle, jump to the end", 0, false, true, 10, 1, 1},
    {"target, jump to the end", 0, true, true, 10, 1, 1},
    {"in its delay, stop", 2, false, false, 3, 0, 0},
    {"in its delay, jump to the end from where it is now", 2, true, true, 13, 1, 1},
};

TEST_F(TweenTest, KillStopsOrCompletes) {
    for (const KillCase& c : kKillCases) {
        SCOPED_TRACE(c.name);
        Transform& t = Make(c.name);
        int starts = 0, completes = 0;
        Tween tw = tween::LocalMoveBy(t, {10, 0, 0}, 1)
                       .SetDelay(c.delay)
                       .SetEase(Ease::Linear)
                       .OnStart([&] { ++starts; })
                       .OnComplete([&] { ++completes; });
        // Half a second: a tween without delay has reached x = 5, while one with a delay of 2 is
        // still waiting.
        Frames(30);
        t.SetLocalPosition(t.LocalPosition() + Vec3{3, 0, 0});
        if (c.viaTarget)
            tween::Kill(t, c.complete);
        else
            tw.Kill(c.complete);
        EXPECT_FALSE(tw.IsActive());
        EXPECT_EQ(tween::Count(t), 0);
        // Time enough for an undelayed tween that outlived its kill to reach its end, which would
        // show as a wrong x or an extra callback.
        Frames(90);
        if (c.complete)
            EXPECT_EQ(t.LocalPosition().x, c.expectedX);
        else
            EXPECT_NEAR(t.LocalPosition().x, c.expectedX, 1e-3f);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(completes, c.completes);
    }
}

// [SECTION] Sequences

TEST_F(TweenTest, SequencePlacesAppendJoinIntervalAndInsert) {
    Transform& a = Make("A");
    Transform& b = Make("B");
    Transform& c = Make("C");
    Transform& d = Make("D");
    int aDone = 0, seqDone = 0;
    TweenSequence seq = tween::NewSequence();
    // The timeline in seconds: A and B 0 to 0.5, the interval 0.5 to 1.0, C 1.0 to 1.5, and D 0.5
    // to 1.5 by its inserted time. D overlaps both the interval and C without making the whole
    // longer.
    seq.Append(tween::LocalMoveX(a, 1, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++aDone; }))
        .Join(tween::LocalMoveX(b, 1, 0.5f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .Append(tween::LocalMoveX(c, 1, 0.5f).SetEase(Ease::Linear))
        .Insert(0.5f, tween::LocalMoveX(d, 1, 1).SetEase(Ease::Linear))
        .SetLoops(2)
        .OnComplete([&] { ++seqDone; });
    // Duration is the length of one pass; the two loops do not double it.
    EXPECT_FLOAT_EQ(seq.Duration(), 1.5f);
    Frames(15);  // 0.25 s
    EXPECT_NEAR(a.LocalPosition().x, 0.5f, 1e-3f);
    EXPECT_NEAR(b.LocalPosition().x, 0.5f, 1e-3f);
    EXPECT_EQ(d.LocalPosition().x, 0.0f);
    Frames(45);  // 1.0 s: the interval is over, C about to start
    EXPECT_EQ(a.LocalPosition().x, 1.0f);
    EXPECT_NEAR(c.LocalPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(d.LocalPosition().x, 0.5f, 1e-3f);
    Frames(15);  // 1.25 s
    EXPECT_NEAR(c.LocalPosition().x, 0.5f, 1e-3f);
    Frames(15);  // 1.5 s: first loop done
    EXPECT_EQ(c.LocalPosition().x, 1.0f);
    EXPECT_EQ(d.LocalPosition().x, 1.0f);
    EXPECT_EQ(seq.CompletedLoops(), 1);
    EXPECT_EQ(seqDone, 0);
    // 179 frames in total, one short of 3.0 s. The sequence's own OnComplete must wait for the
    // last loop, unlike the callbacks of the tweens inside it.
    Frames(89);
    EXPECT_EQ(seqDone, 0);
    Frames(1);  // 3.0 s: second loop done
    EXPECT_EQ(seqDone, 1);
    EXPECT_EQ(aDone, 2);  // a tween's own callbacks run in every loop
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, EndlessLoopRestartsFromTheValuesItFinds) {
    Transform& button = Make("Button");
    int done = 0;
    TweenSequence breathe = tween::NewSequence();
    breathe.Append(tween::Scale(button, 0.95f, 0.5f).SetEase(Ease::Linear))
        .Append(tween::Scale(button, 1.05f, 0.5f).SetEase(Ease::Linear))
        .SetLoops(-1)
        .OnComplete([&] { ++done; });
    Frames(15);
    EXPECT_NEAR(button.LocalScale().x, 0.975f, 1e-4f);
    // 0.75 s in, the second tween is halfway from 0.95 to 1.05. It starts from the value the first
    // one left, not from the scale at creation.
    Frames(30);
    EXPECT_NEAR(button.LocalScale().x, 1.0f, 1e-4f);
    Frames(150);  // 3.25 s: a quarter into the fourth loop
    EXPECT_EQ(breathe.CompletedLoops(), 3);
    // Halfway from 1.05 (where the last loop left it) to 0.95; a loop that jumped back to the
    // first start value (1.0) would read 0.975.
    EXPECT_NEAR(button.LocalScale().x, 1.0f, 1e-4f);
    EXPECT_TRUE(breathe.IsActive());
    // Both tweens of the sequence count for the button, though they take turns, because a looping
    // sequence keeps them for the next pass.
    EXPECT_EQ(tween::Count(button), 2);
    // 795 frames are 13.25 s, which makes 13 full one-second loops.
    Frames(600);
    EXPECT_EQ(breathe.CompletedLoops(), 13);
    EXPECT_EQ(done, 0);
    // A kill without the complete flag leaves the scale where it is and skips OnComplete, so an
    // endless loop never reports that it is done.
    breathe.Kill();
    Vec3 held = button.LocalScale();
    Frames(10);
    EXPECT_EQ(button.LocalScale(), held);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(tween::Count(button), 0);
}

TEST_F(TweenTest, RelativeTweensInALoopCarryOn) {
    Transform& t = Make("T");
    int done = 0;
    // No handle is kept, so the service alone keeps the sequence going. Each loop reads its start
    // afresh: x goes 0 to 1, 1 to 2 and 2 to 3, in 45 frames altogether.
    tween::NewSequence().Append(tween::MoveBy(t, {1, 0, 0}, 0.25f)).SetLoops(3).OnComplete([&] { ++done; });
    Frames(50);
    EXPECT_EQ(t.Position(), (Vec3{3, 0, 0}));
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, SequenceIsFixedOnceItPlays) {
    Transform& t = Make("T");
    int done = 0;
    TweenSequence seq = tween::NewSequence();
    seq.Append(tween::LocalMoveZ(t, 1, 0.5f)).OnComplete([&] { ++done; });
    Tween playing = tween::LocalMoveX(t, 1, 1);
    // One frame is enough to start both the sequence and the loose tween, and from then on neither
    // can be rearranged.
    Frames(1);
    // Too late for the sequence: it keeps its timeline, and the refused tween plays on its own.
    seq.Append(tween::LocalMoveY(t, 1, 1));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "already started playing"));
    EXPECT_EQ(seq.Duration(), 0.5f);
    TweenSequence other = tween::NewSequence();
    // Refused for the opposite reason: this sequence is still open, but the tween already runs on
    // its own. The sequence stays empty, with a duration of 0.
    other.Append(playing);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "already playing or in a sequence"));
    EXPECT_EQ(other.Duration(), 0.0f);
    Frames(30);  // 0.52 s
    EXPECT_EQ(done, 1) << "the sequence ends when its own timeline does";
    EXPECT_EQ(t.LocalPosition().z, 1.0f);
    EXPECT_GT(t.LocalPosition().y, 0.4f) << "the refused tween plays on its own clock";
    // 66 frames in all. The refused Y tween was made one frame late and still gets its full 60.
    Frames(35);  // 1.1 s
    EXPECT_EQ(t.LocalPosition(), (Vec3{1, 1, 1})) << "both tweens the sequences refused ran to their ends";
}

// [SECTION] Rotations

struct EulerCase {
    const char* name;
    Vec3 from, to;
    // Found axis by axis along the short way. In the last row x goes 10 to -10, y goes -10 to 20
    // and z goes 5 to -5, so the middle is {0, 5, 0}.
    Vec3 halfway;     // Euler angles the rotation must match at half time
    bool singleAxis;  // then every step lies on the short arc from `from` to `to`
};

const EulerCase kEulerCases[] = {
    {"yaw 350 to 10 passes 0, not 180", {0, 350, 0}, {0, 10, 0}, {0, 0, 0}, true},
    {"yaw 10 to 350 passes 0", {0, 10, 0}, {0, 350, 0}, {0, 0, 0}, true},
    {"roll 300 to 60 passes 0", {0, 0, 300}, {0, 0, 60}, {0, 0, 0}, true},
    {"tilt 20 to 340 passes 0", {20, 0, 0}, {340, 0, 0}, {0, 0, 0}, true},
    {"yaw 90 to 200 turns 110", {0, 90, 0}, {0, 200, 0}, {0, 145, 0}, true},
    {"each axis its own shortest way", {10, 350, 5}, {350, 20, 355}, {0, 5, 0}, false},
};

// Runs each row frame by frame rather than checking the end alone, since a turn the long way round
// would arrive at the same final rotation.
TEST_F(TweenTest, EulerRotationTakesTheShortestWayPerAxis) {
    for (const EulerCase& c : kEulerCases) {
        SCOPED_TRACE(c.name);
        Transform& t = Make(c.name);
        t.SetEulerAngles(c.from);
        Quat from = Quat::Euler(c.from), to = Quat::Euler(c.to);
        float arc = Quat::Angle(from, to);
        tween::Rotate(t, c.to, 1).SetEase(Ease::Linear);
        for (int frame = 1; frame <= 61; ++frame) {
            Frames(1);
            Quat now = t.Rotation();
            if (c.singleAxis) {
                // On the short arc the two angles add up to the whole. For yaw 350 to 10 that is
                // 20°; a turn the wrong way would pass 180 and read 170 + 170. Turning several
                // axes at once need not follow the shortest arc, so the last row skips this check.
                EXPECT_NEAR(Quat::Angle(from, now) + Quat::Angle(now, to), arc, 0.01f) << "frame " << frame;
            }
            if (frame == 30) {
                EXPECT_LT(Quat::Angle(now, Quat::Euler(c.halfway)), 0.05f);
            }
        }
        // The 61st frame lies past the end, so this also shows that the finished rotation holds
        // and equals the one built directly from the target angles.
        EXPECT_EQ(t.Rotation(), to);
    }
}

TEST_F(TweenTest, LocalEulerRotationUnderATurnedParent) {
    Transform& parent = Make("Parent");
    // The parent's 90° yaw tells local from world: a tween that worked on the world rotation would
    // bring this yaw into the child's local rotation.
    parent.SetEulerAngles({0, 90, 0});
    Transform& child = Make("Child");
    child.SetParent(&parent, false);
    child.SetLocalEulerAngles({0, 0, 350});
    tween::LocalRotate(child, {0, 0, 30}, 1).SetEase(Ease::Linear);
    Frames(15);  // a quarter of the 40° way: local roll 0
    EXPECT_LT(Quat::Angle(child.LocalRotation(), Quat::Identity()), 0.05f);
    Frames(46);
    EXPECT_EQ(child.LocalRotation(), Quat::Euler(0, 0, 30));
    EXPECT_EQ(parent.Rotation(), Quat::Euler(0, 90, 0));
}

TEST_F(TweenTest, RotateToSlerpsAtAnEvenPace) {
    Transform& t = Make("T");
    Quat target = Quat::AngleAxis(120, Vec3::Right());
    tween::RotateTo(t, target, 1).SetEase(Ease::Linear);
    Frames(30);
    // Half of 120° from the start and, in the next check, half from the target. Together they
    // place the rotation on the arc itself, not merely 60° away in some other direction.
    EXPECT_NEAR(Quat::Angle(Quat::Identity(), t.Rotation()), 60, 0.05f);
    EXPECT_NEAR(Quat::Angle(t.Rotation(), target), 60, 0.05f);
    Frames(31);
    EXPECT_EQ(t.Rotation(), target);
}

TEST_F(TweenTest, RelativeRotationsAddUp) {
    Transform& camera = Make("Camera");
    camera.SetEulerAngles({0, 10, 0});
    tween::RotateBy(camera, Vec3::Up(), 90, 1);
    // Overlaps the first turn for half a second, on the same axis but with another ease. The total
    // comes out right only if each tween adds its own step to the present rotation; one that wrote
    // an absolute rotation would wipe out the other and the drag.
    tween::RotateBy(camera, Vec3::Up(), 45, 0.5f).SetEase(Ease::InCubic);
    Frames(20);
    camera.Rotate(Vec3::Up(), 20, Space::World);  // a drag turns it meanwhile
    Frames(50);
    EXPECT_NEAR(camera.EulerAngles().y, 10 + 90 + 45 + 20, 0.01f);
    EXPECT_LT(Quat::Angle(camera.Rotation(), Quat::Euler(0, 165, 0)), 0.01f);
}

// [SECTION] Lifetimes

enum class Death { TargetNow, TargetAtEndOfFrame, Owner, ValueTarget };

struct DeathCase {
    const char* name;
    Death how;
};

const DeathCase kDeathCases[] = {
    {"target destroyed at once", Death::TargetNow},
    {"target destroyed at the end of the frame", Death::TargetAtEndOfFrame},
    {"owner destroyed", Death::Owner},
    {"value target destroyed", Death::ValueTarget},
};

TEST_F(TweenTest, DyingTargetOrOwnerEndsTheTweenQuietly) {
    for (const DeathCase& c : kDeathCases) {
        SCOPED_TRACE(c.name);
        Transform& t = Make(c.name);
        // The owner sits on an object of its own, so destroying it leaves the tween's target alive
        // and its position readable at the end.
        Holder* owner = Make("Owner").gameObject().AddComponent<Holder>();
        // Added in every row, but tweened in the value target row alone. There the component dies
        // while its object lives on.
        Holder* gauge = t.gameObject().AddComponent<Holder>();
        int starts = 0, completes = 0;
        Tween tw = c.how == Death::ValueTarget
                       // After the gauge dies, a call of this setter would write into freed memory.
                       ? tween::Float([gauge] { return gauge->fill; }, [gauge](float v) { gauge->fill = v; }, 1, 1, gauge)
                       : tween::Move(t, {10, 0, 0}, 1);
        tw.OnStart([&] { ++starts; }).OnComplete([&] { ++completes; });
        if (c.how == Death::Owner) tw.SetOwner(owner);
        // A third of the way in: OnStart has run, and OutQuad puts a moving target near 5.6 of 10.
        Frames(20);
        switch (c.how) {
            case Death::TargetNow: engine->DestroyImmediate(&t.gameObject()); break;
            // Destruction waits for the end of the frame, so the tween has to notice the loss in a
            // later update rather than at this call.
            case Death::TargetAtEndOfFrame: engine->Destroy(&t.gameObject()); break;
            case Death::Owner: engine->DestroyImmediate(owner); break;
            case Death::ValueTarget: engine->DestroyImmediate(gauge); break;
        }
        // More than the 40 frames that remained, so a surviving tween would have completed and
        // been counted.
        Frames(60);
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(completes, 0);
        EXPECT_FALSE(tw.IsActive());
        EXPECT_EQ(Tweens().ActiveCount(), 0);
        // The position is read in this row alone: in the two target rows the transform is gone and
        // the reference must not be used.
        if (c.how == Death::Owner) {
            EXPECT_LT(t.Position().x, 9.0f);  // stopped where it was
        }
    }
}

TEST_F(TweenTest, SequenceDiesQuietlyWithATargetOfItsTweens) {
    Transform& first = Make("First");
    Transform& second = Make("Second");
    int done = 0;
    TweenSequence seq = tween::NewSequence();
    seq.Append(tween::LocalMoveX(first, 1, 0.5f)).Append(tween::LocalMoveX(second, 1, 0.5f)).OnComplete([&] {
        ++done;
    });
    Frames(10);
    // The first tween is still playing and the second has not begun. Losing one target ends the
    // whole sequence, so the second object never moves and no tween stays counted for it.
    engine->DestroyImmediate(&first.gameObject());
    Frames(60);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(done, 0);
    EXPECT_EQ(second.LocalPosition().x, 0.0f);
    EXPECT_EQ(tween::Count(second), 0);
}

TEST_F(TweenTest, CallbacksMayKillCreateAndDestroyAnything) {
    Transform& x = Make("X");
    Transform& y = Make("Y");
    Transform& z = Make("Z");
    Transform& w = Make("W");
    int earlierOnY = 0, laterOnY = 0, laterOnX = 0, fromCallback = 0;
    Tween made;
    tween::LocalMoveX(y, 5, 1).OnComplete([&] { ++earlierOnY; });
    Tween a = tween::LocalMoveX(x, 1, 0.5f);
    // Runs on the 30th frame, inside the service's own update. The steps remove, add and release
    // tweens while the service is working through them.
    a.OnComplete([&] {
        tween::Kill(y);                               // one made before this tween, one after
        engine->DestroyImmediate(&x.gameObject());    // its own target, which another tween moves
        made = tween::LocalMoveX(z, 2, 0.25f).OnComplete([&] { ++fromCallback; });
        // The callback now belongs to a tween without outside handles, so the service must keep
        // the tween alive until this call has returned.
        a = Tween();                                  // drops the last handle outside the service
    });
    tween::LocalMoveX(y, 5, 1).OnComplete([&] { ++laterOnY; });
    tween::LocalMoveX(x, 9, 1).OnComplete([&] { ++laterOnX; });
    // Replaces its own callback while it runs, then still reads what it captured.
    Tween self = tween::LocalMoveX(z, 1, 0.2f);
    std::string selfNote;
    // The captured string is 64 characters long, which std::string usually keeps on the heap.
    // Reading it after the callback was replaced would therefore touch freed memory if the running
    // callback were not kept alive.
    self.OnStart([&self, &selfNote, note = std::string(64, 's')] {
        self.OnStart(nullptr);
        selfNote = note;
    });
    // Holds its own handle: once done, the service must let go of it (the leak checker looks).
    Tween holdsItself = tween::LocalMoveY(z, 1, 0.2f);
    // The tween holds the callback and the callback holds the tween, a cycle that reference
    // counting alone would not free. The check inside also shows that a tween is no longer active
    // by the time OnComplete runs.
    holdsItself.OnComplete([holdsItself] { EXPECT_FALSE(holdsItself.IsActive()); });
    // Destroys its own target before its first value: the tween must not touch it after.
    tween::LocalMoveX(w, 3, 1).SetDelay(0.1f).OnStart([&] { engine->DestroyImmediate(&w.gameObject()); });
    Frames(30);
    EXPECT_EQ(engine->FindByPath("/X"), nullptr);
    EXPECT_EQ(tween::Count(y), 0);
    float yHeld = y.LocalPosition().x;
    // 90 frames in total, past the one-second ends of the killed Y tweens and of the second tween
    // on X, so a survivor would raise a counter.
    Frames(60);
    EXPECT_EQ(fromCallback, 1);
    EXPECT_EQ(selfNote, std::string(64, 's'));
    // The self tween brings x to 1 by 0.2 s; the tween made in the callback at 0.5 s then carries
    // it on to 2.
    EXPECT_EQ(z.LocalPosition().x, 2.0f);
    // These counters can only go up, so a sum of 0 means that none of the three callbacks ran.
    EXPECT_EQ(earlierOnY + laterOnY + laterOnX, 0);
    EXPECT_EQ(y.LocalPosition().x, yHeld);
    EXPECT_FALSE(made.IsActive());
    EXPECT_EQ(Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, SceneChangeKillsTweensTiedToNothing) {
    Scene("Boot", R"({"objects": [{"name": "Prop"}]})");
    Scene("Loading", R"({"objects": []})");
    // An assertion that stops the test, because the Prop looked up further down is dereferenced
    // without a null check.
    ASSERT_TRUE(engine->LoadSceneNow(0));
    GameObject* kept = engine->CreateObject("Kept");
    engine->DontDestroyOnLoad(kept);
    Holder* holder = kept->AddComponent<Holder>();
    float loose = 0, owned = 0;
    int timerDone = 0;
    // Has neither target nor owner, so nothing but the scene change can end it early. The next
    // tween differs by its owner alone, which lives on a kept object and so carries it through the
    // change.
    tween::Float([&] { return loose; }, [&](float v) { loose = v; }, 10, 1);
    tween::Float([&] { return owned; }, [&](float v) { owned = v; }, 10, 1).SetOwner(holder);
    tween::LocalMoveX(kept->transform(), 10, 1);
    Tween onProp = tween::LocalMoveX(engine->FindByPath("/Prop")->transform(), 10, 1);
    // An interval with a callback serves as a timer. With no target it counts as tied to nothing
    // and must die with the scene.
    tween::NewSequence().AppendInterval(1).OnComplete([&] { ++timerDone; });
    Frames(10);
    ASSERT_TRUE(engine->LoadScene("Loading"));
    Frames(1);
    // Read one frame after the load call, when the change has gone through; from here on the value
    // may not move.
    float looseHeld = loose;
    Frames(60);
    EXPECT_EQ(loose, looseHeld);
    // Guards the check above: a tween that had run to 10 before the change would hold still as
    // well.
    EXPECT_LT(loose, 10.0f);
    EXPECT_EQ(timerDone, 0);
    EXPECT_FALSE(onProp.IsActive());
    EXPECT_EQ(owned, 10.0f);
    EXPECT_EQ(kept->transform().LocalPosition().x, 10.0f);
}

}  // namespace
}  // namespace hoist
