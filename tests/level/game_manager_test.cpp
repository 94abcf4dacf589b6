// The level controller in a real two-rope level scene: state machine, outcome latch,
// judgements, wrong-rope failures, the failure sequence and the rope-level revive.
//
// Sections: [SECTION] The level scene, [SECTION] State machine, [SECTION] Judgements,
//           [SECTION] Outcome latch, [SECTION] Failure, [SECTION] Revive.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "level/game_manager.h"
#include "level/rope_rig.h"
#include "platform/host/headless.h"
#include "platform/engine/input_script.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/physics/rope.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "profile/timer.h"
#include "tests/support/level_scene.h"

namespace hoist::test {
namespace {

using Json = nlohmann::json;

// [SECTION] The level scene

/// A XiPan level: a load under a hang point, two cups on two ropes, three target points on the
/// load (P2 sits on the loose part "Door" and is wrong), an option floor with two levers and a
/// UI root holding the two panels the controller opens.
struct LevelScene {
    // Tests change these fields before calling Load. The three "wrong" lists have one entry each
    // and describe the same trap: point 2, the part Door that it sits on, and the rope length
    // below which its rope loses the level.
    Json gameManager = {{"type", "GameManager"},
                        {"levelType", "XiPan"},
                        {"ropeList", {"/Rig/Rope_0", "/Rig/Rope_1"}},
                        {"suckerTransList", {"/Rig/Cup_0", "/Rig/Cup_1"}},
                        {"suckerPosTransList", {"/Targets/P0", "/Targets/P1", "/Targets/P2"}},
                        {"ropeRootPointTrans", "/Rig/Hang"},
                        {"car_rigi", "/Car"},
                        {"cameraPos_hang", "/Cams/Hang"},
                        {"cameraPos_banlance", "/Cams/Balance"},
                        {"trans_wrongList", {"/Car/Door"}},
                        {"wrong_index_list", {2}},
                        {"failedRopeLengthList", {1.0}},
                        {"timeWaitShowSuccessPanel", 2},
                        {"timeWaitShowFailedPanel", 2}};
    // One switch drives both the profile setting and the marker object, because the height
    // judgement is tested with the two together.
    bool heightMarker = false;   // a TargetXiPanPos under the load, and the profile switch on
    bool cursorOnRope0 = true;

    // Writes the whole scene out from the current field values. Load calls it once, so changing a
    // LevelScene afterwards does nothing to the level already loaded.
    std::string Text() const {
        using P = LevelParts;
        // The cursor goes between the SimRope and the Rope when it is wanted. Leaving it out still
        // gives a complete rope, only one whose length has no cursor to drive it.
        Json rope0 = Json::array({{{"type", "SimRope"}, {"hangPoint", "/Rig/Hang"}, {"attachedTo", "/Rig/Cup_0"}}});
        if (cursorOnRope0) rope0.push_back({{"type", "SimRopeCursor"}});
        rope0.push_back({{"type", "Rope"}});
        Json rope1 = Json::array({{{"type", "SimRope"}, {"hangPoint", "/Rig/Hang"}, {"attachedTo", "/Rig/Cup_1"}},
                                  {{"type", "SimRopeCursor"}},
                                  {{"type", "Rope"}}});
        // Both tools are light bodies that are free to move, 0.5 against the load's 10, and sit on
        // the "Sucker" layer.
        auto cup = [](const std::string& name, Json pos) {
            return P::Layered(P::Obj(name, pos,
                                     {{{"type", "Rigidbody"}, {"mass", 0.5}},
                                      {{"type", "SimRopeBodyAdapter"}},
                                      {{"type", "SphereCollider"}, {"radius", 0.1}},
                                      {{"type", "Sucker"}}}),
                              "Sucker");
        };
        // Being a trigger, the box can be found by a pick but does not push the tools or the load
        // away.
        Json point = {{"type", "BoxCollider"}, {"size", {0.2, 0.05, 0.2}}, {"isTrigger", true}};
        Json objects = Json::array();
        objects.push_back(P::Profile({{"isNeedXiPanNewSuccessJudge", heightMarker}}));
        objects.push_back(P::Controller("Level", gameManager));
        objects.push_back(P::Obj("Rig", {0, 0, 0}, Json::array(),
                                 {P::Obj("Hang", {0, 10, 0}), cup("Cup_0", {-1.5, 5, 0}), cup("Cup_1", {1.5, 5, 0}),
                                  P::Obj("Rope_0", {0, 10, 0}, rope0), P::Obj("Rope_1", {0, 10, 0}, rope1)}));
        // The load starts kinematic, so it stays at height 2 until the controller lets it go. Door
        // has a collider but no Rigidbody, which makes it part of the load's body; the failure
        // tests look for the moment it gets one.
        objects.push_back(P::Obj("Car", {0, 2, 0},
                                 {{{"type", "Rigidbody"}, {"mass", 10}, {"isKinematic", true}},
                                  {{"type", "BoxCollider"}, {"size", {2, 0.5, 1}}}},
                                 {P::Obj("Door", {0, 0, 0.6}, {{{"type", "BoxCollider"}, {"size", {0.6, 0.4, 0.1}}}})}));
        // The target group stands where the load is; it is no part of the load's body (a pick
        // on a body's child reports the body).
        objects.push_back(P::Obj("Targets", {0, 2, 0}, Json::array(),
                                 {P::Layered(P::Obj("P0", {-0.8, 0.4, 0}, {point}), "SuckerPos"),
                                  P::Layered(P::Obj("P1", {0.8, 0.4, 0}, {point}), "SuckerPos"),
                                  P::Layered(P::Obj("P2", {0, 0.4, 0.6}, {point}), "SuckerPos")}));
        // The wall's near face is at z 1.4 and Door ends at z 0.65, so the wall is a backdrop that
        // the load does not touch where it stands.
        objects.push_back(
            P::Layered(P::Obj("Wall", {0, 3, 1.5}, {{{"type", "BoxCollider"}, {"size", {20, 20, 0.2}}}}), "Bg"));
        objects.push_back(P::Input("Input"));
        if (heightMarker)
            objects.push_back(P::Obj("Marker", {0, 0, 0}, {{{"type", "TargetXiPanPos"}, {"offsetHeight", 0.2}}}));
        objects.push_back(P::Obj("Cams", {0, 0, 0}, Json::array(), {P::Obj("Hang", {0, 4, -10}), P::Obj("Balance", {0, 3, -8})}));
        objects.push_back(P::MainCamera("Main Camera", {0, 5, -12}));
        // The order of the levers matters: lever i drives rope i, so they are listed in the same
        // order as ropeList.
        objects.push_back(P::OptionFloor({{"Lever_0", {-0.5f, 0, 0}}, {"Lever_1", {0.5f, 0, 0}}}));
        objects.push_back(P::UiRoot({"MainPanel", "OverPanel", "AwardPanel"}));
        return P::Scene(objects);
    }
};

class GameManagerTest : public LevelSceneTest {
protected:
    // Can be called several times in one test, as the tables of cases do; each call looks up the
    // controller of the scene just loaded, so use the newest reference. Recording begins after
    // loading, and events raised during the load itself are not in the lists.
    GameManager& Load(const LevelScene& level = {}) {
        LoadLevel(level.Text());
        GameManager* gm = GameManager::Instance();
        EXPECT_NE(gm, nullptr);
        RecordEvents();
        Frames(2);  // scene start and a settled first frame
        return *gm;
    }

