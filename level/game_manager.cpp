/*
 * Runs a level from its menu through play to a won or lost outcome, and back into play after a
 * revive. Buttons and timers change the state and start named sequences, while OnFrame runs the
 * continuous work that boolean flags switch on. Success and failure both pass through the latch
 * outcome_, so the first one to arrive decides the level; only a revive reopens it and only a skip
 * overrides a failure. The panels open later, from sequences that wait for the effects to play.
 * Scene lists are matched by index: rope, cursor and tool i belong together, as do a wrong point,
 * its loose part and its length limit.
 */
#include "level/game_manager.h"

#include <algorithm>
#include <cmath>

#include "ads/sdk_event.h"
#include "level/crane_control.h"
#include "level/input_manager.h"
#include "level/level_list_rules.h"
#include "level/option_floor.h"
#include "level/rope_rig.h"
#include "platform/host/headless.h"
#include "platform/core/log.h"
#include "platform/render/render.h"
#include "platform/anim/tween.h"
#include "profile/audio_manager.h"
#include "profile/game_data.h"
#include "profile/resources_manager.h"
#include "profile/timer.h"
#include "props/player_control.h"
#include "ui/ui_manager.h"

// Sections: [SECTION] Fields, [SECTION] Scene start, [SECTION] State and camera,
//           [SECTION] Per-frame work, [SECTION] Outcome latch, [SECTION] Success panel,
//           [SECTION] Failure, [SECTION] Revive, [SECTION] Crane seams, [SECTION] Exit line.

