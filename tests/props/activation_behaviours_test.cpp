// Objects brought to life by their activation, by taps and by drags: the one-time reaction of
// BehaviorAfterActive, the house decoration's WatchEvent, and the draggable strip MyKindsOfEvent.
//
// Sections: [SECTION] BehaviorAfterActive, [SECTION] WatchEvent, [SECTION] MyKindsOfEvent.

#include "props/activation_behaviours.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "home/home_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "profile/game_data.h"
#include "props/level_effects.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scene_json.h"

namespace hoist {
namespace {

using Json = nlohmann::json;

// Shared ground for the three sections: small builders for scene JSON, a loader that puts the
// objects into Scene_1 beside a GameData, and lookups by path. Tests describe objects with Obj and
// With, call Load, then advance time with Frames or Seconds. Load may be called again within one
// test, which is how the table-driven cases get a fresh scene each.
class BehaviourTest : public test::EngineTest {
protected:
    static Json Obj(const std::string& name, Json extra = Json::object()) {
        Json o = {{"name", name}};
        // Keys in extra replace those already set, so a caller could even override the name.
        o.update(extra);
        return o;
    }
    static Json With(Json components) { return {{"components", test::ListOf(std::move(components))}}; }
    void Wav(const std::string& path) {
        test::WriteFile(assets / "Resources" / (path + ".wav"), test::SilentWav());
    }
    /// Loads Scene_1 with a profile and `objects`, and runs `frames` frames.
    void Load(Json objects, int frames = 1, int screenWidth = 1080, int screenHeight = 1920) {
        Wav("Sfx/hum");
        objects = test::ListOf(std::move(objects));
        // Inserting at an iterator works on JSON arrays only, so objects has to be a list by this
        // point; ListOf above sees to that. GameData goes in front of the test's own objects.
        objects.insert(objects.begin(), Obj("GameData", With({{{"type", "GameData"}}})));
        Scene("Scene_1", Json({{"objects", objects}}).dump());
        Start();
        // The screen size is set between Start and the scene load, so that components which
        // measure the screen while loading already see it. The drag limits of MyKindsOfEvent
        // depend on this.
        engine->device().screenWidth = screenWidth;
        engine->device().screenHeight = screenHeight;
        ASSERT_TRUE(engine->LoadSceneNow(2)) << ::testing::PrintToString(engine->SceneErrors());
        Frames(frames);
    }
    // Time runs at 60 frames per second. Rounding to the nearest frame keeps a product that falls
    // just short of a whole number from losing a frame: 0.35 s is 21 frames.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60))); }
    // The path must name an existing object, as the result is a reference. Inactive objects are
    // found as well, which the tests need to switch on a hidden /Trigger or /Deco. A path follows
    // the hierarchy, so it changes when an object gets a new parent.
    GameObject& O(const char* path) {
        GameObject* o = engine->FindByPath(path);
        EXPECT_TRUE(o) << path;
        return *o;
    }
    Transform& T(const char* path) { return O(path).transform(); }
};

// [SECTION] BehaviorAfterActive

using BehaviorAfterActiveTest = BehaviourTest;

/// A hidden trigger object carrying a BehaviorAfterActive with `fields` aimed at /Box and /Mark.
Json Reactor(Json fields) {
    Json c = {{"type", "BehaviorAfterActive"}, {"responseTrans", "/Box"}, {"tarTrans", "/Mark"}};
    // Fields given by the test win over the defaults above, so a test can also aim the reaction
    // elsewhere.
    c.update(fields);
    // The object starts inactive so that the test itself picks the moment of its first activation.
    // Json::array makes sure the single component stays a list of one.
    return {{"name", "Trigger"}, {"active", false}, {"components", Json::array({c})}};
}

TEST_F(BehaviorAfterActiveTest, ReactsOnItsFirstActivationOnly) {
    Load({Obj("Box", {{"active", false}}), Obj("Mark", {{"position", {3, 0, 0}}}),
          Reactor({{"isNeedMove", true}, {"time_wait", 0.5}, {"time_ani", 0.5}})});
    Seconds(1);
    EXPECT_FALSE(O("/Box").ActiveSelf()) << "nothing before the trigger is shown";
    O("/Trigger").SetActive(true);
    Frames(1);
    EXPECT_TRUE(O("/Box").ActiveSelf()) << "the reacting object is shown with it";
    // 25 frames since the activation, about 0.42 s, which is still inside the 0.5 s wait.
    Seconds(0.4f);
    EXPECT_FLOAT_EQ(T("/Box").Position().x, 0);
    // Now 46 frames, about 0.77 s: the wait is over and a little more than half of the 0.5 s move
    // is done. That puts x near 1.6 of 3, hence the wide tolerance.
    Seconds(0.35f);  // halfway through a Linear move
    EXPECT_NEAR(T("/Box").Position().x, 1.5, 0.15);
    Seconds(0.3f);
    EXPECT_FLOAT_EQ(T("/Box").Position().x, 3);

    // The box is put back at the start, so that a second reaction would show up as a new move to
    // 3. Two seconds is twice the wait and the move together.
    T("/Box").SetPosition({0, 0, 0});
    O("/Trigger").SetActive(false);
    O("/Trigger").SetActive(true);
    Seconds(2);
    EXPECT_FLOAT_EQ(T("/Box").Position().x, 0);
}

TEST_F(BehaviorAfterActiveTest, SpinTakesTimeAniPerTurnOnceTheDelayIsOver) {
    Load({Obj("Box"), Obj("Mark"), Reactor({{"isNeedCircleRotate", true}, {"time_ani", 2}, {"time_wait", 1}})});
    O("/Trigger").SetActive(true);
    Seconds(0.9f);
    EXPECT_NEAR(T("/Box").EulerAngles().y, 0, 1e-3) << "the scene's rotateSpeed, 0, until the reaction";
    // 66 frames in all, or 1.1 s, so the one-second wait has just ended. The speed is one full
    // turn over time_ani: 360 / 2 = 180 degrees per second.
    Seconds(0.2f);
    EXPECT_FLOAT_EQ(O("/Trigger").GetComponent<BehaviorAfterActive>()->rotateSpeed, 180);
    // The angle is compared with a reading taken while already spinning, so the exact frame on
    // which the spin began does not matter. Half a second at 180 degrees per second adds 90, and
    // the sum stays well below 360, so there is no wrap to handle.
    const float before = T("/Box").EulerAngles().y;
    Seconds(0.5f);
    EXPECT_NEAR(T("/Box").EulerAngles().y - before, 90, 0.01);
}

TEST_F(BehaviorAfterActiveTest, RigidBodySwitchesAndTheFixedJoint) {
    struct Case {
        bool kineTrue, kineFalse, startKinematic, endKinematic;
    };
    // The third case sets both flags and must end non-kinematic: isNeedRigiKineFalse has the last
    // word. In each case the body starts in the opposite state, so the end state cannot be right
    // by accident.
    const Case cases[] = {{true, false, false, true}, {false, true, true, false}, {true, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kineTrue << c.kineFalse);
        Load({Obj("Box", With({{{"type", "Rigidbody"}, {"isKinematic", c.startKinematic}, {"useGravity", false}},
                               {{"type", "BoxCollider"}}})),
              Obj("Mark", With({{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}}})),
              Reactor({{"isNeedRigiKineTrue", c.kineTrue}, {"isNeedRigiKineFalse", c.kineFalse}, {"isNeedFixIt", true}})});
        O("/Trigger").SetActive(true);
        Frames(2);
        EXPECT_EQ(O("/Box").GetComponent<Rigidbody>()->isKinematic, c.endKinematic);
        auto joints = O("/Box").GetComponents<FixedJoint>();
        // ASSERT rather than EXPECT, because the next line reads joints[0].
        ASSERT_EQ(joints.size(), 1u);
        EXPECT_EQ(joints[0]->connectedBody.get(), O("/Mark").GetComponent<Rigidbody>());
    }
}

TEST_F(BehaviorAfterActiveTest, AnExistingJointIsReused) {
    // The box brings a FixedJoint that is connected to nothing yet. The reaction has to connect
    // this one to the body of /Mark; adding another would make the count 2.
    Load({Obj("Box", With({{{"type", "Rigidbody"}}, {{"type", "BoxCollider"}}, {{"type", "FixedJoint"}}})),
          Obj("Mark", With({{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}}})),
          Reactor({{"isNeedFixIt", true}})});
    O("/Trigger").SetActive(true);
    Frames(2);
    auto joints = O("/Box").GetComponents<FixedJoint>();
    ASSERT_EQ(joints.size(), 1u);
    EXPECT_EQ(joints[0]->connectedBody.get(), O("/Mark").GetComponent<Rigidbody>());
    EXPECT_TRUE(joints[0]->IsHolding());
}

