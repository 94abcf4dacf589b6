// The level trigger components in a running rope level, and the rig's small components
// (rope blinking, target point blinking, the XiPan marker).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "level/level_triggers.h"
#include "tests/level/rope_level_fixture.h"

namespace hoist::test {
namespace {

using Json = nlohmann::json;

// Takes the object by value, so the caller's copy stays as it was, and returns it so that calls
// can be nested around Obj.
Json At(Json o, Vec3 p) {
    o["position"] = Json::array({p.x, p.y, p.z});
    return o;
}

using LevelTriggerTest = RopeLevelTest;

// [SECTION] Tilt watcher

TEST_F(LevelTriggerTest, TiltWatcherFailsBeyondFortyFiveDegreesWithTheToolsKeepingHold) {
    // One watcher setup per row. The first three rows bracket the limit at 45 degrees, and the
    // fourth goes well beyond it with no alarm object assigned.
    struct Case {
        float tilt;
        bool alarm;  // trans_isNeedActive set
        bool fails;
        bool watching;
    };
    const Case cases[] = {{44.9f, true, false, true},
                          {45.0f, true, false, true},  // exactly 45 does not fail
                          {45.1f, true, true, false},
                          {60.0f, false, false, false}};  // no alarm object: the watch ends silently
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tilt);
        Json watched = Obj("Watched");
        // Only the watched object is turned. The reference gets no rotation here, so the row's
        // tilt is the whole angle between the two.
        watched["rotation"] = {c.tilt, 0, 0};
        Json alarm = Obj("Alarm");
        alarm["active"] = false;
        Json watcher = Obj("Watcher", {{{"type", "HelpCheckIsFailed"},
                                        {"trans_checkTar", "/Watched"},
                                        {"trans_tar", "/Reference"},
                                        {"trans_isNeedActive", c.alarm ? Json("/Alarm") : Json(nullptr)}}});
        // Watched from scene start, whatever the state.
        StartLevel(Json::object(), {watched, Obj("Reference"), alarm, watcher}, false);
        // Two frames are enough for the watcher to compare the angles and act, and few enough that
        // a failure sequence it starts is still running when it is counted below.
        Frames(2);
        auto* w = T("/Watcher").gameObject().GetComponent<HelpCheckIsFailed>();
        // The watch is off after a failure and also after the silent end, so this flag alone can't
        // tell the last two rows apart; the game state and the alarm do.
        EXPECT_EQ(w->isNeedCheck, c.watching);
        EXPECT_EQ(gm->GameState() == StateType::Failed, c.fails);
        // The alarm object exists and starts inactive in every row. At 60 degrees it must stay
        // inactive because the watcher has no link to it.
        EXPECT_EQ(T("/Alarm").gameObject().ActiveSelf(), c.fails);
        // The failure that keeps the tools on the load (GameManagerTest pins what that keeps),
        // not the one that lets them go.
        EXPECT_EQ(gm->RunningSequences("WaitWaitShowFailedPanelWithNotReleseSucker"), c.fails ? 1 : 0);
        EXPECT_EQ(gm->RunningSequences("WaitShowFailedPanel"), 0);
    }
}

// [SECTION] Hazard zones