namespace hoist {

namespace {
template <class T>
T* Get(const Ref<T>& r) {
    return r.get();
}
}  // namespace

// [SECTION] Fields

void GameManager::Describe(Fields<GameManager>& f) {
    f.Field("levelType", &GameManager::levelType)
        .Field("ropeList", &GameManager::ropeList)
        .Field("suckerTransList", &GameManager::suckerTransList)
        .Field("suckerPosTransList", &GameManager::suckerPosTransList)
        .Field("ropeRootPointTrans", &GameManager::ropeRootPointTrans)
        .Field("car_rigi", &GameManager::car_rigi)
        .Field("cameraPos_hang", &GameManager::cameraPos_hang)
        .Field("cameraPos_banlance", &GameManager::cameraPos_banlance)
        .Field("finalCameraPos", &GameManager::finalCameraPos)
        .Field("finalCameraChangeTime", &GameManager::finalCameraChangeTime)
        .Field("isNeedFinalCamera_after123", &GameManager::isNeedFinalCamera_after123)
        .Field("plugSpeed", &GameManager::plugSpeed)
        .Field("successParaOffset", &GameManager::successParaOffset)
        .Field("moveTarPosTrans", &GameManager::moveTarPosTrans)
        .Field("moveToTarPosOffsetPara", &GameManager::moveToTarPosOffsetPara)
        .Field("isNeedLevelAtGoal", &GameManager::isNeedLevelAtGoal)
        .Field("isNeedAdjustReleaseMass", &GameManager::isNeedAdjustReleaseMass)
        .Field("adjustMass", &GameManager::adjustMass)
        .Field("ropeLegnthAdjust", &GameManager::ropeLegnthAdjust)
        .Field("isNeedResetLengthWhenReleaseSucker", &GameManager::isNeedResetLengthWhenReleaseSucker)
        .Field("time_resetRopeLength", &GameManager::time_resetRopeLength)
        .Field("isNeedResetWithKinimicFalse", &GameManager::isNeedResetWithKinimicFalse)
        .Field("isNeedSetSuckerPosInit", &GameManager::isNeedSetSuckerPosInit)
        .Field("suckerPosInitBaseTransList", &GameManager::suckerPosInitBaseTransList)
        .Field("trans_wrongList", &GameManager::trans_wrongList)
        .Field("wrong_index_list", &GameManager::wrong_index_list)
        .Field("failedRopeLengthList", &GameManager::failedRopeLengthList)
        .Field("other_trans_beDestroyed", &GameManager::other_trans_beDestroyed)
        .Field("wrong_index_list_other", &GameManager::wrong_index_list_other)
        .Field("optionWrongRopeTime", &GameManager::optionWrongRopeTime)
        .Field("isNeedPutDownObsWhenSuccessful", &GameManager::isNeedPutDownObsWhenSuccessful)
        .Field("isNeedReduceLengthWhenReleaseSucker", &GameManager::isNeedReduceLengthWhenReleaseSucker)
        .Field("reducePara", &GameManager::reducePara)
        .Field("time_waitShowSuccess_Effect", &GameManager::time_waitShowSuccess_Effect)
        .Field("timeWaitShowSuccessPanel", &GameManager::timeWaitShowSuccessPanel)
        .Field("timeWaitShowFailedPanel", &GameManager::timeWaitShowFailedPanel)
        .Field("isNeedDirect", &GameManager::isNeedDirect)
        .Field("direct_1", &GameManager::direct_1)
        .Field("direct_2", &GameManager::direct_2)
        .Field("isNeedInitCartransWhenFinishFirstStep", &GameManager::isNeedInitCartransWhenFinishFirstStep)
        .Field("isNeedDirectEnterStep2WhenFinishStep1", &GameManager::isNeedDirectEnterStep2WhenFinishStep1)
        .Field("tarPos_1", &GameManager::tarPos_1)
        .Field("tarPos_2", &GameManager::tarPos_2)
        .Field("playerControl", &GameManager::playerControl)
        .Field("playerControl_1", &GameManager::playerControl_1)
        .Field("isNeedCheckInWater", &GameManager::isNeedCheckInWater)
        .Field("offset_step_1", &GameManager::offset_step_1)
        .Field("offset_step_2", &GameManager::offset_step_2)
        .Field("isNeedChangeLengthWhenEnterStep2", &GameManager::isNeedChangeLengthWhenEnterStep2)
        .Field("changeLength_enterStep2", &GameManager::changeLength_enterStep2)
        .Field("putDownTime_step_1", &GameManager::putDownTime_step_1)
        .Field("putDownTime_step_2", &GameManager::putDownTime_step_2)
        .Field("playerMoveToTarget_1_Time", &GameManager::playerMoveToTarget_1_Time)
        .Field("playerMoveToTarget_2_Time", &GameManager::playerMoveToTarget_2_Time)
        .Field("timePara_step2_first", &GameManager::timePara_step2_first)
        .Field("rotateTime_step2", &GameManager::rotateTime_step2)
        .Field("time_changeCamera_step2", &GameManager::time_changeCamera_step2)
        .Field("finalPos_playerOut", &GameManager::finalPos_playerOut)
        .Field("isNeedOut_point_1", &GameManager::isNeedOut_point_1)
        .Field("isNeedEnablePlayerRigi", &GameManager::isNeedEnablePlayerRigi);
    // A loose part, its wrong point and its length limit go together; so do the second group's.
    f.Parallel({"trans_wrongList", "wrong_index_list", "failedRopeLengthList"})
        .Parallel({"other_trans_beDestroyed", "wrong_index_list_other"});
    f.Method("TriggerStartBtn", &GameManager::TriggerStartBtn)
        .Method("TriggerClickNext", &GameManager::TriggerClickNext)
        .Method("NextUIPopControler", &GameManager::NextUIPopControler)
        .Method("OnClickBtn", &GameManager::OnClickBtn)
        .Method("OnReleaseBtn", &GameManager::OnReleaseBtn)
        .Method("OptionFailed", &GameManager::OptionFailed)
        .Method("ForceFailed", &GameManager::ForceFailed)
        .Method("OnFail_KuangziOrJiaZi", &GameManager::OnFail_KuangziOrJiaZi)
        .Method("Revive", &GameManager::Revive)
        .Method("EnterStep2_Manua", &GameManager::EnterStep2_Manua)
        .Method("SetIsNeedInitCartransWhenFinishFirstStep", &GameManager::SetIsNeedInitCartransWhenFinishFirstStep)
        .Method("SetisNeedDirectEnterStep2WhenFinishStep1", &GameManager::SetisNeedDirectEnterStep2WhenFinishStep1)
        .Method("CalculateOptionRopeChangePara", &GameManager::CalculateOptionRopeChangePara)
        .Method("ReduceRopeLength", &GameManager::ReduceRopeLength)
        .Method("ResetRopeLength", &GameManager::ResetRopeLength)
        .Method("StoreCarInfo", &GameManager::StoreCarInfo)
        .Method("JudgeIsBanlanceSuccess", &GameManager::JudgeIsBanlanceSuccess)
        .Method("JudgeIsBanlanceSuccess_KuangziJiazi", &GameManager::JudgeIsBanlanceSuccess_KuangziJiazi);
}

// [SECTION] Scene start

std::string GameManager::Where() const {
    // Prefix for log messages. Without a scene it shrinks to the object path, so it can be called
    // at any time.
    Scene* scene = gameObject().GetScene();
    return (scene ? "Scenes/" + scene->Name() + ".json: " : std::string()) + gameObject().Path() + ": GameManager.";
}

void GameManager::OnCreated() {
    // Timed crane levels fail when their countdown ends; the latch refuses it after a success.
    Timer::TimeOverEvent.Add(this, &GameManager::HandleTimeOver);
}

void GameManager::CheckLevelLists() const {
    // Designer lists that run in parallel but are not declared so (their lengths legitimately
    // differ between level kinds) are checked here, once, naming the scene and the field; the
    // content validator checks the same table.
    Scene* scene = gameObject().GetScene();
    const std::string file = scene ? "Scenes/" + scene->Name() + ".json: " : std::string();
    // The hoist:: qualifier is needed: inside this member the plain name would find the member
    // itself and hide the free function that does the checking.
    for (const LevelListFinding& f : hoist::CheckLevelLists(*this, OptionFloor::Instance()))
        log::Error(file + f.path + ": " + f.field + ": " + f.message);
}

// The setup order counts. The load's transform and the level-type flags are set before the
// snapshot and the crane setup, and the cursor list is built before the desk, the points and the
// main panel are put in their starting state.
void GameManager::OnFirstFrame() {
    if (car_rigi) carTransForm = Ref<Transform>(&car_rigi->transform());

    TargetXiPanPos* xiPanTarget = TargetXiPanPos::Instance();
    GameData* data = GameData::Instance();
    // All three are needed: the GameData, its switch and a target in the scene. If one is missing
    // the flag stays false, and TriggerClickNext then leaves the target hidden.
    isXiPanNewSuccessJudge = data && data->isNeedXiPanNewSuccessJudge && xiPanTarget;
    if (isXiPanNewSuccessJudge) {
        trans_xiPan_pos = Ref<Transform>(&xiPanTarget->transform());
        offsetHeight_xipan = xiPanTarget->offsetHeight;
        // The starting height measured from the target's offset: a current height of 5 with an
        // offsetHeight of 2 gives 3.
        offset_init_height = CurrentHeight() - offsetHeight_xipan;
        log::Info(" offset_init_height:" + std::to_string(offset_init_height));
    }
    // Hidden only after its transform and offset were read. TriggerClickNext shows it again when
    // the new judgement is on.
    if (xiPanTarget) xiPanTarget->gameObject().SetActive(false);

    // KuangZi and JiaZi levels share this one flag, which the start, success and revive steps
    // branch on. InputManager gets a copy, so the two must be set together.
    isKuangziOrGouZi = levelType == ToolType::KuangZi || levelType == ToolType::JiaZi;
    InputManager* input = InputManager::Instance();
    if (input) input->isKuangziJiaZi = isKuangziOrGouZi;
    if (levelType == ToolType::Plane) {
        isPlane = true;
        if (input) input->isPlane = true;
    }
    // Crane levels take their snapshot here too (the put-down button takes it again), so a
    // revive before the first put-down has a pose to go back to.
    StoreCarInfo();
    if (isKuangziOrGouZi || isPlane) {
        _diaoCarControl = DiaoCarControl::Instance();
        ShowOrHideTip_KuangziOrJiazi(false, true);
    }
    Init();
    CheckLevelLists();
    CheckCraneLists();

    if (Camera* main = Camera::Main()) cameraTrans = Ref<Transform>(&main->transform());
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(false, false);
    SuckerTargetActiveController(false);
    ShowPanel("MainPanel", true);
    if (playerControl_1) playerControl_1->SpeedAnimator(0.8f);
    if (OptionFloor* floor = OptionFloor::Instance()) floor->ChangeSkinBaseId();

    // The review prompt is made only on a first, ordinary entry to level 5, not in a bonus round,
    // after a restart or when coming from the failure panel. It reads CurrentResartState before
    // TriggerStartBtn clears it.
    if (data && data->levelId == 5 && !data->currentIsInBonusState && !data->CurrentResartState &&
        !data->CurentStartFromFailedPanel)
        if (GameObject* review = ResourcesManager::Instance().GetCommonPrefab("APPReview"))
            engine().Instantiate(*review);
}

void GameManager::Init() {
    // One slot per rope, also for a rope without a cursor, so rope i always finds cursor i.
    ropeCursorList.clear();
    for (std::size_t i = 0; i < ropeList.size(); ++i) {
        SimRopeCursor* cursor = ropeList[i] ? ropeList[i]->gameObject().GetComponent<SimRopeCursor>() : nullptr;
        if (!cursor) {
            log::Error("wrong null cursor");
            log::Error(Where() + "ropeList[" + std::to_string(i) + "]: the rope has no SimRopeCursor");
        }
        // A missing cursor is stored as an empty Ref. With three ropes and none on the second, the
        // list is cursor, empty, cursor, and rope 2 still finds its own; readers must therefore
        // test the entry.
        ropeCursorList.push_back(Ref<SimRopeCursor>(cursor));
    }
}

// Paired with OnHidden, so the manager listens to the bridge only between being shown and being
// hidden.
void GameManager::OnShown() { GameBridge::CallBackEvent.Add(this, &GameManager::HandleEventCallBackEvent); }

void GameManager::OnHidden() { GameBridge::CallBackEvent.Remove(this, &GameManager::HandleEventCallBackEvent); }

// [SECTION] State and camera

void GameManager::SetGameState(StateType state) {
    // The state is stored before the event goes out, so a listener that asks for the state already
    // gets the new one.
    _stateType = state;
    GameStateChangeEvent.Invoke(state);
}

void GameManager::TriggerStartBtn() {
    // A second press would report the start again, restart the clocks and throw the level back to
    // the Game state.
    if (_stateType != StateType::BeforeStart) {
        log::Info("TriggerStartBtn ignored: the level has already started");
        return;
    }
    GameData* data = GameData::Instance();
    // The restart mark is used up here, once play has really begun.
    if (data && data->CurrentResartState) data->CurrentResartState = false;
    Analytics(MissionCode::LevelStarted, data ? data->levelId : 0, MissionPlace::None);
    ChangeCameraPos(1, 1);
    SetGameState(StateType::Game);
    SuckerTargetActiveController(true);
    // A timed level's clock runs from the start of play, not while its menu is up.
    ForTimers([](Timer& t) { t.StartCountDown(); });
    if (isKuangziOrGouZi) {
        // Crane levels enter the lever phase at once, steering towards the step-1 marker.
        offset_init_angle = GetOffsetInitValue_KuangziJiazi();
        // The steering offset is taken first, because this call already moves the level into the
        // lever phase.
        TriggerClickNext();
        ShowOrHideTip_KuangziOrJiazi(true, false);
    }
}

// Enters the lever phase. Crane levels come here straight from TriggerStartBtn and keep camera
// pose 1 and their points; the others arrive by the next button and swap to the balance view with
// the points hidden.
void GameManager::TriggerClickNext() {
    OptionFloor* floor = OptionFloor::Instance();
    if (!isKuangziOrGouZi) {
        SuckerTargetActiveController(false);
        ChangeCameraPos(2, 1);
    }
    if (floor) floor->UpDownOptionFloor(true, false);
    SetGameState(StateType::OptionFloor);
    if (isXiPanNewSuccessJudge && trans_xiPan_pos) trans_xiPan_pos->gameObject().SetActive(true);
    if (floor) floor->SetCamera();
    StartSequence("WaitChangeBanlanceState", WaitChangeBanlanceState());
}

void GameManager::NextUIPopControler(bool) { TriggerClickNext(); }

// Poses are 1 for hanging, 2 for balancing and 3 for the final view. Another number, an unset pose
// or a missing camera leaves the view as it is.
void GameManager::ChangeCameraPos(int cameraPosType, float aniTime) {
    Transform* pose = cameraPosType == 1   ? Get(cameraPos_hang)
                      : cameraPosType == 2 ? Get(cameraPos_banlance)
                      : cameraPosType == 3 ? Get(finalCameraPos)
                                           : nullptr;
    if (!pose || !cameraTrans) return;
    tween::Move(*cameraTrans, pose->Position(), aniTime);
    tween::Rotate(*cameraTrans, pose->EulerAngles(), aniTime);
}

// The whole group is switched through the parent of the first point, so an empty list or an unset
// first entry makes this do nothing. When showing, each point is also activated by itself, because
// an active parent does not bring back a child that was switched off singly.
void GameManager::SuckerTargetActiveController(bool isActive) {
    if (suckerPosTransList.empty() || !suckerPosTransList[0]) return;
    if (Transform* group = suckerPosTransList[0]->Parent()) group->gameObject().SetActive(isActive);
    if (isActive)
        for (const auto& point : suckerPosTransList)
            if (point) point->gameObject().SetActive(true);
}

void GameManager::TriggerMyEvent(MyEventType type) { MyEvent.Invoke(type); }

void GameManager::TriCalProcessEvent(float process) { CalProcessHandleEvent.Invoke(process); }

void GameManager::HandleEventCallBackEvent(CallBackType type, std::string) {
    // The bridge reports several kinds of events here; only the end of the level-complete
    // interstitial leads on to the success panel.
    if (type != CallBackType::Inser_levelComplete) return;
    StartSequence("WaitShowSuccessPanel_Finale", WaitShowSuccessPanel_Finale(true));
    GameData* data = GameData::Instance();
    if (!data) return;
    if (data->currentIsInBonusState)
        Analytics(MissionCode::LevelCompleted, data->bonusLevelId, MissionPlace::LevelComplete_Bonus);
    else
        Analytics(MissionCode::LevelCompleted, data->levelId, MissionPlace::LevelComplete);
}

// Without a UIManager the level carries on and only logs a warning, so the game logic can run with
// no interface.
void GameManager::ShowPanel(const std::string& name, bool show) {
    if (UIManager* ui = UIManager::Instance())
        ui->ShowHidePanel(name, show, UIManager::kTweenStateDefault);
    else
        log::Warning("no UIManager: panel " + name + (show ? " not shown" : " not hidden"));
}

void GameManager::Analytics(int kind, int level, int place) { SDK_Event::Report(kind, level, place); }

// [SECTION] Per-frame work

void GameManager::OnFrame() {
    if (isNeedUpdateRopeLength) UpdateRopeFollowsTool();
    if (isNeedUpdateRopeLengthByOptionSelect) UpdateRopeByLever();
    if (isGoOnFailedOption) UpdateWrongRopeWatch();
    if (isStartSuccessOrFailCheck) JudgeIsBanlanceSuccess();
    if (isUpdateHandRotateOrLength) UpdateCraneSteering();
    if (isNeedUpateRopeLengthBaseKuangziJiazi) UpdateCraneRopeFollowsLoad();
}

void GameManager::UpdateRopeFollowsTool() {
    if (!currentRopeCursor || !currSucker || !ropeRootPointTrans) return;
    // The rope keeps a fixed slack over the straight distance: an offset of 0.5 with the tool 4
    // away from the root gives a length of 4.5.
    currentRopeCursor->ChangeLength(currentOffsetLength +
                                    Vec3::Distance(currSucker->Position(), ropeRootPointTrans->Position()));
}

// Changes the held rope at a steady speed, whatever the frame rate. With plugSpeed 2,
// ropeLengthChangePara -1 and a frame of 0.02 s, a rest length of 3 becomes 2.96.
void GameManager::UpdateRopeByLever() {
    if (!currentRope || !currentRopeCursor) return;
    // A right rope held on "shorten" would otherwise run into negative lengths.
    float length = currentRope->RestLength() + plugSpeed * ropeLengthChangePara * engine().time().deltaTime;
    currentRopeCursor->ChangeLength(std::max(0.0f, length));
}

// Fails the level as soon as a rope on a wrong point is shorter than that point's limit. With
// wrong_index_list {4, 7} and limits {1.5, 2.0}, point 7 is at position 1, so its rope fails at
// 1.9 but not at 2.0.
void GameManager::UpdateWrongRopeWatch() {
    for (const auto& [point, tool] : wrongSuckPosIndex_SuckDic) {
        auto it = std::find(wrong_index_list.begin(), wrong_index_list.end(), point);
        // When the point is not in the list, k equals the list's size, so the next line must run
        // before k is used as an index.
        const std::size_t k = static_cast<std::size_t>(it - wrong_index_list.begin());
        if (it == wrong_index_list.end() || k >= failedRopeLengthList.size()) continue;  // no limit for it
        // The tool number also picks the rope, since ropes and tools are listed in the same order.
        if (tool < 0 || tool >= static_cast<int>(ropeList.size()) || !ropeList[tool]) continue;
        if (ropeList[tool]->RestLength() < failedRopeLengthList[k]) {
            // The time limit for the same wrong rope is called off first. One failure is enough,
            // so the loop ends here; the latch would refuse a second.
            StopSequence("WaitTimeCheckIsFailed");
            FailFor(FailReason::Trap, true);
            isGoOnFailedOption = false;
            return;
        }
    }
}

// [SECTION] Outcome latch

bool GameManager::BeginSuccess() {
    // The first outcome wins. A caller may go on with its success steps only on true, otherwise a
    // level already lost could also be won.
    if (outcome_ != Outcome::None) return false;
    outcome_ = Outcome::Success;
    ForTimers([](Timer& t) { t.StopCountDown(); });
    return true;
}

// Timers are looked up from the scene's roots on each call, not cached, so one that was added
// after the start is still reached. Without a scene nothing happens.
void GameManager::ForTimers(const std::function<void(Timer&)>& action) const {
    Scene* scene = gameObject().GetScene();
    if (!scene) return;
    for (const auto& root : scene->Roots())
        for (Timer* timer : root->GetComponentsInChildren<Timer>(true)) action(*timer);
}

// The counterpart of BeginSuccess. It also ends the wrong-rope wait, which would otherwise run on
// behind a failure that came from elsewhere.
bool GameManager::BeginFailure() {
    if (outcome_ != Outcome::None) return false;
    outcome_ = Outcome::Failed;
    StopSequence("WaitTimeCheckIsFailed");
    ForTimers([](Timer& t) { t.StopCountDown(); });
    return true;
}

// Cancels both ways to the failure panel and the wrong-rope wait. The strings must match the names
// given to StartSequence, or a cancelled attempt could still open its panel.
void GameManager::StopFailureWork() {
    StopSequence("WaitShowFailedPanel");
    StopSequence("WaitWaitShowFailedPanelWithNotReleseSucker");
    StopSequence("WaitTimeCheckIsFailed");
}

// Skips the level and returns whether that was allowed. A failed level may be skipped, so outcome_
// is set directly here: BeginSuccess would refuse it. The level number is not changed in this
// method.
bool GameManager::OnClickSkip() {
    if (outcome_ == Outcome::Success || levelAdvanced_) {
        log::Info("skip refused: the level is already won");
        return false;
    }
    // With these six flags off, OnFrame has nothing left to do, and no rope or crane work can go
    // on after the skip.
    isNeedUpdateRopeLengthByOptionSelect = false;
    isGoOnFailedOption = false;
    isStartSuccessOrFailCheck = false;
    isUpdateHandRotateOrLength = false;
    isNeedUpdateRopeLength = false;
    isNeedUpateRopeLengthBaseKuangziJiazi = false;
    StopFailureWork();
    outcome_ = Outcome::Success;
    ForTimers([](Timer& t) { t.StopCountDown(); });
    return true;
}

bool GameManager::AdvanceLevelOnce() {
    // Several finales can reach this point, and the flag lets just one of them change the level
    // number. A revive does not reset it.
    if (levelAdvanced_) return false;
    GameData* data = GameData::Instance();
    // Returning before the flag is set leaves a later call free to advance once GameData exists.
    if (!data) {
        log::Warning("no GameData: the level number does not advance");
        return false;
    }
    levelAdvanced_ = true;
    data->ChangeLevelID(1);
    return true;
}

// [SECTION] Success panel

Co GameManager::WaitShowEffect_Success() {
    co_await WaitSeconds(time_waitShowSuccess_Effect);
    if (OptionFloor* floor = OptionFloor::Instance()) {
        floor->PlaySucceddEffect();
        floor->PlayRightWrongAni(true);
    }
}

// Non-crane levels wait one second and may then release the load. The rest of the wait is halved
// so the pass is reported midway. With timeWaitShowSuccessPanel 3, a non-crane level reports at
// 2.5 s and opens its panel at 4.1 s, counting the finale's 0.1 s; a crane level does both one
// second earlier.
Co GameManager::WaitShowSuccessPanel() {
    if (!isKuangziOrGouZi) {
        co_await WaitSeconds(1);
        if (isNeedPutDownObsWhenSuccessful) {
            ReleaseSuckerObs(false, false);
            if (isNeedReduceLengthWhenReleaseSucker) ReduceRopeLength(reducePara);
        }
    }
    co_await WaitSeconds(timeWaitShowSuccessPanel * 0.5f);
    GameData* data = GameData::Instance();
    Analytics(MissionCode::LevelPassed, data ? data->levelId : 0, MissionPlace::None);
    co_await WaitSeconds(timeWaitShowSuccessPanel * 0.5f);
    StartSequence("WaitShowSuccessPanel_Finale", WaitShowSuccessPanel_Finale(false));
}

Co GameManager::WaitShowSuccessPanel_Finale(bool isAfterAds) {
    co_await WaitSeconds(isAfterAds ? 0.25f : 0.1f);
    GameData* data = GameData::Instance();
    // A bonus round gets the award panel and leaves before the advance, so the ordinary level
    // number stays put.
    if (data && data->currentIsInBonusState) {
        ShowPanel("AwardPanel", true);
        co_return;
    }
    // Once per scene load: an interstitial finale or a skip may come after this one. The level
    // passed and its reward owed (the result panel owes it as it opens) are one write.
    auto advanceAndShow = [this] {
        AdvanceLevelOnce();
        ShowPanel("OverPanel", true);
    };
    // Without GameData the panel must still open; AdvanceLevelOnce then only logs its warning.
    if (data)
        data->Batch(advanceAndShow);
    else
        advanceAndShow();
}

// [SECTION] Failure

void GameManager::OptionFailed() { FailFor(FailReason::None, true); }

// Like OptionFailed, this gives no reason, so the exit line shows the Failed state with an empty
// failReason.
void GameManager::ForceFailed(bool isNeedReleaseSuckerTem) { FailFor(FailReason::None, isNeedReleaseSuckerTem); }

// Every failure in this code ends here. The latch is asked first, so a later cause can neither
// replace the recorded reason nor start a second panel sequence.
void GameManager::FailFor(FailReason reason, bool isNeedReleaseSuckerTem) {
    if (!BeginFailure()) return;
    failReason = reason;
    log::Info("level failed: " + std::string(reason == FailReason::None ? "no reason given" : FailReasonName(reason)));
    isStartSuccessOrFailCheck = false;
    isNeedUpdateRopeLengthByOptionSelect = false;
    isGoOnFailedOption = false;
    // Sent after failReason is set and the checks are off, so a listener that reacts to Failed can
    // already read why the level was lost.
    SetGameState(StateType::Failed);
    // With true the tools let go of the load before the panel; with false they keep their hold and
    // only the wait runs.
    if (isNeedReleaseSuckerTem)
        StartSequence("WaitShowFailedPanel", WaitShowFailedPanel());
    else
        StartSequence("WaitWaitShowFailedPanelWithNotReleseSucker", WaitWaitShowFailedPanelWithNotReleseSucker());
    if (OptionFloor* floor = OptionFloor::Instance()) floor->PlayRightWrongAni(false);
    TriggerMyEvent(MyEventType::SureOver);
}

void GameManager::OnFail_KuangziOrJiaZi() { OptionFailed(); }

// Time running out drops the load like a wrong choice does. If the level is already decided,
// FailFor returns without effect.
void GameManager::HandleTimeOver() { FailFor(FailReason::Time, true); }

// The time limit for a wrong rope, beside the length limit in UpdateWrongRopeWatch; whichever is
// reached first fails the level with Trap. Stopping the sequence by its name calls the limit off.
Co GameManager::WaitTimeCheckIsFailed() {
    co_await WaitSeconds(optionWrongRopeTime);
    FailFor(FailReason::Trap, true);
}

// Joins a loose part to the tool that held it. The part needs a body of its own to be joined, and
// it leaves its parent so that it no longer follows the load.
void GameManager::HoldLoosePart(Transform& tool, Transform& loosePart) {
    Rigidbody* partBody = loosePart.gameObject().GetComponent<Rigidbody>();
    if (!partBody) partBody = loosePart.gameObject().AddComponent<Rigidbody>();
    FixedJoint* joint = tool.gameObject().GetComponent<FixedJoint>();
    if (!joint) joint = tool.gameObject().AddComponent<FixedJoint>();
    joint->connectedBody = Ref<Rigidbody>(partBody);
    loosePart.SetParent(nullptr, true);
}

Co GameManager::WaitShowFailedPanel() {
    // Every tool lets go at once; the tools on wrong points then take hold of their loose part,
    // which leaves the load with them.
    for (const auto& tool : suckerTransList) {
        if (!tool) continue;
        // DestroyImmediate, not Destroy: HoldLoosePart looks for a FixedJoint on the same tool
        // moments later and must not pick up the one being removed.
        for (FixedJoint* joint : tool->gameObject().GetComponents<FixedJoint>()) engine().DestroyImmediate(joint);
    }
    // Used for both groups of wrong points, each with its own map and lists. An entry {7, 2} with
    // indices {4, 7} gives k = 1, so tool 2 takes hold of parts[1].
    auto holdGroup = [&](const std::map<int, int>& dic, const std::vector<int>& indices,
                         const std::vector<Ref<Transform>>& parts, const char* partsName) {
        for (const auto& [point, tool] : dic) {
            auto it = std::find(indices.begin(), indices.end(), point);
            const std::size_t k = static_cast<std::size_t>(it - indices.begin());
            // Any gap in the scene lists ends in a warning. The tool has already lost its joints
            // above, so it simply holds nothing while the other entries go on.
            if (it == indices.end() || k >= parts.size() || !parts[k] || tool < 0 ||
                tool >= static_cast<int>(suckerTransList.size()) || !suckerTransList[tool]) {
                log::Warning(Where() + partsName + ": no loose part for wrong point " + std::to_string(point) +
                             "; tool " + std::to_string(tool) + " lets go");
                continue;
            }
            HoldLoosePart(*suckerTransList[tool], *parts[k]);
        }
    };
    holdGroup(wrongSuckPosIndex_SuckDic, wrong_index_list, trans_wrongList, "trans_wrongList");
    holdGroup(wrongSuckPosIndex_SuckDic_other, wrong_index_list_other, other_trans_beDestroyed,
              "other_trans_beDestroyed");
    Co tail = WaitShowFailedPanelTail();
    co_await tail;
}

// Same ending without the release, under its own sequence name; StopFailureWork therefore has to
// stop both.
Co GameManager::WaitWaitShowFailedPanelWithNotReleseSucker() {
    Co tail = WaitShowFailedPanelTail();
    co_await tail;
}

// The wait is halved so that the failure is reported midway: with timeWaitShowFailedPanel 2, the
// report goes out after 1 s and the panel opens after 2 s.
Co GameManager::WaitShowFailedPanelTail() {
    co_await WaitSeconds(timeWaitShowFailedPanel * 0.5f);
    GameData* data = GameData::Instance();
    Analytics(MissionCode::LevelFailed, data ? data->levelId : 0, MissionPlace::LevelComplete);
    co_await WaitSeconds(timeWaitShowFailedPanel * 0.5f);
    failedPanelShown_ = true;
    ShowPanel("OverPanel", true);
}

// [SECTION] Revive

void GameManager::Revive() {
    // Both tests are needed. A skip after a failure sets outcome_ to Success but leaves the state
    // at Failed, and such a level must not be revived.
    if (_stateType != StateType::Failed || outcome_ != Outcome::Failed) {
        log::Info("Revive ignored: the level has not failed");
        return;
    }
    GameData* data = GameData::Instance();
    Analytics(MissionCode::LevelStarted, data ? data->levelId : 0, MissionPlace::None);
    // Plane levels: the report only.
    if (levelType != ToolType::XiPan && levelType != ToolType::GouZi && !isKuangziOrGouZi) return;
    // A new attempt: the failure panel of the old one never opens, its timers never fire.
    StopFailureWork();
    // Reopens the latch, so the new attempt can be won or lost. This has to follow
    // StopFailureWork, or the old attempt's wait could fail the new one.
    outcome_ = Outcome::None;
    failReason = FailReason::None;
    failedPanelShown_ = false;
    if (isKuangziOrGouZi)
        CarRevive_KuangziJiazi();
    else
        CarRevive_XiPanAndGouZi();
    ShowPanel("OverPanel", false);
}

// Takes the load and its loose parts back to their stored poses within one second, forgets the
// chosen points and returns to the Game state. The tweens and the state sequence start together
// and run side by side.
void GameManager::CarRevive_XiPanAndGouZi() {
    SetGameState(StateType::ReviveState);
    if (currentRope)
        if (Rope* blink = currentRope->gameObject().GetComponent<Rope>()) blink->SetEnabled(false);
    if (car_rigi) {
        car_rigi->mass = 10000;
        // Held still while it is tweened home: a falling body moved by its transform keeps its
        // fall speed and would drop off its snapshot pose in the frame after the tween.
        car_rigi->isKinematic = true;
    }
    currentFinishRopeNum = 0;
    // The one second matches the tweens below, so play resumes about when the load has arrived.
    // Changing one duration means changing the others.
    StartSequence("WaitChangeGameState", WaitChangeGameState(1));
    if (InputManager* input = InputManager::Instance()) input->ResetInitValue();
    if (carTransForm) {
        tween::Move(*carTransForm, pos_car_init, 1).SetOwner(this);
        tween::RotateTo(*carTransForm, rotate_car_init, 1).SetOwner(this);
    }
    ResetRopeLength();
    ReleaseSuckerObs(true, true);

    // Part i uses position i and rotation i. A part without a Rigidbody is skipped, because
    // HoldLoosePart gives one to each part it detaches.
    auto restoreGroup = [&](const std::vector<Ref<Transform>>& parts, const std::vector<Vec3>& positions,
                            const std::vector<Quat>& rotations, bool logAdapter) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            Transform* part = parts[i].get();
            if (!part) continue;
            Rigidbody* body = part->gameObject().GetComponent<Rigidbody>();
            if (!body) continue;
            auto* colliderAdapter = part->gameObject().GetComponent<SimRopeColliderAdapter>();
            auto* bodyAdapter = part->gameObject().GetComponent<SimRopeBodyAdapter>();
            if (colliderAdapter) colliderAdapter->SetEnabled(false);
            if (bodyAdapter && logAdapter) log::Info("revive: loose part " + part->gameObject().Path() + " has a rope body adapter");
            // Kinematic, so gravity and contacts do not pull against the tween while the body
            // waits to be removed.
            body->isKinematic = true;
            // HoldLoosePart took the part out of the hierarchy; from here it moves with the load
            // again.
            if (carTransForm) part->SetParent(carTransForm.get(), true);
            StartSequence(WaitRemoveRigiBody(Ref<Rigidbody>(body), Ref<SimRopeBodyAdapter>(bodyAdapter),
                                             Ref<SimRopeColliderAdapter>(colliderAdapter)));
            // A part beyond the end of the stored lists keeps its present pose instead of reading
            // past them.
            if (i < positions.size()) tween::Move(*part, positions[i], 1).SetOwner(this);
            if (i < rotations.size()) tween::RotateTo(*part, rotations[i], 1).SetOwner(this);
        }
    };
    restoreGroup(trans_wrongList, pos_wrong_list, rotate_wrong_list, true);
    restoreGroup(other_trans_beDestroyed, pos_wrong_list_other, rotate_wrong_list_other, false);
    // Old choices must not reach the next attempt, where the length watch and the failed release
    // would act on them again.
    wrongSuckPosIndex_SuckDic.clear();
    wrongSuckPosIndex_SuckDic_other.clear();
    rightSuckPosIndex_SuckDic.clear();
    isCurrentOptionWrongRope = false;
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(false, true);
}