TEST_F(BehaviorAfterActiveTest, ScaleIsCancelledByTheTweenCancelFlag) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        // Both flags are set on the same reactor, so with cancel on, the scaling it asks for must
        // come to nothing and the box keeps scale one. The run with cancel off shows that one
        // second is long enough for the scaling to finish.
        Load({Obj("Box"), Obj("Mark", {{"scale", {2, 3, 4}}}), Reactor({{"isNeedScale", true}, {"isNeedKillTween", cancel}})});
        O("/Trigger").SetActive(true);
        Seconds(1);
        EXPECT_EQ(T("/Box").LocalScale(), cancel ? Vec3::One() : (Vec3{2, 3, 4}));
    }
}

TEST_F(BehaviorAfterActiveTest, SoundIsAddedWithSoundEffectsOnAndStoppedOnRequest) {
    struct Case {
        bool soundOn;
        bool stop;
        bool playing;
    };
    // With sound effects off no AudioSource is added at all. With the stop flag the source is
    // still added and set up with loop and volume, but it is silent.
    const Case cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.soundOn << c.stop);
        Load({Obj("Box"), Obj("Mark"),
              Reactor({{"isNeedAddSound", true}, {"soundClip", "Sfx/hum"}, {"isNeedCircleSound", true},
                       {"soundVolume", 0.4}, {"isNeedStopSoundVolume", c.stop}})});
        // This has to come after Load, which brings the GameData of the scene, and before the
        // activation, so that the setting is in place when the reaction runs.
        GameData::Instance()->SetIsCanPlaySounEffect(c.soundOn);
        O("/Trigger").SetActive(true);
        Frames(2);
        auto* source = O("/Box").GetComponent<AudioSource>();
        auto* reactor = O("/Trigger").GetComponent<BehaviorAfterActive>();
        ASSERT_EQ(source != nullptr, c.soundOn);
        // The case without sound effects ends here; there is no source to look at.
        if (!source) continue;
        EXPECT_EQ(reactor->_audioSource.get(), source);
        EXPECT_TRUE(source->Loop());
        EXPECT_FLOAT_EQ(source->Volume(), 0.4f);
        EXPECT_EQ(source->IsPlaying(), c.playing);
    }
}

