// Scene and template files: fields, references, templates, and the errors designers see.

#include <string>
#include <vector>

#include "platform/engine/reflect.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Feeds scene and template JSON to an engine and compares the objects, components and references
// that result, or the error lines, with what the text says. The JSON is handed over under a name
// first, then an engine is started, and the load of that name does the reading. Rig is the
// component the JSON describes: its field table decides which keys are accepted and its
// registration lets a file name it as a type. A failed scene load reports through the engine's
// error list, a failed template load through the log.
enum class Kind { Default, XiPan, GouZi };
}  // namespace
}  // namespace hoist
// Needs the qualified name and global scope, which is why both namespaces close above and reopen
// below. The texts follow the order of the enumerators: "GouZi" is third in both lists and so
// reads as value 2. Reordering one list alone would make a file's text select another value.
HOIST_ENUM(hoist::Kind, "Default", "XiPan", "GouZi")

namespace hoist {
namespace {

class Rig : public Component {
public:
    // The start value differs from the 1.5, 1 and 3 the tests write, so a check that passes shows
    // the number came from the file.
    float plugSpeed = 0.8f;
    int count = 0;
    bool flag = false;
    std::string title;
    Kind kind = Kind::Default;
    Vec3 offset;
    Color tint;
    Curve curve;
    // A file writes each reference as an object path. The member's type decides what is taken from
    // that object: its transform here, the object itself for marker, its Rig component for other.
    // A path to an object without such a component is an error, not an empty reference.
    Ref<Transform> hangPoint;
    Ref<GameObject> marker;
    std::vector<Ref<Transform>> tools;
    std::vector<float> lengths;
    Ref<Rig> other;

    // Ties each JSON key to a member; a key that is not listed here is refused, as the misspelt
    // "lenght" case shows. Parallel makes tools and lengths one table in two lists: one tool with
    // two lengths is an error, reported on lengths.
    static void Describe(Fields<Rig>& f) {
        f.Field("plugSpeed", &Rig::plugSpeed)
            .Field("count", &Rig::count)
            .Field("flag", &Rig::flag)
            .Field("title", &Rig::title)
            .Field("kind", &Rig::kind)
            .Field("offset", &Rig::offset)
            .Field("tint", &Rig::tint)
            .Field("curve", &Rig::curve)
            .Field("hangPoint", &Rig::hangPoint)
            .Field("marker", &Rig::marker)
            .Field("tools", &Rig::tools)
            .Field("lengths", &Rig::lengths)
            .Field("other", &Rig::other)
            .Parallel({"tools", "lengths"});
    }
};
// Makes "type": "Rig" resolvable in scene and template files; a type name that is not registered
// ends as an unknown component, like 'Nope' below.
HOIST_COMPONENT(Rig)

class SceneFileTest : public test::EngineTest {};

TEST_F(SceneFileTest, ReadsEveryKindOfField) {
    Scene("Boot", R"({"objects": [
      {"name": "Level", "tag": "Player", "layer": "Sucker", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"type": "Rig", "plugSpeed": 1.5, "count": 7, "flag": true, "title": "关卡 1",
                       "kind": "GouZi", "offset": [0, -5, 0], "tint": "#FF000080",
                       "curve": [[0, 0], [1, 2]],
                       "hangPoint": "/Level/Hang", "marker": "/Marker",
                       "tools": ["/Level/Hang", "/Marker"], "lengths": [1, 2.5],
                       "other": "/Marker"}],
       "children": [{"name": "Hang", "position": [0, 10, 0]}]},
      {"name": "Marker", "active": false, "components": [{"type": "Rig"}]}]})");
    // The scene gives its layer by name and this table gives the name its number, so "Sucker" has
    // to come out as 8.
    Engine& e = Start(R"({"scenes": ["Boot"], "layers": {"8": "Sucker"}})");
    // The emptiness check keeps the failure message from indexing an empty error list.
    ASSERT_TRUE(e.LoadSceneNow(0)) << (e.SceneErrors().empty() ? "" : e.SceneErrors()[0]);
    GameObject* level = e.FindByPath("/Level");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->Tag(), "Player");
    EXPECT_EQ(level->Layer(), 8);
    EXPECT_EQ(level->transform().Position(), (Vec3{1, 2, 3}));
    EXPECT_NEAR(level->transform().EulerAngles().y, 90, 1e-3);
    Rig* rig = level->GetComponent<Rig>();
    EXPECT_FLOAT_EQ(rig->plugSpeed, 1.5f);
    EXPECT_EQ(rig->count, 7);
    EXPECT_TRUE(rig->flag);
    EXPECT_EQ(rig->title, "关卡 1");
    EXPECT_EQ(rig->kind, Kind::GouZi);
    EXPECT_EQ(rig->offset, (Vec3{0, -5, 0}));
    // The fourth pair of hex digits is the alpha: 80 is 128 of 255, about 0.502.
    EXPECT_NEAR(rig->tint.a, 128 / 255.0f, 1e-6);
    // Each curve entry is a time and a value, so [1, 2] makes the curve 2 at time 1.
    EXPECT_FLOAT_EQ(rig->curve.Evaluate(1), 2);
    ASSERT_TRUE(rig->hangPoint);
    // Child positions are local: the hang point sits 10 above its rotated, moved parent.
    EXPECT_EQ(rig->hangPoint->Position(), (Vec3{1, 12, 3}));
    // Marker stands after Level in the file and is inactive, yet the reference to it resolves.
    // References therefore cannot be bound while objects are still being read in order, and path
    // lookup must not skip inactive objects.
    EXPECT_EQ(rig->marker.get(), e.FindByPath("/Marker"));
    ASSERT_EQ(rig->tools.size(), 2u);
    EXPECT_EQ(rig->tools[1].get(), &e.FindByPath("/Marker")->transform());
    EXPECT_EQ(rig->other.get(), e.FindByPath("/Marker")->GetComponent<Rig>());
    EXPECT_FALSE(e.FindByPath("/Marker")->ActiveSelf());
}

