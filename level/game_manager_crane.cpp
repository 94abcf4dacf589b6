// The crane side of the level controller: steering and target judgement, the markers, the
// crane success and the crane revive. The put-down button and its sequences are in
// game_manager_put_down.cpp.
//
// Sections: [SECTION] Checks, [SECTION] Steering and judgement, [SECTION] Markers,
//           [SECTION] Success, [SECTION] Revive.

#include <cmath>

#include "level/crane_control.h"
#include "level/game_manager.h"
#include "level/rope_rig.h"
#include "platform/audio/haptics.h"
#include "platform/core/log.h"
#include "profile/audio_manager.h"
#include "props/player_control.h"

namespace hoist {

namespace {
/// A start value this small cannot be divided by: the load starts inside the tolerance.
constexpr float kMinStartValue = 1e-4f;

// A component on the marker object itself wins; its children are searched only when it has none.
// The result can be null, and the caller handles that.
SuckerPos* MarkerLook(Transform& marker) {
    if (auto* look = marker.gameObject().GetComponent<SuckerPos>()) return look;
    return marker.gameObject().GetComponentInChildren<SuckerPos>(true);
}
}  // namespace

// [SECTION] Checks

void GameManager::CheckCraneLists() const {
    // A plane level passes this check too but is not asked for a step-1 marker, because
    // WaitChangeBanlanceState puts it straight into step 2.
    if (!isKuangziOrGouZi && !isPlane) return;
    if (!tarPos_1 && !isPlane) log::Error(Where() + "tarPos_1: a crane level needs its step-1 marker");
    if (!tarPos_2) log::Error(Where() + "tarPos_2: a crane level needs its step-2 marker");
    if (!DiaoCarControl::Instance()) log::Error(Where() + "levelType: a crane level needs a DiaoCarControl in the scene");
    if (ropeList.empty() || !ropeList[0]) log::Error(Where() + "ropeList[0]: a crane level needs the crane's rope first");
    if (playerControl && carTransForm && carTransForm->ChildCount() == 0)
        log::Error(Where() + "car_rigi: the load needs a child 0 (the seat the characters ride in)");
    if (finalPos_playerOut) {
        if (isNeedOut_point_1 && finalPos_playerOut->ChildCount() < 1)
            log::Error(Where() + "finalPos_playerOut: needs a child 0 (the first walk-out point)");
        if (finalPos_playerOut->ChildCount() < 2)
            log::Error(Where() + "finalPos_playerOut: needs a child 1 (the final stand)");
    }
}

// [SECTION] Steering and judgement

DiaoCarControl* GameManager::CurrentCrane() const { return _diaoCarControl.get(); }

void GameManager::UpdateCraneSteering() {
    if (_diaoCarControl) _diaoCarControl->RotateAndChangeLength(rotate_diao_para, length_diao_para);
    CalSuccessProcess_KuangziJiaZi();
}

void GameManager::UpdateCraneJudgeIdle() {
    if (GameState() != StateType::OptionFloor || IsOutcomeDecided()) return;
    // Plane levels steer only in step 2; before it there is no marker to judge.
    if (!isKuangziOrGouZi && !(isPlane && isInState_Step_2)) return;
    CalSuccessProcess_KuangziJiaZi();
}

// The length is worked out afresh from the start pose on each call, so no error builds up. With a
// start length of 3 and the load 2 away from pos_car_init, the rope becomes 5. Distance has no
// sign, so movement in any direction lengthens the rope and it never gets shorter than its start
// length.
void GameManager::UpdateCraneRopeFollowsLoad() {
    if (!currentRopeCursor || !carTransForm || ropeLength_initList.empty()) return;
    currentRopeCursor->ChangeLength(ropeLength_initList[0] + Vec3::Distance(carTransForm->Position(), pos_car_init));
}

// Averages the x and z gaps and ignores height, so a load hanging high above the marker can still
// count as on target. Gaps of 3 and 1 give 2.
float GameManager::CraneOffset(const Transform& marker) const {
    if (!carTransForm) return 0;
    const Vec3 load = carTransForm->Position();
    const Vec3 target = marker.Position();
    return (std::fabs(load.x - target.x) + std::fabs(load.z - target.z)) * 0.5f;
}

Transform* GameManager::CurrentMarker() const { return isInState_Step_2 ? tarPos_2.get() : tarPos_1.get(); }

// Yields the divisor for CalSuccessProcess_KuangziJiaZi, which WaitChangeBanlanceState stores in
// offset_init_angle. isInState_Step_2 must be set beforehand, since it picks both marker and
// tolerance. Taking the tolerance off makes progress start at 0: a start offset of 5 with
// tolerance 1 stores 4, and 1 - (5 - 1) / 4 is 0.
float GameManager::GetOffsetInitValue_KuangziJiazi() {
    TriCalProcessEvent(0);
    Transform* marker = CurrentMarker();
    if (!marker) return 0;
    return CraneOffset(*marker) - (isInState_Step_2 ? offset_step_2 : offset_step_1);
}

void GameManager::JudgeIsBanlanceSuccess_KuangziJiazi() { CalSuccessProcess_KuangziJiaZi(); }

void GameManager::CalSuccessProcess_KuangziJiaZi() {
    Transform* marker = CurrentMarker();
    if (!marker) return;
    const float tolerance = isInState_Step_2 ? offset_step_2 : offset_step_1;
    const float offset = CraneOffset(*marker);
    float process;
    if (offset_init_angle <= kMinStartValue)
        process = offset <= tolerance ? 1.0f : 0.0f;  // started inside (or at) the tolerance
    else
        process = 1 - (offset - tolerance) / offset_init_angle;
    // In step 2 of a water-check level the distance counts only while IsIsinfailState is set;
    // otherwise the target is treated as reached wherever the load is.
    if (isInState_Step_2 && isNeedCheckInWater && !IsIsinfailState) process = 1;

    // Each step keeps its own flag, bound by reference so the branches below write to the right
    // one. Tip colour, haptics and events therefore fire only when the load crosses the threshold,
    // not on each call.
    bool& lit = isInState_Step_2 ? isShowingTip_step2 : isShowingTip_step1;
    SuckerPos* look = MarkerLook(*marker);
    if (process >= 1 && !lit) {
        lit = true;
        isCurrProgressSuccess = true;
        // Without a SuckerPos the flags still change, but neither the haptic nor the button event
        // is sent.
        if (look) {
            look->ChangeTipColor(true);
            if (AudioManager* audio = AudioManager::Instance()) audio->PlayShake(HapticTypes::LightImpact);
            TriggerMyEvent(MyEventType::EnterBtnState);
        }
    } else if (process < 1 && lit) {
        lit = false;
        isCurrProgressSuccess = false;
        if (look) {
            look->ChangeTipColor(false);
            TriggerMyEvent(MyEventType::OutBtnState);
        }
    }
    // The value is not clamped. With a stored start of 4 and tolerance 1, an offset of 3 reports
    // 0.5, 0 reports 1.25 and 9 reports -1.
    TriCalProcessEvent(process);
}

// [SECTION] Markers

void GameManager::ShowOrHideTip_KuangziOrJiazi(bool isActive, bool isBoth) {
    if (isBoth) {
        if (tarPos_1) tarPos_1->gameObject().SetActive(isActive);
        if (tarPos_2) tarPos_2->gameObject().SetActive(isActive);
        return;
    }
    // The step flag selects the marker, so a caller that changes step must set isInState_Step_2
    // before calling this.
    if (Transform* marker = CurrentMarker()) marker->gameObject().SetActive(isActive);
}

// [SECTION] Success

int GameManager::PutDownStageCount() const {
    if (isPlane) return 1;
    if (!isKuangziOrGouZi) return 0;
    return StepExpand::Instance() ? 4 : 2;
}

int GameManager::PutDownStage() const {
    if (isPlane) return 1;
    if (!isKuangziOrGouZi) return 0;
    const StepExpand* expand = StepExpand::Instance();
    return (isInState_Step_2 ? 2 : 1) + (expand && !expand->IsFirstPlayStep2() ? 2 : 0);
}

void GameManager::HandleSuccess_KuangziOrJiaZi() {
    if (!BeginSuccess()) return;
    // A rescue counts with everyone out of the frame, cage or clamp: a level whose put-down
    // leaves a character in the seat lets it off here, where the load stands now.
    ForCharacters([this](PlayerControl& p) {
        if (!carTransForm || !p.transform().IsChildOf(carTransForm.get())) return;
        log::Warning(Where() + "playerControl: " + p.gameObject().Path() +
                     " was still on the load at the win; it is let off where it stands");
        p.transform().SetParent(nullptr, true);
    });
    isUpdateHandRotateOrLength = false;
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    SetGameState(StateType::Success);
    StartSequence("WaitShowEffect_Success", WaitShowEffect_Success());
    StartSequence("WaitShowSuccessPanel", WaitShowSuccessPanel());
}

// [SECTION] Revive

void GameManager::CarRevive_KuangziJiazi() {
    // The put-down that failed (or its remains) never resumes.
    StopSequence("WaitPlayStep_1_process");
    // Both steps' sequences are stopped whichever step failed, so none of them can keep running
    // alongside the revive.
    StopSequence("WaitPlayStep_2_process");
    StopSequence("WaitEnterStep2");
    SetGameState(StateType::ReviveState);
    if (isInState_Step_2)
        StartSequence("WaitPlayReviveProcess_step2", WaitPlayReviveProcess_step2());
    else
        StartSequence("WaitPlayReviveProcess_step1", WaitPlayReviveProcess_step1());
}

Co GameManager::WaitPlayReviveProcess_step1() {
    const float D = putDownTime_step_1;
    co_await WaitSeconds(0.1);
    Co back = WaitReturnLoad(D);  // with the character, see ReturnLoad
    co_await back;
    // The load stays out of this call until the return has finished, and the levers are handed
    // back last, so the player cannot steer during the return.
    SetLoadKinematic(false);
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    HandLeversBack();
}

Co GameManager::WaitPlayReviveProcess_step2() {
    const float D = putDownTime_step_2;
    co_await WaitSeconds(0.1);
    Co back = WaitReturnLoad(D);
    co_await back;
    // A character that dropped out of the clamp rides in its seat again.
    if (playerControl && carTransForm && !playerControl->transform().IsChildOf(carTransForm.get())) {
        // A load without children serves as the seat itself, so the character is still attached to
        // it.
        Transform* seat = carTransForm->ChildCount() > 0 ? carTransForm->GetChild(0) : carTransForm.get();
        playerControl->transform().SetParent(seat, true);
    }
    if (levelType == ToolType::JiaZi)
        if (JiaZiControl* clamp = Clamp()) clamp->Open(true);
    SetLoadKinematic(false);
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    HandLeversBack();
}

}  // namespace hoist