TEST_F(BehaviorAfterActiveTest, ParentsKeepingThePlaceAndHidesLater) {
    // /Mark is both shifted and turned by 90 degrees, so keeping the box's local position
    // unchanged under its new parent would move it in the world. Only a correct change of the
    // local position leaves it at (1, 2, 3).
    Load({Obj("Box", {{"position", {1, 2, 3}}}), Obj("Mark", {{"position", {5, 0, 0}}, {"rotation", {0, 90, 0}}}),
          Reactor({{"isNeedParentIt", true}, {"isNeedHideStr", true}, {"time_hide_wait", 1}})});
    O("/Trigger").SetActive(true);
    Frames(1);
    // Finding the box under /Mark is itself the check that it got its new parent. The reference is
    // kept because the box is looked at again after it is hidden.
    Transform& box = T("/Mark/Box");
    EXPECT_NEAR(box.Position().x, 1, 1e-4);
    EXPECT_NEAR(box.Position().y, 2, 1e-4);
    EXPECT_NEAR(box.Position().z, 3, 1e-4);
    // 55 frames since the activation, just under the one-second wait; the 12 frames further down
    // take it past.
    Seconds(0.9f);
    EXPECT_TRUE(box.gameObject().ActiveSelf());
    Seconds(0.2f);
    EXPECT_FALSE(box.gameObject().ActiveSelf());
}

