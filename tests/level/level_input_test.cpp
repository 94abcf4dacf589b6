// The level input driven by the pointer, through the rope rig into the level controller:
// grabbing, dragging and attaching tools, and tilting the levers.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/level/rope_level_fixture.h"

namespace hoist::test {
namespace {

/// Where the ray through a screen pixel meets the wall's front face (the oracle for "the tool
/// is placed at the scenery under the aim point").
Vec3 WallPointUnder(Vec2 screen) {
    Ray ray = Camera::Main()->ScreenPointToRay(screen);
    float t = (kWallFront - ray.origin.z) / ray.direction.z;
    return ray.GetPoint(t);
}

void ExpectNear(Vec3 a, Vec3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

using LevelInputTest = RopeLevelTest;

TEST_F(LevelInputTest, DraggedToolSitsOnTheSceneryAboveTheFingerAndItsRopeKeepsTheFirstGrabSlack) {
    StartLevel();
    const float slack = kRopeLength - Vec3::Distance(kCup0, kHang);
    Transform& cup = T("/Rig/Cup_0");

    Press(Screen(kCup0));
    EXPECT_TRUE(input->isMouseDown);
    // Two places on the wall, none near a target point.
    for (Vec3 aim : {Vec3{-2.2f, 2.5f, kWallFront}, Vec3{2.4f, -0.4f, kWallFront}}) {
        MoveTo(FingerFor(aim));
        Vec3 expected = WallPointUnder(engine->input().PointerPosition() + Vec2{0, kAimOffset});
        ExpectNear(cup.Position(), expected, 1e-3f, "tool on the wall under the aim point");
        Frames(1);  // the rope takes the tool's place of the frame before
        EXPECT_NEAR(RopeAt(0).RestLength(), slack + Vec3::Distance(cup.Position(), kHang), 1e-3f);
    }
    EXPECT_TRUE(cup.gameObject().GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(cup.gameObject().GetComponent<SimRopeBodyAdapter>()->kinematicForParticles);
    Release();
    EXPECT_FALSE(input->isMouseDown);
    EXPECT_FALSE(cup.gameObject().GetComponent<Rigidbody>()->isKinematic) << "dropped off target: it swings";
    EXPECT_FALSE(cup.gameObject().GetComponent<SimRopeBodyAdapter>()->kinematicForParticles);

    // The other rope's slack was taken at that first grab too, not at its own.
    Transform& cup1 = T("/Rig/Cup_1");
    Press(Screen(cup1.Position()));
    MoveTo(FingerFor({2, 3, kWallFront}));
    Frames(1);
    EXPECT_NEAR(RopeAt(1).RestLength(), kRopeLength - Vec3::Distance(kCup1, kHang) +
                                            Vec3::Distance(cup1.Position(), kHang), 1e-3f);
    Release();
}

TEST_F(LevelInputTest, ToolReleasedOnATargetAttachesToTheLoadWithTheRopeALittleLonger) {
    StartLevel();
    Transform& cup = T("/Rig/Cup_0");
    auto* marker = T("/Car/Targets/P0").gameObject().GetComponent<SuckerPos>();

    Press(Screen(kCup0));
    MoveTo(FingerFor(kP0));
    EXPECT_EQ(input->currentSuckerPosTrans.get(), &T("/Car/Targets/P0"));
    // Green while the tool hovers over it (its blink goes on fading the alpha).
    Color lit = marker->mat_suckerPos[0]->color;
    EXPECT_EQ((Color{lit.r, lit.g, lit.b, 1}), Color::Green());
    Release();

    auto* joint = cup.gameObject().GetComponent<FixedJoint>();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->connectedBody.get(), gm->car_rigi.get());
    ExpectNear(cup.Position(), kP0, 1e-4f, "tool placed on the point");
    EXPECT_FALSE(T("/Car/Targets/P0").gameObject().ActiveSelf()) << "the point hides under its tool";
    EXPECT_EQ(gm->currentFinishRopeNum, 1);
    EXPECT_EQ(gm->rightSuckPosIndex_SuckDic, (std::map<int, int>{{0, 0}}));
    EXPECT_TRUE(gm->wrongSuckPosIndex_SuckDic.empty());
    const float slack = kRopeLength - Vec3::Distance(kCup0, kHang);
    EXPECT_NEAR(RopeAt(0).RestLength(), slack + Vec3::Distance(kP0, kHang) + gm->ropeLegnthAdjust, 1e-3f);
    EXPECT_FALSE(gm->isNeedUpdateRopeLength) << "the rope stops following once attached";
    EXPECT_EQ(gm->GameState(), StateType::Game) << "one of two tools attached";

    // Grabbing it again takes it off: the point shows again and the count drops.
    Press(Screen(kP0));
    EXPECT_EQ(cup.gameObject().GetComponent<FixedJoint>(), nullptr);
    EXPECT_TRUE(T("/Car/Targets/P0").gameObject().ActiveSelf());
    EXPECT_EQ(gm->currentFinishRopeNum, 0);
    EXPECT_TRUE(gm->rightSuckPosIndex_SuckDic.empty());
    Release();
}

TEST_F(LevelInputTest, LettingGoWithTheFingerOnAPointAttachesTheToolThere) {
    StartLevel();
    Press(Screen(kCup0));
    // The finger itself on the point: the tool rides above it, over no point.
    MoveTo(Screen(kP0));
    EXPECT_EQ(input->currentSuckerPosTrans.get(), &T("/Car/Targets/P0")) << "the point under the finger lights";
    Release();
    EXPECT_NE(T("/Rig/Cup_0").gameObject().GetComponent<FixedJoint>(), nullptr);
    ExpectNear(T("/Rig/Cup_0").Position(), kP0, 1e-4f, "tool placed where the finger let go");
}

TEST_F(LevelInputTest, AToolOnAWrongPointIsRecordedAsWrongAndAsRightAndTheLastToolRaisesTheLevers) {
    StartLevel();
    DragTool(kCup1, kP2);
    EXPECT_EQ(gm->wrongSuckPosIndex_SuckDic, (std::map<int, int>{{2, 1}}));
    EXPECT_EQ(gm->rightSuckPosIndex_SuckDic, (std::map<int, int>{{2, 1}})) << "not in the second wrong group";
    EXPECT_TRUE(gm->wrongSuckPosIndex_SuckDic_other.empty());

    DragTool(kCup0, kP0);
    EXPECT_EQ(gm->currentFinishRopeNum, 2);
    EXPECT_EQ(gm->GameState(), StateType::OptionFloor);
    EXPECT_EQ(input->gameState, static_cast<int>(StateType::OptionFloor));
    EXPECT_EQ(input->camera_option.get(), floor->OptionCamera()) << "the option floor handed over its camera";
    EXPECT_FALSE(input->isMouseDown);
}

TEST_F(LevelInputTest, SlidingFromOneTargetStraightOntoTheNextKeepsTheFirstLitAndAttachesThere) {
    StartLevel();
    Press(Screen(kCup0));
    MoveTo(FingerFor(kP0));
    MoveTo(FingerFor(kP2), 1);  // one frame: the aim never leaves the target points
    EXPECT_EQ(input->currentSuckerPosTrans.get(), &T("/Car/Targets/P0"));
    Release();
    EXPECT_EQ(gm->rightSuckPosIndex_SuckDic, (std::map<int, int>{{0, 0}}));
    EXPECT_TRUE(gm->wrongSuckPosIndex_SuckDic.empty());
}

TEST_F(LevelInputTest, AimLeavingTheTargetTurnsItRedAgainAndTheDropSwingsTheTool) {
    StartLevel();
    auto* marker = T("/Car/Targets/P1").gameObject().GetComponent<SuckerPos>();
    Press(Screen(kCup1));
    MoveTo(FingerFor(kP1));
    ASSERT_EQ(input->currentSuckerPosTrans.get(), &T("/Car/Targets/P1"));
    MoveTo(FingerFor({2.2f, 1.5f, kWallFront}));
    EXPECT_EQ(input->currentSuckerPosTrans.get(), nullptr);
    Color unlit = marker->mat_suckerPos[0]->color;
    EXPECT_EQ((Color{unlit.r, unlit.g, unlit.b, 1}), Color::Red());
    Release();
    EXPECT_EQ(gm->currentFinishRopeNum, 0);
    EXPECT_TRUE(T("/Car/Targets/P1").gameObject().ActiveSelf());
}

TEST_F(LevelInputTest, ToolStaysAtTheLastSceneryPointWhereTheAimLeavesTheScenery) {
    StartLevel();
    Transform& cup = T("/Rig/Cup_1");
    Press(Screen(kCup1));
    MoveTo(FingerFor({2.6f, 1.0f, kWallFront}));
    Vec3 lastOnWall = cup.Position();
    // The wall ends at x = 3; the screen's right edge is farther out.
    MoveTo({1079, engine->input().PointerPosition().y}, 1);
    MoveTo({1079, engine->input().PointerPosition().y + 150});
    ExpectNear(cup.Position(), lastOnWall, 1e-4f, "no scenery under the aim: the tool waits");
    Release();
}

TEST_F(LevelInputTest, PressOnEmptySceneryGrabsNothing) {
    StartLevel();
    Press(Screen({0, 2.5f, kWallFront}));
    EXPECT_FALSE(input->isMouseDown);
    MoveTo(FingerFor({-2, -3, kWallFront}));
    ExpectNear(T("/Rig/Cup_0").Position(), kCup0, 1e-5f, "cup 0 untouched");
    ExpectNear(T("/Rig/Cup_1").Position(), kCup1, 1e-5f, "cup 1 untouched");
    Release();
    EXPECT_FALSE(gm->isAleadySetLength) << "no grab happened";
}

TEST_F(LevelInputTest, ASecondFingerFreezesTheInputForAsLongAsItStays) {
    StartLevel();
    Transform& cup = T("/Rig/Cup_0");
    Press(Screen(kCup0));
    MoveTo(FingerFor({-2, 2, kWallFront}));
    Vec3 held = cup.Position();

    engine->input().FeedTouchCount(2);
    MoveTo(FingerFor(kP0));
    ExpectNear(cup.Position(), held, 1e-5f, "two fingers: the drag stops");
    EXPECT_EQ(input->currentSuckerPosTrans.get(), nullptr);
    Release();  // a release while two fingers are down is not seen either
    EXPECT_TRUE(input->isMouseDown);
    EXPECT_EQ(gm->currentFinishRopeNum, 0);

    // A press on the other tool is ignored as well.
    Press(Screen(kCup1));
    EXPECT_EQ(input->moveTargetTrans.get(), &cup);

    engine->input().FeedTouchCount(-1);
    Release();
    EXPECT_FALSE(input->isMouseDown);
    EXPECT_EQ(gm->currentFinishRopeNum, 0);
}

TEST_F(LevelInputTest, ToolDroppedOffTargetReturnsToItsStartWithItsRopeShorteningOnTheWay) {
    StartLevel({{"isNeedResetLengthWhenReleaseSucker", true}, {"time_resetRopeLength", 0.5}});
    Transform& cup = T("/Rig/Cup_0");
    const float slack = kRopeLength - Vec3::Distance(kCup0, kHang);
    Press(Screen(kCup0));
    MoveTo(FingerFor({-2.4f, -3.2f, kWallFront}));
    Vec3 dropped = cup.Position();
    Release();

    Frames(15);  // about half way back
    Vec3 halfWay = cup.Position();
    EXPECT_GT(Vec3::Distance(halfWay, dropped), 0.2f);
    Frames(1);  // the rope takes the tool's place of the frame before
    EXPECT_NEAR(RopeAt(0).RestLength(), slack + Vec3::Distance(halfWay, kHang), 1e-3f)
        << "the rope follows the returning tool";
    Frames(25);
    ExpectNear(cup.Position(), kCup0, 1e-4f, "back at its snapshot spot");
    // Within the last frame's travel of its start length.
    EXPECT_NEAR(RopeAt(0).RestLength(), kRopeLength, 0.02f);
    EXPECT_FALSE(gm->isNeedUpdateRopeLength);
}

// [SECTION] Levers

class LeverTest : public RopeLevelTest {
protected:
    void AttachBothAndWaitForTheLevers() {
        // A tolerance below zero tilt: the level can never be won, so the levers stay live.
        StartLevel({{"successParaOffset", -1}});
        DragTool(kCup0, kP0);
        DragTool(kCup1, kP1);
        ASSERT_EQ(gm->GameState(), StateType::OptionFloor);
        Frames(70);  // the desk rises for 1 s
    }
    Transform& Lever(int i) { return *floor->optionSelectTransList[i]; }
    /// Screen point on a lever's stick, seen by the option floor camera.
    Vec2 OnLever(int i) {
        return Screen(Lever(i).TransformPoint({0, 0.45f, 0}), floor->OptionCamera());
    }
    /// Signed tilt about x, degrees in (-180, 180].
    static float TiltX(Transform& t) {
        float x = t.LocalEulerAngles().x;
        return x > 180 ? x - 360 : x;
    }
};

TEST_F(LeverTest, TheDeskRisesIntoViewWhenTheLastToolAttaches) {
    StartLevel();
    Transform* desk = floor->Desk();
    EXPECT_NEAR(desk->LocalPosition().y, -OptionFloor::kInstantDrop, 1e-5f) << "out of sight from scene start";
    DragTool(kCup0, kP0);
    DragTool(kCup1, kP1);
    Frames(65);
    EXPECT_NEAR(desk->LocalPosition().y, 0, 1e-5f);
}

TEST_F(LeverTest, ADragOf133PixelsTiltsALeverToItsFullFortyDegrees) {
    AttachBothAndWaitForTheLevers();
    struct Case {
        float pixelsUp;
        float tilt;   // expected signed tilt about x (degrees)
        float value;  // expected ropeLengthChangePara
    };
    // 133 px × 0.3 °/px = 39.9°, the whole range but for a tenth of a degree; farther is held at 40.
    const Case cases[] = {{133, -39.9f, 0.9975f}, {400, -40, 1}, {-66.5f, 19.95f, -0.49875f}, {-500, 40, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsUp);
        Vec2 start = OnLever(0);
        Press(start);
        EXPECT_EQ(input->currentOptionSelectTrans.get(), &Lever(0));
        EXPECT_TRUE(gm->isNeedUpdateRopeLengthByOptionSelect);
        MoveTo(start + Vec2{0, c.pixelsUp}, 7);
        EXPECT_NEAR(TiltX(Lever(0)), c.tilt, 1e-3f);
        EXPECT_NEAR(gm->ropeLengthChangePara, c.value, 1e-4f);
        Release();
        EXPECT_EQ(Lever(0).LocalRotation(), Quat::Identity()) << "springs back";
        EXPECT_EQ(input->currentOptionSelectTrans.get(), nullptr);
        EXPECT_FALSE(gm->isNeedUpdateRopeLengthByOptionSelect);
    }
}

TEST_F(LeverTest, LeverOneDrivesRopeOneAndAPressBesideEveryLeverSelectsNothing) {
    AttachBothAndWaitForTheLevers();
    const float before0 = RopeAt(0).RestLength(), before1 = RopeAt(1).RestLength();
    Vec2 start = OnLever(1);
    Press(start);
    MoveTo(start + Vec2{0, 200}, 4);  // full tilt: lengthen
    Frames(60);
    Release();
    EXPECT_NEAR(RopeAt(0).RestLength(), before0, 1e-4f);
    EXPECT_GT(RopeAt(1).RestLength(), before1 + 0.6f) << "about 0.8 units per second at full tilt";

    Press(Screen(floor->transform().Position() + Vec3{0, 3, 0}, floor->OptionCamera()));
    EXPECT_FALSE(input->isMouseDown);
    EXPECT_EQ(input->currentOptionSelectTrans.get(), nullptr);
    Release();
}

}  // namespace
}  // namespace hoist::test
