// Characters, hazards and effects in small real scenes: a character's animation triggers and
// its failure on touching the frame or a death zone (once per arming), the shark that swims
// off after a character passed, and the visual helpers.

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>
#include <string>

#include "level/game_manager.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "profile/data_manager.h"
#include "props/level_effects.h"
#include "props/player_control.h"
#include "props/shark.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scene_json.h"

namespace hoist::test {
namespace {

using State = GameManager::StateType;
using Json = nlohmann::json;

// Shorthand for a scene object's JSON. It hands name, position, components and children on to
// SceneObject; the two empty-array defaults let a bare marker be written with a name and a
// position only. Tag and other keys are set on the returned JSON.
Json Obj(const std::string& name, Json pos, Json components = Json::array(), Json children = Json::array()) {
    return test::SceneObject(name, std::move(pos), std::move(components), std::move(children));
}

// Fixture for tests that describe their props as JSON and pass them to Load, which puts them
// beside a level controller and one character. Load may be called several times in one test, as
// the case loops do. References taken from T, Player or Body belong to the scene loaded last and
// must be fetched again after another Load.
class CharactersTest : public EngineTest {
protected:
    // Registers the animator controller that Load's character refers to. The four states share one
    // clip that adds nothing to the position, so a change of state shows only in CurrentState and
    // no animation disturbs the positions the tests measure.
    void SetUp() override {
        EngineTest::SetUp();
        Template("Anim/Walker", R"({
            "clips": {"still": {"length": 1, "tracks": [{"property": "position.y", "relative": true, "keys": [[0, 0]]}]}},
            "default": "idle",
            "states": {"idle": {"clip": "still"}, "walk": {"clip": "still"}, "win_1": {"clip": "still"},
                       "win_2": {"clip": "still"}},
            "transitions": [{"trigger": "tri_idle", "to": "idle"}, {"trigger": "tri_walk", "to": "walk"},
                            {"trigger": "tri_win_1", "to": "win_1"}, {"trigger": "tri_win_2", "to": "win_2"}]})");
    }

    /// A crane level controller, a character at the origin (kinematic, trigger) with an
    /// animator on its child "Look", and whatever `extra` adds.
    void Load(Json extra = Json::array()) {
        // The body starts kinematic and the collider starts as a trigger. The tests rely on this:
        // a character that was knocked over is recognised by both flags having flipped.
        Json character = Obj("Player", {0, 0, 0},
                             {{{"type", "Rigidbody"}, {"isKinematic", true}},
                              {{"type", "CapsuleCollider"}, {"radius", 0.2}, {"height", 0.8}, {"isTrigger", true}},
                              {{"type", "PlayerControl"}}},
                             {Obj("Look", {0, 0, 0}, {{{"type", "Animator"}, {"controller", "Anim/Walker"}}})});
        character["tag"] = "Player";
        Json objects = {Obj("Level", {0, 0, 0}, {{{"type", "GameManager"}, {"levelType", "KuangZi"}}}), character};
        // A braced list with one element, as in Load({shark}), may arrive as the bare object or as
        // an array of one, depending on the compiler. Looping over a bare JSON object would push
        // its member values instead of the object, so the loop goes over ListOf(extra).
        for (auto& o : test::ListOf(extra)) objects.push_back(o);
        Scene("Scene_1", Json{{"objects", objects}}.dump());
        Start();
        // A failed ASSERT in a helper leaves only the helper. The calling test runs on, so its
        // later lookups may fail as well; the scene errors printed here are the ones to read
        // first.
        ASSERT_TRUE(engine->LoadSceneNow(2)) << ::testing::PrintToString(engine->SceneErrors());
        Frames(2);
        // The event is static, so a listener from an earlier Load in the same test could still be
        // registered and count one failure twice. Clearing also drops whatever the scene's own
        // components registered while loading; a test that needs such a listener has to add the
        // component after Load.
        GameManager::GameStateChangeEvent.Clear();
        GameManager::GameStateChangeEvent.Add([this](State s) {
            if (s == State::Failed) ++failures;
        });
    }
    // The path must exist in the loaded scene, because the result of the lookup is dereferenced at
    // once. Player and Body also expect the component to be there.
    Transform& T(const std::string& path) { return engine->FindByPath(path)->transform(); }
    PlayerControl& Player() { return *engine->FindByPath("/Player")->GetComponent<PlayerControl>(); }
    Rigidbody& Body(const std::string& path) { return *engine->FindByPath(path)->GetComponent<Rigidbody>(); }
    /// A box that moves onto the character: `tag` on it, a solid collider on a kinematic body.
    static Json Toucher(const std::string& name, const std::string& tag, bool trigger) {
        // Starts 5 units along x, well out of reach: the character's capsule has radius 0.2 and
        // the box reaches 0.25 from its centre, so along x they meet only within 0.45.
        Json o = Obj(name, {5, 0, 0},
                     {{{"type", "Rigidbody"}, {"isKinematic", true}},
                      {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}, {"isTrigger", trigger}}});
        o["tag"] = tag;
        return o;
    }
    // Puts the object on the character's origin and runs frames, since a contact is reported while
    // the simulation runs and not by the assignment itself.
    void TouchWith(const std::string& path) {
        T(path).SetPosition({0, 0, 0});
        Frames(2);
    }
    // Moves the object off and lets the contact end. Without this a following TouchWith would
    // continue the old contact and not begin a second one.
    void Untouch(const std::string& path) {
        T(path).SetPosition({5, 0, 0});
        Frames(2);
    }