TEST_F(BehaviorAfterActiveTest, SwitchesOnTheChildrensParticleShrinkers) {
    // The shrinker sits on a child of the box and starts disabled, so the reaction must look below
    // /Box and not just on it.
    Json smoke = Obj("Smoke", With({{{"type", "ParticleSystem"}}, {{"type", "EfectControl"}, {"enabled", false},
                                                                       {"par", "/Box/Smoke"}}}));
    Load({Obj("Box", {{"children", {smoke}}}), Obj("Mark"), Reactor({{"isNeedReduceParticleSize", true}})});
    auto* shrink = O("/Box/Smoke").GetComponent<EfectControl>();
    EXPECT_FALSE(shrink->Enabled());
    O("/Trigger").SetActive(true);
    Frames(1);
    EXPECT_TRUE(shrink->Enabled());
}

// [SECTION] WatchEvent

class WatchEventTest : public BehaviourTest {
protected:
    /// A decoration /Deco (inactive) whose body /Deco/Body moves to /Spot; `fields` on its WatchEvent.
    void LoadDeco(Json fields, bool homeScene = false) {
        // Each trigger leads to a state of its own while all states play the same clip, so tests
        // tell the animations apart by state name alone. /Deco and /Deco/Body share this
        // controller but each has its own Animator and its own current state.
        Template("Anim/Deco", R"({"default": "idle",
            "states": {"idle": {"clip": "Anim/Common#idle"}, "wave": {"clip": "Anim/Common#idle"},
                       "click": {"clip": "Anim/Common#idle"}, "watch": {"clip": "Anim/Common#idle"},
                       "greet": {"clip": "Anim/Common#idle"}},
            "transitions": [{"trigger": "tri_wave", "to": "wave"}, {"trigger": "tri_click", "to": "click"},
                            {"trigger": "tri_watch", "to": "watch"}, {"trigger": "tri_greet", "to": "greet"}]})");
        test::WriteFile(assets / "Resources" / "Anim" / "Common.json",
                        R"({"clips": {"idle": {"length": 2, "tracks": [{"property": "scale.y", "relative": true,
                            "keys": [[0, 1], [1, 1.02], [2, 1]]}]}}})");
        Json watch = {{"type", "WatchEvent"}, {"ani", "/Deco"}, {"responseTrans", "/Deco/Body"}, {"tarTrans", "/Spot"}};
        watch.update(fields);
        Json deco = Obj("Deco", {{"active", false},
                                 {"components", {{{"type", "Animator"}, {"controller", "Anim/Deco"}}, watch}},
                                 {"children", {Obj("Body", {{"position", {0, 1, 0}},
                                                            {"components", {{{"type", "Animator"}, {"controller", "Anim/Deco"}}}}})}}});
        Json objects = {Obj("Spot", {{"position", {3, 1, 0}}, {"rotation", {0, 90, 0}}}), deco};
        if (homeScene)
            objects.push_back(Obj("HomeManager", With({{{"type", "HomeManager"}, {"y_min", 60}, {"y_max", 120}}})));
        Load(objects);
        watchEvent = O("/Deco").GetComponent<WatchEvent>();
        // The house is under every screen point (in place of the home camera's ray).
        GameObject* house = &O("/Deco");
        // Installed after Load because the callback holds a plain pointer to the /Deco just
        // loaded. Each LoadDeco replaces it, so no callback from an earlier scene is used. The hit
        // point follows the screen position: a tap at x 300 hits the world at x 3.
        engine->Service<UiService>().SetWorldRaycaster([house](Vec2 screen) -> std::optional<WorldHit> {
            return WorldHit{house, {screen.x / 100, 0, 5}, nullptr};
        });
    }
    // Press and release are given a frame each, so both are seen as separate events, and they
    // share one point, so the pointer does not travel as in a drag.
    void Tap() {
        engine->input().FeedPointerDown({300, 700});
        Frames(1);
        engine->input().FeedPointerUp({300, 700});
        Frames(1);
    }
    std::string State(const char* path) { return O(path).GetComponent<Animator>()->CurrentState(); }
    WatchEvent* watchEvent = nullptr;
};