TEST_F(LevelTriggerTest, HazardFlagStaysSetUntilTheLoadHasLeftEveryOverlappingZone) {
    // Builds a trigger box 4 units wide around the given x. The Death tag marks it as a hazard for
    // the probe's component.
    auto zone = [](const char* name, float x) {
        Json o = Obj(name, {{{"type", "BoxCollider"}, {"size", {4, 2, 2}}, {"isTrigger", true}}});
        o["tag"] = "Death";
        return At(o, {x, 20, 0});
    };
    // The probe is kinematic, so it doesn't fall and is found exactly where each step puts it.
    Json probe = Obj("Probe", {{{"type", "Rigidbody"}, {"isKinematic", true}},
                               {{"type", "SphereCollider"}, {"radius", 0.2}},
                               {{"type", "HelpCheckIsInGround"}}});
    // Zone A covers x 4..8, zone B x 6..10.
    StartLevel(Json::object(), {zone("ZoneA", 6), zone("ZoneB", 8), At(probe, {0, 20, 0})});
    Transform& load = T("/Probe");
    EXPECT_TRUE(gm->IsIsinfailState) << "set before the load has been anywhere";
    struct Step {
        float x;
        bool flag;
    };
    // The order carries the test. At 7 the probe is inside both zones, at 9 it has left A but is
    // still in B, so the flag must hold; only 12 is clear of both. Going back to 9 must set it
    // again. The first step, 2, touches nothing and still expects true, since the flag starts set
    // and it takes leaving a zone to clear it.
    const Step steps[] = {{2, true}, {5, true}, {7, true}, {9, true}, {12, false}, {9, true}, {12, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        load.SetPosition({s.x, 20, 0});
        // The contacts are worked out while frames run, so the flag can't be read straight after
        // the move.
        Frames(2);
        EXPECT_EQ(gm->IsIsinfailState, s.flag);
    }
}

// [SECTION] Success trigger

TEST_F(LevelTriggerTest, SuccessTriggerWinsAGouZiLevelAndOnlyHidesItselfElsewhere) {
    // Hiding and winning are kept as separate expectations because a tagged body hides the goal in
    // either level type but wins only in a GouZi level.
    struct Case {
        const char* levelType;
        const char* tag;
        bool hidden;
        bool won;
    };
    // Each of the last two rows changes one thing against the first: the level type takes away the
    // win, and the missing Player tag takes away both effects.
    const Case cases[] = {{"GouZi", "Player", true, true}, {"XiPan", "Player", true, false}, {"GouZi", "Untagged", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.levelType) + " " + c.tag);
        Json goal = At(Obj("Goal", {{{"type", "BoxCollider"}, {"size", {2, 2, 2}}, {"isTrigger", true}},
                                    {{"type", "HelpCollisionSuccess"}}}),
                       {10, 20, 0});
        // The body starts 10 units from the goal, well outside its 2 unit cube, so the contact
        // comes from the move below and not from the scene start.
        Json body = At(Obj("Body", {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "SphereCollider"}, {"radius", 0.3}}}),
                       {0, 20, 0});
        body["tag"] = c.tag;
        StartLevel({{"levelType", c.levelType}, {"moveTarPosTrans", "/Goal"}}, {goal, body});
        T("/Body").SetPosition({10, 20, 0});
        Frames(2);
        EXPECT_EQ(!T("/Goal").gameObject().ActiveSelf(), c.hidden);
        EXPECT_EQ(gm->GameState() == StateType::Success, c.won);
    }
}

// [SECTION] Activation on hazard contact

TEST_F(LevelTriggerTest, HazardContactShowsItsObjectOnceAndOtherContactsDoNothing) {
    // The same fall is played on a hazard floor and on a plain one, so the tag is the only
    // difference between the two outcomes.
    for (const char* floorTag : {"Death", "Untagged"}) {
        SCOPED_TRACE(floorTag);
        // The box is 1 unit high around y 20, so its top is at 20.5. The ball's lowest point
        // starts at 21.7, which leaves a drop of 1.2 units that the 60 frames below have to cover.
        Json ground = At(Obj("Ground", {{{"type", "BoxCollider"}, {"size", {10, 1, 10}}}}), {0, 20, 0});
        ground["tag"] = floorTag;
        Json shown = Obj("Splash");
        shown["active"] = false;
        Json ball = At(Obj("Ball", {{{"type", "Rigidbody"}, {"mass", 1}},
                                    {{"type", "SphereCollider"}, {"radius", 0.3}},
                                    {{"type", "ActiveWhenCollision"}, {"trans_active", "/Splash"}}}),
                       {0, 22, 0});
        StartLevel(Json::object(), {ground, shown, ball});
        Frames(60);
        bool hazard = std::string(floorTag) == "Death";
        EXPECT_EQ(T("/Splash").gameObject().ActiveSelf(), hazard);
        // The component switches itself off after the hazard contact, which is what limits it to
        // one showing. After a plain contact it stays on and keeps waiting.
        EXPECT_EQ(T("/Ball").gameObject().GetComponent<ActiveWhenCollision>()->Enabled(), !hazard);
    }
}

// [SECTION] Re-parenting, green target

