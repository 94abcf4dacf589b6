// Ropes: the solver on its own against a small rigid body of the test's own, then the scene
// components on the engine's physics.
//
// Sections: [SECTION] Test bodies and loads, [SECTION] The solver alone,
//           [SECTION] Scene components on the physics world.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/rope.h"
#include "platform/physics/rope_solver.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

constexpr float kG = 9.81f;
constexpr float kDt = 1.0f / 60.0f;

// [SECTION] Test bodies and loads

// A free rigid box stepped the plain way (semi-implicit Euler, like any rigid-body engine):
// the stand-in for the physics world when the solver is tested alone.
class TestBody final : public RopeBodyLink {
public:
    TestBody(float mass, Vec3 size, Vec3 position) : mass_(mass), position(position) {
        Vec3 s2 = Vec3::Scale(size, size);
        inertia_ = {mass / 12 * (s2.y + s2.z), mass / 12 * (s2.x + s2.z), mass / 12 * (s2.x + s2.y)};
    }
    RopeBodyState ReadState() override {
        RopeBodyState s;
        s.centerOfMass = position;
        s.rotation = rotation;
        s.linearVelocity = velocity;
        s.angularVelocity = angular;
        s.inverseMass = 1 / mass_;
        s.inverseInertia = RopeMat3::Rotated(rotation, RopeMat3::Diagonal({1 / inertia_.x, 1 / inertia_.y, 1 / inertia_.z}));
        s.gravity = {0, -kG, 0};
        s.linearDrag = linearDrag;
        s.angularDrag = angularDrag;
        return s;
    }
    void AddVelocityChange(Vec3 linear, Vec3 angularChange) override {
        velocity += linear;
        angular += angularChange;
    }
    /// The body's own step, after the ropes: gravity, damping, integration.
    void Step(float dt) {
        velocity += Vec3{0, -kG, 0} * dt;
        velocity *= 1 / (1 + linearDrag * dt);
        angular *= 1 / (1 + angularDrag * dt);
        position += velocity * dt;
        Vec3 a = angular * dt;
        Quat d{a.x, a.y, a.z, 0};
        Quat dq = d * rotation;
        rotation = Quat{rotation.x + 0.5f * dq.x, rotation.y + 0.5f * dq.y, rotation.z + 0.5f * dq.z,
                        rotation.w + 0.5f * dq.w}
                       .Normalized();
    }
    Vec3 WorldPoint(Vec3 local) const { return position + rotation * local; }

    float mass_;
    Vec3 inertia_;
    Vec3 position, velocity, angular;
    Quat rotation;
    float linearDrag = 0, angularDrag = 0;
};

// A load of `mass` hanging on ropes from hang points straight above (or anywhere) its corners.
struct HangingLoad {
    struct Line {
        Vec3 hang;
        Vec3 local;  // attachment on the body
        std::unique_ptr<RopeChain> rope;
    };

    HangingLoad(float mass, Vec3 size, Vec3 position) : body(mass, size, position) {}

    RopeChain& Hang(Vec3 hang, Vec3 local, float restLength, RopeDef def = {}) {
        def.restLength = restLength;
        Vec3 end = body.WorldPoint(local);
        lines.push_back({hang, local, std::make_unique<RopeChain>(def, hang, end)});
        return *lines.back().rope;
    }

