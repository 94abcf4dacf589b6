// Rigid bodies, colliders, joints, contacts and ray casts, checked against hand physics
// (free fall, momentum, resting heights from the shapes' sizes) rather than the code.
//
// Sections: [SECTION] Bodies, [SECTION] Triggers, [SECTION] Collisions,
//           [SECTION] Callbacks that change the world, [SECTION] Joints,
//           [SECTION] Compound bodies, [SECTION] Ray casts, [SECTION] Changes between steps,
//           [SECTION] Time and determinism, [SECTION] Scene files.

#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/anim/tween.h"
#include "platform/physics/rope.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Checks the physics service against results worked out by hand. PhysicsFixture starts an engine
// and supplies builders for objects, boxes, bodies, crates and a floor, while ContactLog turns
// contact callbacks into text lines that a test compares as a list. Changes made to components and
// transforms are picked up by the service, and Frames then advances the world, one step per frame
// at normal time scale. A table of cases near the end makes a change between two steps and checks
// what the following step made of it. Several tests call Start again to get an empty world for
// each case.
constexpr float kG = 9.81f;
// The length of one step. Frames(30) is therefore half a second of physics, the basis of the fall
// distances below.
constexpr float kDt = 1.0f / 60.0f;

/// Writes every contact it receives as "enter:Name", "exit:Name", "hit:Name:Tag".
class ContactLog : public Component {
public:
    std::vector<std::string> lines;
    std::vector<Collision> collisions;  // copies; pointers only valid during the callback
    // Normal of the first contact of the first collision; later hits do not overwrite it.
    Vec3 firstNormal;
    std::function<void(Collider&)> onEnter;

protected:
    void OnTriggerEnter(Collider& other) override {
        lines.push_back("enter:" + other.gameObject().Name());
        // Called last, because the callback may destroy this very component; nothing here touches
        // a member after it returns.
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override { lines.push_back("exit:" + other.gameObject().Name()); }
    void OnCollisionEnter(const Collision& c) override {
        lines.push_back("hit:" + c.gameObject->Name() + ":" + c.gameObject->Tag());
        // Tested before the push below, since an empty list is how the first hit is recognised.
        if (collisions.empty() && !c.contacts.empty()) firstNormal = c.contacts[0].normal;
        collisions.push_back(c);
        if (onEnter) onEnter(*c.collider);
    }
};

class PhysicsFixture : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The order of scenes matters: tests load Scene_1 by its index, 2. The layer names are the
        // ones the ray cast tests turn into indices and masks.
        Start(R"({"scenes": ["Boot", "Loading", "Scene_1"],
                  "layers": {"8": "Sucker", "9": "SuckerPos", "10": "Bg", "11": "OptionFloor"}})");
    }
    // Asked for anew on each call, since Start replaces the engine and its services.
    PhysicsService& physics() { return engine->Service<PhysicsService>(); }

    GameObject* Object(const std::string& name, Vec3 position, Transform* parent = nullptr) {
        GameObject* o = engine->CreateObject(name, parent);
        // Set after parenting and in world space, so a child is given where it stands and not its
        // offset. A wheel at (-1, 3, 0) under a car at (0, 3, 0) ends up one unit to its left.
        o->transform().SetPosition(position);
        return o;
    }
    BoxCollider* Box(GameObject* o, Vec3 size = Vec3::One(), Vec3 center = {}) {
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        box->center = center;
        return box;
    }
    /// A static floor whose top face is at y = 0.
    GameObject* Floor() {
        // The centre is half the box's height below zero: -0.5 + 1 / 2 = 0 for the top.
        GameObject* floor = Object("Floor", {0, -0.5f, 0});
        Box(floor, {40, 1, 40});
        return floor;
    }
    Rigidbody* Body(GameObject* o, float mass = 1, bool kinematic = false) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->mass = mass;
        rb->isKinematic = kinematic;
        return rb;
    }
    // A unit cube with its origin in the middle, so it rests at y = 0.5 on the floor.
    GameObject* Crate(const std::string& name, Vec3 position, float mass = 1) {
        GameObject* o = Object(name, position);
        Box(o);
        Body(o, mass);
        return o;
    }
    float Y(GameObject* o) { return o->transform().Position().y; }
};

// [SECTION] Bodies

using PhysicsBody = PhysicsFixture;

TEST_F(PhysicsBody, BoxFallsFreelyThenRestsOnTheFloor) {
    Floor();
    GameObject* box = Crate("Box", {0, 5, 0});
    Frames(30);
    // Free fall for half a second: 5 - g t² / 2, within the step's own error (about g·dt·t/2).
    EXPECT_NEAR(Y(box), 5 - 0.5f * kG * 0.5f * 0.5f, 0.06f);
    EXPECT_NEAR(box->GetComponent<Rigidbody>()->Velocity().y, -kG * 0.5f, 0.02f);
    // The box has 4.5 to fall before it touches, which takes about 0.96 s. Of the 3 s run in all,
    // some 2 s remain for it to settle.
    Frames(150);
    EXPECT_NEAR(Y(box), 0.5f, 0.02f);  // half its height above the floor's top
    EXPECT_LT(box->GetComponent<Rigidbody>()->Velocity().Length(), 0.05f);
    EXPECT_LT(Quat::Angle(box->transform().Rotation(), Quat::Identity()), 1.0f);
}