    // Failed announcements counted since the last reset. Load does not reset it, so a test that
    // loads in a loop sets it to 0 itself.
    int failures = 0;
};

// [SECTION] PlayerControl

TEST_F(CharactersTest, AnimationKindsSetTheirTriggers) {
    Load();
    Animator* ani = engine->FindByPath("/Player/Look")->GetComponent<Animator>();
    ASSERT_EQ(Player().ani.get(), ani) << "found on the first frame";
    struct Case {
        PlayerControl::AniType type;
        const char* state;
    };
    // The order matters. None follows Win2 so that "nothing happens" can be told from a change to
    // another state, and Idle comes last because idle is the controller's default state: checked
    // first, it would pass without any trigger.
    const Case kCases[] = {{PlayerControl::AniType::Walk, "walk"},
                           {PlayerControl::AniType::Win1, "win_1"},
                           {PlayerControl::AniType::Win2, "win_2"},
                           {PlayerControl::AniType::None, "win_2"},  // nothing
                           {PlayerControl::AniType::Idle, "idle"}};
    for (const Case& c : kCases) {
        Player().PlayAni(c.type);
        // The trigger is taken up when the animator next updates, so the state is read one frame
        // after the call.
        Frames(1);
        EXPECT_EQ(ani->CurrentState(), c.state) << static_cast<int>(c.type);
    }
    // The factors multiply the current speed and do not replace it: 1 * 0.8 * 0.5 = 0.4. A setter
    // would leave 0.5.
    Player().SpeedAnimator(0.8f);
    Player().SpeedAnimator(0.5f);
    EXPECT_FLOAT_EQ(ani->speed, 0.4f);
}

TEST_F(CharactersTest, ArmedCharacterFailsTheLevelOnceOnTheFrameOrADeathZone) {
    struct Case {
        const char* tag;
        bool trigger;
        bool armed;
        int failures;
        bool knockedOver;
    };
    const Case kCases[] = {
        {"kuang", false, true, 1, true},   // the frame knocks it over
        {"Death", true, true, 1, false},   // into the water: no physics change
        {"kuang", false, false, 0, false}, // disarmed: nothing
        {"Untagged", false, true, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.tag) + (c.armed ? " armed" : " disarmed"));
        // The fixture's counter outlives a Load, so it starts from 0 for every case.
        failures = 0;
        Load({Toucher("Thing", c.tag, c.trigger)});
        // Armed or disarmed only after loading, while the object is still 5 units away, so the
        // first contact already meets the wanted setting.
        Player().isNeedCheckFail = c.armed;
        TouchWith("/Thing");
        Untouch("/Thing");
        TouchWith("/Thing");  // a second touch reports nothing more
        EXPECT_EQ(failures, c.failures);
        // The count comes from the event and this check from the manager's stored state; the two
        // must agree on whether the level was lost.
        EXPECT_EQ(GameManager::Instance()->GameState() == State::Failed, c.failures > 0);
        // Knocked over means handed to the physics: no longer kinematic and, on the next line, no
        // longer a trigger. A death zone fails the level but leaves both flags as loaded.
        EXPECT_EQ(!Body("/Player").isKinematic, c.knockedOver);
        EXPECT_EQ(!engine->FindByPath("/Player")->GetComponent<Collider>()->isTrigger, c.knockedOver);
        // Failing disarms the character, which is why the second touch above adds nothing to the
        // count.
        if (c.failures) { EXPECT_FALSE(Player().isNeedCheckFail); }
    }
}