    void Frame() {
        std::vector<RopeChain*> ropes;
        for (Line& l : lines) {
            l.rope->SetHang(l.hang);
            l.rope->AttachEndToBody(0, body.WorldPoint(l.local));
            ropes.push_back(l.rope.get());
        }
        StepRopes(kDt, ropes, {&body}, colliders);
        body.Step(kDt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    /// Straight distance from hang point to attachment over the rest length, minus one.
    float Stretch(int i) const {
        const Line& l = lines[i];
        return Vec3::Distance(l.hang, body.WorldPoint(l.local)) / l.rope->RestLength() - 1;
    }

    TestBody body;
    std::vector<Line> lines;
    std::vector<RopeCollider> colliders;
};

// [SECTION] The solver alone

TEST(RopeChainTest, FreeChainHangsStraightDownAtItsRestLength) {
    // A chain with a free end ends up vertical under its hang point, as long as its rest length.
    struct Case {
        float length, spacing;
    };
    const Case cases[] = {{2.0f, 0.25f}, {5.0f, 0.2f}, {0.1f, 0.25f}, {3.3f, 0.5f}, {20.0f, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " spacing " << c.spacing);
        RopeDef def;
        def.restLength = c.length;
        def.spacing = c.spacing;
        Vec3 hang{1, 10, 2};
        def.damping = 1;
        // Starts bunched up and tilted, falls and straightens.
        RopeChain rope(def, hang, hang + Vec3{0.3f * c.length, -0.3f * c.length, 0});
        for (int i = 0; i < 600; ++i) {
            rope.SetHang(hang);
            StepRopes(kDt, {&rope}, {}, {});
        }
        Vec3 end = rope.Positions().back();
        EXPECT_LT(std::fabs(rope.PathLength() / c.length - 1), 0.005f);
        EXPECT_NEAR(end.y, hang.y - c.length, 0.005f * c.length);
        EXPECT_NEAR(end.x, hang.x, 0.01f * c.length + 1e-3f);
        EXPECT_EQ(rope.Positions().front(), hang);
    }
}

TEST(RopeChainTest, PinnedEndFollowsTheHand) {
    RopeDef def;
    def.restLength = 3;
    Vec3 hang{0, 5, 0};
    RopeChain rope(def, hang, {0, 2, 0});
    // The hand walks 2 units sideways over one second; the end is where the hand is.
    for (int i = 1; i <= 60; ++i) {
        Vec3 hand{2.0f * static_cast<float>(i) / 60, 2, 0};
        rope.SetHang(hang);
        rope.PinEnd(hand);
        StepRopes(kDt, {&rope}, {}, {});
        EXPECT_EQ(rope.Positions().back(), hand);
    }
    EXPECT_EQ(rope.End(), RopeChain::EndMode::Pinned);
}

TEST(RopeLoadTest, FourRopesShareAHeavyLoadEvenly) {
    // 1,000 kg on four vertical ropes at its corners: each carries a quarter of m g.
    const float mass = 1000;
    HangingLoad load(mass, {4, 1, 2}, {0, 0, 0});
    const Vec3 corners[] = {{-2, 0.5f, -1}, {2, 0.5f, -1}, {2, 0.5f, 1}, {-2, 0.5f, 1}};
    for (Vec3 c : corners) load.Hang(c + Vec3{0, 5, 0}, c, 5);
    load.body.linearDrag = 0.5f;
    load.Frames(300);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(load.lines[i].rope->Tension(), mass * kG / 4, 0.03f * mass * kG / 4);
        EXPECT_LT(std::fabs(load.Stretch(i)), 0.01f);
    }
    EXPECT_LT(load.body.velocity.Length(), 0.01f);
    EXPECT_NEAR(load.body.position.y, 0.0f, 0.05f);  // hangs where the rest lengths put it
}

TEST(RopeLoadTest, OffCentreRopeTiltsTheLoadUnderIt) {
    // One rope at the top right edge: the body turns until its centre of mass is straight below
    // the attachment, lifting its right side by atan(a / b) with a = 1 across, b = 0.5 up.
    HangingLoad load(50, {2, 1, 1}, {0, 0, 0});
    const Vec3 local{1, 0.5f, 0};
    load.Hang(load.body.WorldPoint(local) + Vec3{0, 3, 0}, local, 3);
    load.body.angularDrag = 2;
    load.body.linearDrag = 1;
    load.Frames(900);
    Vec3 right = load.body.rotation * Vec3::Right();
    EXPECT_GT(right.y, 0) << "the side the rope holds must rise";
    float tilt = std::asin(Clamp(right.y, -1, 1)) * kRad2Deg;
    EXPECT_NEAR(tilt, std::atan2(1.0f, 0.5f) * kRad2Deg, 2.0f);
    Vec3 attach = load.body.WorldPoint(local);
    EXPECT_NEAR(attach.x, load.body.position.x, 0.02f);  // centre of mass under the attachment
}

TEST(RopeLoadTest, ChangingTheLengthMovesTheLoadAtTheLeverSpeed) {
    // A lever lengthens (then shortens) the rope at a fixed speed; the load follows at that speed,
    // and no frame moves it much more than speed x frame time, also when particles come and go.
    struct Case {
        float speed;  // units/s, + lengthens
        float spacing;
    };
    const Case cases[] = {{0.8f, 0.25f}, {-0.8f, 0.25f}, {2.5f, 0.1f}, {-2.5f, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " spacing " << c.spacing);
        HangingLoad load(300, {1, 1, 1}, {0, 0, 0});
        RopeDef def;
        def.spacing = c.spacing;
        RopeChain& rope = load.Hang({0, 4.5f, 0}, {0, 0.5f, 0}, 4, def);
        load.body.linearDrag = 1;
        load.Frames(180);
        const int particlesBefore = rope.ParticleCount();
        const float y0 = load.body.position.y;
        const int frames = 60;
        // Paying out, the load falls until the rope catches it (2 v / g without drag, a little
        // longer with it); from then on, as when taking in, it moves at the lever speed exactly.
        const int caught = c.speed > 0 ? static_cast<int>(1.5f * 2 * c.speed / kG / kDt) + 5 : 2;
        float maxStep = 0, worstSteady = 0;
        for (int i = 0; i < frames; ++i) {
            float before = load.body.position.y;
            rope.SetRestLength(rope.RestLength() + c.speed * kDt);
            load.Frame();
            float step = std::fabs(load.body.position.y - before);
            maxStep = std::max(maxStep, step);
            if (i >= caught) worstSteady = std::max(worstSteady, std::fabs(step / (std::fabs(c.speed) * kDt) - 1));
        }
        const float moved = y0 - load.body.position.y;  // down is + for lengthening
        EXPECT_NEAR(moved, c.speed * frames * kDt, 0.05f * std::fabs(c.speed) * frames * kDt + 0.01f);
        // Paying out from rest the load falls freely until the rope catches it, at twice the
        // lever speed at most; taking in, the rope pulls it along at the lever speed.
        EXPECT_LT(maxStep, (c.speed > 0 ? 2 : 1.1f) * std::fabs(c.speed) * kDt + kG * kDt * kDt);
        EXPECT_LT(worstSteady, 0.05f) << "the load must follow the lever smoothly, not in jerks";
        EXPECT_NE(rope.ParticleCount(), particlesBefore) << "the change must add or drop particles";
        // After the lever stops, the load settles where the new rest length puts it.
        load.Frames(120);
        EXPECT_NEAR(4.5f - load.body.position.y - 0.5f, rope.RestLength(), 0.01f * rope.RestLength());
    }
}

TEST(RopeLoadTest, SameInputGivesTheSamePositionsBitForBit) {
    auto run = [] {
        HangingLoad load(1000, {4, 1, 2}, {0.3f, 0, 0.1f});
        const Vec3 corners[] = {{-2, 0.5f, -1}, {2, 0.5f, -1}, {2, 0.5f, 1}, {-2, 0.5f, 1}};
        for (Vec3 c : corners) load.Hang(c + Vec3{0.5f, 5, 0}, c, 5.1f);
        for (int i = 0; i < 200; ++i) {
            load.lines[1].rope->SetRestLength(load.lines[1].rope->RestLength() + (i < 100 ? 0.01f : -0.015f));
            load.Frame();
        }
        std::vector<Vec3> out;
        for (auto& l : load.lines) out.insert(out.end(), l.rope->Positions().begin(), l.rope->Positions().end());
        out.push_back(load.body.position);
        out.push_back({load.body.rotation.x, load.body.rotation.y, load.body.rotation.z});
        return out;
    };
    std::vector<Vec3> a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)));
}