TEST_F(PhysicsBody, EachShapeRestsAtTheHeightItsSizeGives) {
    struct Case {
        const char* what;
        std::function<void(GameObject*)> add;
        // Height of the object's origin at rest, not of the shape's lowest point; the two differ
        // once the shape is off centre.
        float restY;
    };
    const Case cases[] = {
        {"sphere r 0.3", [](GameObject* o) { o->AddComponent<SphereCollider>()->radius = 0.3f; }, 0.3f},
        {"upright capsule h 2", [](GameObject* o) { o->AddComponent<CapsuleCollider>(); }, 1.0f},
        {"lying capsule", [](GameObject* o) { o->AddComponent<CapsuleCollider>()->direction = CapsuleDirection::X; }, 0.5f},
        {"box with centre offset",
         [](GameObject* o) {
             auto* b = o->AddComponent<BoxCollider>();
             // With the centre raised by 0.3 and half the height 0.2, the underside lies 0.1 above
             // the origin. The origin therefore rests at -0.1, below the floor's top.
             b->size = {1, 0.4f, 1};
             b->center = {0, 0.3f, 0};
         },
         -0.1f},
        {"mesh cylinder", [](GameObject* o) { o->AddComponent<MeshCollider>()->mesh = "cylinder"; }, 1.0f},
        {"hull of points",
         [](GameObject* o) {
             auto* m = o->AddComponent<MeshCollider>();
             // Eight corners from y = 0 to y = 0.8, so the origin lies on the underside and rests
             // at 0.
             for (float x : {-0.5f, 0.5f})
                 for (float y : {0.0f, 0.8f})
                     for (float z : {-0.5f, 0.5f}) m->points.push_back({x, y, z});
         },
         0.0f},
        {"scaled box (size 1, scale 2)",
         [](GameObject* o) {
             // The scale doubles the box, so half its height is 1 and not 0.5.
             o->transform().SetLocalScale(2.0f);
             o->AddComponent<BoxCollider>();
         },
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine per shape, so no earlier thing or floor is in the way.
        Start(R"({"scenes": ["Boot"]})");
        Floor();
        GameObject* o = Object("Thing", {0, 3, 0});
        c.add(o);
        Body(o);
        Frames(240);
        // Hulls carry a 5 mm margin outside their points.
        EXPECT_NEAR(Y(o), c.restY, 0.02f);
    }
}

TEST_F(PhysicsBody, KinematicSwitchFreezesFollowsAndReleases) {
    Floor();
    GameObject* parent = Object("Arm", {0, 4, 0});
    // Placed on its parent, so the arm's position is also the load's from here on.
    GameObject* load = Object("Load", {0, 4, 0}, &parent->transform());
    Box(load);
    Rigidbody* rb = Body(load, 10, true);
    Frames(30);
    EXPECT_FLOAT_EQ(Y(load), 4);  // gravity does not move it

    // Follows its parent's motion, and pushes a dynamic body standing in its way.
    GameObject* crate = Crate("Crate", {1.3f, 0.5f, 0});
    // Lets the crate settle on the floor before the load comes down beside it.
    Frames(60);
    // Lowered in one jump with a frame of its own, so the sideways push that follows starts level
    // with the crate.
    parent->transform().SetPosition({0, 0.5f, 0});
    Frames(1);
    for (int i = 0; i < 30; ++i) {
        // Thirty moves of 0.02 make 0.6. The load's face goes from 0.5 to 1.1 while the crate's
        // began at 0.8, so the crate has to give way by about 0.3.
        parent->transform().Translate({0.02f, 0, 0}, Space::World);
        Frames(1);
    }
    EXPECT_NEAR(load->transform().Position().x, 0.6f, 1e-4f);
    EXPECT_GT(crate->transform().Position().x, 1.3f + 0.2f);  // it was shoved along

    // Released: falls from where it is; kinematic again: stops there.
    parent->transform().SetPosition({-5, 3, 0});
    Frames(1);
    rb->isKinematic = false;
    // Twenty frames are a third of a second, a fall of 4.905 / 9 = 0.545.
    Frames(20);
    float fallen = 3 - Y(load);
    EXPECT_NEAR(fallen, 0.5f * kG * (20 * kDt) * (20 * kDt), 0.06f);
    rb->isKinematic = true;
    // Gives the switch one frame to take hold before the height to be kept is read.
    Frames(1);
    float held = Y(load);
    Frames(20);
    EXPECT_FLOAT_EQ(Y(load), held);
    // Exactly zero: turning kinematic discards the speed of the fall instead of keeping it for a
    // later release.
    EXPECT_EQ(rb->Velocity().Length(), 0.0f);
}

TEST_F(PhysicsBody, BodiesAddedAndRemovedAtRunTime) {
    Floor();
    GameObject* part = Object("LoosePart", {0, 3, 0});
    Box(part);
    Frames(10);
    EXPECT_FLOAT_EQ(Y(part), 3);  // a collider alone is static
    // Only objects with a Rigidbody count as bodies; the floor and the part are colliders alone.
    EXPECT_EQ(physics().BodyCount(), 0);
    Rigidbody* rb = Body(part);
    Frames(10);
    EXPECT_EQ(physics().BodyCount(), 1);
    EXPECT_LT(Y(part), 3 - 0.1f);
    engine->DestroyImmediate(rb);
    // Immediate destruction takes the body out of the world at once, with no step in between.
    EXPECT_EQ(physics().BodyCount(), 0);
    float stopped = Y(part);
    Frames(10);
    EXPECT_FLOAT_EQ(Y(part), stopped);  // static again, where it was
    // The part's collider outlives its body, so it is counted together with the floor's.
    EXPECT_EQ(physics().ColliderCount(), 2);
}

TEST_F(PhysicsBody, SleepingBodyFallsWhenItsFloorGoes) {
    GameObject* floor = Floor();
    GameObject* box = Crate("Box", {0, 0.6f, 0});
    Frames(300);
    // The rest of the test means something only if the body really sleeps, hence the fatal check.
    ASSERT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
    // A sleeping body is not simulated, so losing its support has to wake it or it would hang in
    // the air.
    floor->GetComponent<BoxCollider>()->SetEnabled(false);
    Frames(20);
    EXPECT_LT(Y(box), 0.5f - 0.3f);
}

// A static collider moved by game code (a lever of the desk, a button) wakes the bodies it may
// have touched, and only those: a crate far away sleeps on, one resting on the moved floor
// wakes and follows it down.
TEST_F(PhysicsBody, MovedStaticColliderWakesOnlyTheBodiesNearIt) {
    GameObject* floor = Floor();
    GameObject* near = Crate("Near", {0, 0.6f, 0});
    GameObject* farFloor = Object("FarFloor", {100, -0.5f, 0});
    Box(farFloor, {4, 1, 4});
    GameObject* far = Crate("Far", {100, 0.6f, 0});
    GameObject* lever = Object("Lever", {-100, 3, 0});
    Box(lever, {0.2f, 1, 0.2f});
    Frames(300);
    ASSERT_TRUE(near->GetComponent<Rigidbody>()->IsSleeping());
    ASSERT_TRUE(far->GetComponent<Rigidbody>()->IsSleeping());

    for (int i = 0; i < 30; ++i) {
        // Each turn alters a static collider, thirty times over. Were waking not limited to what
        // is near, either crate would be awake afterwards.
        lever->transform().Rotate({0, 0, 3});
        Frames(1);
    }
    EXPECT_TRUE(near->GetComponent<Rigidbody>()->IsSleeping()) << "a lever 100 units away woke it";
    EXPECT_TRUE(far->GetComponent<Rigidbody>()->IsSleeping());

    // The floor's top goes from 0 to -0.8 + 0.5 = -0.3, which puts the crate's new resting height
    // at 0.2.
    floor->transform().SetPosition({0, -0.8f, 0});
    // A single frame, to catch the crate awake before it lands and can fall asleep again.
    Frames(1);
    EXPECT_FALSE(near->GetComponent<Rigidbody>()->IsSleeping()) << "its floor moved away under it";
    EXPECT_TRUE(far->GetComponent<Rigidbody>()->IsSleeping());
    Frames(60);
    EXPECT_NEAR(Y(near), 0.2f, 0.03f);  // resting on the floor's new top, 0.3 lower
}

TEST_F(PhysicsBody, SceneChangeEmptiesTheWorld) {
    Scene("Scene_1", R"({"objects": [
      {"name": "Floor", "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
      {"name": "Car", "position": [0, 2, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}]})");
    Scene("Boot", R"({"objects": []})");
    // Index 2 is Scene_1 in the fixture's project.
    ASSERT_TRUE(engine->LoadSceneNow(2));
    Frames(2);
    EXPECT_EQ(physics().BodyCount(), 1);
    EXPECT_EQ(physics().ColliderCount(), 2);
    // Unlike LoadSceneNow, this waits for a frame; the old scene's bodies and colliders must leave
    // the world with their objects.
    engine->LoadScene("Boot");
    Frames(2);
    EXPECT_EQ(physics().BodyCount(), 0);
    EXPECT_EQ(physics().ColliderCount(), 0);
}

TEST_F(PhysicsBody, MassDecidesHowMomentumIsShared) {
    physics().SetGravity({});
    struct Case {
        float m1, m2;
    };
    for (Case c : {Case{1, 1}, Case{10, 1}, Case{1, 4}}) {
        SCOPED_TRACE(std::to_string(c.m1) + " kg into " + std::to_string(c.m2) + " kg");
        Start(R"({"scenes": ["Boot"]})");
        // Set on the new engine's service. The call before the loop reached the engine that Start
        // has just replaced.
        physics().SetGravity({});
        GameObject* a = Object("A", {-2, 0, 0});
        GameObject* b = Object("B", {0, 0, 0});
        a->AddComponent<SphereCollider>();
        b->AddComponent<SphereCollider>();
        Rigidbody* ra = Body(a, c.m1);
        Rigidbody* rb = Body(b, c.m2);
        ra->SetVelocity({3, 0, 0});
        // In 1.5 s the first sphere could cover 4.5 units, more than enough to meet the other one
        // 2 units away.
        Frames(90);
        // A perfectly inelastic head-on hit: both leave with m1·v / (m1 + m2).
        float shared = c.m1 * 3 / (c.m1 + c.m2);
        // For 1 into 1 the shared speed is 1.5, for 10 into 1 it is 30 / 11 = 2.73, and for 1 into
        // 4 it is 0.6.
        EXPECT_NEAR(ra->Velocity().x, shared, 0.03f * 3);
        EXPECT_NEAR(rb->Velocity().x, shared, 0.03f * 3);
        EXPECT_NEAR(c.m1 * ra->Velocity().x + c.m2 * rb->Velocity().x, c.m1 * 3, 0.01f * c.m1 * 3);
        // An impulse changes velocity by J / m.
        rb->AddForce({0, 0, 2}, ForceMode::Impulse);
        // Read with no frame in between, so the impulse acts on the velocity at once: 2 on a mass
        // of 4 gives 0.5.
        EXPECT_NEAR(rb->Velocity().z, 2 / c.m2, 1e-4f);
    }
}

// [SECTION] Triggers

using PhysicsTrigger = PhysicsFixture;

TEST_F(PhysicsTrigger, BodyFallingThroughAZoneEntersThenExits) {
    GameObject* zone = Object("Zone", {0, 0, 0});
    // The zone spans y from -0.5 to 0.5, well below the ball's start at 3.
    Box(zone, {4, 1, 4})->isTrigger = true;
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* ball = Object("Ball", {0, 3, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.25f;
    Body(ball);
    auto* ballLog = ball->AddComponent<ContactLog>();
    Frames(120);
    EXPECT_LT(Y(ball), -2);  // fell through: a trigger does not hold
    // Both sides are told, though only the zone is a trigger, and one pass gives one enter and one
    // exit.
    EXPECT_EQ(zoneLog->lines, (std::vector<std::string>{"enter:Ball", "exit:Ball"}));
    EXPECT_EQ(ballLog->lines, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
}

TEST_F(PhysicsTrigger, KinematicBodyAgainstStaticColliders) {
    // Either side may be the trigger: a kinematic solid into a static zone, or a kinematic
    // body's trigger over a static solid.
    for (bool triggerOnMover : {false, true}) {
        SCOPED_TRACE(triggerOnMover ? "trigger on the kinematic body" : "static trigger zone");
        Start(R"({"scenes": ["Boot"]})");
        GameObject* still = Object("Still", {0, 0, 0});
        Box(still, {2, 2, 2})->isTrigger = !triggerOnMover;
        GameObject* mover = Object("Mover", {-5, 0, 0});
        Box(mover)->isTrigger = triggerOnMover;
        Body(mover, 1, true);
        auto* stillLog = still->AddComponent<ContactLog>();
        auto* moverLog = mover->AddComponent<ContactLog>();
        // Far apart for now, so a report here could not come from an overlap.
        Frames(5);
        EXPECT_TRUE(stillLog->lines.empty());
        // The body jumps straight into the overlap and later straight out, so enter and exit come
        // from where the shapes are, not from a path swept between the places.
        mover->transform().SetPosition({0, 0, 0});  // e.g. a tween put it there
        Frames(2);
        mover->transform().SetPosition({0, 5, 0});
        Frames(2);
        EXPECT_EQ(stillLog->lines, (std::vector<std::string>{"enter:Mover", "exit:Mover"}));
        EXPECT_EQ(moverLog->lines, (std::vector<std::string>{"enter:Still", "exit:Still"}));
    }
}

TEST_F(PhysicsTrigger, EnablingReportsOverlapsDisablingReportsNoExit) {
    GameObject* zone = Object("Zone", {0, 0, 0});
    BoxCollider* trigger = Box(zone, {2, 2, 2});
    trigger->isTrigger = true;
    // Switched off before the first frame, so the trigger starts out unseen by the world.
    trigger->SetEnabled(false);
    auto* log = zone->AddComponent<ContactLog>();
    GameObject* item = Object("Item", {0, 0, 0});
    Box(item, {0.5f, 0.5f, 0.5f});
    Body(item, 1, true);
    Frames(3);
    EXPECT_TRUE(log->lines.empty());

    trigger->SetEnabled(true);  // the item already sits inside
    Frames(2);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"enter:Item"}));
    trigger->SetEnabled(false);
    // An exit would add a line here. Code that counts who is inside a zone gets no notice when the
    // zone itself is switched off.
    Frames(3);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"enter:Item"}));
    // The overlap was forgotten on switching off, so the item that never moved is reported as
    // entering again.
    trigger->SetEnabled(true);
    Frames(2);
    // Deactivating the other side forgets the overlap too.
    item->SetActive(false);
    Frames(2);
    item->SetActive(true);
    Frames(2);
    // One enter for each time the trigger was switched on and one for the item's return, with no
    // exit between them.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"enter:Item", "enter:Item", "enter:Item"}));
}