TEST_F(WatchEventTest, EachShowingReplaysTheMoveFromTheRememberedPlace) {
    LoadDeco({{"isNeedMove", true}, {"isNeedRoate", true}, {"time_wait", 0.2}, {"time_ani", 0.5},
              {"isNeedPlayAni", true}, {"aniName", "tri_greet"}});
    // The second round catches a start place that is read again at the wrong moment: if the end of
    // the first move were remembered, x would begin at 3.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        O("/Deco").SetActive(true);
        Seconds(0.1f);
        EXPECT_FLOAT_EQ(T("/Deco/Body").Position().x, 0);
        // 48 frames in all, 0.8 s, past the 0.2 s wait and the 0.5 s move.
        Seconds(0.7f);
        EXPECT_FLOAT_EQ(T("/Deco/Body").Position().x, 3);
        EXPECT_NEAR(T("/Deco/Body").EulerAngles().y, 90, 0.01);
        EXPECT_EQ(State("/Deco/Body"), "greet");
        O("/Deco").SetActive(false);
        // No frame runs between hiding and this check, so the body must be put back during the
        // deactivation itself.
        EXPECT_EQ(T("/Deco/Body").Position(), (Vec3{0, 1, 0}));
        EXPECT_NEAR(T("/Deco/Body").EulerAngles().y, 0, 1e-3);
    }
    // Hidden halfway: back at the start and still.
    O("/Deco").SetActive(true);
    // 27 frames, 0.45 s: the midpoint of a move that runs from 0.2 s to 0.7 s. The second that
    // follows would let a tween that was still alive carry the body away.
    Seconds(0.45f);
    O("/Deco").SetActive(false);
    Seconds(1);
    EXPECT_EQ(T("/Deco/Body").Position(), (Vec3{0, 1, 0}));
}

