// Level props reacting to the level's states: activations after each state, the success turn
// and move, the repeating sound and where it stops, the one-shot after the put-down, and the
// profile's sound-effects switch.

#include "props/success_response.h"

#include <cmath>
#include <cstdint>

#include "platform/audio/audio.h"
#include "profile/game_data.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

using Json = nlohmann::json;
using StateType = GameManager::StateType;

// Fixture that builds one level around a single prop. A test passes the prop's fields to Load,
// sends states through gm, lets time pass with Seconds and then looks at objects, poses or
// recorded sounds. Load refreshes gm and prop, so a test can load again for another case; pointers
// from an earlier Load must not be used after that.
class SuccessResponseTest : public test::EngineTest {
protected:
    /// A silent one-second WAV.
    void Wav(const std::string& path) {
        // Written below Resources with the extension added, while the prop's fields name the sound
        // without it, as in "Sfx/beep".
        test::WriteFile(assets / "Resources" / (path + ".wav"), test::SilentWav());
    }

    // Builds a root object from its name and merges further keys over it. A key in extra replaces
    // one already present.
    static Json Obj(const std::string& name, Json extra = Json::object()) {
        Json o = {{"name", name}};
        o.update(extra);
        return o;
    }

    /// A level of kind `levelType` with a worker, marks, hidden objects for every reaction and
    /// the prop carrying a SuccessResponse with `fields`; its first frame has run.
    void Load(Json fields, const std::string& levelType = "KuangZi") {
        // Both sounds are written on every Load, whether or not the fields use them, so a test
        // need not prepare any files.
        Wav("Sfx/beep");
        Wav("Sfx/cheer");
        Json response = {{"type", "SuccessResponse"}};
        // The test's fields are laid over the type entry. Whatever a test leaves out keeps the
        // component's default, which the first test depends on.
        response.update(fields);
        Json hidden = {{"active", false}};
        Json objects = Json::array({
            Obj("GameData", {{"components", Json::array({{{"type", "GameData"}}})}}),
            Obj("GameManager", {{"components", Json::array({{{"type", "GameManager"}, {"levelType", levelType}}})}}),
            Obj("Worker"),
            Obj("Face", {{"rotation", {0, 90, 0}}}),
            Obj("Mark", {{"position", {4, 0, 2}}, {"rotation", {0, 180, 0}}}),
            Obj("Gate"),
            Obj("Cheer", hidden), Obj("OpDone", hidden), Obj("Step1", hidden), Obj("Done", hidden), Obj("Fail", hidden),
            Obj("Prop", {{"components", Json::array({response})}}),
        });
        Scene("Scene_1", Json({{"objects", objects}}).dump());
        Start();
        ASSERT_TRUE(engine->LoadSceneNow(2)) << ::testing::PrintToString(engine->SceneErrors());
        // The prop's first frame runs here, so the delays counted from it, such as the 2 s before
        // the first repetition, have begun when Load returns.
        Frames(1);
        gm = GameManager::Instance();
        ASSERT_TRUE(gm);
        prop = engine->FindByPath("/Prop")->GetComponent<SuccessResponse>();
        ASSERT_TRUE(prop);
    }
    // Rounds to whole frames at 60 a second, so that a product just below a whole number does not
    // lose a frame.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60))); }
    Transform& T(const char* path) { return engine->FindByPath(path)->transform(); }
    // Reads the object's own flag. The objects asked about are at the root, so no parent can hide
    // them.
    bool Active(const char* path) { return engine->FindByPath(path)->ActiveSelf(); }
    /// Plays of the prop's source `index` so far.
    int Plays(int index) {
        // Counts Play events only, so stops and other events do not disturb the number. The loops
        // over cases expect it to be 0 again after another Load.
        int n = 0;
        for (const AudioEvent& e : engine->Service<AudioService>().Recorder().EventsOf("/Prop"))
            if (e.kind == AudioEventKind::Play && e.sourceIndex == index) ++n;
        return n;
    }

    GameManager* gm = nullptr;
    SuccessResponse* prop = nullptr;
};

// [SECTION] Activations

