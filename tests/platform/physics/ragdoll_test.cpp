// Ragdolls checked against what their shapes say: a limp body ends lying flat on the floor with
// its joints still joined, a limb held by a limited joint stops at its limit, a living or frozen
// ragdoll keeps its pose.

#include "platform/physics/ragdoll.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

/// A small figure standing on a floor whose top is y = 0: hips, chest, head (cone-twist
/// joints) and two legs (hinges at the hips), each part a body of its own, parents first.
struct Figure {
    GameObject* root = nullptr;
    Ragdoll* doll = nullptr;
    GameObject *hips = nullptr, *chest = nullptr, *head = nullptr, *legL = nullptr, *legR = nullptr;
    std::vector<RagdollJoint*> joints;
};

class RagdollTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Start();
        GameObject* floor = engine->CreateObject("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
    }

    GameObject* Part(const std::string& name, Transform* parent, Vec3 localPosition, float mass) {
        GameObject* o = engine->CreateObject(name, parent);
        o->transform().SetLocalPosition(localPosition);
        auto* rb = o->AddComponent<Rigidbody>();
        rb->mass = mass;
        rb->isKinematic = true;
        rb->angularDrag = 1;
        return o;
    }
    RagdollJoint* Joint(GameObject* part, GameObject* to, RagdollJoint::Kind kind, Vec3 axis) {
        auto* j = part->AddComponent<RagdollJoint>();
        j->connectedBody = to->GetComponent<Rigidbody>();
        j->kind = kind;
        j->axis = axis;
        return j;
    }

    /// Leaning forward by `lean` degrees about x, so that a limp fall has a side to go to.
    Figure MakeFigure(float lean = 10) {
        Figure f;
        f.root = engine->CreateObject("Guest");
        f.root->transform().SetRotation(Quat::Euler(lean, 0, 0));
        f.hips = Part("Hips", &f.root->transform(), {0, 0.9f, 0}, 3);
        f.hips->AddComponent<BoxCollider>()->size = {0.36f, 0.2f, 0.2f};
        f.chest = Part("Chest", &f.hips->transform(), {0, 0.1f, 0}, 4);
        auto* chestBox = f.chest->AddComponent<BoxCollider>();
        chestBox->size = {0.36f, 0.5f, 0.22f};
        chestBox->center = {0, 0.25f, 0};
        f.head = Part("Head", &f.chest->transform(), {0, 0.5f, 0}, 1);
        auto* ball = f.head->AddComponent<SphereCollider>();
        ball->radius = 0.12f;
        ball->center = {0, 0.12f, 0};
        for (auto [name, x] : {std::pair{"Leg_L", -0.12f}, std::pair{"Leg_R", 0.12f}}) {
            GameObject* leg = Part(name, &f.hips->transform(), {x, -0.1f, 0}, 2);
            auto* capsule = leg->AddComponent<CapsuleCollider>();
            capsule->radius = 0.08f;
            capsule->height = 0.8f;
            capsule->center = {0, -0.4f, 0};
            (x < 0 ? f.legL : f.legR) = leg;
        }
        f.joints.push_back(Joint(f.chest, f.hips, RagdollJoint::Kind::ConeTwist, Vec3::Up()));
        f.joints.push_back(Joint(f.head, f.chest, RagdollJoint::Kind::ConeTwist, Vec3::Up()));
        for (GameObject* leg : {f.legL, f.legR}) {
            RagdollJoint* hip = Joint(leg, f.hips, RagdollJoint::Kind::Hinge, Vec3::Right());
            hip->lowLimit = -100;
            hip->highLimit = 30;
            f.joints.push_back(hip);
        }
        f.doll = f.root->AddComponent<Ragdoll>();
        return f;
    }

    static std::vector<Vec3> Positions(const Figure& f) {
        std::vector<Vec3> out;
        for (GameObject* o : {f.hips, f.chest, f.head, f.legL, f.legR}) out.push_back(o->transform().Position());
        return out;
    }
    static float Gap(Vec3 a, Vec3 b) { return (a - b).Length(); }
};