// Takes a part's physics off in steps: the rope body adapter after 0.1 s, the body after 0.2 s,
// and the collider adapter back on after 0.3 s, once the body has been told to go. Each Ref is
// tested after its wait, since the object may have gone in the meantime.
Co GameManager::WaitRemoveRigiBody(Ref<Rigidbody> body, Ref<SimRopeBodyAdapter> bodyAdapter,
                                   Ref<SimRopeColliderAdapter> colliderAdapter) {
    co_await WaitSeconds(0.1);
    if (bodyAdapter) engine().Destroy(bodyAdapter.get());
    co_await WaitSeconds(0.1);
    if (body) engine().Destroy(body.get());
    co_await WaitSeconds(0.1);
    if (colliderAdapter) colliderAdapter->SetEnabled(true);
}

// Hands play back after the camera move. The two halves add up to time_ani, and the points are
// shown only once the state is Game again.
Co GameManager::WaitChangeGameState(float time_ani) {
    ChangeCameraPos(1, time_ani);
    co_await WaitSeconds(time_ani * 0.5f);
    co_await WaitSeconds(time_ani * 0.5f);
    ReleaseSuckerObs(true, false);
    SetGameState(StateType::Game);
    SuckerTargetActiveController(true);
    // Set again at the end, so the load is held still as the new attempt begins, whatever happened
    // to it during the wait.
    if (car_rigi) car_rigi->isKinematic = true;
}