TEST_F(SuccessResponseTest, WithDefaultsNoStateChangesAnything) {
    Load(Json::object());
    // Walks through the states the prop could react to, with 4 s after each one so that a delayed
    // reaction would have time to show.
    for (StateType s : {StateType::Game, StateType::OptionFloor, StateType::JustCompetePutDown_1,
                        StateType::JustCompetePutDown, StateType::Success, StateType::Failed}) {
        gm->SetGameState(s);
        Seconds(4);
    }
    for (const char* path : {"/Cheer", "/OpDone", "/Step1", "/Done", "/Fail"}) EXPECT_FALSE(Active(path)) << path;
    EXPECT_EQ(T("/Worker").Position(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(engine->Service<AudioService>().Recorder().EventsOf("/Prop").empty());
    // Without a sound option the prop does not even create an audio source.
    EXPECT_FALSE(engine->FindByPath("/Prop")->GetComponent<AudioSource>());
}

TEST_F(SuccessResponseTest, EachStateActivatesItsObjectAfterItsDelay) {
    // Each row pairs a state with the three field names that configure its reaction. The names go
    // into the JSON as keys, so one loop body serves all four reactions.
    struct Case {
        StateType state;
        const char* flag;
        const char* object;
        const char* delayField;
        const char* path;
    };
    const Case cases[] = {
        {StateType::OptionFloor, "isNeedActiveSth_op", "trans_beActive_op", "time_afterCompetePutDown_op", "/OpDone"},
        {StateType::JustCompetePutDown_1, "isNeedActiveSth_step1", "trans_beActive_step1",
         "time_activeAfterCompetePutDown_step1", "/Step1"},
        {StateType::JustCompetePutDown, "isNeedActiveSth", "trans_beActive", "time_afterCompetePutDown", "/Done"},
        {StateType::Failed, "isNeedActiveSth_fail", "trans_beActive_fail", "time_afterCompetePutDown_fail", "/Fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Load({{c.flag, true}, {c.object, c.path}, {c.delayField, 1.0}});
        gm->SetGameState(c.state);
        // 0.9 s and then 0.2 s more bracket the configured delay of 1 s: still hidden just before
        // it, active just after it.
        Seconds(0.9f);
        EXPECT_FALSE(Active(c.path));
        Seconds(0.2f);
        EXPECT_TRUE(Active(c.path));
        for (const char* other : {"/OpDone", "/Step1", "/Done", "/Fail"})
            if (std::string(other) != c.path) {
                EXPECT_FALSE(Active(other)) << other;
            }
        // Going back to an earlier state must not hide what has been shown.
        gm->SetGameState(StateType::Game);  // nothing is undone
        Seconds(0.5f);
        EXPECT_TRUE(Active(c.path));
    }
}

TEST_F(SuccessResponseTest, FirstStepTurnsItsObjectToTheTargetRotation) {
    Load({{"isNeedAdjustRotate_competeStep1", true}, {"trans_competeStep1", "/Gate"}, {"tarTransInfo", "/Face"}});
    gm->SetGameState(StateType::JustCompetePutDown_1);
    // The checks come at 0.45, 0.75 and 1.1 s: not yet turning, between the two rotations, and
    // arrived. They pin the wait before the turn as well as its end.
    Seconds(0.45f);
    EXPECT_NEAR(T("/Gate").EulerAngles().y, 0, 1e-3);
    Seconds(0.3f);  // mid-turn
    EXPECT_GT(T("/Gate").EulerAngles().y, 1);
    EXPECT_LT(T("/Gate").EulerAngles().y, 89);
    Seconds(0.35f);
    EXPECT_NEAR(T("/Gate").EulerAngles().y, 90, 0.01);
}

TEST_F(SuccessResponseTest, SuccessTurnsThenMovesAndTurnsThenShowsTheCheer) {
    // Face gives the first turn, to 90 degrees. Mark then gives both the place (4, 0, 2) and the
    // second turn, to 180 degrees, which runs together with the move.
    Load({{"player_main", "/Worker"}, {"isNeedAdjustRotate", true}, {"tarTransInfo", "/Face"},
          {"isNeedMoveSomeWhere", true}, {"tarPos", "/Mark"}, {"isNeedRotateWithMove", true},
          {"isNeedActiveSth_succ", true}, {"trans_beActive_succ", "/Cheer"}});
    gm->SetGameState(StateType::Success);
    Seconds(1.15f);  // still waiting
    EXPECT_NEAR(T("/Worker").EulerAngles().y, 0, 1e-3);
    Seconds(0.5f);  // 1.65 s: the turn is nearly done, the move has not begun
    // More than 45 degrees with the position untouched shows that the turn runs ahead of the move
    // and not alongside it.
    EXPECT_GT(T("/Worker").EulerAngles().y, 45);
    EXPECT_EQ(T("/Worker").Position(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(Active("/Cheer"));
    Seconds(0.1f);  // 1.75 s: moving and turning on towards the mark; the cheer shows as the move starts
    // Just above 90 means that the second turn starts from where the first one ended. Starting
    // again from 0 would give a far smaller angle.
    EXPECT_GT(T("/Worker").EulerAngles().y, 90);
    EXPECT_LT(T("/Worker").EulerAngles().y, 110);
    EXPECT_GT(T("/Worker").Position().x, 0);
    EXPECT_TRUE(Active("/Cheer"));
    Seconds(2.0f);  // 3.75 s: the two-second move is over
    EXPECT_NEAR(T("/Worker").Position().x, 4, 1e-4);
    EXPECT_NEAR(T("/Worker").Position().z, 2, 1e-4);
    EXPECT_NEAR(T("/Worker").EulerAngles().y, 180, 0.01);
}

TEST_F(SuccessResponseTest, MissingObjectsAreLoggedNotFollowed) {
    // Two reactions are switched on with a reference missing: trans_beActive for the activation
    // and tarPos for the move. player_main is set, so the second warning shows that one missing
    // half is enough to give up the move.
    Load({{"isNeedActiveSth", true}, {"isNeedMoveSomeWhere", true}, {"player_main", "/Worker"}});
    gm->SetGameState(StateType::JustCompetePutDown);
    // Sent straight after the other state; both reactions must report their own gap, and the first
    // must not keep the second from running.
    gm->SetGameState(StateType::Success);
    Seconds(2);
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "/Prop: trans_beActive is not set"));
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "/Prop: player_main or tarPos is not set"));
    EXPECT_EQ(T("/Worker").Position(), (Vec3{0, 0, 0}));
}

// [SECTION] Sounds

TEST_F(SuccessResponseTest, RepeatingSoundStopsAtTheStepTheLevelIsSetUpFor) {
    struct Case {
        const char* name;
        std::string levelType;
        bool stopAtStep1;
        bool firstResponse;
        std::vector<StateType> goOn;  // states that leave it sounding
        StateType stopper;
    };
    // The stopping state depends on three settings: whether the sound ends at the first step, the
    // kind of level and isInFistResponseState. In the last row JustCompetePutDown_1 is both in
    // goOn and the stopper: its first arrival leaves the sound going and its second ends it.
    const Case cases[] = {
        {"end of the put-down", "XiPan", false, true,
         {StateType::OptionFloor, StateType::JustCompetePutDown_1}, StateType::JustCompetePutDown},
        {"rope level, first step", "XiPan", true, true, {StateType::Game}, StateType::OptionFloor},
        {"crane, first put-down step", "KuangZi", true, true, {StateType::OptionFloor}, StateType::JustCompetePutDown_1},
        {"crane, second first step", "KuangZi", true, false,
         {StateType::OptionFloor, StateType::JustCompetePutDown_1, StateType::JustCompetePutDown},
         StateType::JustCompetePutDown_1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({{"isNeedCirclePlaySound", true}, {"circlePlaySound", "Sfx/beep"}, {"volum_circle", 0.7},
              {"IsNeedStopCircleWhenFinishStep1", c.stopAtStep1}, {"isInFistResponseState", c.firstResponse}},
             c.levelType);
        // 1.9 s and then 2.1 s bracket the first repetition at 2 s.
        Seconds(1.9f);
        EXPECT_EQ(Plays(0), 0) << "the first repetition comes 2 s after the first frame";
        Seconds(0.2f);
        EXPECT_EQ(Plays(0), 1);
        AudioSource* source = prop->circle_audioSource.get();
        ASSERT_TRUE(source);
        // The source does not loop; each repetition is a separate Play. That is what lets Plays
        // count them and lets the pauses differ in length.
        EXPECT_FALSE(source->Loop());
        EXPECT_FLOAT_EQ(source->Volume(), 0.7f);
        for (StateType s : c.goOn) {
            gm->SetGameState(s);
            // Counted anew for each state, so that a play from before the state cannot pass for
            // one after it.
            const int before = Plays(0);
            // Longer than the longest pause of 5 s, so at least one more play must fall into it if
            // the sound is still going.
            Seconds(5.1f);  // pauses are 3, 4 or 5 s
            EXPECT_GT(Plays(0), before) << static_cast<int>(s);
        }
        gm->SetGameState(c.stopper);
        const int atStop = Plays(0);
        // More than twice the longest pause, so a repetition that was already waiting when the
        // state came would show up as well.
        Seconds(12);
        EXPECT_EQ(Plays(0), atStop);
    }
}

TEST_F(SuccessResponseTest, RepeatingSoundPausesThreeToFiveSeconds) {
    Load({{"isNeedCirclePlaySound", true}, {"circlePlaySound", "Sfx/beep"}});
    std::vector<std::int64_t> frames;
    Seconds(60);
    for (const AudioEvent& e : engine->Service<AudioService>().Recorder().EventsOf("/Prop"))
        if (e.kind == AudioEventKind::Play) frames.push_back(e.frame);
    // Twelve is the fewest possible in 60 s: the first play at 2 s, then one every 5 s at the
    // slowest, the last at 2 + 11 * 5 = 57 s.
    ASSERT_GE(frames.size(), 12u);
    for (size_t i = 1; i < frames.size(); ++i) {
        const auto gap = frames[i] - frames[i - 1];
        // Frame numbers are compared exactly: 180, 240 and 300 frames are 3, 4 and 5 s at 60
        // frames a second. Lengths in between are not allowed.
        EXPECT_TRUE(gap == 180 || gap == 240 || gap == 300) << gap;
    }
}

TEST_F(SuccessResponseTest, SwitchingSoundEffectsOffEndsTheRepetitionsForTheLevel) {
    Load({{"isNeedCirclePlaySound", true}, {"circlePlaySound", "Sfx/beep"}});
    Seconds(2.1f);
    ASSERT_EQ(Plays(0), 1);
    GameData::Instance()->SetIsCanPlaySounEffect(false);
    // Six seconds exceed the longest pause, so a repetition was due in this time and has been
    // dropped.
    Seconds(6);
    EXPECT_EQ(Plays(0), 1);
    // The prop's own flag has gone off with the profile's switch. It is not raised again, so
    // turning the effects back on below stays silent.
    EXPECT_FALSE(prop->isCanPlaySound);
    GameData::Instance()->SetIsCanPlaySounEffect(true);  // not resumed
    Seconds(12);
    EXPECT_EQ(Plays(0), 1);
}

TEST_F(SuccessResponseTest, OneShotAfterThePutDownFollowsTheSwitch) {
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn);
        Load({{"isNeedPlaySoundWenFinshStep2", true}, {"soundWhenSuccess", "Sfx/cheer"}, {"volum_success", 0.5},
              {"time_wait_playSuccessSound", 1.0}});
        // Set after loading and before the state arrives, so the switch has its value before the
        // one-shot is due.
        GameData::Instance()->SetIsCanPlaySounEffect(soundOn);
        gm->SetGameState(StateType::JustCompetePutDown);
        Seconds(0.9f);
        EXPECT_EQ(Plays(0), 0);
        Seconds(0.2f);
        EXPECT_EQ(Plays(0), soundOn ? 1 : 0);
        // The source is created and given its volume even with effects off; the switch decides
        // only whether it plays.
        ASSERT_TRUE(prop->success_audioSource);
        EXPECT_FLOAT_EQ(prop->success_audioSource->Volume(), 0.5f);
    }
}

TEST_F(SuccessResponseTest, DisabledPropStopsListening) {
    // With a delay of 0 the activation follows almost at once, so the short waits below are enough
    // to see it or to rule it out.
    Load({{"isNeedActiveSth_fail", true}, {"trans_beActive_fail", "/Fail"}, {"time_afterCompetePutDown_fail", 0}});
    prop->SetEnabled(false);
    gm->SetGameState(StateType::Failed);
    // A state that arrives while the prop is disabled is lost. Enabling the prop again does not
    // make up for it; the state has to be sent once more.
    Seconds(0.5f);
    EXPECT_FALSE(Active("/Fail"));
    prop->SetEnabled(true);
    // The level is already in Failed. The object still appears, so setting the same state again
    // reaches the listeners.
    gm->SetGameState(StateType::Failed);
    Seconds(0.1f);
    EXPECT_TRUE(Active("/Fail"));
}

}  // namespace
}  // namespace hoist
