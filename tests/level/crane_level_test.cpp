// Crane levels in a small real scene: the crane's steering limits, the target judgement inside
// and outside the markers, the put-down sequences on and off target (step 1, step change,
// step 2, the clamp, the second pass, a second crane), the crane success and the crane revive.
//
//   crane turret at the origin; the rope hangs from the arm tip (0, 6, 0) to the frame "Kuang"
//   (kinematic until released, tag "kuang") at (0, 3, 0); its child 0 is the seat
//   step-1 marker Tar_1 at (5, 0, 0) with the character Player on it; step-2 marker Tar_2 at
//   (-4, 0, 2); a "Death" zone around (-4, 0, -4); the walk-out point /Out at (-5, 0, 2)
//
// Sections: [SECTION] The crane scene, [SECTION] Steering, [SECTION] Target judgement,
//           [SECTION] Put-down sequences.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "level/crane_control.h"
#include "level/game_manager.h"
#include "level/rope_rig.h"
#include "platform/engine/input.h"
#include "platform/render/render.h"
#include "platform/physics/physics.h"
#include "platform/physics/rope.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "props/player_control.h"
#include "tests/support/level_scene.h"

namespace hoist::test {
namespace {

using Json = nlohmann::json;
using P = LevelParts;

// Shortens the shared builder's call and defaults components and children to empty arrays, so
// nested scene objects stay readable.
Json Obj(const std::string& name, Json pos, Json components = Json::array(), Json children = Json::array()) {
    return P::Obj(name, std::move(pos), std::move(components), std::move(children));
}

// [SECTION] The crane scene

struct CraneScene {
    Json gameManager = {{"type", "GameManager"},
                        {"levelType", "KuangZi"},
                        {"ropeList", {"/Rope"}},
                        {"car_rigi", "/Kuang"},
                        {"cameraPos_hang", "/Cams/Hang"},
                        {"cameraPos_banlance", "/Cams/Balance"},
                        {"tarPos_1", "/Targets/Tar_1"},
                        {"tarPos_2", "/Targets/Tar_2"},
                        {"playerControl", "/Player"},
                        {"finalPos_playerOut", "/Out"},
                        {"isNeedOut_point_1", true}};
    bool clamp = false;       // a JiaZiControl on the load
    bool stepExpand = false;  // a second pass with its own markers and character
    bool secondCrane = false; // ... steered with a second crane that carries a load of its own
    bool mate = false;        // a second character of the first pass, waiting beside the first

    /// A crane truck whose boom tip stands 6 units above its turret.
    static Json Crane(const std::string& name, Json pos, bool secondPass) {
        const std::string turret = "/" + name + "/Turret";
        Json crane = {{"type", "DiaoCarControl"},
                      {"rotateTrans", turret},
                      {"trans_stage_1", turret + "/A1"},
                      {"trans_stage_2", turret + "/A1/A2"},
                      {"trans_stage_3", turret + "/A1/A2/A3"}};
        if (secondPass) crane["isSecondPassCrane"] = true;
        return Obj(name, std::move(pos), Json::array({crane}),
                   {Obj("Turret", {0, 0, 0}, Json::array(),
                        {Obj("A1", {0, 0, 0}, Json::array(),
                             {Obj("A2", {0, 0, 0}, Json::array(),
                                  {Obj("A3", {0, 0, 0}, Json::array(), {Obj("Tip", {0, 6, 0})})})})})});
    }
    /// The rope from that crane's boom tip to its load.
    static Json CraneRope(const std::string& name, Json pos, const std::string& crane, const std::string& load) {
        return Obj(name, std::move(pos),
                   {{{"type", "SimRope"}, {"hangPoint", "/" + crane + "/Turret/A1/A2/A3/Tip"},
                     {"attachedTo", "/" + load}, {"attachPoint", {0, 1, 0}}},
                    {{"type", "SimRopeCursor"}},
                    {{"type", "Rope"}}});
    }