TEST_F(RagdollTest, ADeadRagdollFallsLimpAndComesToRestLyingOnTheFloorInOnePiece) {
    Figure f = MakeFigure();
    Frames(1);
    f.doll->SetState(Ragdoll::State::Dead);
    EXPECT_TRUE(f.doll->IsSimulated());
    for (Rigidbody* part : f.doll->Parts()) EXPECT_FALSE(part->isKinematic) << part->gameObject().Name();
    Frames(2);
    for (RagdollJoint* j : f.joints) EXPECT_TRUE(j->IsHolding()) << j->gameObject().Name();

    int frames = 0;
    while (frames < 600 && (frames < 60 || !f.doll->IsAtRest())) Frames(1), ++frames;
    EXPECT_TRUE(f.doll->IsAtRest()) << "still moving after 10 s";

    // Lying on the floor: every part's middle is within its own thickness of y = 0.
    const struct {
        GameObject* part;
        Vec3 middle;  // local
        float most;   // highest the middle may be when the part lies flat (its largest half-width, and a margin)
    } kLying[] = {{f.hips, {0, 0, 0}, 0.2f}, {f.chest, {0, 0.25f, 0}, 0.2f}, {f.head, {0, 0.12f, 0}, 0.2f},
                  {f.legL, {0, -0.4f, 0}, 0.15f}, {f.legR, {0, -0.4f, 0}, 0.15f}};
    for (const auto& c : kLying) {
        float y = c.part->transform().TransformPoint(c.middle).y;
        EXPECT_GT(y, 0.0f) << c.part->Name() << " sank into the floor";
        EXPECT_LT(y, c.most) << c.part->Name() << " is not lying down";
    }
    // Still in one piece: each joint's pivot is where both parts say it is.
    EXPECT_LT(Gap(f.chest->transform().TransformPoint({0, 0.5f, 0}), f.head->transform().Position()), 0.03f);
    EXPECT_LT(Gap(f.hips->transform().TransformPoint({0, 0.1f, 0}), f.chest->transform().Position()), 0.03f);
    EXPECT_LT(Gap(f.hips->transform().TransformPoint({-0.12f, -0.1f, 0}), f.legL->transform().Position()), 0.03f);
    EXPECT_LT(Gap(f.hips->transform().TransformPoint({0.12f, -0.1f, 0}), f.legR->transform().Position()), 0.03f);
}

TEST_F(RagdollTest, ALivingOrKinematicRagdollKeepsItsPoseAndFollowsItsTransforms) {
    const struct {
        const char* name;
        Ragdoll::State state;
        Ragdoll::Mode mode;
    } kKeeping[] = {{"alive", Ragdoll::State::Alive, Ragdoll::Mode::Active},
                    {"alive, kinematic", Ragdoll::State::Alive, Ragdoll::Mode::Kinematic},
                    {"dead, kinematic", Ragdoll::State::Dead, Ragdoll::Mode::Kinematic},
                    {"frozen", Ragdoll::State::Frozen, Ragdoll::Mode::Active}};
    for (const auto& c : kKeeping) {
        SCOPED_TRACE(c.name);
        Figure f = MakeFigure();
        f.doll->SetState(c.state);
        f.doll->SetMode(c.mode);
        EXPECT_FALSE(f.doll->IsSimulated());
        auto before = Positions(f);
        Frames(60);
        auto after = Positions(f);
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_LT(Gap(before[i], after[i]), 1e-4f) << i;
        // Moved as a whole (as an animation moves it): every part goes along.
        f.root->transform().SetPosition(f.root->transform().Position() + Vec3{1, 0, 0});
        Frames(2);
        after = Positions(f);
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_LT(Gap(before[i] + Vec3{1, 0, 0}, after[i]), 1e-4f) << i;
        engine->DestroyImmediate(f.root);
    }
}