TEST_F(CharactersTest, PhysicsSwitchesFlipBodyAndCollider) {
    Load();
    // Enable goes first because Load already leaves the character kinematic and a trigger; Disable
    // on its own would pass without doing anything.
    Player().EnableRigiAndCollider();
    EXPECT_FALSE(Body("/Player").isKinematic);
    EXPECT_FALSE(engine->FindByPath("/Player")->GetComponent<Collider>()->isTrigger);
    Player().DisableRigiAndCollider();
    EXPECT_TRUE(Body("/Player").isKinematic);
    EXPECT_TRUE(engine->FindByPath("/Player")->GetComponent<Collider>()->isTrigger);
}

// [SECTION] Shark

// Let go 1.5 units up inside a clamp whose plate is under its feet, a character steps down past
// the clamp onto the ground; with nothing under it, it stays.
TEST_F(CharactersTest, ALetGoCharacterStepsDownPastWhatLetItGoOntoTheGround) {
    // The ground box is 1 high around y -0.5, so its top is at y 0. The plate sits at 1.5 - 0.1 =
    // 1.4 and is 0.2 high, so its top is at 1.5, exactly under the character's feet. A downward
    // search that counted the plate would stop there at once.
    Load({Obj("Ground", {0, -0.5, 0}, {{{"type", "BoxCollider"}, {"size", {10, 1, 10}}}}),
          Obj("Clamp", {0, 1.5, 0}, {{{"type", "Rigidbody"}, {"isKinematic", true}}},
              {Obj("Plate", {0, -0.1, 0}, {{{"type", "BoxCollider"}, {"size", {0.6, 0.2, 0.6}}}})})});
    T("/Player").SetPosition({0, 1.5, 0});
    // The clamp's root is passed while the collider in the way is on its child Plate, so leaving
    // out the root has to cover its children too.
    Player().SetDownOnGround(&T("/Clamp"), 0.1f);
    // Twelve frames are 0.2 s at 60 frames a second; the position is read once the step down is
    // over.
    Frames(12);
    EXPECT_NEAR(T("/Player").Position().y, 0, 1e-3f) << "on the ground, not on the clamp's plate";
    // The ground reaches from x -5 to 5, so at x 20 there is nothing below the character.
    T("/Player").SetPosition({20, 1.5, 0});
    Player().SetDownOnGround(&T("/Clamp"), 0.1f);
    Frames(12);
    EXPECT_NEAR(T("/Player").Position().y, 1.5f, 1e-3f) << "nothing under it: it stays";
}

TEST_F(CharactersTest, SharkSwimsOffOnlyAfterACharacterPassedAndThePivotFacesTheLastQuarter) {
    // The shark sits at its pivot's origin, so turning the pivot changes the shark's heading but
    // not its place. The sensing box covers x 4.5 to 5.5, which the character at the origin does
    // not reach.
    Json shark = Obj("Pool", {0, 0, 0}, Json::array(),
                     {Obj("Pivot", {0, 0, 10}, Json::array(), {Obj("Shark", {0, 0, 0})}),
                      Obj("Sense", {5, 0, 0},
                          {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}, {"isTrigger", true}},
                           {{"type", "Shark"}, {"co", "/Pool/Sense"}, {"sharkTrans", "/Pool/Pivot/Shark"},
                            {"checkTrans", "/Pool/Pivot"}}})});
    Load({shark});
    Shark* s = engine->FindByPath("/Pool/Sense")->GetComponent<Shark>();
    Transform& pivot = T("/Pool/Pivot");
    // A yaw of 300 lies in the quarter that lets the shark go, so only the missing character can
    // be holding it back here.
    pivot.SetLocalEulerAngles({0, 300, 0});
    Frames(5);
    EXPECT_FALSE(s->isNeedCheckFly) << "no character has passed yet";
    EXPECT_LT(Vec3::Distance(T("/Pool/Pivot/Shark").Position(), {0, 0, 10}), 1e-5f);
    // The pivot is turned out of that quarter before the character enters the box; otherwise the
    // shark could leave during the next two frames, before the waiting state is checked.
    pivot.SetLocalEulerAngles({0, 90, 0});
    T("/Player").SetPosition({5, 0, 0});
    Frames(2);
    // The box switches its own collider off after the first passing, so the sensing happens once.
    EXPECT_FALSE(engine->FindByPath("/Pool/Sense")->GetComponent<Collider>()->Enabled());
    // The waiting shark must ignore both ends of the quarter as well as a yaw far from it: 270 and
    // 0 are still outside, and 271 below is inside.
    for (float yaw : {270.0f, 0.0f, 90.0f}) {
        pivot.SetLocalEulerAngles({0, yaw, 0});
        Frames(2);
        EXPECT_TRUE(s->isNeedCheckFly) << yaw;
    }
    pivot.SetLocalEulerAngles({0, 271, 0});
    // Start and heading are read after the final turn and before the frame that sets the shark
    // off, as they define the line it is expected to follow.
    const Vec3 start = T("/Pool/Pivot/Shark").Position();
    const Vec3 forward = T("/Pool/Pivot/Shark").Forward();
    Frames(1);
    EXPECT_FALSE(s->isNeedCheckFly);
    // The swim covers 20 units in 8 s, which is 480 frames; two more allow for the frame on which
    // it starts and the one on which it ends.
    Frames(8 * 60 + 2);
    EXPECT_LT(Vec3::Distance(T("/Pool/Pivot/Shark").Position(), start + forward * 20), 1e-3f);
}