TEST_F(LevelTriggerTest, HangParentMovesTheObjectUnderItsNewParentKeepingItsWorldPose) {
    // The new parent is both moved and turned, so keeping local values instead of the world pose
    // would show. Even without the rotation, local (3, 20, 0) under (1, 21, 0) would end at (4,
    // 41, 0).
    Json parent = At(Obj("Hook"), {1, 21, 0});
    parent["rotation"] = {0, 30, 10};
    Json hanging = At(Obj("Hanging", {{{"type", "AdjustHangParent"}, {"trans_targetParent", "/Hook"}}}), {3, 20, 0});
    StartLevel(Json::object(), {parent, hanging});
    // Finding the object under the new path proves the re-parenting. The assert stops the test
    // before a null result is used.
    GameObject* moved = engine->FindByPath("/Hook/Hanging");
    ASSERT_NE(moved, nullptr);
    Vec3 p = moved->transform().Position();
    EXPECT_NEAR(p.x, 3, 1e-4f);
    EXPECT_NEAR(p.y, 20, 1e-4f);
    EXPECT_NEAR(p.z, 0, 1e-4f);
}

TEST_F(LevelTriggerTest, GreenTargetLightsAtOnceAndHidesAfterItsWait) {
    Json marker = At(Obj("Marker", {{{"type", "MeshRenderer"}, {"mesh", "sphere"},
                                     {"materials", {{{"color", "#FF0000"}, {"transparent", true}}}}},
                                    {{"type", "SuckerPos"}}}),
                     {0, 20, 0});
    // The wait of 1.5 s is 90 frames, and the two checks below fall on either side of it.
    Json helper = Obj("Helper", {{{"type", "HelpGreenTarAndHide"}, {"suckerPos", "/Marker"}, {"time_waitHide", 1.5}}});
    // The level is loaded by hand here instead of through StartLevel, so that the frames are
    // counted from the load and the very first one can be looked at.
    CopyGameTemplates();
    ASSERT_TRUE(LoadLevel(LevelScene(Json::object(), {marker, helper}).dump()));
    Frames(1);
    auto* pos = T("/Marker").gameObject().GetComponent<SuckerPos>();
    Color c = pos->mat_suckerPos.at(0)->color;
    // Alpha is replaced by 1 before comparing, because the marker's material is transparent and
    // only its hue matters here.
    EXPECT_EQ((Color{c.r, c.g, c.b, 1}), Color::Green()) << "green on the first frame";
    Frames(81);  // 1.37 s in all
    EXPECT_TRUE(T("/Marker").gameObject().ActiveSelf());
    // This makes 97 frames in all, about 1.62 s, just past the wait.
    Frames(15);
    EXPECT_FALSE(T("/Marker").gameObject().ActiveSelf());
}

// [SECTION] Magnet

class MagnetTest : public RopeLevelTest {
protected:
    // The magnet's trigger covers x -2 to 2 around y 20, and both items start inside it with the
    // Player tag. The only slot is called Crate and sits half a unit below the magnet's centre;
    // the barrel has no slot on purpose.
    void StartMagnetLevel() {
        Json magnet = At(Obj("Magnet", {{{"type", "BoxCollider"}, {"size", {4, 2, 2}}, {"isTrigger", true}},
                                        {{"type", "HelpMagnetFunc"}}},
                             Json::array({Obj("Slots", Json::array(), Json::array({At(Obj("Crate"), {0, -0.5f, 0})}))})),
                         {0, 20, 0});
        auto item = [](const char* name, Vec3 p) {
            Json o = At(Obj(name, {{{"type", "Rigidbody"}, {"isKinematic", true}},
                                   {{"type", "BoxCollider"}, {"size", {0.4, 0.4, 0.4}}, {"isTrigger", true}}}),
                        p);
            o["tag"] = "Player";
            return o;
        };
        StartLevel(Json::object(), {magnet, item("Crate", {0.5f, 20, 0}), item("Barrel", {-1, 20, 0})});
        // The lookup comes after the start, when the magnet has already hidden itself, and the
        // pointer is kept so that the tests can show it again.
        magnetObject = engine->FindByPath("/Magnet");
        ASSERT_NE(magnetObject, nullptr);
        magnetComp = magnetObject->GetComponent<HelpMagnetFunc>();
    }
    GameObject* magnetObject = nullptr;
    HelpMagnetFunc* magnetComp = nullptr;
    // The log text by which the tests count how often step two was asked for.
    static constexpr const char* kStep2Line = "crane step 2";
};

