/*
 * Turns level state events into delayed sequences that act on scene objects. HandleGameStateEvent
 * picks the sequences for a state; each waits its own delay before it acts, and the plain
 * activations share WaitActivate. The repeating sound is different: OnFirstFrame starts it and
 * StopCircleSound ends it by sequence name. started_ and subscribed_ together keep the handler
 * registered at most once while the object is hidden and shown again.
 */
#include "props/success_response.h"

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/game_data.h"

namespace hoist {

// The strings are the keys of the scene file, so renaming one here cuts off scenes that use the
// old key. Values given for currType and the two audio sources can be replaced on the first frame.
void SuccessResponse::Describe(Fields<SuccessResponse>& f) {
    f.Field("currType", &SuccessResponse::currType)
        .Field("player_main", &SuccessResponse::player_main)
        .Field("isNeedAdjustRotate", &SuccessResponse::isNeedAdjustRotate)
        .Field("time_beforeStart", &SuccessResponse::time_beforeStart)
        .Field("adjustTime", &SuccessResponse::adjustTime)
        .Field("tarTransInfo", &SuccessResponse::tarTransInfo)
        .Field("isNeedMoveSomeWhere", &SuccessResponse::isNeedMoveSomeWhere)
        .Field("tarPos", &SuccessResponse::tarPos)
        .Field("isNeedRotateWithMove", &SuccessResponse::isNeedRotateWithMove)
        .Field("aniTime_move", &SuccessResponse::aniTime_move)
        .Field("isNeedActiveSth_succ", &SuccessResponse::isNeedActiveSth_succ)
        .Field("trans_beActive_succ", &SuccessResponse::trans_beActive_succ)
        .Field("isNeedActiveSth", &SuccessResponse::isNeedActiveSth)
        .Field("trans_beActive", &SuccessResponse::trans_beActive)
        .Field("time_afterCompetePutDown", &SuccessResponse::time_afterCompetePutDown)
        .Field("isNeedAdjustRotate_competeStep1", &SuccessResponse::isNeedAdjustRotate_competeStep1)
        .Field("trans_competeStep1", &SuccessResponse::trans_competeStep1)
        .Field("time_afterCompetePutDown_step1", &SuccessResponse::time_afterCompetePutDown_step1)
        .Field("isNeedActiveSth_step1", &SuccessResponse::isNeedActiveSth_step1)
        .Field("trans_beActive_step1", &SuccessResponse::trans_beActive_step1)
        .Field("time_activeAfterCompetePutDown_step1", &SuccessResponse::time_activeAfterCompetePutDown_step1)
        .Field("isNeedCirclePlaySound", &SuccessResponse::isNeedCirclePlaySound)
        .Field("time_interval_circle", &SuccessResponse::time_interval_circle)
        .Field("circle_audioSource", &SuccessResponse::circle_audioSource)
        .Field("volum_circle", &SuccessResponse::volum_circle)
        .Field("circlePlaySound", &SuccessResponse::circlePlaySound)
        .Field("IsNeedStopCircleWhenFinishStep1", &SuccessResponse::IsNeedStopCircleWhenFinishStep1)
        .Field("isInFistResponseState", &SuccessResponse::isInFistResponseState)
        .Field("isNeedPlaySoundWenFinshStep2", &SuccessResponse::isNeedPlaySoundWenFinshStep2)
        .Field("time_wait_playSuccessSound", &SuccessResponse::time_wait_playSuccessSound)
        .Field("success_audioSource", &SuccessResponse::success_audioSource)
        .Field("soundWhenSuccess", &SuccessResponse::soundWhenSuccess)
        .Field("volum_success", &SuccessResponse::volum_success)
        .Field("isCanPlaySound", &SuccessResponse::isCanPlaySound)
        .Field("isNeedActiveSth_op", &SuccessResponse::isNeedActiveSth_op)
        .Field("trans_beActive_op", &SuccessResponse::trans_beActive_op)
        .Field("time_afterCompetePutDown_op", &SuccessResponse::time_afterCompetePutDown_op)
        .Field("isNeedActiveSth_fail", &SuccessResponse::isNeedActiveSth_fail)
        .Field("trans_beActive_fail", &SuccessResponse::trans_beActive_fail)
        .Field("time_afterCompetePutDown_fail", &SuccessResponse::time_afterCompetePutDown_fail);
}
HOIST_COMPONENT(SuccessResponse)

namespace {
// Loop stays off for the repeating sound too: WaitPlayCircleSound calls Play for each repetition,
// so stopping that sequence is enough to end it. A looping source would go on sounding.
AudioSource* MakeOneShotSource(GameObject& on, float volume, const AudioClipRef& clip) {
    auto* source = on.AddComponent<AudioSource>();
    source->SetLoop(false);
    source->SetVolume(volume);
    source->SetClip(clip);
    return source;
}
}  // namespace

// [SECTION] Lifecycle

void SuccessResponse::OnShown() {
    // Shown again after a disable: listen again (the first showing waits for the first frame).
    if (started_ && !subscribed_) {
        GameManager::GameStateChangeEvent.Add(this, &SuccessResponse::HandleGameStateEvent);
        subscribed_ = true;
    }
}

void SuccessResponse::OnFirstFrame() {
    // From here on OnShown may subscribe; until now it has left that to this method.
    started_ = true;
    if (GameManager* gm = GameManager::Instance()) currType = gm->levelType;
    if (!subscribed_) {
        GameManager::GameStateChangeEvent.Add(this, &SuccessResponse::HandleGameStateEvent);
        subscribed_ = true;
    }
    // The source must exist before the sequence that plays it. The success sound gets a separate
    // one, which keeps volume and clip independent.
    if (isNeedCirclePlaySound) {
        circle_audioSource = MakeOneShotSource(gameObject(), volum_circle, circlePlaySound);
        StartSequence("WaitPlayCircleSound", WaitPlayCircleSound());
    }
    if (isNeedPlaySoundWenFinshStep2)
        success_audioSource = MakeOneShotSource(gameObject(), volum_success, soundWhenSuccess);
}

void SuccessResponse::OnHidden() {
    if (!subscribed_) return;
    GameManager::GameStateChangeEvent.Remove(this, &SuccessResponse::HandleGameStateEvent);
    subscribed_ = false;
}

// [SECTION] State reactions

void SuccessResponse::HandleGameStateEvent(StateType state) {
    switch (state) {
    case StateType::OptionFloor:
        StartSequence("WaitPlayJustPutDownCompete_Op", WaitPlayJustPutDownCompete_Op());
        // Rope and plane levels have no put-down: their first step ends when the floor rises.
        if ((currType == ToolType::XiPan || currType == ToolType::GouZi || currType == ToolType::Plane) &&
            IsNeedStopCircleWhenFinishStep1 && isNeedCirclePlaySound)
            StopCircleSound();
        break;
    case StateType::JustCompetePutDown_1:
        // Two independent runs with separate delays: the first activates an object after
        // time_activeAfterCompetePutDown_step1, the second turns one after
        // time_afterCompetePutDown_step1.
        StartSequence("WaitPlayJustPutDownCompete_step1", WaitPlayJustPutDownCompete_step1());
        StartSequence("WaitPlayCompeteFirstStep", WaitPlayCompeteFirstStep());
        if (IsNeedStopCircleWhenFinishStep1) {
            // If the flag starts false, the first of these events sets it and the second stops the
            // sound; if it starts true, the first already does. It is not reset here, so a later
            // event stops the sound as well.
            if (isInFistResponseState)
                StopCircleSound();
            else
                isInFistResponseState = true;  // the next first step stops it
        }
        break;
    case StateType::JustCompetePutDown:
        StartSequence("WaitPlayJustPutDownCompete", WaitPlayJustPutDownCompete());
        if (!IsNeedStopCircleWhenFinishStep1 && isNeedCirclePlaySound) StopCircleSound();
        if (isNeedPlaySoundWenFinshStep2) StartSequence("WaitPlaySuccessSound", WaitPlaySuccessSound());
        break;
    case StateType::Success:
        StartSequence("WaitPlaySuccessAni", WaitPlaySuccessAni());
        break;
    case StateType::Failed:
        StartSequence("WaitPlayJustPutDownCompete_Fail", WaitPlayJustPutDownCompete_Fail());
        break;
    default:
        break;
    }
}

// The name must match the one OnFirstFrame passes to StartSequence, since the sequence is found by
// name alone.
void SuccessResponse::StopCircleSound() {
    // A repetition already sounding plays to its end.
    StopSequence("WaitPlayCircleSound");
}

// Refreshes isCanPlaySound on each call, so the field holds the last answer and is not a setting.
// Without a profile, sounds are allowed.
bool SuccessResponse::ReadSoundSwitch() {
    GameData* profile = GameData::Instance();
    isCanPlaySound = profile ? profile->IsCanPlaySounEffect() : true;
    return isCanPlaySound;
}

// [SECTION] Timed sequences

Co SuccessResponse::WaitPlayCircleSound() {
    co_await WaitSeconds(kCircleStartDelay);
    while (true) {
        if (!ReadSoundSwitch()) co_return;  // switched off: the repetitions end for this level
        if (circle_audioSource) circle_audioSource->Play();
        // Both bounds are whole numbers, so an interval of 3 gives 3, 4 or 5 seconds, counted from
        // the call to Play and not from the end of the clip.
        co_await WaitSeconds(engine().random().RangeInclusive(time_interval_circle, time_interval_circle + 2));
    }
}

Co SuccessResponse::WaitPlaySuccessSound() {
    co_await WaitSeconds(time_wait_playSuccessSound);
    // The switch is read after the wait, so a change made during the delay still counts.
    if (ReadSoundSwitch() && success_audioSource) success_audioSource->Play();
}

Co SuccessResponse::WaitPlayCompeteFirstStep() {
    // The delay passes before flag and references are looked at. An unwanted turn then ends
    // quietly; the warning is kept for a wanted turn that lacks an object.
    co_await WaitSeconds(time_afterCompetePutDown_step1);
    if (!isNeedAdjustRotate_competeStep1) co_return;
    if (!trans_competeStep1 || !tarTransInfo) {
        log::Warning("SuccessResponse " + gameObject().Path() + ": trans_competeStep1 or tarTransInfo is not set");
        co_return;
    }
    tween::Rotate(*trans_competeStep1, tarTransInfo->EulerAngles(), adjustTime);
    co_await WaitSeconds(adjustTime);
}

// With the default times and both turn and move wanted, the turn runs from 1.2 s to 1.7 s after
// Success and the move from 1.7 s to 3.7 s. The move is not awaited, so trans_beActive_succ is
// activated at 1.7 s, as the move begins.
Co SuccessResponse::WaitPlaySuccessAni() {
    co_await WaitSeconds(time_beforeStart);
    if (isNeedAdjustRotate) {
        if (player_main && tarTransInfo) {
            tween::Rotate(*player_main, tarTransInfo->EulerAngles(), adjustTime);
            co_await WaitSeconds(adjustTime);
        } else {
            // A missing reference skips the turn along with its wait, and the run goes on to the
            // move.
            log::Warning("SuccessResponse " + gameObject().Path() + ": player_main or tarTransInfo is not set");
        }
    }
    if (isNeedMoveSomeWhere) {
        if (player_main && tarPos) {
            tween::Move(*player_main, tarPos->Position(), aniTime_move);
            // Same duration as the move, so position and rotation arrive together.
            if (isNeedRotateWithMove) tween::Rotate(*player_main, tarPos->EulerAngles(), aniTime_move);
        } else {
            log::Warning("SuccessResponse " + gameObject().Path() + ": player_main or tarPos is not set");
        }
    }
    if (isNeedActiveSth_succ && trans_beActive_succ) trans_beActive_succ->gameObject().SetActive(true);
}

// Flag and target come as member pointers so that they are read after the delay, with the values
// they hold then. The text behind field is used after the wait and must outlive it; the callers
// pass string literals.
Co SuccessResponse::WaitActivate(float delay, bool SuccessResponse::*flag, Ref<Transform> SuccessResponse::*target,
                                  const char* field) {
    co_await WaitSeconds(delay);
    // Tested before the target, so an activation that is switched off logs nothing about its empty
    // reference.
    if (!(this->*flag)) co_return;
    if (Transform* t = (this->*target).get())
        t->gameObject().SetActive(true);
    else
        log::Warning("SuccessResponse " + gameObject().Path() + ": " + field + " is not set");
}

Co SuccessResponse::WaitPlayJustPutDownCompete() {
    co_await WaitActivate(time_afterCompetePutDown, &SuccessResponse::isNeedActiveSth, &SuccessResponse::trans_beActive, "trans_beActive");
}

Co SuccessResponse::WaitPlayJustPutDownCompete_step1() {
    co_await WaitActivate(time_activeAfterCompetePutDown_step1, &SuccessResponse::isNeedActiveSth_step1, &SuccessResponse::trans_beActive_step1,
                          "trans_beActive_step1");
}

Co SuccessResponse::WaitPlayJustPutDownCompete_Op() {
    co_await WaitActivate(time_afterCompetePutDown_op, &SuccessResponse::isNeedActiveSth_op, &SuccessResponse::trans_beActive_op, "trans_beActive_op");
}

Co SuccessResponse::WaitPlayJustPutDownCompete_Fail() {
    co_await WaitActivate(time_afterCompetePutDown_fail, &SuccessResponse::isNeedActiveSth_fail, &SuccessResponse::trans_beActive_fail,
                          "trans_beActive_fail");
}

}  // namespace hoist
