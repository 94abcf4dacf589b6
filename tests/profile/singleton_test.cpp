// Scene singletons and the self-creating service singleton.

#include "profile/singleton.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Checks two kinds of singleton inside a running engine. LevelBoss belongs to its scene: the first
// one registers, a later one is only logged, and Instance is null again once the registered one is
// gone. AdDesk is found in the scene or, failing that, created on demand under its own name. It
// counts its AwakeValidly calls, which is how the tests tell the accepted instance from a rejected
// one.
class LevelBoss : public Singleton<LevelBoss> {};
HOIST_COMPONENT(LevelBoss)

class AdDesk : public SingletonMono<AdDesk> {
public:
    int awakened = 0;

protected:
    void AwakeValidly() override { ++awakened; }
};
HOIST_COMPONENT(AdDesk)

class SingletonTest : public test::EngineTest {};

TEST_F(SingletonTest, SecondInstanceIsLoggedAndTheFirstStaysRegistered) {
    Scene("Boot", R"({"objects": [{"name": "A", "components": [{"type": "LevelBoss"}]},
                                  {"name": "B", "components": [{"type": "LevelBoss"}]}]})");
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    LevelBoss* first = e.FindByPath("/A")->GetComponent<LevelBoss>();
    EXPECT_EQ(LevelBoss::Instance(), first);
    EXPECT_EQ(logs.Count("instance is aleady exist"), 1);
    // Losing the rejected B must leave the registration alone; only the end of A, the registered
    // one, clears it.
    e.DestroyImmediate(e.FindByPath("/B"));
    EXPECT_EQ(LevelBoss::Instance(), first);
    e.DestroyImmediate(e.FindByPath("/A"));
    EXPECT_EQ(LevelBoss::Instance(), nullptr);
}

TEST_F(SingletonTest, SceneSingletonIsNoneOnceItsSceneUnloads) {
    Scene("Boot", R"({"objects": [{"name": "A", "components": [{"type": "LevelBoss"}]}]})");
    Scene("Loading", R"({"objects": []})");
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    ASSERT_TRUE(LevelBoss::Instance());
    e.LoadScene(1);
    // The scene change gets a frame to happen before the check.
    Frames(1);
    EXPECT_EQ(LevelBoss::Instance(), nullptr);
}

TEST_F(SingletonTest, ServiceSingletonCreatesItsObjectWhenNoSceneHasOne) {
    Engine& e = Start();
    // Asked before Instance, because that call itself creates the object.
    EXPECT_FALSE(AdDesk::IsInstantiated());
    AdDesk* desk = AdDesk::Instance();
    ASSERT_TRUE(desk);
    EXPECT_TRUE(logs.Contains("Create singleton object: AdDesk"));
    EXPECT_EQ(desk->gameObject().Name(), "AdDesk");
    EXPECT_EQ(desk->awakened, 1);
    EXPECT_EQ(AdDesk::Instance(), desk);
    EXPECT_EQ(logs.Count("Create singleton object"), 1);
    // A second one added later loses: it is destroyed and never awakened.
    AdDesk* second = e.CreateObject("Other")->AddComponent<AdDesk>();
    // The rejected component can still be read here, as its destruction is only pending.
    EXPECT_EQ(second->awakened, 0);
    EXPECT_TRUE(second->IsDestroyPending());
    Frames(1);
    EXPECT_EQ(AdDesk::Instance(), desk);
}

TEST_F(SingletonTest, ServiceSingletonFindsOneAlreadyInTheScene) {
    Scene("Boot", R"({"objects": [{"name": "Ads", "components": [{"type": "AdDesk"}]}]})");
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    EXPECT_EQ(AdDesk::Instance(), e.FindByPath("/Ads")->GetComponent<AdDesk>());
    EXPECT_FALSE(logs.Contains("Create singleton object"));
}

}  // namespace
}  // namespace hoist