TEST_F(MagnetTest, HidesAtSceneStartAndTellsStepOneToStayPut) {
    StartMagnetLevel();
    EXPECT_FALSE(magnetObject->ActiveSelf());
    EXPECT_FALSE(gm->isNeedDirectEnterStep2WhenFinishStep1);
    EXPECT_FALSE(gm->isNeedInitCartransWhenFinishFirstStep);
    EXPECT_TRUE(magnetComp->garbageList.empty()) << "nothing caught while hidden, though items overlap it";
}

TEST_F(MagnetTest, ShownAgainItCatchesEachItemOnceIntoItsSlotAndStartsStepTwoOnce) {
    StartMagnetLevel();
    // Lines logged while the level started must not count towards the step two total.
    logs.Clear();
    magnetObject->SetActive(true);
    Frames(2);
    // The assert protects the indexing below. The checks also rely on the crate being listed
    // before the barrel.
    ASSERT_EQ(magnetComp->garbageList.size(), 2u);
    Transform& crate = *magnetComp->garbageList[0];
    EXPECT_EQ(crate.gameObject().Name(), "Crate");
    EXPECT_EQ(crate.Parent(), &T("/Magnet/Slots/Crate"));
    // Two thirds of a second for the glide. The parent was already the slot before it, so only the
    // position still had to settle.
    Frames(40);
    EXPECT_NEAR(Vec3::Distance(crate.Position(), T("/Magnet/Slots/Crate").Position()), 0, 1e-4f) << "glided into its slot";
    Transform& barrel = T("/Barrel");
    EXPECT_EQ(barrel.Parent(), nullptr) << "no slot of that name: listed, not carried";

    // In and out and in again: still caught once.
    barrel.SetPosition({-1, 30, 0});
    // At y 30 the barrel is far above the trigger, which ends at y 21, so the next move is a real
    // second entry.
    Frames(2);
    barrel.SetPosition({-1, 20, 0});
    Frames(2);
    EXPECT_EQ(magnetComp->garbageList.size(), 2u);

    // Hidden and shown again: no second step 2, no second handler.
    const int listeners = GameManager::GameStateChangeEvent.Count();
    // Hidden and shown with no frame in between. The handler count is compared with the one taken
    // just before, so listeners of other objects don't matter.
    magnetObject->SetActive(false);
    magnetObject->SetActive(true);
    EXPECT_EQ(GameManager::GameStateChangeEvent.Count(), listeners);
    // Counted from the first showing this is 266 frames, about 4.43 s, and from the second 220
    // frames, about 3.67 s. A second request from either showing would have been logged by now.
    Frames(3 * 60 + 40);  // past 3.5 s from the first showing, and from the second
    EXPECT_EQ(logs.Count(kStep2Line), 1) << "step 2 asked for once, 3.5 s after the magnet was shown";
}

TEST_F(MagnetTest, StepTwoComesThreeAndAHalfSecondsAfterShowingAndItemsDropAtTheEnd) {
    StartMagnetLevel();
    logs.Clear();
    magnetObject->SetActive(true);
    Frames(205);  // 3.42 s
    EXPECT_EQ(logs.Count(kStep2Line), 0);
    // The request is due at frame 210. The check before this saw 205 frames and the one after sees
    // 215, so it is pinned to within a few frames.
    Frames(10);
    EXPECT_EQ(logs.Count(kStep2Line), 1);

    // Setting the state by hand stands for the end of the put-down; the magnet reacts to the
    // change by letting go.
    gm->SetGameState(StateType::JustCompetePutDown);
    Frames(2);
    // Both items must become solid, moving bodies, including the barrel, which was listed but
    // never carried.
    for (const auto& item : magnetComp->garbageList) {
        SCOPED_TRACE(item->gameObject().Name());
        EXPECT_FALSE(item->gameObject().GetComponent<Rigidbody>()->isKinematic);
        EXPECT_FALSE(item->gameObject().GetComponent<BoxCollider>()->isTrigger);
    }
}

// [SECTION] Rope and target point looks