TEST(RopeChainTest, RopeDrapesOverACollider) {
    // A rope hanging onto a ball off to one side slides down its flank: no particle inside it.
    RopeDef def;
    def.restLength = 3;
    def.radius = 0.05f;
    Vec3 hang{0, 3, 0};
    RopeChain rope(def, hang, {0.3f, 3, 0});
    RopeCollider ball;
    ball.shape = RopeCollider::Shape::Sphere;
    ball.center = {0.5f, 0.5f, 0};
    ball.radius = 1;
    ball.friction = 0.1f;
    for (int i = 0; i < 300; ++i) {
        rope.SetHang(hang);
        StepRopes(kDt, {&rope}, {}, {ball});
    }
    float lowest = 10;
    for (Vec3 p : rope.Positions()) {
        EXPECT_GE(Vec3::Distance(p, ball.center), ball.radius + def.radius - 0.01f);
        lowest = std::min(lowest, p.y);
    }
    EXPECT_LT(lowest, ball.center.y) << "the rope slid down the side of the ball";
}

// [SECTION] Scene components on the physics world

// A load, tools on it and ropes to the tools, built in code on a fresh engine.
class RopeRig : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Start();
    }
    GameObject* Object(const std::string& name, Vec3 position) {
        GameObject* o = engine->CreateObject(name);
        o->transform().SetPosition(position);
        return o;
    }
    Rigidbody* Load(float mass, Vec3 size, Vec3 position) {
        GameObject* o = Object("Load", position);
        o->AddComponent<BoxCollider>()->size = size;
        auto* rb = o->AddComponent<Rigidbody>();
        rb->mass = mass;
        return rb;
    }
    /// A 1 kg tool with a body adapter; joined to `load` with a fixed joint when given.
    GameObject* Tool(Vec3 position, Rigidbody* load = nullptr, bool kinematicForParticles = false) {
        GameObject* o = Object("Tool", position);
        o->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
        o->AddComponent<Rigidbody>()->mass = 1;
        o->AddComponent<SimRopeBodyAdapter>()->kinematicForParticles = kinematicForParticles;
        if (load) o->AddComponent<FixedJoint>()->connectedBody = load;
        return o;
    }
    /// A rope hanging from its own object at `hang` down to the tool.
    SimRope* Rope(Vec3 hang, GameObject* tool, float restLength) {
        GameObject* o = Object("Rope", hang);
        auto* rope = o->AddComponent<SimRope>();
        rope->attachedTo = &tool->transform();
        rope->def.restLength = restLength;
        o->AddComponent<SimRopeCursor>();
        return rope;
    }
    static float Stretch(const SimRope& rope) {
        return Vec3::Distance(rope.HangPosition(), rope.AttachPosition()) / rope.RestLength() - 1;
    }
    float Y(GameObject* o) { return o->transform().Position().y; }
};