    int LevelId() { return GameData::Instance()->levelId; }
    // Reads the panel's own active flag. The lookup is used unchecked, so the name must be one of
    // the three panels that the scene builds.
    bool PanelShown(const std::string& name) { return engine->FindByPath("/UIRoot/" + name)->ActiveSelf(); }

    /// What the input does for a drag that ends on a target point.
    void Attach(const std::string& cup, const std::string& point) {
        // The tool is picked, attached and let go in the order a drag does it, with a frame in
        // between for the controller to react. Neither pointer nor camera is involved, so it works
        // before the view has settled.
        Gm().SetCurrentRopeAndSucker(true, &T(cup), false);
        Frames(1);
        Gm().AttachRopeSuckerToTargetPos(&T(point));
        Gm().SetCurrentRopeAndSucker(false, &T(cup), false);
        Frames(1);
    }
    /// Start, both cups attached (cup 1 on `point1`), the load released and settled.
    void StartAndAttach(const std::string& point1 = "/Targets/P1") {
        // Returns one frame after the second attach, while the load is still held. The release
        // follows within about half a second, so tests that need a hanging load run some 90 to 120
        // frames more.
        Gm().TriggerStartBtn();
        Frames(1);
        Attach("/Rig/Cup_0", "/Targets/P0");
        Attach("/Rig/Cup_1", point1);
    }
    /// Holds the load still (kinematic) at a tilt of `tilt` degrees and a height `y`.
    void PoseLoad(float tilt, float y = 2) {
        // Kinematic keeps gravity and the ropes from moving the load between the pose and the
        // judgement. Before the last attach this sets the tilt that progress starts from. A pose
        // meant to last must come after the release, which switches kinematic off again. Position
        // x and z return to 0, so a test that wants another place sets it after this call.
        auto* body = engine->FindByPath("/Car")->GetComponent<Rigidbody>();
        body->isKinematic = true;
        T("/Car").SetPosition({0, y, 0});
        T("/Car").SetEulerAngles({tilt, 0, tilt});  // tilt = mean of the folded x and z
    }
    // With the default para of 0 the lever is held but the rope keeps its length, which starts the
    // judgement without moving anything. Positive values lengthen the rope, negative ones shorten
    // it, and 1 is full speed.
    void PressLever(int i, float para = 0) {
        Gm().SetCurrentOptionSelectState(true, &T("/OptionFloor/Desk/Lever_" + std::to_string(i)));
        Gm().ropeLengthChangePara = para;
    }
    void ReleaseLever() { Gm().SetCurrentOptionSelectState(false, nullptr); }
};

// [SECTION] State machine

TEST_F(GameManagerTest, StartAttachAndLeversWalkTheStatesRaisingOnEveryAssignment) {
    GameManager& gm = Load();
    EXPECT_EQ(gm.GameState(), State::BeforeStart);
    EXPECT_TRUE(PanelShown("MainPanel"));
    EXPECT_FALSE(T("/Targets").gameObject().ActiveSelf()) << "targets hidden until the start button";

    gm.TriggerStartBtn();
    EXPECT_EQ(gm.GameState(), State::Game);
    EXPECT_TRUE(T("/Targets").gameObject().ActiveSelf());
    gm.TriggerStartBtn();  // a second press is not a second start
    // A single entry shows that the second press did not even assign the state again, since every
    // assignment is recorded.
    EXPECT_EQ(states, std::vector<State>{State::Game});

    Attach("/Rig/Cup_0", "/Targets/P0");
    EXPECT_EQ(gm.GameState(), State::Game) << "one of two tools attached";
    EXPECT_FALSE(T("/Targets/P0").gameObject().ActiveSelf()) << "an occupied point is hidden";
    Attach("/Rig/Cup_1", "/Targets/P1");
    EXPECT_EQ(gm.GameState(), State::OptionFloor);
    EXPECT_EQ(gm.currentFinishRopeNum, 2);

    // The same value again is still an assignment and is announced.
    gm.SetGameState(State::OptionFloor);
    EXPECT_EQ(states, (std::vector<State>{State::Game, State::OptionFloor, State::OptionFloor}));

    // The load is let go 0.2 s after the floor rises and gets its release mass 0.3 s later.
    auto* car = engine->FindByPath("/Car")->GetComponent<Rigidbody>();
    EXPECT_TRUE(car->isKinematic);
    // At 1/60 s a frame, 15 frames are 0.25 s, just past the release at 0.2 s. The 20 after that
    // bring it to 0.58 s, past the mass change at 0.5 s.
    Frames(15);
    EXPECT_FALSE(car->isKinematic);
    Frames(20);
    EXPECT_FLOAT_EQ(car->mass, 10);
}

TEST_F(GameManagerTest, ScriptInvokeStartsTheLevelAndTheExitLineNamesTheState) {
    Load();
    std::vector<std::string> errors;
    // One call that works at frame 3, then three at frame 4 that each go wrong differently: an
    // argument of the wrong kind, an unknown method and an unknown object. All four parse, so the
    // mistakes can only surface when the frame is applied.
    auto script = InputScript::Parse(
        R"({"frame": 3, "invoke": "/Level", "component": "GameManager", "method": "TriggerStartBtn"}
{"frame": 4, "invoke": "/Level", "component": "GameManager", "method": "ForceFailed", "arg": 7}
{"frame": 4, "invoke": "/Level", "component": "GameManager", "method": "NoSuchMethod"}
{"frame": 4, "invoke": "/Nowhere", "component": "GameManager", "method": "Revive"})",
        "win.jsonl", errors);
    ASSERT_TRUE(script) << errors[0];
    EXPECT_TRUE(script->ApplyFrame(*engine, 3).empty());
    EXPECT_EQ(headless::ExitFields(*engine)["state"], "Game");
    auto problems = script->ApplyFrame(*engine, 4);
    ASSERT_EQ(problems.size(), 3u);
    // Problems are listed in the order of the script's lines, and one bad line does not stop the
    // next from being tried.
    EXPECT_NE(problems[0].find("true or false"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("NoSuchMethod"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("no such object"), std::string::npos) << problems[2];
    // The 7 was refused rather than taken as true, so the ForceFailed call was not made and the
    // level plays on.
    EXPECT_EQ(Gm().GameState(), State::Game);

    std::vector<std::string> parseErrors;
    // In contrast to the lines above, this one is refused while parsing: it has no component or
    // method, and its path has no leading slash.
    EXPECT_FALSE(InputScript::Parse(R"({"frame": 1, "invoke": "Level"})", "bad.jsonl", parseErrors));
}

TEST_F(GameManagerTest, RopeWithoutCursorKeepsTheOtherRopesOnTheirOwnCursors) {
    LevelScene level;
    level.cursorOnRope0 = false;
    // The load wins once its tilt is down to this many degrees. A tolerance below zero cannot be
    // reached, so the ropes may swing the load level without ending the test.
    level.gameManager["successParaOffset"] = -1;  // these attempts are never won by balance
    GameManager& gm = Load(level);
    EXPECT_TRUE(logs.Contains("wrong null cursor"));
    EXPECT_TRUE(logs.Contains("ropeList[0]"));
    // The rope without a cursor keeps an empty slot. Dropping it would move rope 1's cursor to
    // index 0, and lever 1 would no longer find its own rope.
    ASSERT_EQ(gm.ropeCursorList.size(), 2u);
    EXPECT_FALSE(gm.ropeCursorList[0]);
    EXPECT_EQ(gm.ropeCursorList[1].get(), engine->FindByPath("/Rig/Rope_1")->GetComponent<SimRopeCursor>());

    StartAndAttach();
    Frames(90);
    float before = engine->FindByPath("/Rig/Rope_1")->GetComponent<SimRope>()->RestLength();
    PressLever(1, 1);
    Frames(30);
    float after = engine->FindByPath("/Rig/Rope_1")->GetComponent<SimRope>()->RestLength();
    // 30 frames are half a second, and 0.8 units a second for that long is 0.4. The tolerance of
    // 0.03 leaves room for about two frames of travel, 0.013 each.
    EXPECT_NEAR(after - before, 0.8f * 0.5f, 0.03f) << "lever 1 lengthens rope 1 at plugSpeed";
}

TEST_F(GameManagerTest, LeverBeyondTheRopesDrivesNothing) {
    LevelScene level;
    // One rope and one tool remain while the option floor still has two levers, so lever 1 has no
    // partner. The level is still playable: a single attach is enough to reach the option floor.
    level.gameManager["ropeList"] = {"/Rig/Rope_0"};
    level.gameManager["suckerTransList"] = {"/Rig/Cup_0"};
    GameManager& gm = Load(level);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Scenes/Scene_1.json: /OptionFloor: OptionFloor.optionSelectTransList"));
    gm.TriggerStartBtn();
    Frames(1);
    Attach("/Rig/Cup_0", "/Targets/P0");
    ASSERT_EQ(gm.GameState(), State::OptionFloor);
    PressLever(1, 1);
    Frames(2);
    EXPECT_FALSE(gm.isNeedUpdateRopeLengthByOptionSelect);
    EXPECT_FALSE(gm.isStartSuccessOrFailCheck) << "no judgement starts from a lever without a rope";
}

TEST_F(GameManagerTest, BrokenListsAreLoggedAtSceneStartAsTheValidatorNamesThem) {
    // Each case breaks one field of an otherwise good level, and the expected text pins down the
    // file, the object and the field, so the wording of the log line is part of what is tested.
    struct Case {
        const char* what;
        std::function<void(Json&)> breakIt;
        const char* line;  // error line fragment: file, object path, field
    };
    const std::vector<Case> cases = {
        {"no balance view", [](Json& gm) { gm.erase("cameraPos_banlance"); },
         "Scenes/Scene_1.json: /Level: GameManager.cameraPos_banlance: not set"},
        {"one tool for two ropes", [](Json& gm) { gm["suckerTransList"] = Json::array({"/Rig/Cup_0"}); },
         "Scenes/Scene_1.json: /Level: GameManager.suckerTransList: 1 tools for 2 ropes"},
        {"wrong point out of range", [](Json& gm) { gm["wrong_index_list"] = Json::array({5}); },
         "Scenes/Scene_1.json: /Level: GameManager.wrong_index_list[0]: 5 is not an index of suckerPosTransList"},
    };
    for (const Case& c : cases) {
        // Without this, a line logged by an earlier case could satisfy a later one. The level is
        // built anew for the same reason, so that the breakages do not add up.
        logs.Clear();
        LevelScene level;
        c.breakIt(level.gameManager);
        Load(level);
        EXPECT_TRUE(logs.Contains(LogLevel::Error, c.line)) << c.what;
    }
}

TEST_F(GameManagerTest, PointerDragsAttachBothToolsAndALeverLengthensItsRope) {
    LevelScene level;
    level.gameManager["successParaOffset"] = -1;  // this attempt is never won by balance
    GameManager& gm = Load(level);
    gm.TriggerStartBtn();
    // Screen positions are worked out from the camera as it stands at that moment. Dragging while
    // it still moves would send the finger to places that no longer match the points.
    Frames(70);  // the camera has reached the attaching view
    Camera* main = Camera::Main();
    ASSERT_NE(main, nullptr);
    auto screen = [](Camera* cam, Vec3 world) {
        Vec3 p = cam->WorldToScreenPoint(world);
        return Vec2{p.x, p.y};
    };
    auto drag = [&](const std::string& cup, const std::string& point) {
        // Both ends are computed when the drag starts. The finger stops 101 pixels below the
        // point: for a point at y 400 it goes to y 299, and the tool held above it lands on 400.
        const Vec2 from = screen(main, T(cup).Position());
        // The tool goes 101 pixels above the finger.
        const Vec2 to = screen(main, T(point).Position()) - Vec2{0, 101};
        // Down, two moves and up get a frame each, so the game sees a drag in progress and not one
        // jump that begins and ends in the same frame.
        engine->input().FeedPointerDown(from);
        Frames(1);
        engine->input().FeedPointerMove((from + to) * 0.5f);
        Frames(1);
        engine->input().FeedPointerMove(to);
        Frames(1);
        engine->input().FeedPointerUp(to);
        Frames(1);
    };
    drag("/Rig/Cup_0", "/Targets/P0");
    EXPECT_EQ(gm.currentFinishRopeNum, 1);
    EXPECT_EQ(gm.rightSuckPosIndex_SuckDic.count(0), 1u);
    drag("/Rig/Cup_1", "/Targets/P1");
    ASSERT_EQ(gm.GameState(), State::OptionFloor);
    Frames(90);  // the desk is up, the load hangs

    auto* rope0 = engine->FindByPath("/Rig/Rope_0")->GetComponent<SimRope>();
    const float before = rope0->RestLength();
    // The levers are drawn by the option floor's own camera, so their screen position has to come
    // from that one; the main camera would give a different spot.
    Camera* option = engine->FindByPath("/OptionFloor/CamObj")->GetComponent<Camera>();
    const Vec2 lever = screen(option, T("/OptionFloor/Desk/Lever_0").Position());
    engine->input().FeedPointerDown(lever);
    Frames(1);
    engine->input().FeedPointerMove(lever + Vec2{0, 140});  // past the full tilt: lengthen at full speed
    Frames(60);
    engine->input().FeedPointerUp(lever + Vec2{0, 140});
    Frames(1);
    // 60 frames at 0.8 units a second make 0.8. The tolerance covers about three frames, for the
    // frames around the press and the release.
    EXPECT_NEAR(rope0->RestLength() - before, 0.8f, 0.05f) << "a second at full lever";
    EXPECT_FALSE(gm.isNeedUpdateRopeLengthByOptionSelect);
}

// [SECTION] Judgements

TEST_F(GameManagerTest, BalanceProgressFollowsTheTiltFromItsStartValue) {
    // 20° when the last tool attaches, 8° tolerance: start value 12; 14° is half way; 8° wins.
    GameManager& gm = Load();
    // Progress is 1 − (tilt − 8) / 12 here, where 12 is the start tilt of 20 less the tolerance of
    // 8. So 14° gives 1 − 6/12 = 0.5, 26° gives 1 − 18/12 = −0.5, and 8° gives 1.
    gm.TriggerStartBtn();
    Frames(1);
    Attach("/Rig/Cup_0", "/Targets/P0");
    // The pose belongs between the two attaches, because the start value is measured when the last
    // tool goes on.
    PoseLoad(20);
    Attach("/Rig/Cup_1", "/Targets/P1");
    EXPECT_NEAR(gm.offset_init_angle, 12, 1e-3);
    Frames(100);  // past the release

    PoseLoad(14);
    // Clearing first makes sure that the value read below comes from the judged frame and not from
    // an earlier report.
    progress.clear();
    PressLever(0);
    Frames(1);
    ASSERT_FALSE(progress.empty());
    EXPECT_NEAR(progress.back(), 0.5f, 1e-3);
    ReleaseLever();
    PoseLoad(26);
    Frames(1);
    EXPECT_NEAR(progress.back(), -0.5f, 1e-3) << "the judgement runs on with no lever held, below 0 too";
    EXPECT_EQ(gm.GameState(), State::OptionFloor);

    PoseLoad(8);
    Frames(1);
    EXPECT_EQ(gm.GameState(), State::Success);
    EXPECT_FLOAT_EQ(progress.back(), 1);
    EXPECT_EQ(Count(Cue::SureOver), 1);
}

TEST_F(GameManagerTest, LoadAttachedInsideTheToleranceWinsOnTheFirstJudgedFrame) {
    GameManager& gm = Load();
    gm.TriggerStartBtn();
    Frames(1);
    Attach("/Rig/Cup_0", "/Targets/P0");
    // Dividing by a start value of −3 would turn the progress upside down, which is why this case
    // is judged as all or nothing: 12° is outside the tolerance and gives 0, 6° is inside and
    // wins.
    PoseLoad(5);  // start value 5 − 8 < 0: no division, progress is 1 or 0
    Attach("/Rig/Cup_1", "/Targets/P1");
    Frames(100);
    PoseLoad(12);
    PressLever(0);
    Frames(1);
    EXPECT_EQ(progress.back(), 0.0f);
    EXPECT_EQ(gm.GameState(), State::OptionFloor);
    PoseLoad(6);
    Frames(1);
    EXPECT_EQ(gm.GameState(), State::Success);
}

TEST_F(GameManagerTest, HeightJudgementNeedsBothHalves) {
    // Start: tilt 20 (start value 12) and 2 units over the marker (start value 1.8).
    struct Case {
        float tilt, height;
        bool wins;
    };
    // The first three rows miss one half each: height not lowered at all, tilt not levelled at
    // all, and height only half way. The last two win, one exactly on both limits and one inside
    // both, so the limits themselves count as reached.
    const Case cases[] = {{8, 2.0f, false}, {20, 0.2f, false}, {8, 1.1f, false}, {8, 0.2f, true}, {2, 0.1f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("tilt " + std::to_string(c.tilt) + " height " + std::to_string(c.height));
        // The recorded lists still hold the previous case's events, and a success left there would
        // blur this one.
        states.clear();
        progress.clear();
        LevelScene level;
        level.heightMarker = true;
        GameManager& gm = Load(level);
        ASSERT_TRUE(gm.isXiPanNewSuccessJudge);
        // The load is at height 2, the marker at 0 with an offset of 0.2, which leaves 1.8. This
        // value is there right after loading, while the tilt's start value waits for the last
        // attach.
        EXPECT_NEAR(gm.offset_init_height, 1.8f, 1e-3);
        gm.TriggerStartBtn();
        Frames(1);
        Attach("/Rig/Cup_0", "/Targets/P0");
        PoseLoad(20);
        Attach("/Rig/Cup_1", "/Targets/P1");
        EXPECT_TRUE(T("/Marker").gameObject().ActiveSelf()) << "the marker shows with the levers";
        Frames(100);
        PoseLoad(c.tilt, c.height);
        PressLever(0);
        Frames(1);
        EXPECT_EQ(gm.GameState() == State::Success, c.wins);
        // Each half runs from 0 at its start value to 1 at its limit, and the bar shows their
        // mean. For tilt 8 at height 1.1 that is (1 + 0.5) / 2 = 0.75, so a bar can be well filled
        // without a win.
        const float balance = 1 - (std::max(c.tilt, 0.0f) - 8) / 12;
        const float lowering = 1 - (c.height - 0.2f) / 1.8f;
        if (!c.wins) {
            EXPECT_NEAR(progress.back(), (balance + lowering) / 2, 1e-3);
            EXPECT_FALSE(gm.isAleadyNotHide) << "past 0.1 the marker stops blinking";
        }
    }
}

// [SECTION] Outcome latch

TEST_F(GameManagerTest, OneOutcomePerAttemptAndOneLevelAdvancePerScene) {
    GameManager& gm = Load();
    // Read before the win, so the checks below count how far this one scene moves the level on,
    // whatever the profile began with.
    const int level = LevelId();
    StartAndAttach();
    Frames(100);
    PoseLoad(5);
    PressLever(0);
    Frames(1);
    ASSERT_EQ(gm.GameState(), State::Success);
    // The judgement once more while the load still hangs level: no second success.
    gm.CalOffsetAngle_Banlance();
    EXPECT_EQ(Count(State::Success), 1);
    // Counting the running sequences catches a doubled success before its effects show, as a
    // second one would open the panel and advance the level again.
    EXPECT_EQ(gm.RunningSequences("WaitShowSuccessPanel"), 1);

    // Late failure reports: the tilt watcher, the countdown, a wrong-rope timer.
    gm.ForceFailed(false);
    // The countdown arrives through the shared event, as it does in play, while the other reports
    // are direct calls. All of them find the attempt already decided and must leave the state, the
    // cue and the success sequence alone.
    Timer::TimeOverEvent.Invoke();
    gm.OptionFailed();
    gm.Revive();
    EXPECT_EQ(gm.GameState(), State::Success);
    EXPECT_EQ(Count(State::Failed), 0);
    EXPECT_EQ(Count(Cue::SureOver), 1);
    EXPECT_FALSE(gm.OnClickSkip()) << "a won level is not skipped";

    // Four seconds outlast the two-second wait for the success panel, so the level advance has
    // happened by the time it is checked.
    Frames(60 * 4);
    EXPECT_EQ(LevelId(), level + 1);
    EXPECT_TRUE(PanelShown("OverPanel"));
    // An interstitial finale after the success panel opens no second advance.
    GameBridge::CallBackEvent.Invoke(CallBackType::Inser_levelComplete, "");
    Frames(30);
    EXPECT_EQ(LevelId(), level + 1);
    EXPECT_EQ(Count(State::Success), 1);
    // The advance is spent once per scene, so asking for it directly is turned down as well.
    EXPECT_FALSE(gm.AdvanceLevelOnce());
}

TEST_F(GameManagerTest, GouZiGoalThenSuccessTriggerStartsOneSuccessSequence) {
    LevelScene level;
    level.gameManager["levelType"] = "GouZi";
    level.gameManager["moveTarPosTrans"] = "/Cams/Hang";  // any fixed point will do as the goal
    GameManager& gm = Load(level);
    const int levelBefore = LevelId();
    // The goal has to be in place before the last attach, because the start distance is measured
    // then.
    T("/Cams/Hang").SetPosition({0, 2, 10});  // 10 units from the load at attach time
    StartAndAttach();
    // 10 units less the 2 that count as arrived leave 8. At 6 units away the progress is therefore
    // 1 − (6 − 2) / 8 = 0.5, and at z 8.5 the load is 1.5 away, which is inside the 2 and wins.
    EXPECT_NEAR(gm.offset_init_angle, 8, 1e-3);
    Frames(100);
    auto* body = engine->FindByPath("/Car")->GetComponent<Rigidbody>();
    body->isKinematic = true;
    T("/Car").SetPosition({0, 2, 4});  // 6 units away: half way
    PressLever(0);
    Frames(1);
    EXPECT_NEAR(progress.back(), 0.5f, 1e-3);
    T("/Car").SetPosition({0, 2, 8.5f});
    Frames(1);
    ASSERT_EQ(gm.GameState(), State::Success);
    EXPECT_EQ(gm.RunningSequences("WaitShowSuccessPanel"), 1);

    // Reaching the goal has already won the level, so this second report may only switch off its
    // trigger object. A second sequence here would advance the level twice.
    gm.ForceSuccess(&T("/Cams/Balance"));  // the load then enters a success trigger
    EXPECT_FALSE(T("/Cams/Balance").gameObject().ActiveSelf()) << "the trigger still switches itself off";
    EXPECT_EQ(gm.RunningSequences("WaitShowSuccessPanel"), 1);
    EXPECT_EQ(Count(State::Success), 1);
    Frames(60 * 4);
    EXPECT_EQ(LevelId(), levelBefore + 1);
}

TEST_F(GameManagerTest, ReviveIsAcceptedOnlyAfterAFailure) {
    GameManager& gm = Load();
    // Before the start and during play there is nothing to revive, and both calls must leave the
    // state as it was.
    gm.Revive();
    EXPECT_EQ(gm.GameState(), State::BeforeStart);
    StartAndAttach();
    gm.Revive();
    EXPECT_EQ(gm.GameState(), State::OptionFloor);
    gm.ForceFailed(false);
    ASSERT_EQ(gm.GameState(), State::Failed);
    // Called in the same frame as the failure, long before the two-second wait for the failure
    // panel is over. The revive has to cancel that wait, or the panel would open over the new
    // attempt.
    gm.Revive();
    EXPECT_EQ(gm.GameState(), State::ReviveState);
    gm.Revive();  // a second revive while the first restores
    EXPECT_EQ(Count(State::ReviveState), 1);
    // 70 frames are 1.17 s, enough for the restore to finish and hand the level back to Game.
    Frames(70);
    EXPECT_EQ(gm.GameState(), State::Game);
    EXPECT_FALSE(PanelShown("OverPanel")) << "the failure panel of the first attempt never opens";
    // The revived attempt is a new one: it can fail again.
    Attach("/Rig/Cup_0", "/Targets/P0");
    Attach("/Rig/Cup_1", "/Targets/P1");
    gm.ForceFailed(false);
    EXPECT_EQ(gm.GameState(), State::Failed);
    EXPECT_EQ(Count(State::Failed), 2);
}

TEST_F(GameManagerTest, SkipAfterAFailureTurnsItIntoOneWin) {
    LevelScene level;
    level.gameManager["successParaOffset"] = -1;  // this attempt is never won by balance
    GameManager& gm = Load(level);
    const int levelBefore = LevelId();
    StartAndAttach("/Targets/P2");
    gm.OptionFailed();
    ASSERT_EQ(gm.GameState(), State::Failed);
    // Half a second into the two-second wait, so the failure panel's sequence is still running
    // when the skip arrives and has to be stopped by it.
    Frames(30);
    // The main panel's skip reward: the per-frame switches go off, the failure panel stays shut.
    ASSERT_TRUE(gm.OnClickSkip());
    // The skip only stops the attempt; setting the state and advancing the level are left to the
    // caller, in this order. That is why AdvanceLevelOnce can still return true after it.
    gm.SetGameState(State::Success);
    EXPECT_TRUE(gm.AdvanceLevelOnce());
    // With the half second before, this goes well past the two seconds after which the panel would
    // have opened.
    Frames(60 * 3);
    EXPECT_FALSE(gm.IsFailedPanelShown());
    EXPECT_EQ(gm.RunningSequences("WaitShowFailedPanel"), 0);
    EXPECT_FALSE(gm.OnClickSkip()) << "a second skip (result panel) does not advance again";
    EXPECT_FALSE(gm.AdvanceLevelOnce());
    EXPECT_EQ(LevelId(), levelBefore + 1);
    // The state is now Success, so the earlier failure no longer opens the way to a revive.
    gm.Revive();
    EXPECT_EQ(gm.GameState(), State::Success);
}

TEST_F(GameManagerTest, AHookLevelThatWantsItLevelWinsAtTheGoalOnlyOnceItHangsLevel) {
    LevelScene level;
    level.gameManager["levelType"] = "GouZi";
    level.gameManager["moveTarPosTrans"] = "/Cams/Hang";
    // Arriving is no longer enough with this set: the load must also hang within
    // successParaOffset, 10° here.
    level.gameManager["isNeedLevelAtGoal"] = true;
    level.gameManager["successParaOffset"] = 10;
    GameManager& gm = Load(level);
    T("/Cams/Hang").SetPosition({0, 2, 10});
    StartAndAttach();
    Frames(100);
    // The pose comes first because it puts the load back at z 0; the next line then moves it to 1
    // unit from the goal. At 30° it is at the goal but far outside the 10°.
    PoseLoad(30);
    T("/Car").SetPosition({0, 2, 9});  // at the goal, dangling askew
    PressLever(0);
    Frames(30);
    EXPECT_EQ(gm.GameState(), State::OptionFloor) << "at the goal but not level: not rescued";
    // The bar is held at 0.9 although the distance alone would fill it, so the player can see that
    // something is still missing.
    EXPECT_NEAR(progress.back(), 0.9f, 1e-4f) << "the bar stops short of full";
    PoseLoad(6);
    T("/Car").SetPosition({0, 2, 9});
    Frames(1);
    EXPECT_EQ(gm.GameState(), State::Success);
}

TEST_F(GameManagerTest, EveryWatcherNamesWhatLostTheLevel) {
    struct Case {
        const char* what;
        std::function<void(GameManager&)> lose;
        FailReason reason;
    };
    // The first row does nothing on purpose: lever 1 is pressed on the wrong rope for every case,
    // and holding it is what loses that one. The other two fail at once, before the hold can.
    const Case kCases[] = {
        {"wrong rope held too long", [](GameManager&) {}, FailReason::Trap},
        {"countdown", [](GameManager&) { Timer::TimeOverEvent.Invoke(); }, FailReason::Time},
        {"an entry point that says nothing", [](GameManager& gm) { gm.OptionFailed(); }, FailReason::None},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LevelScene level;
        level.gameManager["successParaOffset"] = -1;
        GameManager& gm = Load(level);
        StartAndAttach("/Targets/P2");
        Frames(100);
        PressLever(1);
        c.lose(gm);
        // Six seconds let the five-second hold run out in every case. For the countdown and the
        // silent entry point this also shows that a later trap does not replace the reason
        // recorded first, not even when that reason is None.
        Frames(60 * 6);
        EXPECT_EQ(gm.GameState(), State::Failed);
        EXPECT_EQ(gm.failReason, c.reason);
    }
}

// [SECTION] Failure

TEST_F(GameManagerTest, WrongRopeFailsAfterFiveSecondsOfOnePress) {
    LevelScene level;
    level.gameManager["successParaOffset"] = -1;  // this attempt is never won by balance
    GameManager& gm = Load(level);
    StartAndAttach("/Targets/P2");
    EXPECT_EQ(gm.wrongSuckPosIndex_SuckDic.count(2), 1u);
    // Point 2 is entered in both dictionaries, so code that counts right tools must not take an
    // entry there as proof that the point is harmless.
    EXPECT_EQ(gm.rightSuckPosIndex_SuckDic.count(2), 1u) << "a first-group wrong point also counts as right";
    Frames(100);
    PressLever(1);
    // 290 frames stop just short of five seconds, and letting go starts the count afresh: the next
    // press lasts 299 frames, 4.98 s, without failing. Were the presses added up, it would fail
    // almost at once. Three frames more make 5.03 s.
    Frames(290);  // 4.83 s
    ReleaseLever();
    Frames(60);
    EXPECT_EQ(gm.GameState(), State::OptionFloor);
    PressLever(0);  // a right rope may be held as long as the player likes
    // 400 frames are 6.67 s, longer than the wrong rope's limit.
    Frames(400);
    ReleaseLever();
    EXPECT_EQ(gm.GameState(), State::OptionFloor);
    PressLever(1);
    Frames(299);
    EXPECT_EQ(gm.GameState(), State::OptionFloor);
    Frames(3);
    EXPECT_EQ(gm.GameState(), State::Failed);
    EXPECT_EQ(Count(Cue::SureOver), 1);
}

TEST_F(GameManagerTest, WrongRopeShortenedBelowItsLimitFailsOnce) {
    LevelScene level;
    // At 60 units a second a frame moves the rope by 1, so it passes the limit within a few
    // frames, well before the five-second hold could fail the level instead.
    level.gameManager["plugSpeed"] = 60;  // a metre per frame at full lever
    level.gameManager["failedRopeLengthList"] = {5.5};
    level.gameManager["successParaOffset"] = -1;  // these attempts are never won by balance
    GameManager& gm = Load(level);
    StartAndAttach("/Targets/P2");
    Frames(100);
    auto* rope1 = engine->FindByPath("/Rig/Rope_1")->GetComponent<SimRope>();
    ASSERT_GT(rope1->RestLength(), 7.0f);
    PressLever(1, 1);  // lengthening never fails by length
    Frames(3);
    EXPECT_EQ(gm.GameState(), State::OptionFloor);
    // Turns the same press around instead of starting a new one, so its hold timer keeps running
    // and can be checked after the failure.
    gm.ropeLengthChangePara = -1;
    int frames = 0;
    // The cap ends the loop if the rope does not fail, and the assertion below then reports it.
    while (gm.GameState() != State::Failed && frames < 20) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(gm.GameState(), State::Failed);
    EXPECT_LT(rope1->RestLength(), 5.5f);
    // One step is 1 unit, so a failure in the very frame of crossing leaves the rope no shorter
    // than 4.5; the extra 0.01 is for rounding.
    EXPECT_GT(rope1->RestLength(), 5.5f - 1.01f) << "it fails in the frame the rope passes its limit";
    Frames(60 * 5);
    EXPECT_EQ(Count(State::Failed), 1) << "the five-second timer of that press is gone with the failure";
    EXPECT_EQ(Count(Cue::SureOver), 1);
}

TEST_F(GameManagerTest, FailureLetsTheLoadFallWhileWrongToolsKeepTheirLooseParts) {
    LevelScene level;
    level.gameManager["successParaOffset"] = -1;  // this attempt is never won by balance
    GameManager& gm = Load(level);
    StartAndAttach("/Targets/P2");
    Frames(120);
    const float carY = T("/Car").Position().y;
    const float doorY = T("/Car/Door").Position().y;
    gm.OptionFailed();
    Frames(1);
    // The path tells whether the part came off: at the root it is free, under /Car it still
    // belongs to the load.
    GameObject* door = engine->FindByPath("/Door");
    ASSERT_NE(door, nullptr) << "the loose part left the load";
    EXPECT_NE(door->GetComponent<Rigidbody>(), nullptr);
    auto* joint = engine->FindByPath("/Rig/Cup_1")->GetComponent<FixedJoint>();
    ASSERT_NE(joint, nullptr);
    // Cup 1 sat on the wrong point, so its joint moves from the load to Door. Cup 0 sat on a right
    // one and loses its joint, which leaves nothing to hold the load.
    EXPECT_EQ(joint->connectedBody.get(), door->GetComponent<Rigidbody>());
    EXPECT_EQ(engine->FindByPath("/Rig/Cup_0")->GetComponent<FixedJoint>(), nullptr) << "a right tool lets go";
    Frames(60);
    EXPECT_LT(T("/Car").Position().y, carY - 3) << "the load falls";
    EXPECT_GT(door->transform().Position().y, doorY - 1) << "the wrong tool's rope keeps the loose part";
    EXPECT_FALSE(PanelShown("OverPanel"));
    // One frame and 60 more make about 1.02 s, still short of the panel's two seconds; these 61
    // bring it to 2.03 s.
    Frames(61);
    EXPECT_TRUE(PanelShown("OverPanel"));
}

TEST_F(GameManagerTest, TiltWatcherFailureKeepsEveryToolAttached) {
    LevelScene level;
    level.gameManager["successParaOffset"] = -1;  // this attempt is never won by balance
    GameManager& gm = Load(level);
    StartAndAttach("/Targets/P2");
    Frames(100);
    auto* car = engine->FindByPath("/Car")->GetComponent<Rigidbody>();
    ASSERT_EQ(gm.suckerTransList.size(), 2u);
    // Unlike OptionFailed in the test above, this failure leaves all joints as they are, even the
    // one on the wrong point.
    gm.ForceFailed(false);
    // Right after the failure, and still once the failure panel is up.
    for (int frames : {1, 130}) {
        Frames(frames);
        SCOPED_TRACE(frames);
        for (const auto& tool : gm.suckerTransList) {
            auto* joint = tool->gameObject().GetComponent<FixedJoint>();
            ASSERT_NE(joint, nullptr) << tool->gameObject().Path() << " let go";
            EXPECT_TRUE(joint->IsHolding()) << tool->gameObject().Path();
            // Both tools must hold the load itself. A joint that had gone over to Door would still
            // be holding, but would mean the loose part had been torn off.
            EXPECT_EQ(joint->connectedBody.get(), car) << tool->gameObject().Path() << " holds the load";
        }
        EXPECT_NE(engine->FindByPath("/Car/Door"), nullptr) << "the loose part stays on the load";
    }
    EXPECT_TRUE(PanelShown("OverPanel"));
}

// [SECTION] Revive

TEST_F(GameManagerTest, ReviveReturnsToGameWithTheRigRestored) {
    LevelScene level;
    level.gameManager["successParaOffset"] = -1;  // this attempt is never won by balance
    GameManager& gm = Load(level);
    // Where the scene file puts them.
    const Vec3 carStart = {0, 2, 0};
    // The load's position plus Door's own offset of 0.6 in z. These places are written out rather
    // than read from the level, so the restore is compared with the scene and not with what the
    // controller remembered.
    const Vec3 doorStart = {0, 2, 0.6f};
    const Vec3 cup0Start = {-1.5f, 5, 0};
    const Vec3 cup1Start = {1.5f, 5, 0};
    auto* rope0 = engine->FindByPath("/Rig/Rope_0")->GetComponent<SimRope>();
    // Measured before any tool is attached, because this is the length the revive has to bring
    // back.
    const float rope0Start = rope0->RestLength();
    StartAndAttach("/Targets/P2");
    Frames(100);
    gm.OptionFailed();
    Frames(60);  // the load has fallen, the door hangs on cup 1

    gm.Revive();
    EXPECT_EQ(gm.GameState(), State::ReviveState);
    // The tool is back within the call itself, before another frame runs, and is kinematic so that
    // the rope cannot pull it away during the restore.
    EXPECT_NEAR(Vec3::Distance(T("/Rig/Cup_0").Position(), cup0Start), 0, 0.01f);
    EXPECT_TRUE(engine->FindByPath("/Rig/Cup_0")->GetComponent<Rigidbody>()->isKinematic);
    // Entries left over from the failed attempt would count as tools already attached, and the new
    // attempt could reach the levers too early.
    EXPECT_TRUE(gm.wrongSuckPosIndex_SuckDic.empty() && gm.rightSuckPosIndex_SuckDic.empty());
    EXPECT_EQ(gm.currentFinishRopeNum, 0);
    Frames(62);
    ASSERT_EQ(gm.GameState(), State::Game);
    EXPECT_FALSE(PanelShown("OverPanel"));
    GameObject* door = engine->FindByPath("/Car/Door");
    ASSERT_NE(door, nullptr) << "the loose part is back on the load";
    // The body that Door got when it broke off has to go again; with one of its own it would not
    // move as part of the load.
    EXPECT_EQ(door->GetComponent<Rigidbody>(), nullptr);
    EXPECT_NEAR(Vec3::Distance(door->transform().Position(), doorStart), 0, 0.05f);
    EXPECT_NEAR(Vec3::Distance(T("/Car").Position(), carStart), 0, 0.05f);
    EXPECT_TRUE(engine->FindByPath("/Car")->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_NEAR(rope0->RestLength(), rope0Start, 1e-4);
    // The tolerance is wider than for the other objects because this tool is free again by now, as
    // the next line checks, and may already sway a little on its rope.
    EXPECT_NEAR(Vec3::Distance(T("/Rig/Cup_1").Position(), cup1Start), 0, 0.1f);
    EXPECT_FALSE(engine->FindByPath("/Rig/Cup_1")->GetComponent<Rigidbody>()->isKinematic);
    for (const char* p : {"/Targets/P0", "/Targets/P1", "/Targets/P2"})
        EXPECT_TRUE(T(p).gameObject().ActiveInHierarchy()) << p;

    // No timer of the failed attempt reaches into the revived one.
    Frames(60 * 6);
    // Six seconds are longer than the two-second panel wait and the five-second hold, so a timer
    // that had survived the revive would have shown itself.
    EXPECT_EQ(gm.GameState(), State::Game);
    EXPECT_EQ(Count(State::Failed), 1);
    // The revived attempt plays to a win.
    gm.successParaOffset = 8;
    Attach("/Rig/Cup_0", "/Targets/P0");
    Attach("/Rig/Cup_1", "/Targets/P1");
    ASSERT_EQ(gm.GameState(), State::OptionFloor);
    Frames(100);
    PoseLoad(3);
    PressLever(0);
    Frames(1);
    EXPECT_EQ(gm.GameState(), State::Success);
}

}  // namespace
}  // namespace hoist::test