    std::string Text() const {
        Json load = Obj("Kuang", {0, 3, 0},
                        {{{"type", "Rigidbody"}, {"mass", 10}, {"isKinematic", true}, {"drag", 2}},
                         {{"type", "SimRopeBodyAdapter"}},
                         {{"type", "BoxCollider"}, {"center", {0, 0.05, 0}}, {"size", {1.2, 0.1, 1.2}}}},
                        {Obj("Seat", {0, 0.15, 0}), Obj("Jaw_L", {-0.5, 0, 0}), Obj("Jaw_R", {0.5, 0, 0})});
        load["tag"] = "kuang";
        if (clamp)
            load["components"].push_back(
                {{"type", "JiaZiControl"}, {"trans_left", "/Kuang/Jaw_L"}, {"tran_right", "/Kuang/Jaw_R"}});
        auto character = [](const std::string& name, Json pos) {
            Json o = Obj(name, pos,
                         {{{"type", "Rigidbody"}, {"isKinematic", true}},
                          {{"type", "CapsuleCollider"}, {"center", {0, 0.45, 0}}, {"radius", 0.17}, {"height", 0.8},
                           {"isTrigger", true}},
                          {{"type", "PlayerControl"}}});
            o["tag"] = "Player";
            return o;
        };
        auto marker = [](const std::string& name, Json pos) { return Obj(name, pos, {{{"type", "SuckerPos"}}}); };
        Json sea = Obj("Sea", {-4, 0, -4}, {{{"type", "BoxCollider"}, {"size", {3, 2, 3}}, {"isTrigger", true}}});
        sea["tag"] = "Death";
        Json objects = Json::array();
        objects.push_back(P::Profile());
        objects.push_back(P::Controller("Level", gameManager));
        objects.push_back(Crane("Crane", {0, 0, 0}, false));
        objects.push_back(CraneRope("Rope", {0, 6, 0}, "Crane", "Kuang"));
        objects.push_back(load);
        objects.push_back(Obj("Targets", {0, 0, 0}, Json::array(),
                              {marker("Tar_1", {5, 0, 0}), marker("Tar_2", {-4, 0, 2}), marker("Tar_3", {0, 0, 5}),
                               marker("Tar_4", {0, 0, -5})}));
        objects.push_back(character("Player", {5, 0, 0}));
        if (mate) objects.push_back(character("Player_Mate", {5.3, 0, 0}));
        objects.push_back(character("Player_New", {0, 0, 5}));
        objects.push_back(sea);
        objects.push_back(Obj("Out", {-5, 0, 2}, Json::array(), {Obj("P1", {0, 0, 0}), Obj("Stand", {-1, 0, 0})}));
        if (stepExpand) {
            Json expand = {{"type", "StepExpand"}, {"tar_1", "/Targets/Tar_3"}, {"tar_2", "/Targets/Tar_4"},
                           {"trans_came_hang", "/Cams/Hang"}, {"trans_came_balance", "/Cams/Balance"},
                           {"playerControl_new", "/Player_New"}};
            if (secondCrane) {
                expand["crane_new"] = "/CraneB";
                expand["load_new"] = "/KuangB";
                expand["rope_new"] = "/RopeB";
            }
            objects.push_back(Obj("Expand", {0, 0, 0}, Json::array({expand})));
        }
        if (secondCrane) {
            // A second crane beside the second pass's markers, its frame hanging still at (3, 3, 5).
            objects.push_back(Crane("CraneB", {3, 0, 5}, true));
            objects.push_back(CraneRope("RopeB", {3, 6, 5}, "CraneB", "KuangB"));
            Json loadB = Obj("KuangB", {3, 3, 5},
                             {{{"type", "Rigidbody"}, {"mass", 10}, {"isKinematic", true}, {"drag", 2}},
                              {{"type", "SimRopeBodyAdapter"}},
                              {{"type", "BoxCollider"}, {"center", {0, 0.05, 0}}, {"size", {1.2, 0.1, 1.2}}}},
                             {Obj("Seat", {0, 0.15, 0})});
            loadB["tag"] = "kuang";
            objects.push_back(loadB);
        }
        objects.push_back(Obj("Cams", {0, 0, 0}, Json::array(),
                              {Obj("Hang", {0, 8, -12}), Obj("Balance", {0, 9, -12})}));
        objects.push_back(P::MainCamera("Main Camera", {0, 8, -12}));
        const Vec3 button{0.6f, 0, 0};
        objects.push_back(P::OptionFloor({{"Lever", {-0.4f, 0, 0}}}, &button));
        objects.push_back(P::UiRoot({"MainPanel", "OverPanel"}));
        objects.push_back(P::Input("Input"));
        return P::Scene(objects);
    }
};

class CraneLevelTest : public LevelSceneTest {
protected:

    // With `start` false the level is loaded but not started, so a test can move the load first;
    // the starting distance is measured when the start button is triggered.
    GameManager& Load(const CraneScene& level = {}, bool start = true) {
        LoadLevel(level.Text());
        RecordEvents();
        Frames(2);
        // Taken by path once, while the character is still at the scene root. Seating it on the
        // load changes its path, so later access goes through this reference.
        player = engine->FindByPath("/Player")->GetComponent<PlayerControl>();
        if (start) {
            Gm().TriggerStartBtn();
            Frames(60);  // the load is released into its rope
        }
        return Gm();
    }

    DiaoCarControl& Crane() { return *DiaoCarControl::Instance(); }
    /// The first character (found wherever it rides now), or another one by its path.
    PlayerControl& Player(const std::string& path = "") {
        return path.empty() ? *player : *engine->FindByPath(path)->GetComponent<PlayerControl>();
    }
    // Goes through the stored reference, because "/Player" no longer finds the character once it
    // is seated.
    Rigidbody& PlayerBody() { return *player->gameObject().GetComponent<Rigidbody>(); }
    Rigidbody& Body(const std::string& path) { return *engine->FindByPath(path)->GetComponent<Rigidbody>(); }

    /// Holds the load at a world point, the arm tip 3 units above it (the rope just taut), and
    /// runs one judged frame of steering with the crane at rest.
    void JudgeAt(Vec3 p) {
        // The load and crane the lever works now (a second pass may have its own).
        Transform& load = *Gm().carTransForm;
        load.gameObject().GetComponent<Rigidbody>()->isKinematic = true;
        Gm().CurrentCrane()->rotateTrans->SetPosition({p.x, p.y - 3, p.z});
        load.SetPosition(p);
        Gm().rotate_diao_para = 0;
        Gm().length_diao_para = 0;
        Gm().SetCurrentOptionSelectState(true, &T("/OptionFloor/Desk/Lever"));
        Frames(1);
        Gm().SetCurrentOptionSelectState(false, nullptr);
    }
    /// Load over `p` (judged), then the put-down button.
    void PutDownAt(Vec3 p) {
        JudgeAt(p);
        Gm().OnClickBtn();
    }
    /// Runs frames until the state is `s` (at most `seconds`); true when it got there.
    bool WaitFor(State s, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && Gm().GameState() != s; ++i) Frames(1);
        return Gm().GameState() == s;
    }
    /// A completed, on-target step 1 (ends in step 2's OptionFloor); a clamp closes for 1 s more.
    void CompleteStep1(bool clamp = false) {
        PutDownAt({5, 3, 0});
        Seconds(4.2f + 1.2f + (clamp ? 1 : 0));
        ASSERT_EQ(Gm().GameState(), State::OptionFloor);
        ASSERT_TRUE(Gm().isInState_Step_2);
    }