TEST_F(RopeRig, FourRopesHoldATonneThroughJointedTools) {
    // The load hangs from four tools on its top corners, each on a vertical rope: every rope
    // carries a quarter of the weight of the load and tools, and stretches by less than 0.5 %.
    Rigidbody* load = Load(1000, {4, 1, 2}, {0, 0, 0});
    const Vec3 corners[] = {{-1.9f, 0.6f, -0.9f}, {1.9f, 0.6f, -0.9f}, {1.9f, 0.6f, 0.9f}, {-1.9f, 0.6f, 0.9f}};
    std::vector<SimRope*> ropes;
    for (Vec3 c : corners) ropes.push_back(Rope(c + Vec3{0, 5, 0}, Tool(c, load), 5));
    Frames(300);
    const float share = 1004 * kG / 4;
    for (SimRope* rope : ropes) {
        EXPECT_NEAR(rope->Tension(), share, 0.03f * share);
        EXPECT_LT(std::fabs(Stretch(*rope)), 0.005f);
    }
    EXPECT_LT(load->Velocity().Length(), 0.01f);
    EXPECT_NEAR(load->transform().Position().y, 0, 0.03f);
    EXPECT_LT(Quat::Angle(load->transform().Rotation(), Quat::Identity()), 0.5f);
}

TEST_F(RopeRig, OffCentreRopeTiltsTheLoadItHolds) {
    // One rope on a tool at the right end of a bar: the bar turns until its centre of mass hangs
    // below the tool, its right end up.
    Rigidbody* load = Load(100, {2, 0.2f, 0.2f}, {0, 0, 0});
    load->angularDrag = 2;
    load->drag = 0.5f;
    SimRope* rope = Rope({1, 3.1f, 0}, Tool({1, 0.2f, 0}, load), 3);
    Frames(600);
    Vec3 right = load->transform().Right();
    EXPECT_GT(right.y, 0.9f) << "the end the rope holds must rise until the bar hangs almost upright";
    EXPECT_NEAR(rope->AttachPosition().x, load->WorldCenterOfMass().x, 0.05f);
}