TEST_F(PhysicsTrigger, HiddenReceiversHearNothing) {
    GameObject* zone = Object("Zone", {0, 0, 0});
    Box(zone, {2, 2, 2})->isTrigger = true;
    auto* off = zone->AddComponent<ContactLog>();
    // Being enabled is a matter of each component: the second log on the same object still hears
    // the contact.
    off->SetEnabled(false);
    auto* on = zone->AddComponent<ContactLog>();
    GameObject* item = Object("Item", {0, 0, 0});
    Box(item);
    Body(item, 1, true);
    Frames(2);
    EXPECT_TRUE(off->lines.empty());
    EXPECT_EQ(on->lines, (std::vector<std::string>{"enter:Item"}));
}

// [SECTION] Collisions

using PhysicsCollision = PhysicsFixture;

TEST_F(PhysicsCollision, EnterOnceWithTheOtherSidesTag) {
    GameObject* floor = Floor();
    floor->SetTag("Ground");
    auto* floorLog = floor->AddComponent<ContactLog>();
    GameObject* rock = Crate("Rock", {0, 2, 0});
    rock->SetTag("Death");
    auto* rockLog = rock->AddComponent<ContactLog>();
    Frames(240);  // lands, settles, lies still: one enter, no flicker
    EXPECT_EQ(floorLog->lines, (std::vector<std::string>{"hit:Rock:Death"}));
    EXPECT_EQ(rockLog->lines, (std::vector<std::string>{"hit:Floor:Ground"}));
    ASSERT_EQ(floorLog->collisions.size(), 1u);
    EXPECT_EQ(floorLog->collisions[0].rigidbody, rock->GetComponent<Rigidbody>());
    // The rigidbody field describes the other side, and it is null when that side has no body.
    EXPECT_EQ(rockLog->collisions[0].rigidbody, nullptr);  // the floor is static
    // Normals point from the other side towards the receiver.
    EXPECT_GT(rockLog->firstNormal.y, 0.99f);
    // The two receivers get the same contact with opposite normals: up for the rock lying on the
    // floor, down for the floor.
    EXPECT_LT(floorLog->firstNormal.y, -0.99f);
}

TEST_F(PhysicsCollision, KinematicAgainstStaticTouchesNothing) {
    GameObject* wall = Object("Wall", {0, 0, 0});
    Box(wall, {2, 2, 2});
    auto* wallLog = wall->AddComponent<ContactLog>();
    // The arm starts deep inside the wall. Neither side moves on its own, so there is neither a
    // report nor a push apart.
    GameObject* arm = Object("Arm", {0, 0, 0});
    Box(arm);
    Body(arm, 1, true);
    Frames(5);
    EXPECT_TRUE(wallLog->lines.empty());
    EXPECT_FLOAT_EQ(arm->transform().Position().x, 0);
}

// [SECTION] Callbacks that change the world

using PhysicsCallback = PhysicsFixture;