TEST_F(WatchEventTest, TriggersForShowingTappingAndTheCameraLook) {
    struct Case {
        bool named;
        const char* afterShow;
        const char* afterTap;
        const char* afterLook;
    };
    // Without trigger names nothing may be set on the Animator, so it stays in idle through all
    // three steps.
    const Case cases[] = {{true, "wave", "click", "watch"}, {false, "idle", "idle", "idle"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        Json names = c.named ? Json{{"ani_default", "tri_wave"}, {"ani_click", "tri_click"}, {"ani_cameraWatch", "tri_watch"}}
                             : Json::object();
        LoadDeco(names);
        O("/Deco").SetActive(true);
        Frames(1);
        EXPECT_EQ(State("/Deco"), c.afterShow);
        Tap();
        EXPECT_EQ(State("/Deco"), c.afterTap);
        watchEvent->PlayCameraWatchAni();
        // Read without a frame in between: PlayCameraWatchAni has to change the state within the
        // call.
        EXPECT_EQ(State("/Deco"), c.afterLook);
    }
}

TEST_F(WatchEventTest, PressesGoOnToTheHomeCamera) {
    LoadDeco(Json::object(), true);
    O("/Deco").SetActive(true);
    Frames(1);
    HomeManager* home = HomeManager::Instance();
    ASSERT_TRUE(home);
    engine->input().FeedPointerDown({300, 700});
    Frames(1);
    EXPECT_TRUE(home->isMouseDown);
    // The start position reaches HomeManager in screen pixels, unchanged, not as the world point
    // of the hit.
    EXPECT_EQ(home->touchStartPos, (Vec2{300, 700}));
    engine->input().FeedPointerUp({300, 700});
    Frames(1);
    EXPECT_FALSE(home->isMouseDown);
}

TEST_F(WatchEventTest, OutsideTheHomeSceneAPressIsOnlyLogged) {
    LoadDeco({{"ani_click", "tri_click"}});
    O("/Deco").SetActive(true);
    Frames(1);
    // The click animation does not depend on a HomeManager; it has to play here just the same,
    // with the warning beside it.
    Tap();
    EXPECT_EQ(State("/Deco"), "click");
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "WatchEvent /Deco: no HomeManager in this scene takes the press"));
}

// [SECTION] MyKindsOfEvent

class MyKindsOfEventTest : public BehaviourTest {
protected:
    /// A strip `width` canvas units wide across the middle of the screen, with two pictures.
    void LoadStrip(float width, int screenWidth = 1080, int screenHeight = 1920) {
        auto pic = [](const char* name, float x) {
            return Json{{"name", name}, {"rect", {{"anchoredPosition", {x, 0}}, {"size", {150, 150}}}},
                        {"components", {{{"type", "Image"}}}}};
        };
        // The strip is centred, so its x is 0 at rest and the pictures' x values are offsets from
        // the screen centre. m_RT points back at the strip itself, which is therefore the object
        // that moves.
        Json strip = {{"name", "Strip"},
                      {"rect", {{"anchoredPosition", {0, 0}}, {"size", {width, 300}}}},
                      {"components", {{{"type", "Image"}}, {{"type", "MyKindsOfEvent"}, {"m_RT", "/UIRoot/Strip"}}}},
                      {"children", {pic("Far", 700), pic("Near", 200)}}};
        Json root = {{"name", "UIRoot"}, {"components", {{{"type", "Canvas"}}}}, {"children", {strip}}};
        Load({root}, 1, screenWidth, screenHeight);
        strip_ = O("/UIRoot/Strip").GetComponent<MyKindsOfEvent>();
    }
    float X() { return T("/UIRoot/Strip").LocalPosition().x; }
    /// Drags from the screen centre by `dx` pixels and holds (the drag begins after the first
    /// `start` pixels, which do not move the strip).
    void Drag(float dx, float start = 20) {
        Input& in = engine->input();
        // The start point is the centre of a 1080 x 1920 screen, so this helper fits strips loaded
        // with the default size. Each pointer event gets its own frame. The button stays down at
        // the end; Release must follow to let the strip spring back.
        in.FeedPointerDown({540, 960});
        Frames(1);
        in.FeedPointerMove({540 + start, 960});
        Frames(1);
        in.FeedPointerMove({540 + start + dx, 960});
        Frames(1);
    }
    void Release() {
        // Releasing where the pointer already is adds no further movement to the drag.
        engine->input().FeedPointerUp(engine->input().PointerPosition());
        Frames(1);
    }
    MyKindsOfEvent* strip_ = nullptr;
};

TEST_F(MyKindsOfEventTest, DragLimitFollowsTheScreenShape) {
    struct Case {
        int w, h;
        float width, limit;
    };
    // The limit is half of what sticks out beyond the screen: (2000 - 1080) / 2 = 460, and (2000 -
    // 1440) / 2 = 280. A strip of 900 is narrower than the screen, so its limit is 0 and not -90.
    const Case cases[] = {{1080, 1920, 2000, 460}, {1440, 1920, 2000, 280}, {1080, 1920, 900, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " " << c.width);
        LoadStrip(c.width, c.w, c.h);
        EXPECT_NEAR(strip_->xLimit, c.limit, 0.1);
        // The strip's second limit is nine tenths of the first, such as 414 for 460.
        EXPECT_NEAR(strip_->xLimt_self, 0.9f * c.limit, 0.1);
    }
}