TEST_F(RopeRig, CursorMovesTheLoadAtTheLeverSpeedBothWays) {
    // Shortening a rope by d raises a one-rope load by d, at the speed the length changes, and no
    // frame jumps; lengthening lowers it the same way.
    Rigidbody* load = Load(300, {1, 1, 1}, {0, 0, 0});
    load->drag = 0.2f;
    GameObject* tool = Tool({0, 0.6f, 0}, load);
    SimRope* rope = Rope({0, 4.6f, 0}, tool, 4);
    auto* cursor = rope->gameObject().GetComponent<SimRopeCursor>();
    Frames(120);
    const float speed = 0.8f;
    for (float direction : {-1.0f, 1.0f}) {
        SCOPED_TRACE(direction < 0 ? "shortening" : "lengthening");
        const float y0 = Y(&load->gameObject());
        float maxStep = 0, worstSteady = 0;
        for (int i = 0; i < 90; ++i) {
            float before = Y(&load->gameObject());
            cursor->ChangeLength(cursor->Length() + direction * speed * kDt);
            Frames(1);
            float step = std::fabs(Y(&load->gameObject()) - before);
            maxStep = std::max(maxStep, step);
            if (i >= (direction > 0 ? 1.5f * 2 * speed / kG / kDt + 5 : 2)) worstSteady = std::max(worstSteady, std::fabs(step / (speed * kDt) - 1));
        }
        EXPECT_LT(worstSteady, 0.05f) << "the load must follow the lever smoothly, not in jerks";
        const float d = speed * 90 * kDt;
        EXPECT_NEAR(y0 - Y(&load->gameObject()), direction * d, 0.03f * d + 0.01f);
        EXPECT_LT(maxStep, (direction > 0 ? 2 : 1.1f) * speed * kDt + kG * kDt * kDt);
        Frames(60);
        EXPECT_NEAR(y0 - Y(&load->gameObject()), direction * d, 0.01f * d + 0.01f) << "settles at the new length";
    }
    EXPECT_NEAR(rope->RestLength(), 4, 1e-4f);
}

TEST_F(RopeRig, KinematicForParticlesChoosesWhoLeads) {
    // On: the rope end goes where the tool goes and does not hold it (a dynamic tool falls
    // freely past the rope's length). Off: the tool hangs on the rope.
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "particles follow the tool" : "the rope holds the tool");
        Start();
        GameObject* tool = Tool({0, 3, 0}, nullptr, follow);
        SimRope* rope = Rope({0, 4, 0}, tool, 1.5f);
        Frames(60);
        if (follow) {
            EXPECT_NEAR(Y(tool), 3 - 0.5f * kG * 1.0f, 0.15f);
            EXPECT_EQ(rope->Positions().back(), rope->AttachPosition());
        } else {
            EXPECT_NEAR(Y(tool), 4 - 1.5f, 0.02f);
            EXPECT_NEAR(rope->Tension(), kG, 0.05f * kG);
        }
    }
}

// The ropes keep what they found out about the bodies they pull from step to step; a change to
// the rig while it hangs is seen at the next step: a load joined to the tool, let go again, and
// the rope switched to follow the tool.
TEST_F(RopeRig, ChangesToTheRigWhileItHangsAreSeenAtTheNextStep) {
    GameObject* tool = Tool({0, 2.5f, 0});
    SimRope* rope = Rope({0, 4, 0}, tool, 1.5f);
    Frames(120);
    EXPECT_NEAR(rope->Tension(), kG, 0.05f * kG) << "the tool alone";

    Rigidbody* load = Load(9, {0.5f, 0.5f, 0.5f}, {0, 2.1f, 0});
    Frames(1);
    auto* joint = tool->AddComponent<FixedJoint>();
    joint->connectedBody = load;
    Frames(240);
    EXPECT_NEAR(rope->Tension(), 10 * kG, 0.05f * 10 * kG) << "the tool with the load joined to it";
    EXPECT_LT(std::fabs(Stretch(*rope)), 0.005f);

    joint->SetEnabled(false);
    Frames(120);
    EXPECT_NEAR(rope->Tension(), kG, 0.05f * kG) << "the load let go";
    EXPECT_LT(Y(&load->gameObject()), 1) << "the load fell";

    tool->GetComponent<SimRopeBodyAdapter>()->kinematicForParticles = true;
    const float before = Y(tool);
    Frames(30);
    EXPECT_LT(Y(tool), before - 0.5f) << "the rope follows the tool and no longer holds it";
}