struct BadScene {
    const char* what;
    const char* json;
    // Rows differ in how much of the line they pin down: some include the file and object, others
    // only the part special to that error.
    const char* expected;  // fragment of the error line
};

// Each row goes through a whole cycle of its own: write Boot, start an engine, fail the load, look
// for the fragment, drop the engine.
TEST_F(SceneFileTest, EachKindOfErrorIsOneLineNamingFileObjectAndField) {
    static const BadScene kCases[] = {
        {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "Scenes/Boot.json: /A: unknown component 'Nope'"},
        {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Rig", "lenght": 1}]}]})",
         "Scenes/Boot.json: /A: Rig.lenght: unknown field"},
        {"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Rig", "count": "seven"}]}]})",
         "Scenes/Boot.json: /A: Rig.count: expected a whole number"},
        {"bad enum", R"({"objects": [{"name": "A", "components": [{"type": "Rig", "kind": "Hook"}]}]})",
         "Rig.kind: unknown value 'Hook' (one of: Default, XiPan, GouZi)"},
        {"enum number out of range", R"({"objects": [{"name": "A", "components": [{"type": "Rig", "kind": 9}]}]})",
         "Rig.kind: unknown value 9"},
        {"dangling reference",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Rig", "marker": "/A/C"}]}]}]})",
         "Scenes/Boot.json: /A/B: Rig.marker: dangling reference '/A/C'"},
        {"reference of the wrong kind",
         R"({"objects": [{"name": "A", "components": [{"type": "Rig", "other": "/B"}]}, {"name": "B"}]})",
         "/A: Rig.other: '/B' has no component of the referenced type"},
        {"mismatched parallel lists",
         R"({"objects": [{"name": "A", "components": [{"type": "Rig", "tools": ["/A"], "lengths": [1, 2]}]}]})",
         "/A: Rig.lengths: has 2 entries but tools has 1"},
        {"unknown object key", R"({"objects": [{"name": "A", "postion": [0, 0, 0]}]})",
         "Scenes/Boot.json: /A: unknown key 'postion'"},
        {"unknown layer", R"({"objects": [{"name": "A", "layer": "Nowhere"}]})", "unknown layer 'Nowhere'"},
        {"missing template", R"({"objects": [{"name": "A", "template": "Prefab/None"}]})",
         "template 'Prefab/None' is missing"},
        {"broken JSON", R"({"objects": [)", "Scenes/Boot.json: not valid JSON"},
        {"wrong top level", R"([1, 2])", "a scene file is"},
        {"unknown top-level key", R"({"objets": [], "objects": []})", "Scenes/Boot.json: unknown top-level key 'objets'"},
        {"about that is not texts", R"({"about": {"place": 3}, "objects": []})", "\"about\" is an object of texts"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Scene("Boot", c.json);
        Engine& e = Start(R"({"scenes": ["Boot"]})");
        EXPECT_FALSE(e.LoadSceneNow(0));
        ASSERT_FALSE(e.SceneErrors().empty());
        bool found = false;
        // The fragment may be in any reported line, so a further error beside the expected one
        // does not fail the row.
        for (const auto& line : e.SceneErrors()) found = found || line.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "got: " << e.SceneErrors()[0];
        // One bad field is enough to keep out the whole scene, including objects that were read
        // without error.
        EXPECT_TRUE(e.ActiveScene().Roots().empty());  // the scene does not start
        // Ends this row's engine before the next row writes its own Boot, so every row is judged
        // by a fresh error list.
        engine.reset();
    }
}

