// Animator: states, loops, triggers, speed, pausing, the ready-made clips, and broken files.

#include "platform/anim/animator.h"

#include <cmath>

#include "platform/ui/ui_widgets.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// A clip that slides x from 0 to 1 in one second, and one that turns z; states for every kind
// of ending, and transitions from any state and from listed ones.
constexpr const char* kMachine = R"({
  "clips": {
    "slide": {"length": 1, "tracks": [{"property": "position.x", "keys": [[0, 0], [1, 1]]}]},
    "rise":  {"length": 0.5, "tracks": [{"property": "position.y", "keys": [[0, 10], [0.5, 11]]}]},
    "bob":   {"length": 1, "tracks": [{"property": "position.y", "relative": true, "keys": [[0, 0], [0.5, 1], [1, 0]]}]}
  },
  "default": "loop",
  "states": {
    "loop":  {"clip": "slide"},
    "once":  {"clip": "slide", "loop": false},
    "chain": {"clip": "rise", "loop": false, "next": "loop"},
    "fast":  {"clip": "slide", "speed": 2},
    "bob":   {"clip": "bob"}
  },
  "transitions": [
    {"trigger": "go_once", "to": "once"},
    {"trigger": "go_chain", "to": "chain"},
    {"trigger": "go_loop", "to": "loop"},
    {"trigger": "again", "to": "loop", "restart": true},
    {"trigger": "only_from_once", "from": ["once"], "to": "fast"},
    {"trigger": "go_bob", "to": "bob"}
  ]
})";