TEST_F(LevelTriggerTest, RopeBlinksOnlyWhileEnabledAndReturnsToItsColour) {
    StartLevel();
    auto* rope = T("/Rig/Rope_0").gameObject().GetComponent<Rope>();
    // A copy, so later comparisons use the starting colour whatever the blink does to the
    // material.
    const Color ori = rope->color_ori;
    EXPECT_FALSE(rope->Enabled()) << "quiet from the start";
    EXPECT_NEAR(ori.r, 0x80 / 255.0f, 1e-3f);
    EXPECT_EQ(rope->mat_suckerPos->color, ori);
    rope->SetEnabled(true);
    // Nearest approach to the blink colour in the first half of the blink, to the start
    // colour in the second.
    auto gap = [](Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); };
    // Each starts at 9, above any possible gap, since three channels between 0 and 1 differ by at
    // most 3 in sum.
    float nearSplash = 9, nearOri = 9;
    // One leg of the blink is 24 frames, so both take 48. The split at 27 leaves a few frames of
    // slack around the turn.
    for (int f = 0; f < 50; ++f) {
        Frames(1);
        float& best = f < 27 ? nearSplash : nearOri;
        best = std::min(best, gap(rope->mat_suckerPos->color, f < 27 ? rope->color_splash : ori));
    }
    EXPECT_LT(nearSplash, 0.05f) << "blinks to white in 0.4 s";
    EXPECT_LT(nearOri, 0.05f) << "and back in the next 0.4 s";
    // Frame 60 is about 12 frames into the second blink, half way out, so the colour is clearly
    // off its start when the rope is switched off.
    Frames(10);  // part way to the blink colour again
    EXPECT_GT(gap(rope->mat_suckerPos->color, ori), 0.05f);
    // No frame runs before the next check, so switching off must itself put the colour back.
    rope->SetEnabled(false);
    EXPECT_EQ(rope->mat_suckerPos->color, ori);
    Frames(30);
    EXPECT_EQ(rope->mat_suckerPos->color, ori) << "stopped";
    // Blinking is a matter of looks only and must leave the rope's length alone.
    EXPECT_NEAR(rope->RestLength(), kRopeLength, 1e-5f);
}

TEST_F(LevelTriggerTest, XiPanMarkerStopsBlinkingAfterItsNextFadeOut) {
    Json point = Obj("M0", {{{"type", "MeshRenderer"}, {"mesh", "sphere"},
                             {"materials", {{{"color", "#FF0000"}, {"transparent", true}}}}},
                            {{"type", "SuckerPos"}, {"aniTime", 0.5}}});
    Json target = At(Obj("XiPanTarget", {{{"type", "TargetXiPanPos"}}}, Json::array({Obj("Markers", Json::array(), Json::array({point}))})),
                     {0, 20, 0});
    StartLevel(Json::object(), Json::array({target}));
    GameObject& marker = *engine->FindByPath("/XiPanTarget");
    EXPECT_FALSE(marker.ActiveSelf()) << "hidden until the levers come up";
    marker.SetActive(true);
    auto* pos = T("/XiPanTarget/Markers/M0").gameObject().GetComponent<SuckerPos>();
    // A reference to the live material, so each later read sees the current state of the blink.
    Material& mat = *pos->mat_suckerPos.at(0);
    EXPECT_EQ(mat.color, Color::Red()) << "shown again: red, full";
    // The two extremes are taken from separate halves. The marker starts at full alpha but comes
    // back only to about 0.8, so a maximum over the whole blink would report the start instead of
    // the return.
    float lowest = 1, highest = 0;
    for (int f = 0; f < 62; ++f) {  // one blink: out over 0.5 s, back in over 0.5 s
        Frames(1);
        (f < 31 ? lowest : highest) = f < 31 ? std::min(lowest, mat.color.a) : std::max(highest, mat.color.a);
    }
    EXPECT_NEAR(lowest, 0, 0.01f);
    EXPECT_NEAR(highest, 0.8f, 0.02f);
    TargetXiPanPos::Instance()->StopFlash();
    // StopFlash on the target only raises this flag on the marker below it; the blink itself runs
    // on until its next fade-out.
    EXPECT_TRUE(pos->isNeedStop);
    // The blink ends with its next fade-out and the marker comes back to stay in view: the
    // goal is there for the whole lever phase.
    Frames(120);
    EXPECT_NEAR(mat.color.a, SuckerPos::kStoppedAlpha, 1e-3f) << "ends in view";
    // Two more seconds, the length of two blinks, to show that the marker doesn't start again.
    Frames(120);
    EXPECT_NEAR(mat.color.a, SuckerPos::kStoppedAlpha, 1e-3f) << "and stays so";
}

}  // namespace
}  // namespace hoist::test