// [SECTION] Effects

TEST_F(CharactersTest, FollowPhisicalCopiesThePoseAndPopsInWhenShown) {
    // The component sits on Helper but moves and scales its sibling Look, so Helper can be hidden
    // and shown again without touching Look's own active flag.
    Json follow = Obj("Visual", {0, 0, 0}, Json::array(),
                      {Obj("Look", {0, 0, 0}),
                       Obj("Helper", {0, 0, 0},
                           {{{"type", "FollowPhisical"}, {"transMe", "/Visual/Look"}, {"follow", "/Player"}}})});
    Load({follow});
    T("/Player").SetPosition({1, 2, 3});
    Frames(1);
    EXPECT_LT(Vec3::Distance(T("/Visual/Look").Position(), {1, 2, 3}), 1e-5f);
    // Twenty frames are a third of a second, past the 0.3 s for which the picture stays at scale
    // zero.
    Frames(20);
    EXPECT_FLOAT_EQ(T("/Visual/Look").LocalScale().x, 2.71f);
    engine->FindByPath("/Visual/Helper")->SetActive(false);
    // No frame runs between showing the helper and the check below, so the scale must drop to zero
    // within the activation itself. Were that left to the next update, the full-size picture could
    // be drawn for a frame.
    engine->FindByPath("/Visual/Helper")->SetActive(true);
    EXPECT_FLOAT_EQ(T("/Visual/Look").LocalScale().y, 0);
    // Fifteen frames are 0.25 s, still inside the wait; five more make 0.33 s. The scale goes from
    // 0 to full in that gap.
    Frames(15);
    EXPECT_FLOAT_EQ(T("/Visual/Look").LocalScale().y, 0) << "not before 0.3 s";
    Frames(5);
    EXPECT_FLOAT_EQ(T("/Visual/Look").LocalScale().z, 2.71f);
}

TEST_F(CharactersTest, MoveTransPlacesTheGroupAndAlignCranesCopiesNamesakes) {
    Json mover = Obj("Mover", {0, 0, 0},
                     {{{"type", "MoveTransControl"}, {"tarPos", "/Spot"},
                       {"trans_willBeMovedList", {"/A", "/B"}}, {"crane_old", "/Old"}, {"crane_new", "/New"}}});
    // The first object in the list is the reference. A goes from (1, 1, 0) to the spot at (10, 0,
    // 0), a shift of (9, -1, 0), and B gets the same shift: (2, 1, 0) becomes (11, 0, 0). The
    // group keeps its inner spacing.
    Json objects = {mover, Obj("Spot", {10, 0, 0}), Obj("A", {1, 1, 0}), Obj("B", {2, 1, 0}),
                    Obj("Old", {3, 0, 0}, Json::array(), {Obj("Arm", {0, 2, 0}, Json::array(), {Obj("Hook", {0, 0, 1})})}),
                    Obj("New", {-3, 0, 0}, Json::array(),
                        {Obj("Body", {0, 0, 0}, Json::array(), {Obj("Hook", {0, 5, 5})}), Obj("Extra", {7, 7, 7})})};
    Load(objects);
    auto* m = engine->FindByPath("/Mover")->GetComponent<MoveTransControl>();
    m->MoveTrans();
    EXPECT_LT(Vec3::Distance(T("/A").Position(), {10, 0, 0}), 1e-5f);
    EXPECT_LT(Vec3::Distance(T("/B").Position(), {11, 0, 0}), 1e-5f);
    m->AlignCranes();
    EXPECT_LT(Vec3::Distance(T("/New").Position(), {3, 0, 0}), 1e-5f);
    // Matching goes by name and not by path: Hook lies under Arm in the old crane and under Body
    // in the new one. It takes the old hook's world place, (3, 0, 0) + (0, 2, 0) + (0, 0, 1) = (3,
    // 2, 1).
    EXPECT_LT(Vec3::Distance(T("/New/Body/Hook").Position(), {3, 2, 1}), 1e-5f);
    // Extra still travels with its root: (3, 0, 0) + (7, 7, 7) = (10, 7, 7).
    EXPECT_LT(Vec3::Distance(T("/New/Extra").Position(), {10, 7, 7}), 1e-5f) << "no namesake: keeps its local pose";
}

