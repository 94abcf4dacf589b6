// The guide hand: its press-and-slide loop, restarting from the start point after a hide, the
// still hand, the switch by OnClickDirect and the animator it takes along.

#include "props/director_control.h"

#include "platform/anim/animator.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Fixture for the hand's timed loop. Load leaves the hand hidden, so the loop's clock starts when
// a test calls Show(true); Seconds then advances it in frames, and the small readers report where
// the hand is and which of its two pictures is switched on.
class DirectorControlTest : public test::EngineTest {
protected:
    /// A hand on a canvas sliding from (-100, 0) to (100, 0) in one second; the pressed picture
    /// is a child of the pointer picture and carries an animator.
    void Load(bool shape8 = false) {
        Template("Anim/Pulse", R"({"clips": {"pulse": {"length": 1, "tracks": [{"path": "", "property": "scale",
            "relative": true, "keys": [[0, 1], [0.5, 1.2], [1, 1]]}]}}, "states": {"pulse": {"clip": "pulse"}}})");
        // The text is split in the middle only to insert the value of isDirect_8Shape. Direct is
        // inactive from the start, so loading the scene and the frame after it use up none of the
        // loop's time.
        Scene("Scene_1", std::string(R"({"objects": [{"name": "UIRoot", "components": [{"type": "Canvas"}], "children": [
            {"name": "Direct", "active": false, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
             "components": [{"type": "DirectorControl", "ima_1": "/UIRoot/Direct/Hand", "ima_2": "/UIRoot/Direct/Hand/Press",
                             "point1": "/UIRoot/Direct/P1", "point2": "/UIRoot/Direct/P2", "moveTime": 1,
                             "isDirect_8Shape": )") + (shape8 ? "true" : "false") + R"(}],
             "children": [
               {"name": "P1", "rect": {"anchoredPosition": [-100, 0], "size": [10, 10]}},
               {"name": "P2", "rect": {"anchoredPosition": [100, 0], "size": [10, 10]}},
               {"name": "Hand", "rect": {"anchoredPosition": [0, 300], "size": [120, 140]}, "components": [{"type": "Image"}],
                "children": [{"name": "Press", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                              "components": [{"type": "Image"}, {"type": "Animator", "controller": "Anim/Pulse"}]}]}]}]}]})");
        Start();
        ASSERT_TRUE(engine->LoadSceneNow(2)) << ::testing::PrintToString(engine->SceneErrors());
        Frames(1);
        // Fetched while the object is still inactive; the lookup by path and the component pointer
        // do not depend on the hand being shown.
        hand = engine->FindByPath("/UIRoot/Direct")->GetComponent<DirectorControl>();
        ASSERT_TRUE(hand);
    }
    void Show(bool show) { hand->gameObject().SetActive(show); }
    // Adding 0.5 rounds to the nearest frame. A product such as 0.15 * 60 may come out slightly
    // below 9, and plain truncation would then lose a frame.
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    float HandX() { return hand->ima_1->transform().LocalPosition().x; }
    // Drawn here means that the image component is enabled. The Hide command of OnClickDirect
    // works through the scale, which these two readers do not see, so its test checks LocalScale.
    bool PointerDrawn() { return hand->ima_1->Enabled(); }
    bool PressDrawn() { return hand->ima_2->Enabled(); }

    DirectorControl* hand = nullptr;
};

TEST_F(DirectorControlTest, LoopShowsThePointerPressesAndSlides) {
    Load();
    Show(true);
    // 0 - 0.3 s: the pointer at point1.
    EXPECT_TRUE(PointerDrawn());
    EXPECT_FALSE(PressDrawn());
    EXPECT_FLOAT_EQ(HandX(), -100);
    // The checks fall at running totals of 0.25, 0.4, 1.0, 1.55, 1.95 and 2.15 s. Each lies at
    // least three frames from a change of phase, so a shift of one frame does not upset them.
    Seconds(0.25f);
    EXPECT_TRUE(PointerDrawn());
    // 0.3 - 0.5 s: pressed, still at point1.
    Seconds(0.15f);
    EXPECT_FALSE(PointerDrawn());
    EXPECT_TRUE(PressDrawn());
    EXPECT_FLOAT_EQ(HandX(), -100);
    // 0.5 - 1.5 s: the slide to point2.
    Seconds(0.6f);
    // Only the bounds are checked in mid-slide, which leaves the easing of the movement open.
    EXPECT_GT(HandX(), -100);
    EXPECT_LT(HandX(), 100);
    Seconds(0.55f);
    EXPECT_FLOAT_EQ(HandX(), 100);
    // 1.5 - 2.0 s: rest at point2, then again from point1 (a cycle of 2 s).
    Seconds(0.4f);
    EXPECT_FLOAT_EQ(HandX(), 100);
    // 2.15 s is 0.15 s into the second cycle, so the hand is back at the first point with the
    // pointer picture showing.
    Seconds(0.2f);
    EXPECT_FLOAT_EQ(HandX(), -100);
    EXPECT_TRUE(PointerDrawn());
    EXPECT_FALSE(PressDrawn());
}

