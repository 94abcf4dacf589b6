// The crane side of the level controller: steering and target judgement, the put-down button,
// the step-1 and step-2 put-down sequences, the step change, the second pass, the crane
// success and the crane revive.
//
// Every put-down sequence ends early once the outcome of the attempt is decided elsewhere (a
// character in a hazard, the countdown, a skip): a failed or skipped level is never handed
// back to the levers by a sequence that was still running.
//
// Sections: [SECTION] Checks, [SECTION] Steering and judgement, [SECTION] Markers,
//           [SECTION] Put-down button, [SECTION] Step 1, [SECTION] Step change,
//           [SECTION] Step 2, [SECTION] Success, [SECTION] Revive, [SECTION] Helpers.

#include <cmath>

#include "level/crane_control.h"
#include "level/game_manager.h"
#include "level/option_floor.h"
#include "level/rope_rig.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "profile/audio_manager.h"
#include "props/player_control.h"

namespace hoist {

using AniType = PlayerControl::AniType;

namespace {
/// A start value this small cannot be divided by: the load starts inside the tolerance.
constexpr float kMinStartValue = 1e-4f;

/// Local offsets of two characters sharing a seat, and of the second one on the walk out.
const Vec3 kSeatLeft{0.24f, 0, 0};
const Vec3 kSeatRight{-0.24f, 0, 0};
const Vec3 kOutSecondFirstLeg{0, 0, -0.6f};
const Vec3 kOutSecondStand{0.6f, 0, 0};
constexpr float kSecondCharacterDelay = 0.2f;  ///< seconds the second character follows behind

SuckerPos* MarkerLook(Transform& marker) {
    if (auto* look = marker.gameObject().GetComponent<SuckerPos>()) return look;
    return marker.gameObject().GetComponentInChildren<SuckerPos>(true);
}

void MoveAndTurn(Transform& t, Vec3 position, Vec3 euler, float seconds, const Component* owner) {
    tween::Move(t, position, seconds).SetOwner(owner);
    tween::Rotate(t, euler, seconds).SetOwner(owner);
}
}  // namespace

// [SECTION] Checks

void GameManager::CheckCraneLists() const {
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

void GameManager::UpdateCraneSteering() {
    if (_diaoCarControl) _diaoCarControl->RotateAndChangeLength(rotate_diao_para, length_diao_para);
    CalSuccessProcess_KuangziJiaZi();
}

void GameManager::UpdateCraneRopeFollowsLoad() {
    if (!currentRopeCursor || !carTransForm || ropeLength_initList.empty()) return;
    currentRopeCursor->ChangeLength(ropeLength_initList[0] + Vec3::Distance(carTransForm->Position(), pos_car_init));
}

float GameManager::CraneOffset(const Transform& marker) const {
    if (!carTransForm) return 0;
    const Vec3 load = carTransForm->Position();
    const Vec3 target = marker.Position();
    return (std::fabs(load.x - target.x) + std::fabs(load.z - target.z)) * 0.5f;
}

Transform* GameManager::CurrentMarker() const { return isInState_Step_2 ? tarPos_2.get() : tarPos_1.get(); }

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
    if (isInState_Step_2 && isNeedCheckInWater && !IsIsinfailState) process = 1;

    bool& lit = isInState_Step_2 ? isShowingTip_step2 : isShowingTip_step1;
    SuckerPos* look = MarkerLook(*marker);
    if (process >= 1 && !lit) {
        lit = true;
        isCurrProgressSuccess = true;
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
    TriCalProcessEvent(process);
}

// [SECTION] Markers

void GameManager::ShowOrHideTip_KuangziOrJiazi(bool isActive, bool isBoth) {
    if (isBoth) {
        if (tarPos_1) tarPos_1->gameObject().SetActive(isActive);
        if (tarPos_2) tarPos_2->gameObject().SetActive(isActive);
        return;
    }
    if (Transform* marker = CurrentMarker()) marker->gameObject().SetActive(isActive);
}

// [SECTION] Put-down button

void GameManager::OnClickBtn() {
    if (!isKuangziOrGouZi && !isPlane) {
        log::Warning(Where() + "levelType: the put-down button belongs to crane levels");
        return;
    }
    if (_stateType != StateType::OptionFloor || IsOutcomeDecided()) {
        // A second press while a put-down runs, or a press after the outcome, starts nothing.
        log::Info("OnClickBtn ignored in state " + std::string(EnumName(_stateType)));
        return;
    }
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->PlaySoundEffect_Coomon(SoundEffects::ClickBtn, 1);
        audio->PlayShake(HapticTypes::LightImpact);
    }
    // The crane stands still while the load is put down.
    isUpdateHandRotateOrLength = false;
    SetGameState(StateType::PutDown);
    if (OptionFloor* floor = OptionFloor::Instance()) floor->PlayBtnUpDown(false);
    StoreCarInfo();
    if (ropeList.empty())
        log::Error("缺少绳子，发生错误");
    else
        currentRopeCursor = Ref<SimRopeCursor>(CursorAt(0));
    if (isInState_Step_2)
        StartSequence("WaitPlayStep_2_process", WaitPlayStep_2_process());
    else
        StartSequence("WaitPlayStep_1_process", WaitPlayStep_1_process());
}

// Off target: lowers the load beside `marker` over `seconds` with the characters armed (one
// under it falls and fails the level), then, nothing hit, hauls it back up and hands the
// levers back.
Co GameManager::WaitPutDownBesideMarker(Transform& load, Transform& marker, float seconds) {
    if (playerControl) playerControl->isNeedCheckFail = true;
    isNeedUpateRopeLengthBaseKuangziJiazi = true;
    SetLoadKinematic(true);
    tween::MoveBy(load, Vec3{0, marker.Position().y - load.Position().y, 0}, seconds).SetOwner(this);
    co_await WaitSeconds(seconds);
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    co_await WaitSeconds(0.05);
    if (IsOutcomeDecided()) co_return;
    if (playerControl) playerControl->isNeedCheckFail = false;
    Co back = WaitReturnLoad(seconds);
    co_await back;
    if (IsOutcomeDecided()) co_return;
    SetLoadKinematic(false);
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    SetGameState(StateType::OptionFloor);
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(true, true);
}

// [SECTION] Step 1

Co GameManager::WaitPlayStep_1_process() {
    const float D = putDownTime_step_1;
    const float T1 = playerMoveToTarget_1_Time;
    co_await WaitSeconds(0.1);
    if (IsOutcomeDecided()) co_return;
    Transform* load = carTransForm.get();
    if (!load || !tarPos_1) {
        log::Error(Where() + "tarPos_1: no load or no step-1 marker to put down on; the levers come back");
        SetGameState(StateType::OptionFloor);
        if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(true, true);
        co_return;
    }

    if (!isCurrProgressSuccess) {
        // Off target: lowered beside the marker; a character under it fails the level.
        TriggerMyEvent(MyEventType::ClickWrongBtn);
        Co beside = WaitPutDownBesideMarker(*load, *tarPos_1, D);
        co_await beside;
        co_return;
    }

    TriggerMyEvent(MyEventType::ClickRightBtn);
    ForCharacters([](PlayerControl& p) { p.isNeedCheckFail = false; });
    isNeedUpateRopeLengthBaseKuangziJiazi = true;
    SetLoadKinematic(true);
    MoveAndTurn(*load, tarPos_1->Position(), tarPos_1->EulerAngles(), D, this);
    co_await WaitSeconds(D);
    if (IsOutcomeDecided()) co_return;

    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    ShowOrHideTip_KuangziOrJiazi(false, false);
    ForCharacters([](PlayerControl& p) { p.PlayAni(AniType::Walk); });
    co_await WaitSeconds(0.05);
    if (IsOutcomeDecided() || !carTransForm) co_return;

    // The characters walk into the seat and ride along from now on.
    Transform* seat = carTransForm->ChildCount() > 0 ? carTransForm->GetChild(0) : carTransForm.get();
    if (playerControl) {
        Transform& p = playerControl->transform();
        p.SetParent(seat, true);
        tween::LocalRotate(p, Vec3::Zero(), T1).SetOwner(this);
        if (playerControl_1) {
            tween::LocalMove(p, kSeatLeft, T1).SetOwner(this);
            Transform& q = playerControl_1->transform();
            q.SetParent(seat, true);
            tween::LocalMove(q, kSeatRight, T1).SetOwner(this);
            tween::LocalRotate(q, Vec3::Zero(), T1).SetOwner(this);
        } else {
            tween::LocalMove(p, Vec3::Zero(), T1).SetOwner(this);
        }
    }
    co_await WaitSeconds(T1);
    if (IsOutcomeDecided()) co_return;

    ForCharacters([](PlayerControl& p) { p.PlayAni(AniType::Win1); });
    co_await WaitSeconds(0.05);
    if (IsOutcomeDecided()) co_return;

    if (levelType == ToolType::JiaZi)
        if (JiaZiControl* clamp = Clamp()) {
            clamp->Open(true);
            co_await WaitSeconds(1);
            if (IsOutcomeDecided()) co_return;
        }

    if (isNeedInitCartransWhenFinishFirstStep) {
        Co back = WaitReturnLoad(D);
        co_await back;
        if (IsOutcomeDecided()) co_return;
        if (isNeedChangeLengthWhenEnterStep2 && carTransForm) {
            tween::MoveBy(*carTransForm, Vec3{0, changeLength_enterStep2, 0}, 0.5f).SetOwner(this);
            co_await WaitSeconds(0.5);
            if (IsOutcomeDecided()) co_return;
        }
    }

    SetLoadKinematic(false);
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    if (_stateType != StateType::Success) {
        SetGameState(StateType::JustCompetePutDown_1);
        if (isNeedDirectEnterStep2WhenFinishStep1) EnterStep2_Manua();
    }
}

// [SECTION] Step change

void GameManager::EnterStep2_Manua() {
    // A decided level or a second call never re-enters it.
    if (IsOutcomeDecided() || isInState_Step_2) return;
    log::Info("crane step 2 begins");
    StartSequence("WaitEnterStep2", WaitEnterStep2());
}

Co GameManager::WaitEnterStep2() {
    isInState_Step_2 = true;
    isCurrProgressSuccess = false;
    ChangeCameraPos(2, time_changeCamera_step2);
    co_await WaitSeconds(time_changeCamera_step2);
    if (IsOutcomeDecided()) co_return;
    ShowOrHideTip_KuangziOrJiazi(true, false);
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(true, true);
    StoreCarInfo();
    TriCalProcessEvent(0);
    SetGameState(StateType::OptionFloor);
}

// [SECTION] Step 2

Co GameManager::WaitPlayStep_2_process() {
    const float D = putDownTime_step_2;
    co_await WaitSeconds(0.1);
    if (IsOutcomeDecided()) co_return;
    Transform* load = carTransForm.get();
    if (!load || !tarPos_2) {
        log::Error(Where() + "tarPos_2: no load or no step-2 marker to put down on; the levers come back");
        SetGameState(StateType::OptionFloor);
        if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(true, true);
        co_return;
    }

    if (!isCurrProgressSuccess) {
        TriggerMyEvent(MyEventType::ClickWrongBtn);
        if (levelType == ToolType::JiaZi) {
            // The clamp opens over nothing: the character drops.
            if (JiaZiControl* clamp = Clamp()) clamp->Open(false);
            co_await WaitSeconds(0.1);
            if (IsOutcomeDecided()) co_return;
            if (playerControl) {
                playerControl->EnableRigiAndCollider();
                // Falling on its own: the swinging clamp must not drag the body along.
                playerControl->transform().SetParent(nullptr, true);
            }
            co_await WaitSeconds(0.8);
            OnFail_KuangziOrJiaZi();
            co_await WaitSeconds(0.05);
            co_return;
        }
        if (isPlane) {
            if (currSucker) {
                if (auto* body = currSucker->gameObject().GetComponent<Rigidbody>()) body->isKinematic = false;
                if (auto* adapter = currSucker->gameObject().GetComponent<SimRopeBodyAdapter>())
                    adapter->kinematicForParticles = false;
            }
            OnFail_KuangziOrJiaZi();
            co_return;
        }
        Co beside = WaitPutDownBesideMarker(*load, *tarPos_2, D);
        co_await beside;
        co_return;
    }

    TriggerMyEvent(MyEventType::ClickRightBtn);
    TriggerMyEvent(MyEventType::SureOver);
    ForCharacters([](PlayerControl& p) { p.isNeedCheckFail = false; });
    isNeedUpateRopeLengthBaseKuangziJiazi = true;
    SetLoadKinematic(true);
    if (isPlane && playerControl) {
        // The character is the load from here on.
        carTransForm = Ref<Transform>(&playerControl->transform());
        if (auto* body = playerControl->gameObject().GetComponent<Rigidbody>()) body->isKinematic = true;
        load = carTransForm.get();
    }
    MoveAndTurn(*load, tarPos_2->Position(), tarPos_2->EulerAngles(), D, this);
    co_await WaitSeconds(D);
    if (IsOutcomeDecided()) co_return;

    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    ShowOrHideTip_KuangziOrJiazi(false, false);
    if (isNeedFinalCamera_after123) {
        ChangeCameraPos(3, finalCameraChangeTime);
        co_await WaitSeconds(finalCameraChangeTime);
        if (IsOutcomeDecided()) co_return;
    }

    Co out = WaitPlayerWalkOut();
    co_await out;
    if (IsOutcomeDecided()) co_return;
    SetGameState(StateType::JustCompetePutDown);

    if (levelType == ToolType::JiaZi) {
        log::Info("666");
        if (JiaZiControl* clamp = Clamp()) clamp->Open(false);
        co_await WaitSeconds(0.1);
        if (IsOutcomeDecided()) co_return;
        if (playerControl) {
            if (isNeedEnablePlayerRigi) playerControl->EnableRigiAndCollider();
            log::Info("777");
            playerControl->transform().SetParent(nullptr, true);
        }
        co_await WaitSeconds(0.1);
        if (IsOutcomeDecided()) co_return;
        Co back = WaitReturnLoad(D);
        co_await back;
        if (IsOutcomeDecided()) co_return;
        isNeedUpateRopeLengthBaseKuangziJiazi = false;
        SetLoadKinematic(false);
    }

    ForCharacters([](PlayerControl& p) { p.PlayAni(AniType::Win2); });
    co_await WaitSeconds(0.1);
    if (IsOutcomeDecided()) co_return;

    StepExpand* expand = StepExpand::Instance();
    if (expand && expand->IsFirstPlayStep2()) {
        Co second = WaitSecondPass(D);
        co_await second;
        co_return;
    }
    HandleSuccess_KuangziOrJiaZi();
}

Co GameManager::WaitPlayerWalkOut() {
    const float T2 = playerMoveToTarget_2_Time;
    const float f = timePara_step2_first;
    Transform* out = finalPos_playerOut.get();
    if (!out) co_return;
    auto moveUnder = [this](Transform* parent, float turnSeconds) {
        ForCharacters([&](PlayerControl& p) {
            p.transform().SetParent(parent, true);
            tween::LocalRotate(p.transform(), Vec3::Zero(), turnSeconds).SetOwner(this);
        });
    };
    if (isNeedOut_point_1 && out->ChildCount() > 0) {
        moveUnder(out->GetChild(0), rotateTime_step2);
        co_await WaitSeconds(rotateTime_step2);
        if (IsOutcomeDecided()) co_return;
        if (playerControl) {
            tween::LocalMove(playerControl->transform(), Vec3::Zero(), T2 * f).SetOwner(this);
            playerControl->PlayAni(AniType::Walk);
        }
        if (playerControl_1) {
            co_await WaitSeconds(kSecondCharacterDelay);
            if (IsOutcomeDecided()) co_return;
            if (playerControl_1) {
                playerControl_1->PlayAni(AniType::Walk);
                tween::LocalMove(playerControl_1->transform(), kOutSecondFirstLeg, T2 * f).SetOwner(this);
            }
        }
        co_await WaitSeconds(T2 * f);
        if (IsOutcomeDecided()) co_return;
    }
    if (!finalPos_playerOut || finalPos_playerOut->ChildCount() < 2) co_return;
    moveUnder(finalPos_playerOut->GetChild(1), 0.1f);
    co_await WaitSeconds(0.1);
    if (IsOutcomeDecided()) co_return;
    if (playerControl) tween::LocalMove(playerControl->transform(), Vec3::Zero(), T2 * (1 - f)).SetOwner(this);
    if (playerControl_1) {
        co_await WaitSeconds(kSecondCharacterDelay);
        if (IsOutcomeDecided()) co_return;
        if (playerControl_1)
            tween::LocalMove(playerControl_1->transform(), kOutSecondStand, T2 * (1 - f)).SetOwner(this);
    }
    co_await WaitSeconds(T2 * (1 - f));
}

Co GameManager::WaitSecondPass(float D) {
    StepExpand* expand = StepExpand::Instance();
    if (!expand) co_return;
    if (expand->isNeedForceResetPos) {
        Co back = WaitReturnLoad(D);
        co_await back;
        if (IsOutcomeDecided()) co_return;
        isNeedUpateRopeLengthBaseKuangziJiazi = false;
        expand = StepExpand::Instance();
        if (!expand) co_return;
    }
    tarPos_1 = expand->tar_1;
    tarPos_2 = expand->tar_2;
    cameraPos_hang = expand->trans_came_hang;
    cameraPos_banlance = expand->trans_came_balance;
    playerControl = expand->playerControl_new;
    isInState_Step_2 = false;
    isCurrProgressSuccess = false;
    // New markers start dark: the first pass's lit flags must not keep them from lighting.
    isShowingTip_step1 = false;
    isShowingTip_step2 = false;
    ChangeCameraPos(1, 1);
    expand->SetIsFirstPlayStep2(false);
    co_await WaitSeconds(1);
    if (IsOutcomeDecided()) co_return;
    ShowOrHideTip_KuangziOrJiazi(true, false);
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(true, true);
    StoreCarInfo();
    TriCalProcessEvent(0);
    SetLoadKinematic(false);
    SetGameState(StateType::OptionFloor);
    if (StepExpand* again = StepExpand::Instance()) again->DoSth();
}

// [SECTION] Success

void GameManager::HandleSuccess_KuangziOrJiaZi() {
    if (!BeginSuccess()) return;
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
    SetLoadKinematic(false);
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    SetGameState(StateType::OptionFloor);
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(true, true);
}

Co GameManager::WaitPlayReviveProcess_step2() {
    const float D = putDownTime_step_2;
    co_await WaitSeconds(0.1);
    Co back = WaitReturnLoad(D);
    co_await back;
    // A character that dropped out of the clamp rides in its seat again.
    if (playerControl && carTransForm && !playerControl->transform().IsChildOf(carTransForm.get())) {
        Transform* seat = carTransForm->ChildCount() > 0 ? carTransForm->GetChild(0) : carTransForm.get();
        playerControl->transform().SetParent(seat, true);
    }
    if (levelType == ToolType::JiaZi)
        if (JiaZiControl* clamp = Clamp()) clamp->Open(true);
    SetLoadKinematic(false);
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    SetGameState(StateType::OptionFloor);
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(true, true);
}

// [SECTION] Helpers

void GameManager::ReturnLoad(float seconds) {
    isNeedUpateRopeLengthBaseKuangziJiazi = true;
    if (!carTransForm) return;
    SetLoadKinematic(true);
    MoveAndTurn(*carTransForm, pos_car_init, rotate_car_init.EulerAngles(), seconds, this);
    if (_stateType == StateType::ReviveState && playerControl) {
        MoveAndTurn(playerControl->transform(), pos_player_init_KuangziJiazi, rotate_player_init_kuangziJiazi, seconds,
                    this);
        playerControl->DisableRigiAndCollider();
    }
}

Co GameManager::WaitReturnLoad(float seconds) {
    ReturnLoad(seconds);
    co_await WaitSeconds(seconds);
}

void GameManager::SetLoadKinematic(bool kinematic) {
    Rigidbody* body = carTransForm ? carTransForm->gameObject().GetComponent<Rigidbody>() : nullptr;
    if (!body) body = car_rigi.get();
    if (body) body->isKinematic = kinematic;
}

void GameManager::ForCharacters(const std::function<void(PlayerControl&)>& action) const {
    if (playerControl) action(*playerControl);
    if (playerControl_1) action(*playerControl_1);
}

JiaZiControl* GameManager::Clamp() const {
    return carTransForm ? carTransForm->gameObject().GetComponent<JiaZiControl>() : nullptr;
}

}  // namespace hoist