TEST_F(PhysicsCallback, MayDestroyDeactivateOrReparent) {
    enum class Action { DestroyOwnNow, DestroyOwnLater, DeactivateOwn, ReparentOther, DestroyOtherNow };
    const struct {
        Action action;
        const char* name;
    } cases[] = {{Action::DestroyOwnNow, "destroy own object now"},
                 {Action::DestroyOwnLater, "destroy own object at frame end"},
                 {Action::DeactivateOwn, "deactivate own object"},
                 {Action::ReparentOther, "reparent the other body"},
                 {Action::DestroyOtherNow, "destroy the other object now"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(R"({"scenes": ["Boot"]})");
        GameObject* holder = Object("Holder", {10, 0, 0});
        GameObject* zone = Object("Zone", {0, 0, 0});
        Box(zone, {4, 1, 4})->isTrigger = true;
        auto* zoneLog = zone->AddComponent<ContactLog>();
        auto* zoneLog2 = zone->AddComponent<ContactLog>();  // hears after the first one acted
        GameObject* ball = Object("Ball", {0, 2, 0});
        ball->AddComponent<SphereCollider>()->radius = 0.25f;
        Body(ball);
        auto* ballLog = ball->AddComponent<ContactLog>();
        // These turn false when their object is destroyed, where a plain pointer would dangle. The
        // callbacks destroy objects, so the checks after the frames go through them.
        Ref<GameObject> zoneRef(zone), ballRef(ball);
        Engine& e = *engine;
        // The callback runs while contacts are still being handed out, so each action changes the
        // world under receivers that have not had their turn.
        zoneLog->onEnter = [&, action = c.action](Collider& other) {
            switch (action) {
            // Destroys the object whose callback is running, this log included.
            case Action::DestroyOwnNow: e.DestroyImmediate(zoneRef.get()); break;
            case Action::DestroyOwnLater: e.Destroy(zoneRef.get()); break;
            case Action::DeactivateOwn: zoneRef->SetActive(false); break;
            case Action::ReparentOther: other.transform().SetParent(&holder->transform()); break;
            case Action::DestroyOtherNow: e.DestroyImmediate(&other.gameObject()); break;
            }
        };
        Frames(120);
        switch (c.action) {
        case Action::DestroyOwnNow:
        case Action::DestroyOwnLater:
            // Destroying now and destroying at the end of the frame look the same to the other
            // receivers: a pending object is already left out.
            EXPECT_FALSE(zoneRef);
            EXPECT_EQ(ballLog->lines, (std::vector<std::string>{}));  // its zone was gone before its turn
            break;
        // An inactive object is skipped for the rest of the contact, so its second log and the
        // ball hear nothing.
        case Action::DeactivateOwn:
            EXPECT_TRUE(zoneLog2->lines.empty());
            EXPECT_TRUE(ballLog->lines.empty());
            break;
        case Action::ReparentOther:
            ASSERT_TRUE(ballRef);
            EXPECT_EQ(ballRef->transform().Parent(), &holder->transform());
            EXPECT_LT(Y(ballRef.get()), -2);  // still a body, still falling
            // Changing the parent does not interrupt the overlap: no second enter, and the exit
            // still comes.
            EXPECT_EQ(zoneLog2->lines, (std::vector<std::string>{"enter:Ball", "exit:Ball"}));
            break;
        case Action::DestroyOtherNow:
            EXPECT_FALSE(ballRef);
            EXPECT_TRUE(zoneLog2->lines.empty());
            // The log writes its line before running the callback, so the enter is there. No exit
            // follows for a ball that was destroyed.
            EXPECT_EQ(zoneLog->lines, (std::vector<std::string>{"enter:Ball"}));
            break;
        }
    }
}

/// A service nobody asked for before a contact callback did.
struct LateService final : EngineService {
    explicit LateService(Engine&) {}
    int fixedSteps = 0;
    // A step has several phases, and a boolean adds 0 or 1, so this counts one per step.
    void FixedStep(FixedPhase phase, float) override { fixedSteps += phase == FixedPhase::Physics; }
};
// Does nothing; it is there to be started after physics.
struct OtherService final : EngineService {
    explicit OtherService(Engine&) {}
};

TEST_F(PhysicsCallback, MayStartAnEngineServiceOfItsOwn) {
    GameObject* zone = Object("Zone", {0, 0, 0});
    Box(zone, {2, 2, 2})->isTrigger = true;
    auto* log = zone->AddComponent<ContactLog>();
    Engine& e = *engine;
    e.Service<PhysicsService>();
    // With another service behind physics, the engine still has some to visit after the callback
    // has added a new one.
    e.Service<OtherService>();  // physics is not the last service
    // The engine's set of services grows in the middle of a step, while physics is reporting
    // contacts.
    log->onEnter = [&](Collider&) { e.Service<LateService>(); };
    GameObject* item = Object("Item", {0, 0, 0});
    Box(item);
    Body(item, 1, true);
    Frames(3);
    ASSERT_EQ(log->lines.size(), 1u);
    ASSERT_NE(e.FindService<LateService>(), nullptr);
    // Three frames ran and the service was born during one of them. Two steps are asked for, which
    // leaves open whether it takes part in the step that created it.
    EXPECT_GE(e.FindService<LateService>()->fixedSteps, 2);
}

// [SECTION] Joints

using PhysicsJoint = PhysicsFixture;

// A body held still on a kinematic one falls asleep; when game code moves the kinematic body
// (a crane carrying a glider with its cups on), the held body wakes and comes along.
TEST_F(PhysicsJoint, ABodyAsleepOnAMovedKinematicBodyComesAlong) {
    GameObject* glider = Object("Glider", {0, 5, 0});
    Box(glider, {3, 0.2f, 1});
    Body(glider, 1, true);
    // The glider's top is at 5.1 and so is the cup's underside, so the two just touch when the
    // joint is made.
    GameObject* cup = Object("Cup", {1, 5.2f, 0});
    Box(cup, {0.3f, 0.2f, 0.3f});
    Body(cup, 1);
    cup->AddComponent<FixedJoint>()->connectedBody = glider->GetComponent<Rigidbody>();
    Frames(300);
    // Waking is what is being tested, so the cup must be asleep before the glider moves.
    ASSERT_TRUE(cup->GetComponent<Rigidbody>()->IsSleeping());
    for (int i = 0; i < 60; ++i) {
        // Sixty moves of 0.05 make 3, which takes the cup from x = 1 to x = 4.
        glider->transform().Translate({0.05f, 0, 0}, Space::World);
        Frames(1);
    }
    EXPECT_NEAR(cup->transform().Position().x, 4, 0.05f);
    EXPECT_NEAR(Y(cup), 5.2f, 0.05f);
}

TEST_F(PhysicsJoint, HoldsTwoBodiesAndLetsGoInTheSameCall) {
    GameObject* hook = Object("Hook", {0, 5, 0});
    Box(hook, {0.2f, 0.2f, 0.2f});
    Body(hook, 1, true);
    GameObject* car = Object("Car", {0.5f, 4, 0});
    Box(car, {1, 0.5f, 1});
    Body(car, 10);
    // The joint keeps the offset found when it is made: the car hangs half a unit to the side and
    // one below the hook.
    auto* joint = car->AddComponent<FixedJoint>();
    joint->connectedBody = hook->GetComponent<Rigidbody>();
    Frames(60);
    EXPECT_TRUE(joint->IsHolding());
    EXPECT_NEAR(Y(car), 4, 0.01f);
    EXPECT_NEAR(car->transform().Position().x, 0.5f, 0.01f);

    // The hook moves (as a tween would move it): the car comes along, keeping its offset.
    for (int i = 0; i < 60; ++i) {
        // Sixty moves of 0.02 make 1.2, so the car should go from 0.5 to 1.7.
        hook->transform().Translate({0.02f, 0, 0}, Space::World);
        Frames(1);
    }
    EXPECT_NEAR(car->transform().Position().x, 1.7f, 0.02f);
    EXPECT_NEAR(Y(car), 4, 0.02f);

    // Let go and hold again in the same frame (as a failure path re-uses joints).
    engine->DestroyImmediate(joint);
    // Checked with no frame in between: code that destroys a joint can count on the body being
    // free at once.
    EXPECT_EQ(physics().JointCount(), 0);
    Frames(20);
    float fell = 4 - Y(car);
    EXPECT_NEAR(fell, 0.5f * kG * (20 * kDt) * (20 * kDt), 0.1f);
    // Without a connected body the joint holds to the world.
    auto* again = car->AddComponent<FixedJoint>();  // held to the world where it is now
    // The new joint is made in the world with this frame, so the height to be kept is read after
    // it.
    Frames(1);
    EXPECT_EQ(physics().JointCount(), 1);
    float heldAt = Y(car);
    Frames(30);
    EXPECT_NEAR(Y(car), heldAt, 0.05f);
    EXPECT_TRUE(again->IsHolding());
}

TEST_F(PhysicsJoint, HeavyLoadOnLightToolsHangsTight) {
    // A load on four 1 kg tools, each tool held in place (as its rope would hold it).
    for (float loadMass : {10.0f, 100.0f}) {
        SCOPED_TRACE(std::to_string(loadMass) + " kg load");
        Start(R"({"scenes": ["Boot"]})");
        GameObject* car = Object("Car", {0, 4, 0});
        Box(car, {2, 1, 4});
        Body(car, loadMass);
        for (int i = 0; i < 4; ++i) {
            // The index spreads the tools over the four corners: the first two left and the others
            // right, odd ones at the back and even ones at the front.
            GameObject* tool = Object("Tool", {i < 2 ? -0.8f : 0.8f, 4.6f, i % 2 ? -1.5f : 1.5f});
            tool->AddComponent<SphereCollider>()->radius = 0.2f;
            Body(tool, 1);
            // The first joint names no body and pins the tool in place. The second ties the tool
            // to the load.
            tool->AddComponent<FixedJoint>();
            tool->AddComponent<FixedJoint>()->connectedBody = car->GetComponent<Rigidbody>();
        }
        Frames(300);
        // At 100 on tools of 1 the joints carry far heavier bodies than their own, the case in
        // which a loosely solved chain would sag. Less than 0.005 is allowed.
        EXPECT_NEAR(Y(car), 4, 0.005f);
        EXPECT_LT(Quat::Angle(car->transform().Rotation(), Quat::Identity()), 0.1f);
    }
}

TEST_F(PhysicsJoint, DestroyingABodyLetsItsJointGo) {
    GameObject* a = Crate("A", {0, 3, 0});
    GameObject* b = Crate("B", {0, 1.5f, 0});
    auto* joint = b->AddComponent<FixedJoint>();
    joint->connectedBody = a->GetComponent<Rigidbody>();
    // A is pinned to the world and B hangs from A, so destroying A has to end a joint of its own
    // and one that lives on B.
    a->AddComponent<FixedJoint>();  // A held to the world
    Frames(30);
    EXPECT_EQ(physics().JointCount(), 2);
    EXPECT_NEAR(Y(b), 1.5f, 0.02f);
    engine->DestroyImmediate(a);
    EXPECT_EQ(physics().JointCount(), 0);
    // B's component still exists, but it no longer holds anything.
    EXPECT_FALSE(joint->IsHolding());
    Frames(10);
    // Ten frames are a sixth of a second, a fall of 0.136 from 1.5 to about 1.36.
    EXPECT_LT(Y(b), 1.4f);
}

// [SECTION] Compound bodies

using PhysicsCompound = PhysicsFixture;

TEST_F(PhysicsCompound, ChildCollidersJoinTheParentBody) {
    Floor();
    GameObject* car = Object("Car", {0, 3, 0});
    // The car has no collider of its own; its shape is made of the wheels below it.
    Body(car, 2);
    GameObject* wheelL = Object("WheelL", {-1, 3, 0}, &car->transform());
    GameObject* wheelR = Object("WheelR", {1, 3, 0}, &car->transform());
    Box(wheelL, {0.5f, 0.5f, 0.5f});
    Box(wheelR, {0.5f, 0.5f, 0.5f});
    // A child with a body of its own stays apart.
    GameObject* loose = Object("Loose", {0, 5, 0}, &car->transform());
    Box(loose, {0.5f, 0.5f, 0.5f});
    Body(loose);
    auto* carLog = car->AddComponent<ContactLog>();
    auto* wheelLog = wheelL->AddComponent<ContactLog>();
    Frames(5);
    // The car and the loose box. The wheels are parts of the car and add no bodies.
    EXPECT_EQ(physics().BodyCount(), 2);
    EXPECT_NEAR(car->GetComponent<Rigidbody>()->WorldCenterOfMass().x, 0, 1e-4f);
    Frames(240);
    EXPECT_NEAR(Y(car), 0.25f, 0.02f);  // both wheels stand on the floor, level
    EXPECT_NEAR(Y(wheelL), 0.25f, 0.02f);
    EXPECT_NEAR(Y(wheelR), 0.25f, 0.02f);
    EXPECT_LT(Quat::Angle(car->transform().Rotation(), Quat::Identity()), 1.0f);
    // A part hears its own landing and not that of the other wheel.
    EXPECT_EQ(wheelLog->lines, (std::vector<std::string>{"hit:Floor:Untagged"}));
    // The body's object hears each wheel's landing (and the loose box landing on it, maybe).
    EXPECT_GE(std::count(carLog->lines.begin(), carLog->lines.end(), "hit:Floor:Untagged"), 2);
    // A collider without its own body finds the nearest one above it in the hierarchy, here its
    // parent's.
    EXPECT_EQ(wheelL->GetComponent<Collider>()->AttachedRigidbody(), car->GetComponent<Rigidbody>());
}

TEST_F(PhysicsCompound, MassFollowsTheParts) {
    // Without gravity the hammer stays at the origin, so the centre of mass can be compared in
    // world coordinates.
    physics().SetGravity({});
    GameObject* hammer = Object("Hammer", {0, 0, 0});
    Body(hammer, 4);
    Box(Object("Head", {2, 0, 0}, &hammer->transform()), {1, 1, 1});           // 1 m³
    Box(Object("Handle", {0, 0, 0}, &hammer->transform()), {1, 1, 1});         // 1 m³
    Box(Object("Grip", {-1, 0, 0}, &hammer->transform()), {1, 1, 1})->SetEnabled(false);
    Frames(1);
    // Equal volumes weigh equally, and the disabled grip counts for nothing: (2 + 0) / 2 = 1.
    EXPECT_NEAR(hammer->GetComponent<Rigidbody>()->WorldCenterOfMass().x, 1.0f, 1e-4f);
    hammer->transform().Find("Grip")->gameObject().GetComponent<BoxCollider>()->SetEnabled(true);
    Frames(1);
    // With the grip the sum is (2 + 0 - 1) / 3 = 1 / 3.
    EXPECT_NEAR(hammer->GetComponent<Rigidbody>()->WorldCenterOfMass().x, 1.0f / 3.0f, 1e-4f);
    // Reparenting a part away takes it out of the body.
    hammer->transform().Find("Head")->SetParent(nullptr);
    Frames(1);
    // Without the head, the handle and grip are left: (0 - 1) / 2 = -0.5.
    EXPECT_NEAR(hammer->GetComponent<Rigidbody>()->WorldCenterOfMass().x, -0.5f, 1e-4f);
}

// [SECTION] Ray casts

using PhysicsRaycast = PhysicsFixture;

TEST_F(PhysicsRaycast, NearestHitWithinLengthOnTheMaskedLayers) {
    Engine& e = *engine;
    GameObject* tool = Object("Tool", {0, 0, 5});
    Box(tool);
    Body(tool, 1, true);
    tool->SetLayer(*e.LayerIndex("Sucker"));
    GameObject* wall = Object("Wall", {0, 0, 10});
    Box(wall);
    wall->SetLayer(*e.LayerIndex("Bg"));
    GameObject* zone = Object("Zone", {0, 0, 15});
    Box(zone)->isTrigger = true;
    zone->SetLayer(*e.LayerIndex("Bg"));
    // A compound part on another layer than its body.
    GameObject* desk = Object("Desk", {0, 0, 20});
    Body(desk, 1, true);
    GameObject* lever = Object("Lever", {0, 0, 20}, &desk->transform());
    Box(lever);
    lever->SetLayer(*e.LayerIndex("OptionFloor"));

    struct Case {
        const char* mask;
        float length;
        bool triggers;
        const char* expect;  // nullptr: no hit
        float distance;
    };
    // Distances run to the near face, half a unit before the centre: 4.5 for the tool at 5, 9.5
    // for the wall at 10. A length of 9.4 therefore just misses the wall, and a Bg ray passes the
    // nearer tool because the mask hides it.
    const Case cases[] = {
        {"Sucker", 100, true, "Tool", 4.5f},
        {"Bg", 100, true, "Wall", 9.5f},
        {"Bg", 9.4f, true, nullptr, 0},   // too short
        {"Sucker", 4.4f, true, nullptr, 0},
        {"OptionFloor", 100, true, "Lever", 19.5f},
        {"SuckerPos", 100, true, nullptr, 0},
        {"Default", 100, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " within " + std::to_string(c.length));
        // The direction is two units long on purpose: distances are in world units, so the tool is
        // hit at 4.5 and not at 2.25.
        auto hit = physics().Raycast(Vec3{0, 0, 0}, Vec3{0, 0, 2}, c.length, e.LayerMask(c.mask), c.triggers);
        if (!c.expect) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->gameObject->Name(), c.expect);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
        // The normal points back against the ray, out of the face that was hit.
        EXPECT_NEAR(hit->normal.z, -1, 1e-4f);
    }
    // The hit's transform is the body's; its object the collider's.
    auto lever_hit = physics().Raycast(Vec3{0, 0, 0}, Vec3::Forward(), 100, e.LayerMask("OptionFloor"));
    ASSERT_TRUE(lever_hit);
    // For a part of a compound body these differ: code that needs the lever itself has to use
    // gameObject and not transform.
    EXPECT_EQ(lever_hit->transform, &desk->transform());
    EXPECT_EQ(lever_hit->rigidbody, desk->GetComponent<Rigidbody>());

    // Triggers only when asked; the wall behind the zone is nearer anyway, so look from past it.
    EXPECT_EQ(physics().Raycast(Vec3{0, 0, 12}, Vec3::Forward(), 100, e.LayerMask("Bg"))->gameObject, zone);
    // The same ray with triggers left out finds nothing, since only the zone lies ahead of it.
    EXPECT_FALSE(physics().Raycast(Vec3{0, 0, 12}, Vec3::Forward(), 100, e.LayerMask("Bg"), false));
    // Everything on every layer: the nearest wins.
    EXPECT_EQ(physics().Raycast(Vec3{0, 0, 0}, Vec3::Forward())->gameObject, tool);

    // A ray sees a kinematic body where its transform is now, before any step.
    tool->transform().SetPosition({3, 0, 5});
    // No frame has run since the move, so the query itself has to bring the tool's pose up to
    // date.
    EXPECT_FALSE(physics().Raycast(Vec3{0, 0, 0}, Vec3::Forward(), 100, e.LayerMask("Sucker")));
}

