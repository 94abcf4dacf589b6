#pragma once
// SuccessResponse: a level prop that reacts to the level's progress. It follows
// GameManager::GameStateChangeEvent and, per flags set in the level scene, turns or moves a
// character when the level is won, shows prepared objects after the option floor rose, after
// each put-down step or after a failure, and plays a sound that repeats while the player works
// and a one-shot when the put-down is complete.
//
//   {"type": "SuccessResponse", "player_main": "/Worker", "isNeedMoveSomeWhere": true,
//    "tarPos": "/Marks/Car", "isNeedActiveSth_succ": true, "trans_beActive_succ": "/Worker/Cheer"}
//
// Reactions per state (each state event starts a new run of its sequence):
//   OptionFloor           WaitPlayJustPutDownCompete_Op; rope and plane levels may stop the
//                         repeating sound here (IsNeedStopCircleWhenFinishStep1)
//   JustCompetePutDown_1  WaitPlayJustPutDownCompete_step1 and WaitPlayCompeteFirstStep; with
//                         IsNeedStopCircleWhenFinishStep1 the repeating sound stops here (on the
//                         second one when isInFistResponseState starts false)
//   JustCompetePutDown    WaitPlayJustPutDownCompete; the repeating sound stops here otherwise;
//                         WaitPlaySuccessSound when isNeedPlaySoundWenFinshStep2
//   Success               WaitPlaySuccessAni: wait, turn, move, activate
//   Failed                WaitPlayJustPutDownCompete_Fail
// Nothing is undone between states: an object once activated stays active. Sounds obey the
// profile's sound-effects switch, read each time one is about to play.

#include "level/game_manager.h"
#include "platform/audio/audio.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace hoist {

class SuccessResponse : public Component {
public:
    using StateType = GameManager::StateType;
    using ToolType = GameManager::ToolType;

    // [SECTION] Success turn and move
    ToolType currType = ToolType::Default;  ///< the level's kind, copied from GameManager on the first frame
    Ref<Transform> player_main;             ///< the prop that turns and moves on success
    bool isNeedAdjustRotate = false;        ///< on success, first turn player_main to tarTransInfo
    float time_beforeStart = 1.2f;          ///< seconds after Success before anything moves
    float adjustTime = 0.5f;                ///< seconds of every turn
    Ref<Transform> tarTransInfo;            ///< its world rotation is the target of the turns
    bool isNeedMoveSomeWhere = false;       ///< on success, move player_main to tarPos
    Ref<Transform> tarPos;                  ///< target position (and rotation) of the move
    bool isNeedRotateWithMove = false;      ///< turn to tarPos's rotation during the move
    float aniTime_move = 2;                 ///< seconds of the move
    bool isNeedActiveSth_succ = false;      ///< activate trans_beActive_succ at the end of the success run
    Ref<Transform> trans_beActive_succ;

    // [SECTION] Put-down steps, option floor, failure
    bool isNeedActiveSth = false;                   ///< activate trans_beActive after JustCompetePutDown
    Ref<Transform> trans_beActive;
    float time_afterCompetePutDown = 0.5f;          ///< its delay (s)
    bool isNeedAdjustRotate_competeStep1 = false;   ///< turn trans_competeStep1 after JustCompetePutDown_1
    Ref<Transform> trans_competeStep1;
    float time_afterCompetePutDown_step1 = 0.5f;    ///< delay before that turn (s)
    bool isNeedActiveSth_step1 = false;             ///< activate trans_beActive_step1 after JustCompetePutDown_1
    Ref<Transform> trans_beActive_step1;
    float time_activeAfterCompetePutDown_step1 = 0.5f;  ///< its delay (s)

    // [SECTION] Sounds
    bool isNeedCirclePlaySound = false;         ///< repeat circlePlaySound from 2 s after the first frame
    int time_interval_circle = 3;               ///< base pause between repetitions (s); the pause is this + 0..2
    Ref<AudioSource> circle_audioSource;        ///< made on the first frame when the repeating sound is on
    float volum_circle = 1;
    AudioClipRef circlePlaySound;
    bool IsNeedStopCircleWhenFinishStep1 = false;  ///< stop the repetitions at the first step, not at the end
    bool isInFistResponseState = true;          ///< false: the first JustCompetePutDown_1 only arms the stop
    bool isNeedPlaySoundWenFinshStep2 = false;  ///< one-shot soundWhenSuccess after JustCompetePutDown
    float time_wait_playSuccessSound = 0;       ///< its delay (s)
    Ref<AudioSource> success_audioSource;       ///< made on the first frame when the one-shot is on
    AudioClipRef soundWhenSuccess;
    float volum_success = 1;
    bool isCanPlaySound = true;                 ///< last read sound-effects switch of the profile

    bool isNeedActiveSth_op = false;            ///< activate trans_beActive_op after OptionFloor
    Ref<Transform> trans_beActive_op;
    float time_afterCompetePutDown_op = 0.5f;   ///< its delay (s)
    bool isNeedActiveSth_fail = false;          ///< activate trans_beActive_fail after Failed
    Ref<Transform> trans_beActive_fail;
    float time_afterCompetePutDown_fail = 0.5f; ///< its delay (s)

    /// Seconds from the first frame to the first repetition of the repeating sound.
    static constexpr float kCircleStartDelay = 2;

    static void Describe(Fields<SuccessResponse>& f);

    /// Reaction to a level state (see the table above).
    void HandleGameStateEvent(StateType state);

protected:
    void OnShown() override;
    void OnFirstFrame() override;
    void OnHidden() override;

private:
    Co WaitPlayCircleSound();
    Co WaitPlaySuccessSound();
    Co WaitPlayCompeteFirstStep();
    Co WaitPlaySuccessAni();
    Co WaitPlayJustPutDownCompete();
    Co WaitPlayJustPutDownCompete_step1();
    Co WaitPlayJustPutDownCompete_Op();
    Co WaitPlayJustPutDownCompete_Fail();
    /// Waits `delay`, then activates `target` when `flag` is set (a missing target is logged).
    Co WaitActivate(float delay, bool SuccessResponse::*flag, Ref<Transform> SuccessResponse::*target, const char* field);
    void StopCircleSound();
    bool ReadSoundSwitch();

    bool subscribed_ = false;
    bool started_ = false;
};

}  // namespace hoist