// The three errors are a fraction for the whole number count, a number for the bool flag, and the
// unregistered type Ghost. Reaching 3 takes a reader that goes on after a bad field in the same
// component and after a bad object.
TEST_F(SceneFileTest, EveryErrorOfAFileIsReportedNotJustTheFirst) {
    Scene("Boot", R"({"objects": [{"name": "A", "components": [{"type": "Rig", "count": 1.5, "flag": 3}]},
                                  {"name": "B", "components": [{"type": "Ghost"}]}]})");
    Engine& e = Start(R"({"scenes": ["Boot"]})");
    EXPECT_FALSE(e.LoadSceneNow(0));
    EXPECT_EQ(e.SceneErrors().size(), 3u);
}

TEST_F(SceneFileTest, TemplateInstanceWithOverridesAndInternalReferences) {
    // The internal reference is written with the template's own root name, /Desk/Lever. No object
    // has that path once the instances are renamed, so it has to be rebased to /Left/Lever and
    // /Right/Lever.
    Template("Prefab/Desk", R"({"root": {"name": "Desk", "components": [{"type": "Rig", "marker": "/Desk/Lever"}],
        "children": [{"name": "Lever", "components": [{"type": "Rig", "plugSpeed": 1}]}]}})");
    // Under "set" the first key picks an object inside the template. Below it stands either a
    // component with its fields, as for Left, or a key of the object itself, as "active" for
    // Right.
    Scene("Boot", R"({"objects": [
        {"template": "Prefab/Desk", "name": "Left", "position": [-2, 0, 0],
         "set": {"Lever": {"Rig": {"plugSpeed": 3}}}},
        {"template": "Prefab/Desk", "name": "Right", "set": {"Lever": {"active": false}}},
        {"name": "Watcher", "components": [{"type": "Rig", "marker": "/Left/Lever"}]}]})");
    Engine& e = Start(R"({"scenes": ["Boot"]})");
    ASSERT_TRUE(e.LoadSceneNow(0)) << e.SceneErrors()[0];
    GameObject* left = e.FindByPath("/Left");
    GameObject* right = e.FindByPath("/Right");
    ASSERT_TRUE(left && right);
    // Each copy's internal reference points into that copy.
    EXPECT_EQ(left->GetComponent<Rig>()->marker.get(), e.FindByPath("/Left/Lever"));
    EXPECT_EQ(right->GetComponent<Rig>()->marker.get(), e.FindByPath("/Right/Lever"));
    EXPECT_FLOAT_EQ(e.FindByPath("/Left/Lever")->GetComponent<Rig>()->plugSpeed, 3);
    // Right keeps the template's 1 while Left has 3: an override must not write into the template
    // that the copies share.
    EXPECT_FLOAT_EQ(e.FindByPath("/Right/Lever")->GetComponent<Rig>()->plugSpeed, 1);
    EXPECT_FALSE(e.FindByPath("/Right/Lever")->ActiveSelf());
    // A reference from the scene into an instance uses the instance's name, so it can only be
    // resolved once the template has been expanded.
    EXPECT_EQ(e.FindByPath("/Watcher")->GetComponent<Rig>()->marker.get(), e.FindByPath("/Left/Lever"));
    EXPECT_EQ(left->transform().Position(), (Vec3{-2, 0, 0}));
}

// The original holds one reference into its own subtree and one out of it. Copying both unchanged
// would leave the new coin pointing at the old coin's child; remapping both would lose the outside
// target.
TEST_F(SceneFileTest, InstantiateRemapsInternalReferencesAndKeepsOutsideOnes) {
    Engine& e = Start();
    GameObject* outside = e.CreateObject("Outside");
    GameObject* original = e.CreateObject("Coin");
    GameObject* child = e.CreateObject("Shine", &original->transform());
    Rig* rig = original->AddComponent<Rig>();
    rig->marker = child;
    rig->hangPoint = &outside->transform();
    rig->count = 5;
    GameObject* copy = e.Instantiate(*original, &outside->transform());
    Rig* copied = copy->GetComponent<Rig>();
    EXPECT_EQ(copied->count, 5);
    // The target is compared with the copy's own first child, the counterpart of Shine, and not
    // with the original child.
    EXPECT_EQ(copied->marker.get(), &copy->transform().GetChild(0)->gameObject());
    EXPECT_EQ(copied->hangPoint.get(), &outside->transform());
    EXPECT_EQ(copy->transform().Parent(), &outside->transform());
}

// The caller gets a null pointer and the log gets the reason, here that false is not a whole
// number. The object path in that line starts at the template's root, as there is no scene around
// it.
TEST_F(SceneFileTest, BrokenTemplateIsLoggedAndAnsweredWithNothing) {
    Template("Prefab/Bad", R"({"root": {"name": "Bad", "components": [{"type": "Rig", "count": false}]}})");
    Engine& e = Start();
    EXPECT_EQ(e.LoadTemplate("Prefab/Bad"), nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Resources/Prefab/Bad.json: /Bad: Rig.count: expected a whole number"));
}

}  // namespace
}  // namespace hoist