// Destroy takes effect at the end of the frame, but the world leaves a destroy-pending collider
// out at once: a ray cast later in the same frame passes where it stands.
TEST_F(PhysicsRaycast, MissesWhatWasDestroyedEarlierInTheFrame) {
    GameObject* near = Object("Near", {0, 0, 5});
    Box(near);
    GameObject* far = Object("Far", {0, 0, 10});
    Box(far);
    Frames(2);
    ASSERT_EQ(physics().Raycast(Vec3{0, 0, 0}, Vec3::Forward())->gameObject, near);
    engine->Destroy(near);
    EXPECT_EQ(physics().Raycast(Vec3{0, 0, 0}, Vec3::Forward())->gameObject, far);
    // Destroying the component alone has the same effect, though its object stays.
    engine->Destroy(far->GetComponent<BoxCollider>());
    EXPECT_FALSE(physics().Raycast(Vec3{0, 0, 0}, Vec3::Forward()));
    Frames(1);
    // Once the frame has ended, both colliders are really gone and not merely skipped.
    EXPECT_EQ(physics().ColliderCount(), 0);
}

TEST_F(PhysicsRaycast, ThroughAScreenPointOfAView) {
    CameraView view;
    view.position = {0, 0, 0};
    view.rotation = Quat::Identity();
    // At 90 degrees the view reaches one unit up, down and to each side per unit of depth, which
    // makes the expected directions easy to read off.
    view.fieldOfView = 90;
    view.screenSize = {1000, 1000};
    view.nearClipPlane = 0.5f;
    Vec3 origin, dir;
    // The top-right corner of a square 90° view looks along (1, 1, 1).
    PhysicsService::ScreenPointToRay(view, {1000, 1000}, origin, dir);
    EXPECT_NEAR(Vec3::Angle(dir, Vec3{1, 1, 1}), 0, 1e-3f);
    EXPECT_NEAR(origin.z, 0.5f, 1e-5f);  // starts on the near plane
    // The middle of the bottom edge looks down, so screen y counts from the bottom upwards.
    PhysicsService::ScreenPointToRay(view, {500, 0}, origin, dir);
    EXPECT_NEAR(Vec3::Angle(dir, Vec3{0, -1, 1}), 0, 1e-3f);

    // Turned to look right (+x): the centre of the screen meets a box there.
    GameObject* target = Object("Target", {6, 0, 0});
    Box(target);
    // A quarter turn about the up axis takes the forward direction from +z to +x.
    view.rotation = Quat::AngleAxis(90, Vec3::Up());
    auto hit = physics().Raycast(view, {500, 500}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, target);
    // Measured from the near plane and not from the camera: the box's face is at 5.5 and the ray
    // starts at 0.5, which leaves 5. That is why 4.9 falls short below.
    EXPECT_NEAR(hit->distance, 6 - 0.5f - 0.5f, 1e-3f);
    EXPECT_FALSE(physics().Raycast(view, {500, 500}, 4.9f));
}