class AnimatorTest : public test::EngineTest {
protected:
    void Anim(const std::string& name, const std::string& json) {
        test::WriteFile(assets / "Resources" / "Anim" / (name + ".json"), json);
    }
    /// The game's own animation files (Anim/Common, Character, Pointer, Pulse) in the scratch assets.
    void SharedAnims() {
        const auto from = std::filesystem::path(HOIST_SOURCE_DIR) / "assets" / "Resources" / "Anim";
        std::filesystem::create_directories(assets / "Resources" / "Anim");
        for (const auto& f : std::filesystem::directory_iterator(from))
            std::filesystem::copy_file(f.path(), assets / "Resources" / "Anim" / f.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    /// Loads Scene_1 made of the given root objects; false (with the scene errors) if it failed.
    bool Load(const std::string& objects) {
        Scene("Scene_1", R"({"objects": [)" + objects + "]}");
        Start();
        return engine->LoadSceneNow(2);
    }
    Animator* Ani(const std::string& path) {
        GameObject* o = engine->FindByPath(path);
        return o ? o->GetComponent<Animator>() : nullptr;
    }
    Transform& T(const std::string& path) { return engine->FindByPath(path)->transform(); }
    std::string Errors() const {
        std::string out;
        for (const auto& e : engine->SceneErrors()) out += e + "\n";
        return out;
    }
};

TEST_F(AnimatorTest, LoopingStateWrapsAndSpeedsMultiply) {
    Anim("M", kMachine);
    ASSERT_TRUE(Load(R"({"name": "A", "components": [{"type": "Animator", "controller": "Anim/M"}]},
                        {"name": "B", "components": [{"type": "Animator", "controller": "Anim/M", "speed": 0.5}]},
                        {"name": "C", "components": [{"type": "Animator", "controller": "Anim/M", "defaultState": "fast"}]})"))
        << Errors();
    EXPECT_EQ(Ani("/A")->CurrentState(), "loop");
    Frames(30);
    EXPECT_NEAR(T("/A").LocalPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(T("/B").LocalPosition().x, 0.25f, 1e-4f);
    Frames(15);
    EXPECT_NEAR(T("/A").LocalPosition().x, 0.75f, 1e-4f);
    EXPECT_NEAR(T("/C").LocalPosition().x, 0.5f, 1e-4f);
    Frames(30);  // 1.25 s: one wrap
    EXPECT_NEAR(T("/A").LocalPosition().x, 0.25f, 1e-4f);
    EXPECT_NEAR(Ani("/A")->NormalizedTime(), 0.25f, 1e-4f);

    Ani("/A")->SetSpeed(2);
    Ani("/B")->speed *= 0.0f;
    const float b = T("/B").LocalPosition().x;
    Frames(6);
    EXPECT_NEAR(T("/A").LocalPosition().x, 0.45f, 1e-4f);
    EXPECT_FLOAT_EQ(T("/B").LocalPosition().x, b);
    // Time scale 0 freezes scaled animators; an unscaled one goes on.
    Ani("/B")->speed = 1;
    Ani("/B")->unscaledTime = true;
    engine->time().timeScale = 0;
    const float a = T("/A").LocalPosition().x;
    Frames(6);
    EXPECT_FLOAT_EQ(T("/A").LocalPosition().x, a);
    EXPECT_NEAR(T("/B").LocalPosition().x, b + 0.1f, 1e-4f);
}

TEST_F(AnimatorTest, EndingsTriggersAndPlay) {
    Anim("M", kMachine);
    ASSERT_TRUE(Load(R"({"name": "A", "components": [{"type": "Animator", "controller": "Anim/M"}]})")) << Errors();
    Animator& ani = *Ani("/A");
    Transform& t = T("/A");

    // Without "next" a non-looping state holds its last pose.
    ani.SetTrigger("go_once");
    EXPECT_EQ(ani.CurrentState(), "once");
    Frames(90);
    EXPECT_EQ(ani.CurrentState(), "once");
    EXPECT_FLOAT_EQ(t.LocalPosition().x, 1.0f);

    // A trigger listed only from other states waits; it is taken once such a state is reached.
    ani.SetTrigger("go_chain");
    EXPECT_EQ(ani.CurrentState(), "chain");
    ani.SetTrigger("only_from_once");
    EXPECT_TRUE(ani.IsTriggerSet("only_from_once"));
    EXPECT_EQ(ani.CurrentState(), "chain");
    // "chain" goes on to "loop" at its end with the time left over.
    Frames(36);  // 0.6 s: 0.5 in chain, 0.1 in loop
    EXPECT_EQ(ani.CurrentState(), "loop");
    EXPECT_NEAR(t.LocalPosition().x, 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(t.LocalPosition().y, 11.0f);  // chain's end pose stays: its track is outright
    EXPECT_TRUE(ani.IsTriggerSet("only_from_once"));  // "loop" is not a state it leads from
    ani.ResetTrigger("only_from_once");
    ani.SetTrigger("go_once");
    EXPECT_EQ(ani.CurrentState(), "once");  // nothing waiting any more
    ani.SetTrigger("only_from_once");
    EXPECT_EQ(ani.CurrentState(), "fast");

    // Set while it cannot lead anywhere, taken the moment its state is reached.
    ani.SetTrigger("go_loop");
    ani.SetTrigger("only_from_once");
    ani.SetTrigger("go_once");
    EXPECT_EQ(ani.CurrentState(), "fast");
    EXPECT_FALSE(ani.IsTriggerSet("only_from_once"));

    // A trigger to the playing state leaves it playing, unless the transition restarts it.
    ani.SetTrigger("go_loop");
    Frames(30);
    ani.SetTrigger("go_loop");
    Frames(6);
    EXPECT_NEAR(ani.StateTime(), 0.6f, 1e-4f);
    ani.SetTrigger("again");
    EXPECT_FLOAT_EQ(ani.StateTime(), 0.0f);

    // Play starts a state from its beginning, whatever the transitions say.
    ani.Play("once");
    Frames(12);
    EXPECT_EQ(ani.CurrentState(), "once");
    EXPECT_NEAR(t.LocalPosition().x, 0.2f, 1e-4f);
}

TEST_F(AnimatorTest, DisablingOrHidingPausesAndShowingResumes) {
    Anim("M", kMachine);
    ASSERT_TRUE(Load(R"({"name": "A", "components": [{"type": "Animator", "controller": "Anim/M"}]})")) << Errors();
    Animator& ani = *Ani("/A");
    Transform& t = T("/A");
    Frames(12);
    ani.SetEnabled(false);
    Frames(30);
    EXPECT_NEAR(t.LocalPosition().x, 0.2f, 1e-4f);
    ani.SetEnabled(true);
    Frames(6);
    EXPECT_NEAR(t.LocalPosition().x, 0.3f, 1e-4f);
    t.gameObject().SetActive(false);
    Frames(30);
    t.gameObject().SetActive(true);
    Frames(6);
    EXPECT_NEAR(t.LocalPosition().x, 0.4f, 1e-4f);
    EXPECT_EQ(engine->Service<AnimatorService>().ActiveCount(), 1);
    // A copy takes the designer's settings and plays on its own from the start.
    GameObject* copy = engine->Instantiate(t.gameObject());
    Frames(6);
    EXPECT_NEAR(copy->transform().LocalPosition().x, 0.1f, 1e-4f);
    EXPECT_NEAR(t.LocalPosition().x, 0.5f, 1e-4f);
    EXPECT_EQ(engine->Service<AnimatorService>().ActiveCount(), 2);
}

TEST_F(AnimatorTest, RelativeTracksRideOnOtherMotionAndAreTakenBack) {
    Anim("M", kMachine);
    ASSERT_TRUE(Load(R"({"name": "A", "position": [3, 5, 0],
                         "components": [{"type": "Animator", "controller": "Anim/M", "defaultState": "bob"}]})"))
        << Errors();
    Transform& t = T("/A");
    Frames(15);
    EXPECT_NEAR(t.LocalPosition().y, 5.5f, 1e-4f);
    t.SetLocalPosition(t.LocalPosition() + Vec3{0, 2, 1});  // someone else moves it meanwhile
    Frames(15);
    EXPECT_NEAR(t.LocalPosition().y, 8.0f, 1e-4f);
    EXPECT_NEAR(t.LocalPosition().z, 1.0f, 1e-4f);
    Frames(6);
    Ani("/A")->SetTrigger("go_once");  // leaving the state takes its offset back at once
    EXPECT_NEAR(t.LocalPosition().y, 7.0f, 1e-4f);
}

TEST_F(AnimatorTest, ReadyMadeCharacterPointerAndPulse) {
    SharedAnims();
    ASSERT_TRUE(Load(R"({"name": "Npc", "position": [1, 2, 3], "children": [{"name": "Body"}],
                         "components": [{"type": "Animator", "controller": "Anim/Character"}]},
                        {"name": "Pin", "components": [{"type": "Animator", "controller": "Anim/Pointer"}]},
                        {"name": "Btn", "scale": [2, 2, 2], "components": [{"type": "Animator", "controller": "Anim/Pulse"}]})"))
        << Errors();
    Animator& npc = *Ani("/Npc");
    Transform& t = T("/Npc");
    EXPECT_EQ(npc.CurrentState(), "idle");
    Frames(60);  // the top of the idle bob
    EXPECT_NEAR(t.LocalPosition().y, 2.04f, 1e-4f);
    struct Case { const char* trigger; const char* state; };
    for (Case c : {Case{"tri_walk", "walk"}, Case{"tri_win_1", "win_1"}, Case{"tri_win_2", "win_2"}, Case{"tri_idle", "idle"}}) {
        npc.SetTrigger(c.trigger);
        EXPECT_EQ(npc.CurrentState(), c.state) << c.trigger;
        Frames(17);
        // Whatever each clip does on the way, changing state puts the character back where it stood.
        npc.Play(c.state);
        EXPECT_NEAR(t.LocalPosition().y, 2.0f, 1e-4f) << c.trigger;
        EXPECT_NEAR(t.LocalPosition().x, 1.0f, 1e-4f) << c.trigger;
        EXPECT_LT(Quat::Angle(t.LocalRotation(), Quat::Identity()), 1e-2f) << c.trigger;
        EXPECT_NEAR(t.LocalScale().y, 1.0f, 1e-4f) << c.trigger;
    }
    npc.speed *= 0.8f;  // a slower character
    EXPECT_FLOAT_EQ(npc.GetSpeed(), 0.8f);

    // The needle: -60 at the start of the swing, 0 in the middle, +60 at the end of the first half.
    // 17 * 4 + 60 frames played so far.
    Animator& pin = *Ani("/Pin");
    pin.Play("swing");
    Frames(30);
    EXPECT_NEAR(T("/Pin").LocalEulerAngles().z, 0.0f, 1e-2f);
    Frames(30);
    EXPECT_NEAR(T("/Pin").LocalEulerAngles().z, 60.0f, 1e-2f);
    Frames(60);
    EXPECT_NEAR(T("/Pin").LocalEulerAngles().z, 300.0f, 1e-2f);  // -60
    pin.SetEnabled(false);  // stopped where it is
    Frames(20);
    EXPECT_NEAR(T("/Pin").LocalEulerAngles().z, 300.0f, 1e-2f);

    // The pulse scales on top of the object's own scale.
    Animator& btn = *Ani("/Btn");
    btn.Play("pulse");
    Frames(24);
    EXPECT_NEAR(T("/Btn").LocalScale().x, 2.16f, 1e-4f);
}

TEST_F(AnimatorTest, ChildPathsAndAlpha) {
    Anim("Kids", R"({
      "clips": {"c": {"length": 1, "tracks": [
        {"path": "Arm/Hand", "property": "rotation", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]]},
        {"path": "Arm", "property": "scale", "keys": [[0, 1], [1, 3]]},
        {"path": "Fade", "property": "alpha", "keys": [[0, 1], [1, 0]]},
        {"path": "Pic", "property": "alpha", "keys": [[0, 0], [1, 1]]},
        {"path": "Nobody", "property": "position", "keys": [[0, 0, 0, 0]]}
      ]}},
      "states": {"s": {"clip": "c", "loop": false}}
    })");
    ASSERT_TRUE(Load(R"({"name": "Root", "components": [{"type": "Animator", "controller": "Anim/Kids"}],
                         "children": [{"name": "Arm", "children": [{"name": "Hand"}]},
                                      {"name": "Fade", "components": [{"type": "CanvasGroup"}]},
                                      {"name": "Pic", "components": [{"type": "Image"}]}]})"))
        << Errors();
    Frames(30);
    EXPECT_NEAR(T("/Root/Arm/Hand").LocalEulerAngles().y, 45.0f, 1e-3f);
    EXPECT_NEAR(T("/Root/Arm").LocalScale().z, 2.0f, 1e-4f);
    EXPECT_NEAR(engine->FindByPath("/Root/Fade")->GetComponent<CanvasGroup>()->Alpha(), 0.5f, 1e-4f);
    EXPECT_NEAR(engine->FindByPath("/Root/Pic")->GetComponent<Image>()->Alpha(), 0.5f, 1e-4f);
    // The missing child is named once, with the file and the animator's object.
    Frames(30);
    EXPECT_EQ(logs.Count("Anim/Kids.json: /Root: Animator: state 's': no child 'Nobody'"), 1);
}

TEST_F(AnimatorTest, RunTimeMistakesLogOneLineAndChangeNothing) {
    Anim("M", kMachine);
    ASSERT_TRUE(Load(R"({"name": "A", "components": [{"type": "Animator", "controller": "Anim/M", "defaultState": "lop"}]},
                        {"name": "Bare", "components": [{"type": "Animator"}]})"))
        << Errors();
    Animator& ani = *Ani("/A");
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Anim/M.json: /A: Animator.defaultState: unknown state 'lop'"));
    EXPECT_EQ(ani.CurrentState(), "loop");
    ani.SetTrigger("tri_nothing");
    ani.SetTrigger("tri_nothing");
    EXPECT_EQ(logs.Count("Anim/M.json: /A: Animator: unknown trigger 'tri_nothing'"), 1);
    EXPECT_FALSE(ani.IsTriggerSet("tri_nothing"));
    ani.Play("nowhere");
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "/A: Animator: cannot play unknown state 'nowhere'"));
    EXPECT_EQ(ani.CurrentState(), "loop");

    Animator& bare = *Ani("/Bare");
    bare.SetTrigger("tri_idle");
    EXPECT_EQ(bare.CurrentState(), "");
    Frames(2);
    EXPECT_TRUE(logs.Contains("/Bare: Animator has no animation file"));
    // The same calls work through the bound methods (buttons, input scripts).
    EXPECT_EQ(InvokeMethod(ani, "SetTrigger", MethodArg{std::string("go_once")}), "");
    EXPECT_EQ(ani.CurrentState(), "once");
}

TEST_F(AnimatorTest, BrokenFilesAreErrorLinesNamingSceneObjectAndFile) {
    struct Case {
        std::string file;
        const char* expected;
    };
    const std::string ok = R"({"length": 1, "tracks": [{"property": "position", "keys": [[0, 0, 0, 0]]}]})";
    const Case cases[] = {
        {"{", "Anim/X.json: (file): not valid JSON"},
        {R"({"states": {"a": {"clip": "nope"}}})", "Anim/X.json: states.a.clip: unknown clip 'nope' (known: none)"},
        {R"({"clips": {"c": )" + ok + R"(}, "states": {"a": {"clip": "c"}, "b": {"clip": "c"}}})",
         "Anim/X.json: default: missing"},
        {R"({"clips": {"c": )" + ok + R"(}, "states": {"a": {"clip": "c", "loop": false, "next": "zz"}}})",
         "states.a.next: unknown state 'zz' (known: a)"},
        {R"({"clips": {"c": )" + ok + R"(}, "states": {"a": {"clip": "c"}}, "transitions": [{"trigger": "t", "from": ["q"], "to": "a"}]})",
         "transitions[0].from[0]: unknown state 'q'"},
        {R"({"clips": {"c": {"length": 1, "tracks": [{"property": "colour", "keys": [[0, 1]]}]}}, "states": {"a": {"clip": "c"}}})",
         "clips.c.tracks[0].property: unknown property 'colour'"},
        {R"({"clips": {"c": {"length": 1, "tracks": [{"property": "position", "keys": [[0, 1]]}]}}, "states": {"a": {"clip": "c"}}})",
         "clips.c.tracks[0].keys[0]: expected [time, x, y, z]"},
        {R"({"clips": {"c": {"length": 1, "tracks": [{"property": "position.x", "keys": [[2, 1]]}]}}, "states": {"a": {"clip": "c"}}})",
         "clips.c.tracks[0].keys[0]: time 2.000000 is outside the clip"},
        {R"({"clips": {"c": {"length": 1, "tracks": [{"property": "scale", "relative": true, "keys": [[0, 0]]}]}}, "states": {"a": {"clip": "c"}}})",
         "a relative scale of 0 cannot be taken back"},
        {R"({"clips": {"c": {"length": 1, "tracks": [{"property": "alpha", "ease": "Wobble", "keys": [[0, 1]]}]}}, "states": {"a": {"clip": "c"}}})",
         "clips.c.tracks[0].ease: unknown ease 'Wobble'"},
        {R"({"clips": {"c": {"length": 0, "tracks": []}}, "states": {"a": {"clip": "c"}}})", "clips.c.length: must be more than 0"},
        {R"({"clips": {"c": )" + ok + R"(}, "states": {"a": {"clip": "c", "loops": true}}})", "states.a: unknown key 'loops'"},
        {R"({"states": {"a": {"clip": "Anim/Common#jig"}}})", "unknown clip 'jig' in Anim/Common.json (known: idle, walk"},
        {R"({"states": {"a": {"clip": "Anim/X#c"}}})", "Anim/X.json: (file): refers back to itself"},
        {R"({"clips": {"c": )" + ok + "}}", "Anim/X.json has clips only"},
    };
    SharedAnims();
    for (const Case& c : cases) {
        Anim("X", c.file);
        EXPECT_FALSE(Load(R"({"name": "Npc", "children": [{"name": "Body", "components": [{"type": "Animator", "controller": "Anim/X"}]}]})"))
            << c.expected;
        const std::string errors = Errors();
        EXPECT_NE(errors.find("Scenes/Scene_1.json: /Npc/Body: Animator.controller: "), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.expected), std::string::npos) << c.expected << "\n" << errors;
    }
    EXPECT_FALSE(Load(R"({"name": "A", "components": [{"type": "Animator", "controller": "Anim/Missing"}]})"));
    EXPECT_NE(Errors().find("/A: Animator.controller: Anim/Missing.json: no such animation file"), std::string::npos) << Errors();
}

}  // namespace
}  // namespace hoist