TEST_F(RagdollTest, FreezingAFallingRagdollHoldsItWhereItIs) {
    Figure f = MakeFigure(25);
    f.doll->SetState(Ragdoll::State::Dead);
    Frames(20);
    f.doll->SetState(Ragdoll::State::Frozen);
    auto held = Positions(f);
    Frames(60);
    auto after = Positions(f);
    for (std::size_t i = 0; i < held.size(); ++i) EXPECT_LT(Gap(held[i], after[i]), 1e-4f) << i;
    EXPECT_GT(f.head->transform().Position().y, 0.5f) << "held in mid-fall, not lying";
    // Writing the field instead of calling SetState takes effect on the ragdoll's next frame.
    f.doll->state = Ragdoll::State::Dead;
    Frames(240);
    EXPECT_LT(f.head->transform().Position().y, 0.4f);
}

TEST_F(RagdollTest, ALimbHeldByALimitedJointStopsAtItsLimit) {
    // A bar sticking out level from a kinematic block falls under gravity about its joint: to
    // hanging straight down (90° below level) when free enough, else to the limit.
    const struct {
        const char* name;
        RagdollJoint::Kind kind;
        float limit;
        float expectDown;  // degrees below level at rest
    } kCases[] = {{"hinge, 30° down at most", RagdollJoint::Kind::Hinge, 30, 30},
                  {"hinge, free", RagdollJoint::Kind::Hinge, 180, 90},
                  {"cone, 40° swing", RagdollJoint::Kind::ConeTwist, 40, 40},
                  {"cone, 60° swing", RagdollJoint::Kind::ConeTwist, 60, 60}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        GameObject* block = Part("Block", nullptr, {0, 3, 0}, 1);
        block->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
        GameObject* bar = Part("Bar", nullptr, {0, 3, 0.15f}, 1);
        auto* box = bar->AddComponent<BoxCollider>();
        box->size = {0.1f, 0.1f, 1};
        box->center = {0, 0, 0.5f};
        // Hinge about x; cone twist about the bar's length (z), so its swing is the fall.
        RagdollJoint* j = Joint(bar, block, c.kind, c.kind == RagdollJoint::Kind::Hinge ? Vec3::Right() : Vec3::Forward());
        j->lowLimit = -c.limit;
        j->highLimit = c.limit;
        j->swingLimit = c.limit;
        bar->GetComponent<Rigidbody>()->isKinematic = false;
        Frames(600);
        Vec3 along = bar->transform().Rotation() * Vec3::Forward();
        float down = std::asin(std::clamp(-along.y, -1.0f, 1.0f)) * 180 / 3.14159265f;
        EXPECT_NEAR(down, c.expectDown, 4);
        EXPECT_LT(Gap(bar->transform().Position(), {0, 3, 0.15f}), 0.02f) << "the pivot stays put";
        engine->DestroyImmediate(bar);
        engine->DestroyImmediate(block);
    }
}

TEST_F(RagdollTest, JointsLetGoWhenAPartGoesAndHoldAgainWhenItComesBack) {
    Figure f = MakeFigure();
    f.doll->SetState(Ragdoll::State::Dead);
    Frames(2);
    RagdollJoint* neck = f.joints[1];
    ASSERT_TRUE(neck->IsHolding());
    f.head->SetActive(false);
    EXPECT_FALSE(neck->IsHolding()) << "lets go at once";
    Frames(2);
    f.head->SetActive(true);
    Frames(1);
    EXPECT_TRUE(neck->IsHolding());
    // The chest's body dies under a held head: the neck lets go, nothing dangles.
    engine->DestroyImmediate(f.chest->GetComponent<Rigidbody>());
    EXPECT_FALSE(neck->IsHolding());
    Frames(30);

    // A joint with nothing to hang from says so, once.
    GameObject* loose = Part("Loose", nullptr, {3, 1, 0}, 1);
    loose->AddComponent<BoxCollider>();
    loose->AddComponent<RagdollJoint>();
    Frames(5);
    EXPECT_EQ(logs.Count("/Loose: RagdollJoint connectedBody: not set"), 1);
}

}  // namespace
}  // namespace hoist