// [SECTION] Changes between steps

// Whatever moves or changes a body or collider between two steps (a tween, a new parent, a
// kinematic switch, a collider switched off or on, a per-body call right after a move) is
// what the next step works from.
struct BetweenStepsCase {
    // Also becomes the name of the generated test, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // Builds the world and returns the change to make between two steps and the check after
    // the next step.
    std::function<std::pair<std::function<void()>, std::function<void()>>(PhysicsFixture&)> build;
};

// Makes the fixture's protected helpers public, because the lambdas in the table below are not
// members and could not call them otherwise.
class PhysicsBetweenSteps : public PhysicsFixture, public ::testing::WithParamInterface<BetweenStepsCase> {
public:
    using PhysicsFixture::Body;
    using PhysicsFixture::Box;
    using PhysicsFixture::Crate;
    using PhysicsFixture::Floor;
    using PhysicsFixture::Object;
    using PhysicsFixture::Y;
    // Stands in for Frames, so that a check can let the world run on.
    void Run(int n) { Frames(n); }
};

const BetweenStepsCase kBetweenSteps[] = {
    {"TweenMovesAKinematicBody",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         // The table's type knows only the base fixture. The cast holds because the cases are
         // built from a PhysicsBetweenSteps test, which passes itself in.
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* paddle = t.Object("Paddle", {0, 2, 0});
         t.Box(paddle);
         Rigidbody* rb = t.Body(paddle, 1, true);
         tween::Move(paddle->transform(), {3, 2, 0}, 0.5f);
         // Shared between the two functions, both of which run after this one has returned, so a
         // local captured by reference would be gone.
         auto held = std::make_shared<Vec3>();
         return {[paddle, held] { *held = paddle->transform().Position(); },
                 [rb, held] {
                     // The tween moved it after the last step; this step took it from there.
                     EXPECT_GT(held->x, 0.1f);
                     // The centre of mass comes from the physics side. Had the step used the pose
                     // from before the tween's last move, it would lag behind the recorded x.
                     EXPECT_NEAR(rb->WorldCenterOfMass().x, held->x, 1e-5f);
                 }};
     }},
    {"ReparentingMovesAStaticCollider",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* shelf = t.Object("Shelf", {0, 0, 0});
         t.Box(shelf, {2, 0.2f, 2});
         GameObject* far = t.Object("Far", {10, 0, 0});
         GameObject* crate = t.Crate("Crate", {10, 0.7f, 0});
         // Keeps the crate waiting at 0.7 until the shelf is underneath; the change switches
         // gravity back on.
         crate->GetComponent<Rigidbody>()->useGravity = false;
         return {[shelf, far, crate] {
                     // Passing false keeps the local position and not the world one, so a shelf at
                     // local zero jumps to x = 10. Its top is at 0.1 and the crate comes to rest
                     // at 0.1 + 0.5 = 0.6.
                     shelf->transform().SetParent(&far->transform(), false);  // now under the crate
                     crate->GetComponent<Rigidbody>()->useGravity = true;
                 },
                 [&t, crate] {
                     t.Run(60);
                     EXPECT_NEAR(t.Y(crate), 0.6f, 0.02f);  // stands on the shelf in its new place
                 }};
     }},
    {"ReparentingTeleportsADynamicBody",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* crate = t.Crate("Crate", {0, 5, 0});
         crate->GetComponent<Rigidbody>()->useGravity = false;
         GameObject* holder = t.Object("Holder", {-4, 1, 2});
         return {[crate, holder] {
                     crate->transform().SetParent(&holder->transform(), false);
                     // At local zero the crate is where the holder is, so the body must be found
                     // at (-4, 1, 2).
                     crate->transform().SetLocalPosition({});
                 },
                 [crate] {
                     // Read from the body and not from the transform, which would show the new
                     // place even if the body had stayed behind.
                     Vec3 com = crate->GetComponent<Rigidbody>()->WorldCenterOfMass();
                     EXPECT_NEAR(com.x, -4, 1e-4f);
                     EXPECT_NEAR(com.y, 1, 1e-4f);
                     EXPECT_NEAR(com.z, 2, 1e-4f);
                 }};
     }},
    {"KinematicSwitchStopsTheFall",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* crate = t.Crate("Crate", {0, 5, 0});
         auto y = std::make_shared<float>();
         return {[crate, y] {
                     crate->GetComponent<Rigidbody>()->isKinematic = true;
                     *y = crate->transform().Position().y;
                 },
                 [&t, crate, y] {
                     // More frames, so that a leftover of the fall's speed would add up to a
                     // visible drop.
                     t.Run(10);
                     EXPECT_FLOAT_EQ(t.Y(crate), *y);
                 }};
     }},
    {"KinematicSwitchThenForceInTheSameFrame",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* crate = t.Crate("Crate", {0, 5, 0});
         Rigidbody* rb = crate->GetComponent<Rigidbody>();
         rb->useGravity = false;
         rb->isKinematic = true;
         return {[rb] {
                     rb->isKinematic = false;  // released, then pushed before any step saw it
                     // The force comes before any step has seen the switch, so the call itself has
                     // to make the body dynamic first; a kinematic one would not take it up.
                     rb->AddForce({0, 0, 6}, ForceMode::VelocityChange);
                 },
                 [rb] { EXPECT_NEAR(rb->Velocity().z, 6, 1e-4f); }};
     }},
    {"ColliderSwitchedOffDropsWhatStoodOnIt",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* floor = t.Floor();
         GameObject* crate = t.Crate("Crate", {0, 0.5f, 0});
         return {[floor] { floor->GetComponent<BoxCollider>()->SetEnabled(false); },
                 [&t, crate] {
                     // With the step before the check that makes 21 frames, a fall of about 0.6
                     // from 0.5, which ends below the old floor's top.
                     t.Run(20);
                     EXPECT_LT(t.Y(crate), 0);
                 }};
     }},
    {"ColliderSwitchedOnCatchesAFall",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* floor = t.Floor();
         // Off before the first step, so the crate begins its fall with nothing beneath it.
         floor->GetComponent<BoxCollider>()->SetEnabled(false);
         GameObject* crate = t.Crate("Crate", {0, 1.5f, 0});
         return {[floor] { floor->GetComponent<BoxCollider>()->SetEnabled(true); },
                 [&t, crate] {
                     t.Run(90);
                     EXPECT_NEAR(t.Y(crate), 0.5f, 0.02f);
                 }};
     }},
    {"MovingAParentCarriesTheStaticColliderUnderIt",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* stand = t.Object("Stand", {10, 0, 0});
         GameObject* shelf = t.Object("Shelf", {10, 0, 0}, &stand->transform());
         t.Box(shelf, {2, 0.2f, 2});
         GameObject* crate = t.Crate("Crate", {0, 0.7f, 0});
         crate->GetComponent<Rigidbody>()->useGravity = false;
         return {[stand, crate] {
                     // The shelf's own local position does not change; the new world place has to
                     // be noticed through its parent.
                     stand->transform().SetPosition({0, 0, 0});  // the shelf comes along, under the crate
                     crate->GetComponent<Rigidbody>()->useGravity = true;
                 },
                 [&t, crate] {
                     t.Run(60);
                     EXPECT_NEAR(t.Y(crate), 0.6f, 0.02f);
                 }};
     }},
    {"GrowingABoxByItsFieldLiftsWhatStandsOnIt",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* floor = t.Floor();
         GameObject* crate = t.Crate("Crate", {0, 0.5f, 0});
         // The field is assigned directly, with no setter call to announce it. The top moves to
         // -0.5 + 0.7 = 0.2, so the crate is pushed up to 0.7.
         return {[floor] { floor->GetComponent<BoxCollider>()->size = {40, 1.4f, 40}; },  // top now at y = 0.2
                 [&t, crate] {
                     t.Run(60);
                     EXPECT_NEAR(t.Y(crate), 0.7f, 0.03f);
                 }};
     }},
    {"MovingAPartWithinItsBodyMovesTheShape",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* cart = t.Object("Cart", {0, 2, 0});
         t.Body(cart, 1, true);
         GameObject* plate = t.Object("Plate", {0, 2, 0}, &cart->transform());
         t.Box(plate, {2, 0.2f, 2});
         GameObject* crate = t.Crate("Crate", {8, 2.7f, 0});
         crate->GetComponent<Rigidbody>()->useGravity = false;
         return {[plate, crate] {
                     // The cart itself stays put, so it is the shape within the body that must
                     // move. The plate's top is then at 2.1 under x = 8, and the crate rests at
                     // 2.6.
                     plate->transform().SetLocalPosition({8, 0, 0});  // the plate slides under the crate
                     crate->GetComponent<Rigidbody>()->useGravity = true;
                 },
                 [&t, crate] {
                     t.Run(60);
                     EXPECT_NEAR(t.Y(crate), 2.6f, 0.02f);
                 }};
     }},
    {"ABodyAddedAboveAStaticColliderTakesItAlong",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         t.Floor();
         GameObject* holder = t.Object("Holder", {0, 3, 0});
         GameObject* lid = t.Object("Lid", {0, 3, 0}, &holder->transform());
         t.Box(lid);
         // The lid sits at the holder's origin, so the holder comes to rest at half the lid's
         // height, 0.5.
         return {[&t, holder] { t.Body(holder); },  // the lid is now this body's part and falls with it
                 [&t, holder] {
                     t.Run(90);
                     EXPECT_NEAR(t.Y(holder), 0.5f, 0.02f);
                 }};
     }},
    {"APartHiddenAndShownAgainStaysInItsBody",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         t.Floor();
         GameObject* crate = t.Crate("Crate", {0, 0.5f, 0});
         return {[crate] {
                     auto* box = crate->GetComponent<BoxCollider>();
                     box->SetEnabled(false);
                     // Off and on again before any step, so the box must still be a part of the
                     // crate's body afterwards; without it the crate would fall through the floor.
                     box->SetEnabled(true);
                 },
                 [&t, crate] {
                     t.Run(60);
                     EXPECT_NEAR(t.Y(crate), 0.5f, 0.02f);  // still stands on the floor
                 }};
     }},
    {"VelocitySetRightAfterATeleport",
     [](PhysicsFixture& f) -> std::pair<std::function<void()>, std::function<void()>> {
         auto& t = static_cast<PhysicsBetweenSteps&>(f);
         GameObject* crate = t.Crate("Crate", {0, 5, 0});
         Rigidbody* rb = crate->GetComponent<Rigidbody>();
         rb->useGravity = false;
         return {[crate, rb] {
                     crate->transform().SetPosition({2, 3, 0});
                     // Setting the velocity must not bring back the pose from before the move. One
                     // step at 6 units per second goes from 2 to 2.1, and y stays 3.
                     rb->SetVelocity({6, 0, 0});
                 },
                 [crate] {
                     EXPECT_NEAR(crate->transform().Position().x, 2 + 6 * kDt, 1e-4f);
                     EXPECT_NEAR(crate->transform().Position().y, 3, 1e-4f);
                 }};
     }},
};

