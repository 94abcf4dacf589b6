// Scene switching, kept objects, asynchronous loads, and the transform hierarchy.

#include "platform/engine/reflect.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Steps an engine frame by frame to pin down when a scene switch takes effect and what survives
// it, then checks the arithmetic between local and world poses. The scene fixture writes three
// scenes, which the default build list numbers Boot 0, Loading 1 and Scene_1 2. Loader asks for
// Scene_1 from inside a frame of Boot, so a test that wants to stay in Boot must remove it before
// stepping.
class Loader : public Component {
public:
    bool ranAfterLoad = false;
    void OnFrame() override {
        if (engine().ActiveScene().Name() == "Boot" && !asked) {
            asked = true;
            engine().LoadScene("Scene_1");
            // Code after the call still runs in the old scene's frame.
            ranAfterLoad = engine().ActiveScene().Name() == "Boot";
        }
    }
    // The active scene is still Boot right after the request, so the name check alone would let a
    // further frame ask again.
    bool asked = false;
};
HOIST_COMPONENT(Loader)

class SceneLoadTest : public test::EngineTest {
protected:
    // The base set-up runs first, as the scenes are written through the fixture it prepares. A
    // test may write a scene again under the same name before loading it.
    void SetUp() override {
        EngineTest::SetUp();
        Scene("Boot", R"({"objects": [{"name": "Services"}, {"name": "BootOnly", "components": [{"type": "Loader"}]}]})");
        Scene("Loading", R"({"objects": [{"name": "Bar"}]})");
        Scene("Scene_1", R"({"objects": [{"name": "Level"}]})");
    }
};

TEST_F(SceneLoadTest, LoadTakesEffectNextFrameAndKeptObjectsSurvive) {
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    // Has to come before the frame that switches scenes; BootOnly is not marked and goes away with
    // Boot.
    e.DontDestroyOnLoad(e.FindByPath("/Services"));
    // The Ref turns empty when its object is destroyed, which is how the end of BootOnly is seen
    // below. The plain loader pointer has no such check and may be used only until the switch.
    Ref<GameObject> bootOnly(e.FindByPath("/BootOnly"));
    Loader* loader = bootOnly->GetComponent<Loader>();
    Frames(1);  // the loader asks for Scene_1 during this frame
    EXPECT_TRUE(loader->ranAfterLoad);
    EXPECT_EQ(e.ActiveScene().Name(), "Boot");
    Frames(1);
    EXPECT_EQ(e.ActiveScene().Name(), "Scene_1");
    EXPECT_EQ(e.ActiveScene().BuildIndex(), 2);
    EXPECT_FALSE(bootOnly);
    EXPECT_TRUE(e.FindByPath("/Services"));
    EXPECT_TRUE(e.FindByPath("/Level"));
}

// Both ways of naming a scene are covered: a name that is not listed and an index past the end.
// Each is answered with false at the call, not in a later frame.
TEST_F(SceneLoadTest, UnknownSceneIsRefusedWithAnErrorLine) {
    Engine& e = Start();
    EXPECT_FALSE(e.LoadScene("Scene_99"));
    EXPECT_FALSE(e.LoadScene(7));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Scene 'Scene_99' is not in the build list"));
}

TEST_F(SceneLoadTest, AsyncLoadHeldAtNinetyPercentUntilAllowed) {
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    e.DestroyImmediate(e.FindByPath("/BootOnly"));  // its loader would switch scenes itself
    auto op = e.LoadSceneAsync(1);
    ASSERT_TRUE(op);
    // Set before any frame runs, so the load cannot activate on its own. However many frames pass,
    // progress then stops at 0.9 and Boot stays active.
    op->allowSceneActivation = false;
    Frames(30);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(e.ActiveScene().Name(), "Boot");
    op->allowSceneActivation = true;
    // One frame is enough after the permission: the loading itself was finished while it was held.
    Frames(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(e.ActiveScene().Name(), "Loading");
}

class TransformTest : public test::EngineTest {};

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalPose) {
    Engine& e = Start();
    GameObject* parent = e.CreateObject("Parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale(2);
    GameObject* a = e.CreateObject("A");
    a->transform().SetPosition({10, 0, 4});
    a->transform().SetParent(&parent->transform(), true);
    EXPECT_EQ(a->transform().Position(), (Vec3{10, 0, 4}));
    // Under a parent of scale 2 a world scale of 1 means the local scale became 0.5.
    EXPECT_EQ(a->transform().LossyScale(), Vec3::One());
    // Forward of the parent is world right after a 90 degree yaw; 4 ahead and scale 2 gives local z -2.
    EXPECT_EQ(a->transform().LocalPosition(), (Vec3{-2, 0, 0}));
    GameObject* b = e.CreateObject("B");
    b->transform().SetLocalPosition({0, 0, 1});
    // With false the local numbers stay and the world pose changes: one unit ahead, doubled by the
    // scale and turned to world right by the yaw, gives 10 + 2 = 12 on x.
    b->transform().SetParent(&parent->transform(), false);
    EXPECT_EQ(b->transform().Position(), (Vec3{12, 0, 0}));
    // Back to the root keeps the world pose.
    b->transform().SetParent(nullptr);
    EXPECT_EQ(b->transform().Position(), (Vec3{12, 0, 0}));
    EXPECT_EQ(e.ActiveScene().FindRoot("B"), b);
}

TEST_F(TransformTest, RefusesCyclesAndFindsChildrenInOrder) {
    Engine& e = Start();
    GameObject* root = e.CreateObject("Root");
    GameObject* c1 = e.CreateObject("Slot", &root->transform());
    GameObject* c2 = e.CreateObject("Slot", &root->transform());
    // Slot is a child of Root, so this would close a loop. The call changes nothing and logs an
    // error; Root stays without a parent.
    root->transform().SetParent(&c1->transform());
    EXPECT_EQ(root->transform().Parent(), nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "SetParent refused"));
    // Both children are called Slot; the first in sibling order is the answer.
    EXPECT_EQ(root->transform().Find("Slot"), &c1->transform());
    EXPECT_EQ(root->transform().GetChild(1), &c2->transform());
    EXPECT_EQ(root->transform().GetChild(2), nullptr);
    c2->transform().SetSiblingIndex(0);
    EXPECT_EQ(root->transform().GetChild(0), &c2->transform());
}

