// Levers and the success judgement of rope levels: which rope a lever drives, the load
// release, the start values and the three judgements (balance, height, distance).

#include <algorithm>

#include "level/game_manager.h"
#include "level/option_floor.h"
#include "level/rope_rig.h"
#include "platform/core/log.h"
#include "profile/audio_manager.h"

namespace hoist {

namespace {
/// Size of the tilt about one axis, for an Euler reading in [0, 360).
float Fold(float a) { return a <= 180 ? a : 360 - a; }

/// A start value this small cannot be divided by: the level starts inside its tolerance
/// (or right at it), so it is either already reached or not at all.
constexpr float kMinStartValue = 1e-4f;

/// Hook levels that want the load level at the goal: the most the bar shows while it is not.
constexpr float kAskewAtGoalProgress = 0.9f;

/// 1 − (value − tolerance) / start; with a start value at or below kMinStartValue, 1 inside
/// the tolerance and 0 outside.
float Progress(float value, float tolerance, float start) {
    if (start <= kMinStartValue) return value <= tolerance ? 1.0f : 0.0f;
    return 1 - (value - tolerance) / start;
}
}  // namespace

float GameManager::CurrentTilt() const {
    if (!carTransForm) return 0;
    Vec3 e = carTransForm->EulerAngles();
    return (Fold(e.x) + Fold(e.z)) * 0.5f;
}

float GameManager::CurrentHeight() const {
    Transform* car = carTransForm ? carTransForm.get() : (car_rigi ? &car_rigi->transform() : nullptr);
    if (!trans_xiPan_pos || !car) return 0;
    return Vec3::Dot(car->Position() - trans_xiPan_pos->Position(), trans_xiPan_pos->Up().Normalized());
}

float GameManager::CurrentDistance() const {
    if (!moveTarPosTrans || !carTransForm) return 0;
    return Vec3::Distance(carTransForm->Position(), moveTarPosTrans->Position());
}

// [SECTION] Load release

Co GameManager::WaitChangeBanlanceState() {
    co_await WaitSeconds(0.2);
    if (isPlane) {
        // Plane levels switch to crane steering, straight into step 2.
        isInState_Step_2 = true;
        ShowOrHideTip_KuangziOrJiazi(true, false);
        offset_init_angle = GetOffsetInitValue_KuangziJiazi();
    } else if (car_rigi) {
        car_rigi->isKinematic = false;
    }
    co_await WaitSeconds(0.3);
    if (car_rigi) {
        car_rigi->mass = levelType == ToolType::GouZi ? 1.0f : 10.0f;
        if (isNeedAdjustReleaseMass) car_rigi->mass = adjustMass;
    }
    co_await WaitSeconds(1);
}

// [SECTION] Levers

void GameManager::SetCurrentOptionSelectState(bool isNeedUpdateLengthByOption, Transform* trans_optionSelect) {
    if (!isPlane)
        if (AudioManager* audio = AudioManager::Instance()) audio->PlaySoundEffect_OPtion(isNeedUpdateLengthByOption);
    if (isKuangziOrGouZi || isPlane) {
        isUpdateHandRotateOrLength = isNeedUpdateLengthByOption;
        // A released lever springs back: the next press must not steer with the old tilt.
        if (!isNeedUpdateLengthByOption) rotate_diao_para = length_diao_para = 0;
        return;
    }
    isNeedUpdateRopeLengthByOptionSelect = isNeedUpdateLengthByOption;
    if (!isNeedUpdateLengthByOption) {
        ropeLengthChangePara = 0;
        if (currentRope)
            if (Rope* blink = currentRope->gameObject().GetComponent<Rope>()) blink->SetEnabled(false);
        if (isCurrentOptionWrongRope) {
            StopSequence("WaitTimeCheckIsFailed");
            isCurrentOptionWrongRope = false;
        }
        return;
    }
    OptionFloor* floor = OptionFloor::Instance();
    const int i = floor ? floor->GetOptionIndex(trans_optionSelect) : -1;
    // A lever listed beyond the ropes drives nothing, like an object that is no lever.
    if (i < 0 || i >= static_cast<int>(ropeList.size()) || !ropeList[i]) {
        if (i >= 0) log::Warning(Where() + "ropeList: lever " + std::to_string(i) + " has no rope");
        isNeedUpdateRopeLengthByOptionSelect = false;
        return;
    }
    isStartSuccessOrFailCheck = true;
    currentRope = ropeList[i];
    currentRopeCursor = Ref<SimRopeCursor>(CursorAt(i));
    if (Rope* blink = currentRope->gameObject().GetComponent<Rope>()) blink->SetEnabled(true);
    if (!wrongSuckPosIndex_SuckDic.empty()) {
        isGoOnFailedOption = true;
        for (const auto& [point, tool] : wrongSuckPosIndex_SuckDic)
            if (tool == i) {
                isCurrentOptionWrongRope = true;
                StartSequence("WaitTimeCheckIsFailed", WaitTimeCheckIsFailed());
                break;
            }
    }
}

void GameManager::CalculateOptionRopeChangePara(float para) { ropeLengthChangePara = para; }

void GameManager::CalculateOptionRopeChangePara_Kunagzi_JiaZi_DiaoCar(float roateValue, float lengValue) {
    rotate_diao_para = roateValue;
    length_diao_para = lengValue;
}

// [SECTION] Judgement

float GameManager::GetOffsetInitValue() {
    if (levelType == ToolType::GouZi) {
        TriCalProcessEvent(0);
        return CurrentDistance() - moveToTarPosOffsetPara;
    }
    if (levelType == ToolType::XiPan) {
        TriCalProcessEvent(0);
        return CurrentTilt() - successParaOffset;
    }
    return 0;
}

void GameManager::JudgeIsBanlanceSuccess() {
    if (levelType == ToolType::GouZi)
        CalSuccessProcess_GouZI_DisOffset();
    else if (isXiPanNewSuccessJudge)
        CalOffsetAngle_RightPos_XiPan();
    else
        CalOffsetAngle_Banlance();
}

void GameManager::FinishRopeSuccess(bool effectNow, bool finalCamera) {
    OptionFloor* floor = OptionFloor::Instance();
    if (effectNow && floor) floor->PlaySucceddEffect();
    if (!effectNow) StartSequence("WaitShowEffect_Success", WaitShowEffect_Success());
    SetGameState(StateType::Success);
    TriggerMyEvent(MyEventType::SureOver);
    if (effectNow && floor) floor->PlayRightWrongAni(true);
    StartSequence("WaitShowSuccessPanel", WaitShowSuccessPanel());
    isStartSuccessOrFailCheck = false;
    isGoOnFailedOption = false;
    isNeedUpdateRopeLengthByOptionSelect = false;
    StopSequence("WaitTimeCheckIsFailed");
    if (finalCamera && isNeedFinalCamera_after123) ChangeCameraPos(3, finalCameraChangeTime);
}

void GameManager::CalOffsetAngle_Banlance() {
    float process = Progress(CurrentTilt(), successParaOffset, offset_init_angle);
    if (process >= 1) {
        if (!BeginSuccess()) return;
        FinishRopeSuccess(true, false);
        process = 1;
    }
    TriCalProcessEvent(process);
}

void GameManager::CalOffsetAngle_RightPos_XiPan() {
    // Each half on its own: a level load (balance 1) that is still too high is not won.
    const float balance = Progress(CurrentTilt(), successParaOffset, offset_init_angle);
    const float lowering = Progress(CurrentHeight(), offsetHeight_xipan, offset_init_height);
    float process = (balance + lowering) * 0.5f;
    if (process >= 1) {
        if (!BeginSuccess()) return;
        FinishRopeSuccess(true, false);
        process = 1;
    } else if (process >= 0.1f && isAleadyNotHide) {
        if (TargetXiPanPos* marker = TargetXiPanPos::Instance()) marker->StopFlash();
        isAleadyNotHide = false;
    }
    TriCalProcessEvent(process);
}

void GameManager::CalSuccessProcess_GouZI_DisOffset() {
    float process = Progress(CurrentDistance(), moveToTarPosOffsetPara, offset_init_angle);
    // At the goal but hanging askew: the bar stops short of full until the load is level.
    if (isNeedLevelAtGoal && CurrentTilt() > successParaOffset) process = std::min(process, kAskewAtGoalProgress);
    if (process >= 1) {
        if (!BeginSuccess()) return;
        FinishRopeSuccess(false, true);
        process = 1;
    }
    TriCalProcessEvent(process);
}

void GameManager::ForceSuccess(Transform* checkTrans) {
    if (checkTrans) checkTrans->gameObject().SetActive(false);
    if (levelType != ToolType::GouZi) return;
    if (!BeginSuccess()) return;
    FinishRopeSuccess(true, true);
    TriCalProcessEvent(1);
}

}  // namespace hoist