TEST_F(DirectorControlTest, HidingMidSlideRestartsFromPointOne) {
    Load();
    Show(true);
    // One second is halfway through the slide, which lasts from 0.5 to 1.5 s.
    Seconds(1.0f);
    const float mid = HandX();
    ASSERT_GT(mid, -100);
    Show(false);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(HandX(), mid) << "the slide stops with the hand";
    Show(true);
    // Checked before any frame has run: showing the hand must itself put it back at the start, or
    // it would appear for a frame where it stopped.
    EXPECT_FLOAT_EQ(HandX(), -100);
    EXPECT_TRUE(PointerDrawn());
    // 0.2 s is still within the first wait. A leftover of the old slide would have moved the hand
    // by now.
    Seconds(0.2f);
    EXPECT_FLOAT_EQ(HandX(), -100);
}

TEST_F(DirectorControlTest, StillHandShowsBothPicturesAtPointOne) {
    Load(true);
    Show(true);
    // Looks at 0, 1 and 2 s. In the moving version the hand would be in mid-slide at 1 s.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(PointerDrawn());
        EXPECT_TRUE(PressDrawn());
        EXPECT_FLOAT_EQ(HandX(), -100);
        Seconds(1);
    }
    EXPECT_EQ(hand->RunningSequences(), 0);
}

TEST_F(DirectorControlTest, OnClickDirectSwitchesHandAndAnimator) {
    Load();
    Show(true);
    Frames(1);  // the animator is looked up on the first frame
    Animator* animator = hand->ima_2->gameObject().GetComponent<Animator>();
    ASSERT_EQ(hand->_animator_direct3.get(), animator);
    // Brings the loop into the slide, so that Hide has a running movement to cancel.
    Seconds(1.0f);

    hand->OnClickDirect(static_cast<int>(DirectorControl::Switch::Hide));
    EXPECT_EQ(hand->ima_1->transform().LocalScale(), Vec3::Zero());
    EXPECT_EQ(hand->ima_2->transform().LocalScale(), Vec3::Zero());
    EXPECT_FALSE(animator->Enabled());
    EXPECT_EQ(hand->RunningSequences(), 0);
    const float stopped = HandX();
    // The object stays active while hidden this way, so unlike SetActive(false) nothing but the
    // cancelling keeps the slide from going on.
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(HandX(), stopped) << "the slide is cancelled";

    // An unknown number must leave everything as it is. The animator being off from the Hide shows
    // that 7 is not taken for Show.
    hand->OnClickDirect(7);  // not a command
    EXPECT_FALSE(animator->Enabled());

    hand->OnClickDirect(static_cast<int>(DirectorControl::Switch::Show));
    EXPECT_EQ(hand->ima_1->transform().LocalScale(), Vec3::One());
    EXPECT_TRUE(animator->Enabled());
    EXPECT_FLOAT_EQ(HandX(), -100);
    // Exactly one loop may run after Show; a second would move the same hand at the same time.
    EXPECT_EQ(hand->RunningSequences("WaitPlayCircle"), 1);
}

TEST_F(DirectorControlTest, PointsTakeTheLevelsPointsAndTallScreenOffsets) {
    Load();
    Transform& a = engine->FindByPath("/UIRoot/Direct/Hand")->transform();
    a.SetLocalPosition({5, 6, 0});
    // The hand's own transform serves as a handy source of a known position. A null argument means
    // that the point keeps its place.
    hand->SetDir1_2_Pos(&a, nullptr);
    EXPECT_EQ(hand->point1->LocalPosition(), (Vec3{5, 6, 0}));
    EXPECT_EQ(hand->point2->LocalPosition(), (Vec3{100, 0, 0})) << "a missing point is kept";
    // The values are added to both points: (5, 6) + (28, -109) = (33, -103) and (100, 0) + (28,
    // -109) = (128, -109).
    hand->ResetDirectPos_direct_4(28, -109, 0);
    EXPECT_EQ(hand->point1->LocalPosition(), (Vec3{33, -103, 0}));
    EXPECT_EQ(hand->point2->LocalPosition(), (Vec3{128, -109, 0}));
    // The hand is still at (5, 6), since the calls above moved only the points: 5 - 27 = -22 and 6
    // - 85 = -79.
    hand->ResetDirectPos_direct_3(-27, -85, 0);  // moves the pressed picture's parent: the hand
    EXPECT_EQ(a.LocalPosition(), (Vec3{-22, -79, 0}));
}

}  // namespace
}  // namespace hoist
