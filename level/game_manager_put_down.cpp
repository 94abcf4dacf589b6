// The crane put-down of the level controller: the put-down button, the step-1 and step-2
// put-down sequences, the step change, the walk out, the second pass (with a second crane
// where the level has one), and the load moves they share with the crane revive.
//
// Every put-down sequence ends once the outcome of the attempt is decided elsewhere (a
// character in a hazard, the countdown, a skip): its waits are WaitUnlessDecided, which ends
// the sequence where it waited instead of going on, so a failed or skipped level is never
// handed back to the levers by a sequence that was still running. A few waits are plain on
// purpose: what follows them still runs after a decision (the rope stops following the load).
//
// Sections: [SECTION] Put-down button, [SECTION] Step 1, [SECTION] Step change,
//           [SECTION] Step 2, [SECTION] Load moves.

#include "level/crane_control.h"
#include "level/game_manager.h"
#include "level/option_floor.h"
#include "platform/audio/haptics.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/audio_manager.h"
#include "profile/resources_manager.h"
#include "props/player_control.h"

namespace hoist {

using AniType = PlayerControl::AniType;

namespace {
/// Local offsets of two characters sharing a seat, and of the second one on the walk out.
const Vec3 kSeatLeft{0.24f, 0, 0};
const Vec3 kSeatRight{-0.24f, 0, 0};
const Vec3 kOutSecondFirstLeg{0, 0, -0.6f};
const Vec3 kOutSecondStand{0.6f, 0, 0};
constexpr float kSecondCharacterDelay = 0.2f;  ///< seconds the second character follows behind
constexpr double kLandingSeconds = 1.2;
constexpr float kMissMarkLift = 0.03f;         ///< the miss mark lies this far above the ground (units)
constexpr float kGroundProbeStart = 0.5f;      ///< the ground probe starts this far above the load's pivot (units)
constexpr float kGroundProbeDepth = 20;        ///< and looks this far down (units)
constexpr float kGroundProbeSkip = 0.01f;      ///< step past a part of the load it hit (units)
constexpr int kGroundProbeSteps = 16;          ///< parts of the load it may pass through        ///< a clamp miss: how long a dropped character may fall before it counts as landed

void MoveAndTurn(Transform& t, Vec3 position, Vec3 euler, float seconds, const Component* owner) {
    tween::Move(t, position, seconds).SetOwner(owner);
    tween::Rotate(t, euler, seconds).SetOwner(owner);
}
}  // namespace

WaitSecondsUnless GameManager::WaitUnlessDecided(double seconds) const {
    return WaitSecondsUnless(
        seconds, [](const void* gm) { return static_cast<const GameManager*>(gm)->IsOutcomeDecided(); }, this);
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
    // The crane stands still while the load is put down; the last miss's mark goes.
    isUpdateHandRotateOrLength = false;
    ClearMissMark();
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
    Co lowered = WaitLowerBesideMarker(load, marker, seconds);
    co_await lowered;
    co_await WaitUnlessDecided(0.05);
    if (playerControl) playerControl->isNeedCheckFail = false;
    ReturnLoad(seconds);
    co_await WaitUnlessDecided(seconds);
    SetLoadKinematic(false);
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    HandLeversBack();
}

// Lowers the load straight down to the marker's height over `seconds`, rope paying out, and
// marks the spot it came down on: the player sees how far off the put-down was.
Co GameManager::WaitLowerBesideMarker(Transform& load, Transform& marker, float seconds) {
    isNeedUpateRopeLengthBaseKuangziJiazi = true;
    SetLoadKinematic(true);
    tween::MoveBy(load, Vec3{0, marker.Position().y - load.Position().y, 0}, seconds).SetOwner(this);
    co_await WaitSeconds(seconds);  // the rope stops following the load, decided or not
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    ShowMissMark(GroundBelow(load, marker.Position().y) + Vec3{0, kMissMarkLift, 0});
}

Vec3 GameManager::GroundBelow(Transform& load, float fallbackHeight) const {
    // Straight down from the load, through its own parts (and what rides in it) and through
    // sensors, to the first solid thing under it; a hazard's volume (the sea) counts as its
    // surface.
    Vec3 from = load.Position() + Vec3{0, kGroundProbeStart, 0};
    for (int i = 0; i < kGroundProbeSteps; ++i) {
        auto hit = engine().Service<PhysicsService>().Raycast(from, Vec3{0, -1, 0}, kGroundProbeDepth);
        if (!hit) break;
        const bool ownPart = hit->gameObject && hit->gameObject->transform().IsChildOf(&load);
        const bool sensor = hit->collider && hit->collider->isTrigger && !hit->gameObject->CompareTag("Death");
        if (!ownPart && !sensor) return hit->point;
        from = hit->point + Vec3{0, -kGroundProbeSkip, 0};
    }
    return Vec3{load.Position().x, fallbackHeight, load.Position().z};
}

void GameManager::ShowMissMark(Vec3 where) {
    ClearMissMark();
    GameObject* mark = ResourcesManager::Instance().GetCommonPrefab("MissMark");
    if (!mark) {
        log::Warning("no Prefab/common/MissMark: a missed put-down is not marked");
        return;
    }
    GameObject* shown = engine().Instantiate(*mark);
    if (!shown) return;
    shown->transform().SetPosition(where);
    missMark_ = Ref<GameObject>(shown);
}

void GameManager::ClearMissMark() {
    if (missMark_) engine().Destroy(missMark_.get());
    missMark_ = Ref<GameObject>();
}

// [SECTION] Step 1

Co GameManager::WaitPlayStep_1_process() {
    const float D = putDownTime_step_1;
    const float T1 = playerMoveToTarget_1_Time;
    co_await WaitUnlessDecided(0.1);
    Transform* load = carTransForm.get();
    if (!load || !tarPos_1) {
        log::Error(Where() + "tarPos_1: no load or no step-1 marker to put down on; the levers come back");
        HandLeversBack();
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
    co_await WaitUnlessDecided(D);

    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    ShowOrHideTip_KuangziOrJiazi(false, false);
    ForCharacters([](PlayerControl& p) { p.PlayAni(AniType::Walk); });
    co_await WaitUnlessDecided(0.05);
    if (!carTransForm) co_return;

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
    co_await WaitUnlessDecided(T1);

    ForCharacters([](PlayerControl& p) { p.PlayAni(AniType::Win1); });
    co_await WaitUnlessDecided(0.05);

    if (levelType == ToolType::JiaZi)
        if (JiaZiControl* clamp = Clamp()) {
            clamp->Open(true);
            co_await WaitUnlessDecided(1);
        }

    if (isNeedInitCartransWhenFinishFirstStep) {
        ReturnLoad(D);
        co_await WaitUnlessDecided(D);
        if (isNeedChangeLengthWhenEnterStep2 && carTransForm) {
            tween::MoveBy(*carTransForm, Vec3{0, changeLength_enterStep2, 0}, 0.5f).SetOwner(this);
            co_await WaitUnlessDecided(0.5);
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
    co_await WaitUnlessDecided(time_changeCamera_step2);
    ShowOrHideTip_KuangziOrJiazi(true, false);
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(true, true);
    StoreCarInfo();
    TriCalProcessEvent(0);
    SetGameState(StateType::OptionFloor);
}

// [SECTION] Step 2

Co GameManager::WaitPlayStep_2_process() {
    const float D = putDownTime_step_2;
    co_await WaitUnlessDecided(0.1);
    Transform* load = carTransForm.get();
    if (!load || !tarPos_2) {
        log::Error(Where() + "tarPos_2: no load or no step-2 marker to put down on; the levers come back");
        HandLeversBack();
        co_return;
    }

    if (!isCurrProgressSuccess) {
        TriggerMyEvent(MyEventType::ClickWrongBtn);
        if (levelType == ToolType::JiaZi) {
            // The clamp opens over nothing: the character drops.
            if (JiaZiControl* clamp = Clamp()) clamp->Open(false);
            co_await WaitUnlessDecided(0.1);
            // Falling on their own: the swinging clamp must not drag the bodies along.
            ForCharacters([](PlayerControl& p) {
                p.EnableRigiAndCollider();
                p.transform().SetParent(nullptr, true);
            });
            co_await WaitSeconds(0.8);
            // Refused by the latch when the drop decided it already.
            FailFor(playerControl && playerControl->LastHazard() != FailReason::None ? playerControl->LastHazard()
                                                                                     : FailReason::Marker,
                    true);
            // A character still falling lands before the failure face opens: dropped into the
            // water, the water is what the player saw happen, and what the face names.
            const double landBy = engine().time().time + kLandingSeconds;
            WaitUntil landed([this, landBy] {
                return !playerControl || playerControl->LastHazard() != FailReason::None ||
                       engine().time().time >= landBy;
            });
            co_await landed;
            if (playerControl && failReason == FailReason::Marker && !IsFailedPanelShown() &&
                playerControl->LastHazard() != FailReason::None)
                failReason = playerControl->LastHazard();
            co_await WaitSeconds(0.05);
            co_return;
        }
        if (isPlane) {
            // The glider comes down where it hangs, beside the runway, before it is lost: the
            // player sees the miss and where it landed, not a cross out of nowhere.
            Co lowered = WaitLowerBesideMarker(*load, *tarPos_2, D);
            co_await lowered;
            if (currSucker) {
                if (auto* body = currSucker->gameObject().GetComponent<Rigidbody>()) body->isKinematic = false;
                if (auto* adapter = currSucker->gameObject().GetComponent<SimRopeBodyAdapter>())
                    adapter->kinematicForParticles = false;
            }
            FailFor(FailReason::Marker, true);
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
    co_await WaitUnlessDecided(D);

    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    ShowOrHideTip_KuangziOrJiazi(false, false);
    if (isNeedFinalCamera_after123) {
        ChangeCameraPos(3, finalCameraChangeTime);
        co_await WaitUnlessDecided(finalCameraChangeTime);
    }

    // Without a walk-out point it returns at once: outcomes are decided by the frame's own work
    // (contacts, the countdown, a button), never by the few lines run since the last wait.
    Co out = WaitPlayerWalkOut();
    co_await out;
    SetGameState(StateType::JustCompetePutDown);

    if (levelType == ToolType::JiaZi) {
        log::Info("666");
        if (JiaZiControl* clamp = Clamp()) clamp->Open(false);
        co_await WaitUnlessDecided(0.1);
        // Every passenger leaves the open clamp, not only the first: one left in the seat
        // would ride back up with it behind the result panel. One let go above the ground
        // without falling as a body steps down onto it.
        ForCharacters([this](PlayerControl& p) {
            if (isNeedEnablePlayerRigi) p.EnableRigiAndCollider();
            p.transform().SetParent(nullptr, true);
            if (!isNeedEnablePlayerRigi && carTransForm) p.SetDownOnGround(carTransForm.get(), 0.1f);
        });
        log::Info("777");
        co_await WaitUnlessDecided(0.1);
        ReturnLoad(D);
        co_await WaitUnlessDecided(D);
        isNeedUpateRopeLengthBaseKuangziJiazi = false;
        SetLoadKinematic(false);
    }

    ForCharacters([](PlayerControl& p) { p.PlayAni(AniType::Win2); });
    co_await WaitUnlessDecided(0.1);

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
        co_await WaitUnlessDecided(rotateTime_step2);
        if (playerControl) {
            tween::LocalMove(playerControl->transform(), Vec3::Zero(), T2 * f).SetOwner(this);
            playerControl->PlayAni(AniType::Walk);
        }
        if (playerControl_1) {
            co_await WaitUnlessDecided(kSecondCharacterDelay);
            if (playerControl_1) {
                playerControl_1->PlayAni(AniType::Walk);
                tween::LocalMove(playerControl_1->transform(), kOutSecondFirstLeg, T2 * f).SetOwner(this);
            }
        }
        co_await WaitUnlessDecided(T2 * f);
    }
    if (!finalPos_playerOut || finalPos_playerOut->ChildCount() < 2) co_return;
    moveUnder(finalPos_playerOut->GetChild(1), 0.1f);
    co_await WaitUnlessDecided(0.1);
    if (playerControl) tween::LocalMove(playerControl->transform(), Vec3::Zero(), T2 * (1 - f)).SetOwner(this);
    if (playerControl_1) {
        co_await WaitUnlessDecided(kSecondCharacterDelay);
        if (playerControl_1)
            tween::LocalMove(playerControl_1->transform(), kOutSecondStand, T2 * (1 - f)).SetOwner(this);
    }
    co_await WaitUnlessDecided(T2 * (1 - f));
}

Co GameManager::WaitSecondPass(float D) {
    StepExpand* expand = StepExpand::Instance();
    if (!expand) co_return;
    if (expand->isNeedForceResetPos) {
        ReturnLoad(D);
        co_await WaitUnlessDecided(D);
        isNeedUpateRopeLengthBaseKuangziJiazi = false;
        expand = StepExpand::Instance();
        if (!expand) co_return;
    }
    tarPos_1 = expand->tar_1;
    tarPos_2 = expand->tar_2;
    cameraPos_hang = expand->trans_came_hang;
    cameraPos_banlance = expand->trans_came_balance;
    playerControl = expand->playerControl_new;
    // The second pass has one character of its own: the first pass's second one stays where it
    // was delivered (else the next pick-up would seat it in the load again).
    playerControl_1 = nullptr;
    if (expand->crane_new) TakeSecondCrane(*expand);
    isInState_Step_2 = false;
    isCurrProgressSuccess = false;
    // New markers start dark: the first pass's lit flags must not keep them from lighting.
    isShowingTip_step1 = false;
    isShowingTip_step2 = false;
    ChangeCameraPos(1, 1);
    expand->SetIsFirstPlayStep2(false);
    co_await WaitUnlessDecided(1);
    ShowOrHideTip_KuangziOrJiazi(true, false);
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(true, true);
    StoreCarInfo();
    TriCalProcessEvent(0);
    SetLoadKinematic(false);
    SetGameState(StateType::OptionFloor);
    if (StepExpand* again = StepExpand::Instance()) again->DoSth();
}

void GameManager::TakeSecondCrane(const StepExpand& expand) {
    // The first load stays where its pass put it down; the lever, the put-downs and the rope
    // that pays out belong to the second crane from here on.
    if (!expand.load_new || !expand.rope_new) {
        log::Error(Where() + "StepExpand.crane_new: the second crane needs load_new and rope_new; the first crane carries on");
        return;
    }
    _diaoCarControl = expand.crane_new;
    car_rigi = expand.load_new;
    carTransForm = Ref<Transform>(&expand.load_new->transform());
    if (ropeList.empty()) ropeList.emplace_back();
    if (ropeCursorList.empty()) ropeCursorList.emplace_back();
    ropeList[0] = expand.rope_new;
    ropeCursorList[0] = Ref<SimRopeCursor>(expand.rope_new->gameObject().GetComponent<SimRopeCursor>());
    if (!ropeCursorList[0]) log::Error(Where() + "StepExpand.rope_new: the second crane's rope has no SimRopeCursor");
    currentRopeCursor = ropeCursorList[0];
    log::Info("crane second pass: " + expand.crane_new->gameObject().Path() + " takes over");
}

// [SECTION] Load moves

void GameManager::HandLeversBack() {
    SetGameState(StateType::OptionFloor);
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(true, true);
}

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