TEST_P(PhysicsBetweenSteps, TheNextStepSeesTheChange) {
    auto [change, check] = GetParam().build(*this);
    // Two frames let the service build its bodies and colliders, so the change meets an existing
    // world and is not part of its first build.
    Frames(2);
    change();
    // One step at most separates the change from the check, though some checks run more frames
    // themselves.
    Frames(1);
    check();
}

INSTANTIATE_TEST_SUITE_P(Changes, PhysicsBetweenSteps, ::testing::ValuesIn(kBetweenSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Time and determinism

using PhysicsTime = PhysicsFixture;

TEST_F(PhysicsTime, TimeScaleZeroFreezesAndHalfStepsEveryOtherFrame) {
    GameObject* box = Crate("Box", {0, 10, 0});
    Frames(10);
    std::int64_t steps = physics().StepCount();
    // One step per frame at normal speed, which the fall times throughout these tests rely on.
    EXPECT_EQ(steps, 10);
    float y = Y(box);
    engine->time().timeScale = 0;
    Frames(30);
    EXPECT_EQ(physics().StepCount(), steps);
    EXPECT_FLOAT_EQ(Y(box), y);
    engine->time().timeScale = 0.5f;
    Frames(10);
    // Half of each frame's time is added up until it fills a step, so ten frames give five.
    EXPECT_EQ(physics().StepCount(), steps + 5);
}

TEST_F(PhysicsTime, SameInputsGiveTheSamePoses) {
    auto run = [&] {
        Start(R"({"scenes": ["Boot"]})");
        Floor();
        std::vector<GameObject*> crates;
        for (int i = 0; i < 12; ++i) {
            // The crates are staggered and tilted, so the fall produces many uneven contacts, and
            // a result that depended on their order would show.
            GameObject* c = Crate("C" + std::to_string(i), {0.3f * (i % 3), 1.0f + 1.1f * i, 0.2f * (i % 2)});
            c->transform().SetEulerAngles({10.0f * i, 7.0f * i, 0});
            crates.push_back(c);
        }
        Frames(180);
        std::vector<float> out;
        for (GameObject* c : crates) {
            Vec3 p = c->transform().Position();
            Quat q = c->transform().Rotation();
            // Seven numbers for each crate, the position and then the rotation.
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return out;
    };
    std::vector<float> first = run();
    std::vector<float> second = run();
    // Compared exactly and without a tolerance: the same inputs have to give the same floats, not
    // merely close ones.
    EXPECT_EQ(first, second);
}

// [SECTION] Scene files

using PhysicsScene = PhysicsFixture;

TEST_F(PhysicsScene, DesignerFieldsReadByName) {
    // The joint on the car names the hook, which comes later in the file, so references can be
    // resolved only once the objects exist.
    Scene("Scene_1", R"({"objects": [
      {"name": "Car", "position": [0, 2, 0], "components": [
        {"type": "Rigidbody", "mass": 10, "isKinematic": true, "drag": 0.5},
        {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [2, 1, 3]},
        {"type": "FixedJoint", "connectedBody": "/Hook"}]},
      {"name": "Hook", "components": [{"type": "Rigidbody", "useGravity": false},
                                      {"type": "CapsuleCollider", "direction": "Z", "height": 3, "isTrigger": true}]},
      {"name": "Rock", "components": [{"type": "MeshCollider", "mesh": "cone", "enabled": false},
                                      {"type": "SphereCollider", "radius": 2}]}]})");
    ASSERT_TRUE(engine->LoadSceneNow(2)) << (engine->SceneErrors().empty() ? "" : engine->SceneErrors()[0]);
    auto* rb = engine->FindByPath("/Car")->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->mass, 10);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_EQ(rb->drag, 0.5f);
    EXPECT_EQ(engine->FindByPath("/Car")->GetComponent<BoxCollider>()->size, (Vec3{2, 1, 3}));
    auto* hook = engine->FindByPath("/Hook");
    // The path in the file has become a reference to the Rigidbody on that object.
    EXPECT_EQ(engine->FindByPath("/Car")->GetComponent<FixedJoint>()->connectedBody.get(), hook->GetComponent<Rigidbody>());
    EXPECT_FALSE(hook->GetComponent<Rigidbody>()->useGravity);
    EXPECT_EQ(hook->GetComponent<CapsuleCollider>()->direction, CapsuleDirection::Z);
    // A component disabled in the file is still created and can be found; it is only switched off.
    EXPECT_FALSE(engine->FindByPath("/Rock")->GetComponent<MeshCollider>()->Enabled());
    EXPECT_EQ(engine->FindByPath("/Rock")->GetComponent<SphereCollider>()->radius, 2);
}