TEST_F(MyKindsOfEventTest, DriftsForTwoSecondsThenRests) {
    LoadStrip(2000);
    Seconds(1);
    // The absolute value is used because the test leaves the direction of the drift open; only its
    // pace, about 0.2 units per second, is fixed.
    EXPECT_NEAR(std::fabs(X()), 0.2, 0.01);
    Seconds(1.1f);
    EXPECT_FALSE(strip_->isNeedMoveShow);
    const float rest = X();
    Seconds(1);
    EXPECT_FLOAT_EQ(X(), rest);
}

TEST_F(MyKindsOfEventTest, DraggedThreeHundredToTheRightItSpringsBackInSixTenths) {
    LoadStrip(2000);
    // Waits until the opening drift has ended; otherwise it would add to the dragged distance and
    // rest would be out of date.
    Seconds(2.1f);
    const float rest = X();
    Drag(300);
    EXPECT_NEAR(X(), rest + 300, 0.01);
    Release();  // the release frame is the spring's first
    // 31 frames with the release frame, of the 36 that make up 0.6 s, so the strip must still be
    // on its way. The next 6 frames bring it to 37, one past the end, and one frame of drift stays
    // within the tolerance.
    Seconds(0.5f);
    EXPECT_GT(X(), 1);
    Seconds(0.1f);
    // Back at the centre; letting go switched the drift on again, so it creeps on from there.
    EXPECT_NEAR(X(), 0, 0.01);
    EXPECT_TRUE(strip_->isNeedMoveShow);
}

TEST_F(MyKindsOfEventTest, DragsStopAtTheLimit) {
    for (float dx : {700.0f, -700.0f}) {
        SCOPED_TRACE(dx);
        LoadStrip(2000);
        Seconds(2.1f);
        // The first pixels go the same way as the drag, so the pointer does not turn back halfway.
        // 700 is well over the limit of 460.
        Drag(dx, dx > 0 ? 20 : -20);
        EXPECT_FLOAT_EQ(X(), dx > 0 ? 460 : -460);
        Release();
        Seconds(1);
        // The spring takes 0.6 s of this second and the drift fills the rest, adding somewhat
        // under 0.1, which the tolerance allows for.
        EXPECT_NEAR(X(), 0, 0.25);
    }
}

TEST_F(MyKindsOfEventTest, CentresAPictureWithinTheLimitAndResets) {
    struct Case {
        const char* picture;
        float x;
    };
    // Centring a picture moves the strip by the opposite of the picture's offset: Near at 200
    // gives -200. Far at 700 would need -700, so it stops at the limit, -460.
    const Case cases[] = {{"/UIRoot/Strip/Near", -200}, {"/UIRoot/Strip/Far", -460}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        LoadStrip(2000);
        strip_->SetPosToSomeImagePos(T(c.picture));
        EXPECT_FALSE(strip_->isNeedMoveShow);
        // The move is still running after 21 frames and done after 27, so it takes between 0.35 s
        // and 0.45 s. The exact comparison afterwards also shows that no drift is added while the
        // flag is off.
        Seconds(0.35f);
        EXPECT_NE(X(), c.x);
        Seconds(0.1f);
        EXPECT_FLOAT_EQ(X(), c.x);
        strip_->ResetToZeroPos();
        EXPECT_TRUE(strip_->isNeedMoveShow);
        Seconds(1);
        EXPECT_NEAR(X(), 0, 0.5);  // drifting again from the centre
    }
}

}  // namespace
}  // namespace hoist