TEST_F(TransformTest, LeverTiltRoundTripsThroughTheLocalEulerAngles) {
    Engine& e = Start();
    GameObject* desk = e.CreateObject("Desk");
    desk->transform().SetEulerAngles({0, 30, 0});
    GameObject* lever = e.CreateObject("Lever", &desk->transform());
    // Negative angles come back wrapped into 0 up to but not including 360, so -40 is expected as
    // 320. The desk's yaw of 30 must not show up in the lever's local angles.
    for (float x = -40; x <= 40; x += 20)
        for (float z = -40; z <= 40; z += 20) {
            lever->transform().SetLocalEulerAngles({x, 0, z});
            Vec3 back = lever->transform().LocalEulerAngles();
            EXPECT_NEAR(back.x, Repeat(x, 360), 1e-3) << x << "," << z;
            EXPECT_NEAR(back.z, Repeat(z, 360), 1e-3) << x << "," << z;
            EXPECT_LT(back.x, 360);
        }
}

TEST_F(TransformTest, RotateAroundMovesAndTurns) {
    Engine& e = Start();
    GameObject* cam = e.CreateObject("Camera");
    cam->transform().SetPosition({0, 0, -10});
    // A quarter turn about the up axis takes the offset (0, 0, -10) to (-10, 0, 0). The camera
    // turns by the same angle, so it still faces the centre.
    cam->transform().RotateAround(Vec3::Zero(), Vec3::Up(), 90);
    EXPECT_EQ(cam->transform().Position(), (Vec3{-10, 0, 0}));
    EXPECT_EQ(cam->transform().Forward(), Vec3::Right());
}

}  // namespace
}  // namespace hoist

namespace hoist {
namespace {

class KeepsItself : public Component {
protected:
    // Moves the object to the kept scene as soon as it is created, so no test code has to mark it.
    void OnCreated() override { engine().DontDestroyOnLoad(&gameObject()); }
};
HOIST_COMPONENT(KeepsItself)

TEST_F(SceneLoadTest, KeptOnceRootIsBuiltOnlyWhileNoKeptCopyExists) {
    Template("Prefab/common/Services", R"({"root": {"name": "Services", "components": [{"type": "KeepsItself"}]}})");
    // Replaces the Boot of SetUp; without a Loader in it, only the explicit LoadScene below
    // switches scenes.
    Scene("Boot", R"({"objects": [{"template": "Prefab/common/Services", "keptOnce": true}]})");
    Scene("Scene_1", R"({"objects": [{"template": "Prefab/common/Services", "keptOnce": true}, {"name": "Level"}]})");
    // Started directly, the level builds its own services...
    Engine& direct = Start();
    ASSERT_TRUE(direct.LoadSceneNow(2));
    EXPECT_TRUE(direct.KeptScene().FindRoot("Services"));
    // ...and reached through the boot scene it uses the kept ones.
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    e.LoadScene("Scene_1");
    Frames(1);
    EXPECT_EQ(e.ActiveScene().Name(), "Scene_1");
    // Scene_1 lists the services too, so a count of 1 shows its entry was skipped rather than
    // built and kept as a second copy.
    EXPECT_EQ(e.KeptScene().Roots().size(), 1u);
    EXPECT_EQ(e.ActiveScene().FindRoot("Services"), nullptr);
    EXPECT_TRUE(e.FindByPath("/Level"));
}

}  // namespace
}  // namespace hoist