    Ref<PlayerControl> player;
};

// [SECTION] Steering

TEST_F(CraneLevelTest, FullSidewaysLeverForTwoSecondsTurnsTheArmTenDegrees) {
    GameManager& gm = Load();
    gm.SetCurrentOptionSelectState(true, &T("/OptionFloor/Desk/Lever"));
    // Written straight to the manager in place of a pointer drag; 1 is the full deflection, which
    // turns the arm 5 degrees a second.
    gm.rotate_diao_para = 1;
    Seconds(2);
    gm.SetCurrentOptionSelectState(false, nullptr);
    EXPECT_NEAR(T("/Crane/Turret").LocalEulerAngles().y, 10, 0.05f);
    // Lifting the finger freezes the crane.
    Seconds(1);
    EXPECT_NEAR(T("/Crane/Turret").LocalEulerAngles().y, 10, 0.05f);
}

TEST_F(CraneLevelTest, TelescopeMovesTheSectionsInOrderAndStopsAtTheirLimits) {
    GameManager& gm = Load();
    // The sections extend towards negative z, so -3 is fully out and 0 fully in.
    auto z = [&](const char* path) { return T(path).LocalPosition().z; };
    gm.SetCurrentOptionSelectState(true, &T("/OptionFloor/Desk/Lever"));
    gm.length_diao_para = 1;
    Seconds(1);  // 2 units of section 1
    EXPECT_NEAR(z("/Crane/Turret/A1"), -2, 0.05f);
    EXPECT_FLOAT_EQ(z("/Crane/Turret/A1/A2"), 0);
    // At 2 units a second section 1 needs 1.5 s for its 3 units. After 4 s in total section 2 has
    // had 2.5 s, enough to be past -2.
    Seconds(3);  // section 1 reaches -3 (overshooting by at most one frame), then section 2 moves
    EXPECT_NEAR(z("/Crane/Turret/A1"), -3, 2.0f / 60 + 1e-4f);
    EXPECT_LT(z("/Crane/Turret/A1/A2"), -2);
    // The three sections need 4.5 s together, and by now 10 s have passed. The tolerance is one
    // frame of travel, 2/60 of a unit.
    Seconds(6);  // every section at its limit: nothing moves any more
    const float a3 = z("/Crane/Turret/A1/A2/A3");
    EXPECT_NEAR(a3, -3, 2.0f / 60 + 1e-4f);
    Seconds(1);
    EXPECT_FLOAT_EQ(z("/Crane/Turret/A1/A2/A3"), a3);
    // Back again: section 1 first.
    gm.length_diao_para = -1;
    // Half a second pulls section 1 in by 1 unit, from about -3 to -2, while section 2 must not
    // have moved yet.
    Seconds(0.5f);
    EXPECT_GT(z("/Crane/Turret/A1"), -2.2f);
    EXPECT_NEAR(z("/Crane/Turret/A1/A2"), -3, 2.0f / 60 + 1e-4f);
    // The flags follow the positions: section 1 is between its limits again, while section 3 is
    // still at its far end.
    EXPECT_TRUE(Crane().isCanChangeLong_1);
    EXPECT_FALSE(Crane().isCanChangeLong_3);
}

// [SECTION] Target judgement

TEST_F(CraneLevelTest, MarkerLightsInsideTheToleranceAndGoesDarkOutside) {
    // Loaded without starting, so the load's place is fixed before the starting distance is
    // measured.
    GameManager& gm = Load({}, false);
    T("/Kuang").SetPosition({0, 3, 0});
    gm.TriggerStartBtn();
    // Mean x/z gap 2.5 to Tar_1 at the start, tolerance 1.
    EXPECT_FLOAT_EQ(gm.offset_init_angle, 1.5f);
    Frames(60);
    struct Case {
        Vec3 at;
        bool lit;
        float process;
    };
    // Progress is 1 - (gap - tolerance) / 1.5, where the gap is the mean of the x and z distances
    // to Tar_1. At (2, 3, 0) the gap is (3 + 0) / 2 = 1.5, which gives about 0.67.
    const Case kCases[] = {
        {{3, 3, 0}, true, 1},                          // gap 1: exactly at the tolerance lights it
        {{2, 3, 0}, false, 1 - (1.5f - 1) / 1.5f},     // gap 1.5: dark again
        {{5, 9, 0.5f}, true, 1 - (0.25f - 1) / 1.5f}, // height does not count; progress not capped
        {{-1, 3, 0}, false, 1 - (3.0f - 1) / 1.5f},    // beyond the start: negative progress
    };
    for (const Case& c : kCases) {
        // The cases alternate between lit and dark, so each one flips the marker and adds exactly
        // one cue. Reordering them would break the count.
        const std::size_t before = cues.size();
        JudgeAt(c.at);
        EXPECT_EQ(gm.isCurrProgressSuccess, c.lit) << FormatVec3(c.at);
        EXPECT_EQ(gm.isShowingTip_step1, c.lit);
        EXPECT_NEAR(progress.back(), c.process, 1e-4f) << FormatVec3(c.at);
        ASSERT_EQ(cues.size(), before + 1);
        EXPECT_EQ(cues.back(), c.lit ? Cue::EnterBtnState : Cue::OutBtnState);
    }
    // Lifting the finger keeps the last colour: nothing is judged without a lever.
    T("/Kuang").SetPosition({5, 3, 0});
    Frames(10);
    EXPECT_FALSE(gm.isCurrProgressSuccess);
}

// A load that moves by itself (the wind swings it) or a marker that does: with the marker judged
// always, its light follows the load with the lever let go, and a put-down is judged by it.
TEST_F(CraneLevelTest, WithTheMarkerJudgedAlwaysItsLightFollowsTheLoadWithTheLeverLetGo) {
    CraneScene level;
    level.gameManager["isNeedJudgeTargetAlways"] = true;
    GameManager& gm = Load(level);
    JudgeAt({0, 3, 0});
    EXPECT_FALSE(gm.isCurrProgressSuccess);
    Body("/Kuang").isKinematic = true;
    T("/Kuang").SetPosition({5, 3, 0.5f});  // over Tar_1, nobody at the lever
    Frames(2);
    EXPECT_TRUE(gm.isCurrProgressSuccess);
    EXPECT_EQ(cues.back(), Cue::EnterBtnState);
    T("/Kuang").SetPosition({2, 3, 0});
    Frames(2);
    EXPECT_FALSE(gm.isCurrProgressSuccess) << "drifted off: the light goes out with nobody steering";
    EXPECT_EQ(cues.back(), Cue::OutBtnState);
    // Not judged outside the lever phase: a put-down's own moves change nothing.
    T("/Kuang").SetPosition({5, 3, 0});
    Frames(2);
    ASSERT_TRUE(gm.isCurrProgressSuccess);
    gm.OnClickBtn();
    Frames(1);
    T("/Kuang").SetPosition({0, 3, 0});
    Frames(1);
    EXPECT_TRUE(gm.isCurrProgressSuccess);
}

TEST_F(CraneLevelTest, StartInsideTheToleranceCountsAsReachedWithoutDividingByZero) {
    GameManager& gm = Load({}, false);
    // The gap is 0.25, already below the tolerance of 1, so the starting distance comes out at
    // -0.75 and cannot serve as a divisor.
    T("/Kuang").SetPosition({5, 3, 0.5f});
    gm.TriggerStartBtn();
    EXPECT_LE(gm.offset_init_angle, 0);
    Frames(30);
    JudgeAt({5, 3, 0.5f});
    EXPECT_TRUE(gm.isCurrProgressSuccess);
    // Progress is all or nothing here: 1 inside the tolerance and 0 outside, not the scaled value
    // of a normal start.
    EXPECT_FLOAT_EQ(progress.back(), 1);
    JudgeAt({0, 3, 0});
    EXPECT_FALSE(gm.isCurrProgressSuccess);
    EXPECT_FLOAT_EQ(progress.back(), 0);
}

TEST_F(CraneLevelTest, WaterLevelCountsStepTwoAsReachedOutsideTheDeathZones) {
    CraneScene level;
    level.gameManager["isNeedCheckInWater"] = true;
    GameManager& gm = Load(level);
    CompleteStep1();
    // Set by hand in place of real contact with a death zone, so both answers can be tested at the
    // same point.
    gm.IsIsinfailState = false;
    // The mean gap to Tar_2 is (24 + 18) / 2 = 21, so distance alone could never light the marker
    // here.
    JudgeAt({20, 3, 20});
    EXPECT_TRUE(gm.isCurrProgressSuccess);
    EXPECT_FLOAT_EQ(progress.back(), 1);
    gm.IsIsinfailState = true;
    JudgeAt({20, 3, 20});
    EXPECT_FALSE(gm.isCurrProgressSuccess);
}

// [SECTION] Put-down sequences

TEST_F(CraneLevelTest, StepOneOnTargetSeatsTheCharacterAndEntersStepTwo) {
    GameManager& gm = Load();
    PutDownAt({5, 3, 0});
    EXPECT_EQ(gm.GameState(), State::PutDown);
    // 0.1 + 1.5 + 0.05 + 1 + 0.05 + 1.5 s before the step ends.
    Seconds(4.1f);
    // 4.1 s is just short of the 4.2 s sequence and the next wait ends just after it, which pins
    // the moment the step ends.
    EXPECT_EQ(gm.GameState(), State::PutDown);
    Seconds(0.15f);
    EXPECT_EQ(gm.GameState(), State::JustCompetePutDown_1);
    EXPECT_TRUE(gm.isInState_Step_2) << "the step change starts at once";
    // Now 5.15 s after the press; the camera move ends at about 5.2 s, and the next wait goes just
    // past that.
    Seconds(0.9f);
    EXPECT_EQ(gm.GameState(), State::JustCompetePutDown_1) << "1 s of camera move first";
    Seconds(0.15f);
    EXPECT_EQ(gm.GameState(), State::OptionFloor);
    EXPECT_TRUE(Player().transform().IsChildOf(&T("/Kuang/Seat")));
    EXPECT_EQ(Count(Cue::ClickRightBtn), 1);
    // JudgeAt had made the load kinematic, so the sequence itself must have handed it back to the
    // rope.
    EXPECT_FALSE(Body("/Kuang").isKinematic);
    EXPECT_FALSE(engine->FindByPath("/Targets/Tar_1")->ActiveSelf());
    EXPECT_TRUE(engine->FindByPath("/Targets/Tar_2")->ActiveSelf());
}

TEST_F(CraneLevelTest, StepTwoOnTargetWalksTheCharacterOutAndWins) {
    GameManager& gm = Load();
    CompleteStep1();
    PutDownAt({-4, 3, 2});
    // The cue belongs to the sequence, which first waits 0.1 s, so nothing has sounded right after
    // the press.
    EXPECT_EQ(Count(Cue::SureOver), 0);
    Seconds(0.2f);
    EXPECT_EQ(Count(Cue::SureOver), 1);
    Seconds(1.5f + 0.1f + 0.5f + 0.1f + 0.5f + 0.2f);
    // This state is passed through before the wait ends, so it is looked for in the recorded
    // states.
    EXPECT_EQ(std::count(states.begin(), states.end(), State::JustCompetePutDown), 1);
    EXPECT_EQ(gm.GameState(), State::Success);
    EXPECT_TRUE(Player().transform().IsChildOf(&T("/Out/Stand")));
    // Time for the result panel to open. The level number goes from 1 to 2 on a win and stays at 1
    // on a failure.
    Seconds(4);
    EXPECT_EQ(GameData::Instance()->levelId, 2);
    EXPECT_TRUE(engine->FindByPath("/UIRoot/OverPanel")->ActiveSelf());
}

TEST_F(CraneLevelTest, OffTargetPutDownWithoutAHazardGivesControlBack) {
    GameManager& gm = Load();
    // The mean gap to Tar_1 is (5 + 3) / 2 = 4, so this is off target, and the frame comes down
    // clear of both the characters and the death zone.
    JudgeAt({0, 3, -3});
    // Taken after judging and before the press, since this is the place the load has to return to.
    const Vec3 snapshot = T("/Kuang").Position();
    gm.OnClickBtn();
    Seconds(0.2f);
    EXPECT_EQ(Count(Cue::ClickWrongBtn), 1);
    // The character watches for a hit only during an off-target lowering; the flag has to be off
    // again once control is back.
    EXPECT_TRUE(Player().isNeedCheckFail);
    // This ends 1.62 s after the press, inside the 0.05 s pause between lowering and return, the
    // only time the load rests at the bottom.
    Seconds(1.42f);  // the lowering ends 1.6 s after the press, the return starts 0.05 s later
    EXPECT_NEAR(T("/Kuang").Position().y, 0, 0.05f) << "lowered to the marker's height";
    // The rope starts with a length of 2 and the load goes down by 3, which makes 5.
    EXPECT_NEAR(engine->FindByPath("/Rope")->GetComponent<SimRope>()->RestLength(), 5, 0.05f)
        << "the rope paid out by the distance lowered";
    ASSERT_TRUE(WaitFor(State::OptionFloor, 2));
    EXPECT_FALSE(gm.IsOutcomeDecided());
    EXPECT_FALSE(Player().isNeedCheckFail);
    EXPECT_LT(Vec3::Distance(T("/Kuang").Position(), snapshot), 0.1f);
}

TEST_F(CraneLevelTest, OffTargetPutDownOnTheCharacterFailsAndReturnsNothing) {
    CraneScene level;
    level.gameManager["offset_step_1"] = 0.3;
    GameManager& gm = Load(level);
    PutDownAt({5.5f, 3, 0.3f});  // gap 0.4 > 0.3: off target, but the frame comes down on the character
    EXPECT_FALSE(gm.isCurrProgressSuccess);
    Seconds(2);
    EXPECT_EQ(gm.GameState(), State::Failed);
    EXPECT_FALSE(PlayerBody().isKinematic) << "knocked over by the frame";
    const Vec3 there = T("/Kuang").Position();
    Seconds(2);
    EXPECT_EQ(gm.GameState(), State::Failed);
    EXPECT_LT(Vec3::Distance(T("/Kuang").Position(), there), 0.05f);
    EXPECT_EQ(Count(Cue::SureOver), 1);
    EXPECT_EQ(gm.failReason, FailReason::Hit);
}

TEST_F(CraneLevelTest, AMissIsMarkedWhereItCameDownUntilTheNextPutDown) {
    namespace fs = std::filesystem;
    fs::create_directories(assets / "Resources/Prefab/common");
    fs::copy_file(fs::path(HOIST_SOURCE_DIR) / "assets/Resources/Prefab/common/MissMark.json",
                  assets / "Resources/Prefab/common/MissMark.json", fs::copy_options::overwrite_existing);
    auto marks = [&] {
        std::vector<GameObject*> found;
        for (hoist::Scene* scene : engine->LoadedScenes())
            for (const auto& root : scene->Roots())
                if (root->Name().rfind("MissMark", 0) == 0 && root->ActiveSelf()) found.push_back(root.get());
        return found;
    };
    GameManager& gm = Load();
    JudgeAt({0, 3, -3});
    gm.OnClickBtn();
    EXPECT_TRUE(marks().empty());
    ASSERT_TRUE(WaitFor(State::OptionFloor, 5));
    ASSERT_EQ(marks().size(), 1u) << "the spot it came down on is marked";
    GameObject* mark = marks().front();
    EXPECT_NEAR(mark->transform().Position().x, 0, 0.05f);
    EXPECT_NEAR(mark->transform().Position().z, -3, 0.05f);
    EXPECT_LT(mark->transform().Position().y, 0.2f) << "on the ground under it, not where it hangs";
    EXPECT_FALSE(gm.IsOutcomeDecided());

    // The next put-down takes the old mark away.
    PutDownAt({5, 3, 0});
    Frames(2);
    EXPECT_TRUE(marks().empty());
}

// An outcome decided while a put-down runs (the skip of the menu's video, the countdown): the
// put-down ends where it waits, so nothing hands the levers back, walks on into the next step or
// wins a second time.
TEST_F(CraneLevelTest, AnOutcomeDecidedDuringAPutDownEndsIt) {
    const struct {
        const char* what;
        bool stepTwo;
        bool skip;  // else the countdown fails the level
    } kCases[] = {
        {"a skip in step 1", false, true},
        {"a skip in step 2", true, true},
        {"the countdown in step 1", false, false},
        {"the countdown in step 2", true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        GameManager& gm = Load();
        if (c.stepTwo) CompleteStep1();
        // On target: the step would go on for more than 4 s after the press.
        PutDownAt(c.stepTwo ? Vec3{-4, 3, 2} : Vec3{5, 3, 0});
        Seconds(1);
        ASSERT_EQ(gm.GameState(), State::PutDown);
        if (c.skip) {
            // What the main panel does with a granted skip.
            ASSERT_TRUE(gm.OnClickSkip());
            gm.SetGameState(State::Success);
            gm.AdvanceLevelOnce();
        } else {
            gm.ForceFailed(false);
        }
        const std::size_t decided = states.size();
        Seconds(8);
        EXPECT_EQ(std::vector<State>(states.begin() + static_cast<long>(decided), states.end()), std::vector<State>{})
            << "no state after the outcome";
        EXPECT_EQ(gm.GameState(), c.skip ? State::Success : State::Failed);
        EXPECT_EQ(gm.isInState_Step_2, c.stepTwo);
        EXPECT_EQ(GameData::Instance()->levelId, c.skip ? 2 : 1);
    }
}

TEST_F(CraneLevelTest, StepTwoOffTargetIntoTheDeathZoneFails) {
    GameManager& gm = Load();
    CompleteStep1();
    PutDownAt({-4, 3, -4});
    Seconds(2);
    EXPECT_EQ(gm.GameState(), State::Failed);
    EXPECT_EQ(gm.failReason, FailReason::Hazard) << "a \"Death\" zone that does not say which hazard it is";
    Seconds(2.5f);
    EXPECT_TRUE(engine->FindByPath("/UIRoot/OverPanel")->ActiveSelf());
    EXPECT_EQ(GameData::Instance()->levelId, 1);
}

TEST_F(CraneLevelTest, ClampLevelWrongStepTwoAlwaysFailsAfterTheJawsOpen) {
    CraneScene level;
    // The level type and the clamp component belong together: one picks the clamp sequences, the
    // other supplies the jaws they move.
    level.gameManager["levelType"] = "JiaZi";
    level.clamp = true;
    GameManager& gm = Load(level);
    CompleteStep1(true);
    EXPECT_NEAR(T("/Kuang/Jaw_R").LocalEulerAngles().z, 50, 0.01f) << "closed on the character in step 1";
    // Far from Tar_2 and also outside the death zone, so the failure comes from the clamp level's
    // own rule and not from a hazard.
    PutDownAt({10, 3, 10});
    // The two waits enclose the 1 s mark: still putting down at 0.95 s, failed by 1.05 s.
    Seconds(0.95f);
    EXPECT_EQ(gm.GameState(), State::PutDown);
    Seconds(0.1f);
    EXPECT_EQ(gm.GameState(), State::Failed);
    EXPECT_FALSE(PlayerBody().isKinematic);
    // At 0 the jaws are open; closed they stood at 50 degrees.
    EXPECT_NEAR(T("/Kuang/Jaw_R").LocalEulerAngles().z, 0, 0.01f);
}

TEST_F(CraneLevelTest, AClampWinLetsEveryPassengerOff) {
    CraneScene level;
    level.gameManager["levelType"] = "JiaZi";
    level.gameManager["playerControl_1"] = "/Player_New";
    level.gameManager["isNeedEnablePlayerRigi"] = false;
    level.clamp = true;
    GameManager& gm = Load(level);
    Transform* const passengers[] = {&T("/Player"), &T("/Player_New")};
    CompleteStep1(true);
    for (Transform* p : passengers) ASSERT_TRUE(p->IsChildOf(&T("/Kuang"))) << "both ride in the clamp";
    PutDownAt({-4, 3, 2});
    ASSERT_TRUE(WaitFor(State::Success, 8));
    // Let off where they stood in the seat, out of the clamp that goes back up.
    for (Transform* p : passengers) EXPECT_FALSE(p->IsChildOf(&T("/Kuang"))) << p->gameObject().Name();
    EXPECT_EQ(gm.failReason, FailReason::None);
}

TEST_F(CraneLevelTest, SecondPassTakesOverNewMarkersAndTheSecondStepTwoWins) {
    CraneScene level;
    level.stepExpand = true;
    GameManager& gm = Load(level);
    CompleteStep1();
    // Over Tar_2, a put-down that would win the level if there were no second pass.
    PutDownAt({-4, 3, 2});
    Seconds(5);
    EXPECT_EQ(gm.GameState(), State::OptionFloor) << "the first step 2 starts the second pass";
    EXPECT_FALSE(gm.isInState_Step_2);
    // The manager's own references are swapped, so the same step code now runs on Tar_3 and the
    // new character.
    EXPECT_EQ(gm.tarPos_1.get(), &T("/Targets/Tar_3"));
    EXPECT_EQ(gm.playerControl.get(), &Player("/Player_New"));
    EXPECT_FALSE(StepExpand::Instance()->IsFirstPlayStep2());
    // The new step-1 marker lights even though the first pass left its flag set.
    PutDownAt({0, 3, 5});
    EXPECT_TRUE(gm.isCurrProgressSuccess);
    // Covers the same 5.2 s of put-down and camera move as in the first pass.
    Seconds(5.5f);
    ASSERT_TRUE(gm.isInState_Step_2);
    PutDownAt({0, 3, -5});
    Seconds(5);
    EXPECT_EQ(gm.GameState(), State::Success);
}

TEST_F(CraneLevelTest, ASecondCraneTakesOverTheSecondPassWithItsOwnLoadAndRope) {
    CraneScene level;
    level.stepExpand = true;
    level.secondCrane = true;
    level.mate = true;
    level.gameManager["playerControl_1"] = "/Player_Mate";
    LogCapture logs;
    GameManager& gm = Load(level);
    EXPECT_FALSE(logs.Contains("instance is aleady exist")) << "the second crane stays out of the registration";
    EXPECT_EQ(DiaoCarControl::Instance(), &Crane());
    EXPECT_EQ(&Crane().gameObject(), engine->FindByPath("/Crane"));
    EXPECT_EQ(gm.CurrentCrane(), &Crane());
    EXPECT_TRUE(Body("/KuangB").isKinematic) << "the second frame hangs still through the first pass";
    const float ropeB = engine->FindByPath("/RopeB")->GetComponent<SimRope>()->RestLength();
    Transform& mate = T("/Player_Mate");
    CompleteStep1();
    PutDownAt({-4, 3, 2});
    Seconds(5);
    ASSERT_EQ(gm.GameState(), State::OptionFloor);
    ASSERT_FALSE(StepExpand::Instance()->IsFirstPlayStep2());

    // The lever, the load and the paying-out rope are the second crane's now.
    DiaoCarControl& craneB = *engine->FindByPath("/CraneB")->GetComponent<DiaoCarControl>();
    EXPECT_EQ(gm.CurrentCrane(), &craneB);
    EXPECT_EQ(gm.car_rigi.get(), &Body("/KuangB"));
    EXPECT_EQ(gm.carTransForm.get(), &T("/KuangB"));
    EXPECT_EQ(gm.ropeList[0].get(), engine->FindByPath("/RopeB")->GetComponent<SimRope>());
    EXPECT_FALSE(Body("/KuangB").isKinematic) << "let go into its rope";
    const Vec3 firstLoad = T("/Kuang").Position();
    EXPECT_LT(Vec3::Distance(firstLoad, T("/Targets/Tar_2").Position()), 0.05f) << "the first frame stays put down";
    const float turnA = T("/Crane/Turret").LocalEulerAngles().y;
    gm.SetCurrentOptionSelectState(true, &T("/OptionFloor/Desk/Lever"));
    gm.rotate_diao_para = 1;
    Seconds(2);
    gm.SetCurrentOptionSelectState(false, nullptr);
    EXPECT_NEAR(T("/CraneB/Turret").LocalEulerAngles().y, 10, 0.05f);
    EXPECT_NEAR(T("/Crane/Turret").LocalEulerAngles().y, turnA, 0.01f) << "the first crane stands still";

    // Both put-downs of the second pass lower the second frame on its own rope, and win.
    PutDownAt({0, 3, 5});
    ASSERT_TRUE(gm.isCurrProgressSuccess);
    Seconds(5.5f);
    ASSERT_TRUE(gm.isInState_Step_2);
    ASSERT_TRUE(gm.playerControl);
    EXPECT_EQ(gm.playerControl->transform().Parent(), &T("/KuangB/Seat")) << "the second character rides the second frame";
    EXPECT_FALSE(mate.IsChildOf(&T("/KuangB"))) << "the first pass's second character stays delivered";
    EXPECT_EQ(gm.playerControl_1.get(), nullptr);
    PutDownAt({0, 3, -5});
    Seconds(5);
    EXPECT_EQ(gm.GameState(), State::Success);
    EXPECT_NE(engine->FindByPath("/RopeB")->GetComponent<SimRope>()->RestLength(), ropeB) << "the second rope paid out";
    EXPECT_LT(Vec3::Distance(T("/Kuang").Position(), firstLoad), 0.05f);
}

TEST_F(CraneLevelTest, PointerOnTheDeskSteersWithTheLeverAndPressesTheButton) {
    GameManager& gm = Load();
    // The desk has its own camera, so pointer positions have to be projected through it and not
    // through the main camera.
    Camera* desk = engine->FindByPath("/OptionFloor/CamObj")->GetComponent<Camera>();
    auto screen = [&](const char* path) {
        Vec3 s = desk->WorldToScreenPoint(T(path).Position());
        return Vec2{s.x, s.y};
    };
    Input& in = engine->input();
    const Vec2 lever = screen("/OptionFloor/Desk/Lever");
    in.FeedPointerDown(lever);
    Frames(1);
    in.FeedPointerMove(lever + Vec2{200, 0});  // far to the right: full turn
    // About 1 s of full deflection, which at 5 degrees a second gives the 5 degrees expected
    // below.
    Frames(61);
    EXPECT_FLOAT_EQ(gm.rotate_diao_para, 1);
    EXPECT_NEAR(T("/Crane/Turret").LocalEulerAngles().y, 5, 0.1f);
    in.FeedPointerUp(lever + Vec2{200, 0});
    Frames(1);
    EXPECT_FLOAT_EQ(gm.rotate_diao_para, 0) << "the released lever springs back";
    EXPECT_FALSE(gm.isUpdateHandRotateOrLength);

    // The press acts when the pointer goes down; the state is checked before the finger is lifted.
    in.FeedPointerDown(screen("/OptionFloor/Desk/Button"));
    Frames(1);
    EXPECT_EQ(gm.GameState(), State::PutDown);
    in.FeedPointerUp(screen("/OptionFloor/Desk/Button"));
    Frames(1);
    // Height before the lowering, which waits for the finger to lift; 1.6 s covers the 0.5 s delay
    // and the move down by 3.
    const float deskY = T("/OptionFloor/Desk").Position().y;
    Seconds(1.6f);
    EXPECT_NEAR(T("/OptionFloor/Desk").Position().y, deskY - 3, 0.01f) << "lowered 0.5 s after the release";
}

TEST_F(CraneLevelTest, FingerLiftedAfterAQuickPutDownRaisesTheButtonAndKeepsTheDeskUp) {
    GameManager& gm = Load();
    Camera* desk = engine->FindByPath("/OptionFloor/CamObj")->GetComponent<Camera>();
    const Vec3 b = desk->WorldToScreenPoint(T("/OptionFloor/Desk/Button").Position());
    const Vec2 button{b.x, b.y};
    const Vec3 buttonUp = T("/OptionFloor/Desk/Button").LocalPosition();
    Input& in = engine->input();
    JudgeAt({0, 3, -3});  // off target, nothing under the load
    // The finger stays down through the whole put-down and return, so its release comes only when
    // the levers are already in use again.
    in.FeedPointerDown(button);
    Frames(1);
    ASSERT_EQ(gm.GameState(), State::PutDown);
    ASSERT_TRUE(WaitFor(State::OptionFloor, 5)) << "the levers are back while the finger is still down";
    const float deskY = T("/OptionFloor/Desk").Position().y;
    in.FeedPointerUp(button);
    Frames(1);
    // Longer than the 0.5 s delay before the desk is lowered, so a lowering triggered by this late
    // release would show.
    Seconds(1.2f);
    EXPECT_LT(Vec3::Distance(T("/OptionFloor/Desk/Button").LocalPosition(), buttonUp), 1e-3f) << "the button came up";
    EXPECT_NEAR(T("/OptionFloor/Desk").Position().y, deskY, 0.01f) << "the desk stays up for the levers";
}

TEST_F(CraneLevelTest, ButtonActsOnlyInTheLeverPhase) {
    GameManager& gm = Load({}, false);
    // Before the start the button must leave the state as it is.
    gm.OnClickBtn();
    EXPECT_EQ(gm.GameState(), State::BeforeStart);
    gm.TriggerStartBtn();
    Frames(30);
    PutDownAt({5, 3, 0});
    // Every state change is recorded, so an unchanged count shows that the second press did
    // nothing.
    const std::size_t presses = states.size();
    gm.OnClickBtn();  // a second press during the put-down
    EXPECT_EQ(states.size(), presses);
    // A second sequence running beside the first would move the same load twice.
    EXPECT_EQ(gm.RunningSequences("WaitPlayStep_1_process"), 1);
}

TEST_F(CraneLevelTest, ReviveBringsTheLoadBackToTheLastPressAndGivesControlBack) {
    GameManager& gm = Load();
    CompleteStep1();
    // Above the death zone, so the press below leads to a failure that can be revived.
    JudgeAt({-4, 3, -4});
    // The place at the moment of the press, which the revive has to restore.
    const Vec3 snapshot = T("/Kuang").Position();
    gm.OnClickBtn();
    Seconds(2);
    ASSERT_EQ(gm.GameState(), State::Failed);
    gm.Revive();
    EXPECT_EQ(gm.GameState(), State::ReviveState);
    // The return is still running after 1.55 s, and the wait below gives it at most 0.2 s more to
    // finish.
    Seconds(1.55f);
    EXPECT_EQ(gm.GameState(), State::ReviveState);
    ASSERT_TRUE(WaitFor(State::OptionFloor, 0.2f));
    EXPECT_LT(Vec3::Distance(T("/Kuang").Position(), snapshot), 0.15f);
    EXPECT_TRUE(Player().transform().IsChildOf(&T("/Kuang")));
    EXPECT_FALSE(gm.IsOutcomeDecided());
    // By now more than 6.5 s have passed since the press. Without a revive the panel is open 4.5 s
    // after it, so a panel still pending would have appeared.
    Seconds(3);
    EXPECT_FALSE(engine->FindByPath("/UIRoot/OverPanel")->ActiveSelf()) << "the old failure panel never opens";
}

}  // namespace
}  // namespace hoist::test