TEST_F(RopeRig, HeldToolDragsTheRopeEndByHand) {
    // A tool held by hand (kinematic body, particles following) is dragged away while the game
    // keeps the rope 0.3 longer than the distance: the rope end is at the tool at every frame,
    // the rope never stretches, and it does not move the tool.
    GameObject* tool = Tool({0, 2, 0}, nullptr, true);
    tool->GetComponent<Rigidbody>()->isKinematic = true;
    SimRope* rope = Rope({0, 4, 0}, tool, 2.3f);
    auto* cursor = rope->gameObject().GetComponent<SimRopeCursor>();
    Vec3 hand;
    for (int i = 0; i < 90; ++i) {
        hand = {0.03f * static_cast<float>(i), 2, 0.01f * static_cast<float>(i)};
        tool->transform().SetPosition(hand);
        cursor->ChangeLength(0.3f + Vec3::Distance(hand, {0, 4, 0}));
        Frames(1);
        ASSERT_EQ(rope->Positions().back(), hand) << "frame " << i;
        ASSERT_EQ(rope->Positions().front(), (Vec3{0, 4, 0}));
        ASSERT_LE(rope->PathLength(), rope->RestLength() * 1.005f) << "frame " << i;
    }
    EXPECT_EQ(tool->transform().Position(), hand);
}

TEST_F(RopeRig, ColliderAdapterKeepsTheRopeOutUntilDisabled) {
    // A rope held out sideways is let go and falls onto a shelf below it that carries the
    // adapter: it comes to lie on the shelf. With the adapter disabled it falls through.
    for (bool blocking : {true, false}) {
        SCOPED_TRACE(blocking ? "adapter on" : "adapter off");
        Start();
        GameObject* shelf = Object("Shelf", {1.5f, 2, 0});
        shelf->AddComponent<BoxCollider>()->size = {4, 0.2f, 2};
        shelf->AddComponent<SimRopeColliderAdapter>()->SetEnabled(blocking);
        GameObject* hand = Object("Hand", {3, 4, 0});
        GameObject* hang = Object("Hang", {0, 4, 0});
        auto* rope = hang->AddComponent<SimRope>();
        rope->attachedTo = &hand->transform();
        rope->def.restLength = 3;
        rope->def.damping = 1;
        Frames(1);
        rope->attachedTo = nullptr;
        Frames(300);
        float lowest = 10;
        for (Vec3 p : rope->Positions()) lowest = std::min(lowest, p.y);
        if (blocking) {
            EXPECT_NEAR(lowest, 2.1f + rope->def.radius, 0.01f);
        } else {
            EXPECT_LT(lowest, 1.5f);
        }
    }
}

TEST_F(RopeRig, SceneFieldsAndTheLengthMeasuredAtStart) {
    Scene("Scene_1", R"({"objects": [
      {"name": "Rig", "position": [0, 6, 0], "children": [{"name": "Hang"}]},
      {"name": "Hook", "position": [0, 2, 0], "components": [
        {"type": "Rigidbody", "mass": 2}, {"type": "SphereCollider", "radius": 0.1},
        {"type": "SimRopeBodyAdapter", "kinematicForParticles": true}]},
      {"name": "Rope", "components": [
        {"type": "SimRope", "hangPoint": "/Rig/Hang", "attachedTo": "/Hook", "attachPoint": [0, 0.1, 0],
         "spacing": 0.5, "massPerLength": 0.4},
        {"type": "SimRopeCursor"}]}]})");
    ASSERT_TRUE(engine->LoadSceneNow(2)) << (engine->SceneErrors().empty() ? "" : engine->SceneErrors()[0]);
    auto* rope = engine->FindByPath("/Rope")->GetComponent<SimRope>();
    EXPECT_EQ(rope->def.spacing, 0.5f);
    EXPECT_EQ(rope->attachPoint, (Vec3{0, 0.1f, 0}));
    EXPECT_TRUE(engine->FindByPath("/Hook")->GetComponent<SimRopeBodyAdapter>()->kinematicForParticles);
    EXPECT_NEAR(rope->RestLength(), 3.9f, 1e-5f) << "no rest length given: the distance at the start";
    engine->FindByPath("/Rope")->GetComponent<SimRopeCursor>()->ChangeLength(-2);
    EXPECT_EQ(rope->RestLength(), 0) << "never below 0";
    // The top end moves with its hang point (a crane arm).
    engine->FindByPath("/Rig")->transform().SetPosition({1, 7, 0});
    Frames(1);
    EXPECT_EQ(rope->Positions().front(), (Vec3{1, 7, 0}));
}