// [SECTION] Crane seams (the rest lives in game_manager_crane.cpp and game_manager_put_down.cpp)

void GameManager::OnReleaseBtn() {
    // The button moves at once, while the desk follows half a second later through WaitHideFloor,
    // which checks the state again before lowering it.
    if (OptionFloor* floor = OptionFloor::Instance()) floor->PlayBtnUpDown(true);
    StartSequence("WaitHideFloor", WaitHideFloor());
}

Co GameManager::WaitHideFloor() {
    co_await WaitSeconds(0.5);
    // A quick put-down may already have handed the levers back: the desk stays up then.
    if (_stateType == StateType::OptionFloor) co_return;
    if (OptionFloor* floor = OptionFloor::Instance()) floor->UpDownOptionFloor(false, true);
}

// [SECTION] Exit line

namespace {
// The constant exists so that its initialiser runs at program start and registers the exit fields.
// They look up the manager when they are called, and give JSON null if there is none.
const bool kStateExitField = [] {
    headless::AddExitField("state", [](Engine&) -> nlohmann::json {
        GameManager* gm = GameManager::Instance();
        return gm ? nlohmann::json(EnumName(gm->GameState())) : nlohmann::json();
    });
    // What lost the level ("" while it is not lost, or lost without a named reason).
    headless::AddExitField("failReason", [](Engine&) -> nlohmann::json {
        GameManager* gm = GameManager::Instance();
        // Outside the Failed state the field is JSON null; a failure without a named reason gives
        // an empty string. This keeps a reason left from earlier out of the exit line.
        if (!gm || gm->GameState() != GameManager::StateType::Failed) return nlohmann::json();
        return nlohmann::json(std::string(FailReasonName(gm->failReason)));
    });
    return true;
}();

// Listeners without an owner (tests, tools) do not outlive their run.
const bool kGameManagerRunReset = AddRunReset([] {
    // These events belong to the class, not to one manager, so their listeners would stay
    // registered after the scene has gone.
    GameManager::GameStateChangeEvent.Clear();
    GameManager::CalProcessHandleEvent.Clear();
    GameManager::MyEvent.Clear();
});
}  // namespace

HOIST_COMPONENT(GameManager)

}  // namespace hoist