TEST_F(CharactersTest, SlowmoAndTheRotationLogLine) {
    Load({Obj("Slow", {0, 0, 0}, {{{"type", "SlowmoToggler"}}}),
          Obj("Probe", {0, 0, 0}, {{{"type", "Test"}}})});
    auto* slow = engine->FindByPath("/Slow")->GetComponent<SlowmoToggler>();
    slow->Slowmo(true);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 0.25f);
    slow->Slowmo(false);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 1);
    // The line was logged by the Probe object during the frames Load runs; it prints an unrotated
    // object with two decimals.
    EXPECT_TRUE(logs.Contains("trans：(0.00, 0.00, 0.00)"));
}

TEST_F(CharactersTest, SlowMotionNeverOutlivesItsTogglerOrTheOutcome) {
    using StateType = GameManager::StateType;
    // Each case ends the slow motion in its own way, through a function that gets the engine and
    // the toggler's object. A new way of ending it needs only another row.
    struct Case {
        const char* name;
        std::function<void(Engine&, GameObject&)> end;
    };
    const Case kCases[] = {
        {"hidden", [](Engine&, GameObject& o) { o.SetActive(false); }},
        {"destroyed", [](Engine& e, GameObject& o) { e.DestroyImmediate(&o); }},
        {"won", [](Engine&, GameObject&) { GameManager::GameStateChangeEvent.Invoke(StateType::Success); }},
        {"lost", [](Engine&, GameObject&) { GameManager::GameStateChangeEvent.Invoke(StateType::Failed); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Load({Obj("Slow", {0, 0, 0})});
        // Added after the fixture's load has reset the state event's listeners.
        GameObject& slow = *engine->FindByPath("/Slow");
        slow.AddComponent<SlowmoToggler>()->Slowmo(true);
        // Announced straight through the event, without the manager, so that what is tested is the
        // toggler's own listener and which states it reacts to.
        GameManager::GameStateChangeEvent.Invoke(StateType::PutDown);
        EXPECT_FLOAT_EQ(engine->time().timeScale, 0.25f) << "other states keep it slow";
        // No frame runs before the next check. The time scale has to be restored inside the hide,
        // the destruction or the event call, because a hidden or destroyed toggler gets no later
        // update in which to do it.
        c.end(*engine, slow);
        EXPECT_FLOAT_EQ(engine->time().timeScale, 1);
    }
}

TEST_F(CharactersTest, CallsWhenShownRunsItsCallsEachShowing) {
    Load({Obj("Slow", {0, 0, 0}, {{{"type", "SlowmoToggler"}}}),
          Obj("Wire", {0, 0, 0},
              {{{"type", "CallsWhenShown"},
                {"calls", {{{"target", "/Slow"}, {"component", "SlowmoToggler"}, {"method", "Slowmo"}, {"arg", true}}}}}})});
    EXPECT_FLOAT_EQ(engine->time().timeScale, 0.25f) << "shown with the scene";
    // Back to normal speed by hand; otherwise the scale would still be 0.25 from the first showing
    // and the last check would prove nothing.
    engine->FindByPath("/Slow")->GetComponent<SlowmoToggler>()->Slowmo(false);
    GameObject& wire = *engine->FindByPath("/Wire");
    wire.SetActive(false);
    // The calls run during the activation, since the result is checked without a frame in between.
    wire.SetActive(true);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 0.25f) << "shown again";
}

}  // namespace
}  // namespace hoist::test