TEST_F(RopeRig, SameSceneTwiceGivesTheSameRopesBitForBit) {
    auto run = [this] {
        Start();
        Rigidbody* load = Load(1000, {4, 1, 2}, {0.2f, 0, 0});
        const Vec3 corners[] = {{-1.7f, 0.6f, -0.9f}, {2.1f, 0.6f, -0.9f}, {2.1f, 0.6f, 0.9f}, {-1.7f, 0.6f, 0.9f}};
        std::vector<SimRope*> ropes;
        for (Vec3 c : corners) ropes.push_back(Rope(c + Vec3{0.3f, 5, 0}, Tool(c, load), 5.05f));
        std::vector<Vec3> out;
        for (int i = 0; i < 240; ++i) {
            auto* cursor = ropes[i % 4]->gameObject().GetComponent<SimRopeCursor>();
            cursor->ChangeLength(cursor->Length() + (i < 120 ? 0.02f : -0.03f));
            Frames(1);
        }
        for (SimRope* r : ropes) out.insert(out.end(), r->Positions().begin(), r->Positions().end());
        out.push_back(load->transform().Position());
        out.push_back(load->transform().EulerAngles());
        return out;
    };
    std::vector<Vec3> a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)));
}

TEST_F(RopeRig, RopesPastTheSolversBoundsAreBuiltBoundedWithAnErrorNamingTheObject) {
    // The hang point at the origin; the tool where the case puts it (its distance is the rope's
    // length when the file gives none). Each of these once aborted the game or took minutes a frame.
    const struct {
        const char* what;
        const char* toolPosition;
        const char* ropeFields;
        const char* says;  // "" for a rope within bounds: no error line
    } kCases[] = {
        {"a tool at 2^31", "[2147483648, 0, 0]", "", "the rope is 2.14748e+09 units long"},
        {"a tool at 1e12", "[1e12, 0, 0]", "", "the rope is 1e+12 units long"},
        {"a tool at -1e30", "[0, -1e30, 0]", "", "the rope is 1e+30 units long"},
        {"a tool at 1e7", "[0, 0, 1e7]", "", "the rope is 1e+07 units long"},
        {"a rest length of 1e12", "[0, -2, 0]", R"(, "restLength": 1e12)", "the rope is 1e+12 units long"},
        {"50 units at a spacing of 0.001", "[0, -50, 0]", R"(, "spacing": 0.001)",
         "a rope 50 units long at spacing 0.001 needs 5000"},
        {"1000 units at the usual spacing", "[0, -1000, 0]", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Start();
        Scene("Scene_1", std::string(R"({"objects": [{"name": "Hang"},
          {"name": "Tool", "position": )") + c.toolPosition + R"(},
          {"name": "Rope", "components": [
            {"type": "SimRope", "hangPoint": "/Hang", "attachedTo": "/Tool")" + c.ropeFields + R"(},
            {"type": "SimRopeCursor"}]}]})");
        LogCapture log;
        ASSERT_TRUE(engine->LoadSceneNow(2));
        Frames(2);
        auto* rope = engine->FindByPath("/Rope")->GetComponent<SimRope>();
        EXPECT_LE(rope->RestLength(), RopeChain::kMaxLength);
        EXPECT_LE(rope->ParticleCount(), RopeChain::kMaxParticles);
        EXPECT_EQ(log.Contains(LogLevel::Error, "/Rope: SimRope: "), *c.says != 0);
        if (*c.says) {
            EXPECT_TRUE(log.Contains(c.says)) << (log.Lines().empty() ? "" : log.Lines()[0].text);
        }
        // A lever paying out without end stops at the bound too, with no more particles.
        rope->gameObject().GetComponent<SimRopeCursor>()->ChangeLength(1e9f);
        Frames(1);
        EXPECT_EQ(rope->RestLength(), RopeChain::kMaxLength);
        EXPECT_LE(rope->ParticleCount(), RopeChain::kMaxParticles);
    }
}

}  // namespace
}  // namespace hoist