// The world is built once the scene has loaded, before its first frame, so that frame costs no
// more than the next; a rope built then too.
TEST_F(PhysicsScene, WorldAndRopesAreBuiltWhenTheSceneHasLoaded) {
    Scene("Scene_1", R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
      {"name": "Car", "position": [0, 2, 0], "components": [
        {"type": "Rigidbody", "mass": 10}, {"type": "BoxCollider"}, {"type": "FixedJoint", "connectedBody": "/Hook"}]},
      {"name": "Hook", "position": [0, 3, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]},
      {"name": "Rope", "position": [0, 6, 0], "components": [
        {"type": "SimRope", "attachedTo": "/Hook", "restLength": 3}]}]})");
    ASSERT_TRUE(engine->LoadSceneNow(2)) << (engine->SceneErrors().empty() ? "" : engine->SceneErrors()[0]);
    // No step has run yet, so the counts below come from the build at loading time and not from a
    // first frame.
    EXPECT_EQ(physics().StepCount(), 0);
    EXPECT_EQ(physics().BodyCount(), 2);
    // The floor's box, the car's box and the hook's sphere.
    EXPECT_EQ(physics().ColliderCount(), 3);
    EXPECT_EQ(physics().JointCount(), 1);
    // More than its two ends, so the rope has been divided into particles already.
    EXPECT_GT(engine->FindByPath("/Rope")->GetComponent<SimRope>()->ParticleCount(), 2);
}

TEST_F(PhysicsScene, UnknownPrimitiveIsReportedOnceAndCollidesWithNothing) {
    GameObject* rock = Object("Rock", {0, 0, 0});
    rock->AddComponent<MeshCollider>()->mesh = "teapot";
    // Several frames, so a report repeated at each attempt to build the shape would be counted
    // more than once.
    Frames(3);
    EXPECT_EQ(std::count_if(logs.Lines().begin(), logs.Lines().end(),
                            [](const LogLine& l) { return l.text.find("unknown primitive 'teapot'") != std::string::npos; }),
              1);
    // The ray runs straight through where the rock stands; with an unknown mesh it has no shape to
    // hit.
    EXPECT_FALSE(physics().Raycast(Vec3{0, 0, -5}, Vec3::Forward()));
}

}  // namespace
}  // namespace hoist
