// Hook order of components: creation, showing, first frame, frames, hiding, destruction.

#include <string>
#include <vector>

#include "platform/engine/reflect.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

std::vector<std::string> g_journal;

class Recorder : public Component {
public:
    std::string label = "r";
    static void Describe(Fields<Recorder>& f) { f.Field("label", &Recorder::label); }

protected:
    void OnCreated() override { Note("created"); }
    void OnShown() override { Note("shown"); }
    void OnFirstFrame() override { Note("first"); }
    void OnFrame() override { Note("frame"); }
    void OnHidden() override { Note("hidden"); }
    void OnDestroyed() override { Note("destroyed"); }

private:
    void Note(const char* what) { g_journal.push_back(label + ":" + what); }
};
HOIST_COMPONENT(Recorder)

// Looks up a sibling in its creation hook: everything in the scene must already exist.
class Peeker : public Component {
protected:
    void OnCreated() override {
        Recorder* r = engine().FindObjectOfType<Recorder>();
        g_journal.push_back(std::string("peek:") + (r ? "found" : "none"));
    }
};
HOIST_COMPONENT(Peeker)

class LifecycleTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_journal.clear();
    }
    std::vector<std::string> Take() { return std::exchange(g_journal, {}); }
};

using Journal = std::vector<std::string>;

TEST_F(LifecycleTest, ActiveAtLoadRunsCreatedShownThenFirstFrameThenFrames) {
    Scene("Boot", R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
        {"name": "B", "components": [{"type": "Recorder", "label": "b"}]}]})");
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    // Every creation hook of the scene before any showing, and nothing of the first frame yet.
    EXPECT_EQ(Take(), (Journal{"a:created", "b:created", "a:shown", "b:shown"}));
    Frames(2);
    EXPECT_EQ(Take(), (Journal{"a:first", "b:first", "a:frame", "b:frame", "a:frame", "b:frame"}));
}

TEST_F(LifecycleTest, InactiveAtLoadWaitsForActivation) {
    Scene("Boot", R"({"objects": [
        {"name": "Panel", "active": false, "components": [{"type": "Recorder", "label": "p"}]}]})");
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    Frames(1);
    EXPECT_TRUE(Take().empty());
    GameObject* panel = e.FindByPath("/Panel");
    ASSERT_TRUE(panel);
    panel->SetActive(true);
    // Shown runs inside SetActive, before the first frame.
    EXPECT_EQ(Take(), (Journal{"p:created", "p:shown"}));
    panel->SetActive(true);  // already active: nothing runs again
    EXPECT_TRUE(Take().empty());
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"p:first", "p:frame"}));
    panel->SetActive(false);
    panel->SetActive(true);
    Frames(1);
    // First frame happens once in a component's life.
    EXPECT_EQ(Take(), (Journal{"p:hidden", "p:shown", "p:frame"}));
}

// The frame loop keeps only what has had its first frame, yet every frame runs in creation
// order, however late each was first shown, hidden and shown again.
TEST_F(LifecycleTest, FramesRunInCreationOrderWhenShownLate) {
    Scene("Boot", R"({"objects": [
        {"name": "A", "active": false, "components": [{"type": "Recorder", "label": "a"}]},
        {"name": "B", "components": [{"type": "Recorder", "label": "b"}]},
        {"name": "C", "active": false, "components": [{"type": "Recorder", "label": "c"}]}]})");
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    Frames(2);
    Take();
    e.FindByPath("/C")->SetActive(true);
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"c:created", "c:shown", "c:first", "b:frame", "c:frame"}));
    e.FindByPath("/A")->SetActive(true);
    e.FindByPath("/B")->SetActive(false);
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"a:created", "a:shown", "b:hidden", "a:first", "a:frame", "c:frame"}));
    e.FindByPath("/B")->SetActive(true);
    GameObject* d = e.CreateObject("D");
    d->AddComponent<Recorder>()->label = "d";  // named after its hooks of creation ran
    Frames(2);
    EXPECT_EQ(Take(), (Journal{"b:shown", "r:created", "r:shown", "d:first", "a:frame", "b:frame", "c:frame",
                               "d:frame", "a:frame", "b:frame", "c:frame", "d:frame"}));
}

TEST_F(LifecycleTest, DisabledComponentIsCreatedButNotShownUntilEnabled) {
    Scene("Boot", R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder", "label": "a", "enabled": false}]}]})");
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"a:created"}));
    auto* r = e.FindByPath("/A")->GetComponent<Recorder>();
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (Journal{"a:shown"}));
    Frames(1);
    r->SetEnabled(false);
    EXPECT_EQ(Take(), (Journal{"a:first", "a:frame", "a:hidden"}));
    Frames(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, ParentDeactivationHidesChildrenAndKeepsTheirOwnFlag) {
    Scene("Boot", R"({"objects": [{"name": "Root", "components": [{"type": "Recorder", "label": "root"}],
        "children": [{"name": "Child", "components": [{"type": "Recorder", "label": "child"}]}]}]})");
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    Take();
    GameObject* root = e.FindByPath("/Root");
    GameObject* child = e.FindByPath("/Root/Child");
    root->SetActive(false);
    EXPECT_EQ(Take(), (Journal{"root:hidden", "child:hidden"}));
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
}

TEST_F(LifecycleTest, DestroyHidesThenDestroysAtEndOfFrame) {
    Scene("Boot", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    Frames(1);
    Take();
    GameObject* a = e.FindByPath("/A");
    Ref<GameObject> ref(a);
    e.Destroy(a);
    EXPECT_TRUE(ref);  // still there until the frame ends
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"a:frame", "a:hidden", "a:destroyed"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(e.FindByPath("/A"), nullptr);
}

TEST_F(LifecycleTest, CreationHooksSeeEveryObjectOfTheScene) {
    Scene("Boot", R"({"objects": [
        {"name": "First", "components": [{"type": "Peeker"}]},
        {"name": "Later", "components": [{"type": "Recorder", "label": "later"}]}]})");
    Engine& e = Start();
    ASSERT_TRUE(e.LoadSceneNow(0));
    auto journal = Take();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal[0], "peek:found");
}

TEST_F(LifecycleTest, DestroyedComponentIsSkippedByLookupsInTheSameFrame) {
    Engine& e = Start();
    GameObject* tool = e.CreateObject("Tool");
    auto* first = tool->AddComponent<Recorder>();
    first->label = "joint1";
    auto* second = tool->AddComponent<Recorder>();
    second->label = "joint2";
    e.Destroy(first);
    // A failure path destroys a joint and looks for one to reuse in the same frame.
    EXPECT_EQ(tool->GetComponent<Recorder>(), second);
    EXPECT_EQ(tool->GetComponents<Recorder>().size(), 1u);
    e.DestroyImmediate(second);
    EXPECT_EQ(tool->GetComponent<Recorder>(), nullptr);
    Frames(1);
    EXPECT_TRUE(tool->GetComponents<Recorder>().empty());
}

TEST_F(LifecycleTest, AddComponentOnActiveObjectRunsHooksAtOnce) {
    Engine& e = Start();
    GameObject* o = e.CreateObject("O");
    Take();
    o->AddComponent<Recorder>()->label = "late";
    // The label is set after the hooks ran, so they were recorded under the default label.
    EXPECT_EQ(Take(), (Journal{"r:created", "r:shown"}));
}

}  // namespace
}  // namespace hoist
