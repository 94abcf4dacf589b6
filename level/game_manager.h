#pragma once
// The level controller: one per level scene. It owns the level's state, the rope rig's
// bookkeeping (which tool hangs on which rope and sits on which target point), the
// snapshots used to restore the rig, the per-frame rope and judgement work, the outcome
// (success or failure, decided once per attempt) and the road to the result panel.
//
// Everything else in a level talks to it through its operations and its three events:
//
//   GameManager::GameStateChangeEvent.Add(this, &InputManager::HandleGameStateChange);
//   GameManager* gm = GameManager::Instance();
//   gm->SetCurrentRopeAndSucker(true, tool, false);     // input grabs a tool
//   gm->ropeLengthChangePara = -x / maxRotateAngle;     // input tilts a lever
//
// Scene file (rope level):
//   {"type": "GameManager", "levelType": "XiPan", "ropeList": ["/Rig/Rope_0", "/Rig/Rope_1"],
//    "suckerTransList": ["/Rig/Cup_0", "/Rig/Cup_1"], "suckerPosTransList": ["/Car/Targets/P0", ...],
//    "ropeRootPointTrans": "/Rig/Hang", "car_rigi": "/Car", "cameraPos_hang": "/Cams/Hang",
//    "cameraPos_banlance": "/Cams/Balance", "trans_wrongList": ["/Car/Door"], "wrong_index_list": [2],
//    "failedRopeLengthList": [3.5]}
//
// One outcome per attempt: once success or failure is decided, the other entry points (and a
// second call of the same one) do nothing; the level number advances at most once per scene
// load; a revive is accepted only in Failed and opens a new attempt.
//
// Sections: [SECTION] Types and events, [SECTION] Designer fields, [SECTION] Run-time fields,
//           [SECTION] State and start, [SECTION] Rig, [SECTION] Levers and judgement,
//           [SECTION] Failure and revive, [SECTION] Crane, [SECTION] Outcome latch.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ads/game_bridge.h"
#include "level/fail_reason.h"
#include "platform/core/event.h"
#include "platform/engine/reflect.h"
#include "platform/physics/physics.h"
#include "platform/physics/rope.h"
#include "profile/singleton.h"

namespace hoist {

class DiaoCarControl;
class JiaZiControl;
class PlayerControl;
class StepExpand;
class Timer;

class GameManager : public Singleton<GameManager> {
public:
    // [SECTION] Types and events

    /// The level's state; numbers are stored and shared with the claw machine.
    enum class StateType {
        BeforeStart = 0, Game = 1, OptionFloor = 2, PutDown = 3, JustCompetePutDown_1 = 4,
        JustCompetePutDown = 5, Success = 6, Failed = 7, ReviveState = 8, None = 9
    };
    /// The level kind (`levelType`).
    enum class ToolType { Default = 0, XiPan = 1, GouZi = 2, KuangZi = 3, JiaZi = 4, Plane = 5 };
    /// Button and outcome cues raised through MyEvent.
    enum class MyEventType {
        Default = 0, EnterBtnState = 1, OutBtnState = 2, ClickRightBtn = 3, SureOver = 4, ClickWrongBtn = 5, None = 6
    };
    using GameStateChangeHandle = std::function<void(StateType)>;
    using CalProcessHandler = std::function<void(float)>;
    using MyEventHandle = std::function<void(MyEventType)>;

    /// Raised on every assignment of the state, after the field changed, also to the same value.
    static inline Event<StateType> GameStateChangeEvent;
    /// Judgement progress: 0 when (re)started, towards 1, exactly 1 at success; may go below 0.
    static inline Event<float> CalProcessHandleEvent;
    /// Button and outcome cues (SureOver when the outcome is decided).
    static inline Event<MyEventType> MyEvent;

    // [SECTION] Designer fields
    ToolType levelType = ToolType::Default;       ///< level kind
    std::vector<Ref<SimRope>> ropeList;            ///< the ropes, in index order (rope i hangs tool i)
    std::vector<Ref<Transform>> suckerTransList;   ///< tool at the free end of each rope
    std::vector<Ref<Transform>> suckerPosTransList;  ///< target points; all children of one parent
    Ref<Transform> ropeRootPointTrans;             ///< the common hang point of every rope
    Ref<Rigidbody> car_rigi;                       ///< the load; kinematic in the scene
    Ref<Transform> cameraPos_hang;                 ///< camera pose of the attaching view
    Ref<Transform> cameraPos_banlance;             ///< camera pose of the balancing view
    Ref<Transform> finalCameraPos;                 ///< camera pose of the final view
    float finalCameraChangeTime = 1;               ///< seconds of the move to finalCameraPos
    bool isNeedFinalCamera_after123 = false;       ///< move to finalCameraPos at a GouZi success
    float plugSpeed = 0.8f;                        ///< rope length change at full lever (units/s)
    float successParaOffset = 8;                   ///< tilt still counted as level (degrees)
    Ref<Transform> moveTarPosTrans;                ///< GouZi goal point
    float moveToTarPosOffsetPara = 2;              ///< distance to the goal counted as reached (units)
    /// Hook levels: the goal counts as reached only while the load also hangs level, within
    /// successParaOffset degrees (a car dangling from one rope at the ring is not rescued).
    bool isNeedLevelAtGoal = false;
    bool isNeedAdjustReleaseMass = false;          ///< override the load mass at release with adjustMass
    float adjustMass = 1;                          ///< load mass at release when overridden (kg)
    float ropeLegnthAdjust = 0.1f;                 ///< slack added to a rope when its tool attaches (units)
    bool isNeedResetLengthWhenReleaseSucker = false;  ///< a tool dropped off target returns to its snapshot spot
    float time_resetRopeLength = 0.5f;             ///< seconds of that return
    bool isNeedResetWithKinimicFalse = false;      ///< after the return the tool hangs dynamic again
    bool isNeedSetSuckerPosInit = false;           ///< move the tools to start positions at the snapshot
    std::vector<Ref<Transform>> suckerPosInitBaseTransList;  ///< start positions, one per tool
    std::vector<Ref<Transform>> trans_wrongList;   ///< loose parts under the wrong points of wrong_index_list
    std::vector<int> wrong_index_list;             ///< wrong target point indices (into suckerPosTransList)
    std::vector<float> failedRopeLengthList;       ///< per wrong point: rest length below which the level fails (units)
    std::vector<Ref<Transform>> other_trans_beDestroyed;  ///< second group of loose parts
    std::vector<int> wrong_index_list_other;       ///< their wrong target point indices
    float optionWrongRopeTime = 5;                 ///< seconds a wrong rope's lever may be held
    bool isNeedPutDownObsWhenSuccessful = true;    ///< at success, detach the tools from the load
    bool isNeedReduceLengthWhenReleaseSucker = false;  ///< at success, also scale every rope by reducePara
    float reducePara = 0.5f;                       ///< that scale (0..1)
    float time_waitShowSuccess_Effect = 0;         ///< delay of the success effect (GouZi distance, crane) (s)
    float timeWaitShowSuccessPanel = 2;            ///< length of the success panel sequence (s)
    float timeWaitShowFailedPanel = 2;             ///< length of the failure panel sequences (s)
    bool isNeedDirect = false;                     ///< tutorial pointers, read by the main panel
    Ref<GameObject> direct_1;                      ///< object of the attaching phase's tutorial pointer
    Ref<GameObject> direct_2;                      ///< object of the lever phase's tutorial pointer
    // Read and set by crane levels and the magnet; kept here so scenes can name them today.
    bool isNeedInitCartransWhenFinishFirstStep = true;    ///< crane step 1 returns the load when it ends
    bool isNeedDirectEnterStep2WhenFinishStep1 = true;    ///< crane step 1 enters step 2 by itself
    // Crane levels (KuangZi, JiaZi, second half of Plane)
    Ref<Transform> tarPos_1;                       ///< step-1 marker (carries a SuckerPos for its colour)
    Ref<Transform> tarPos_2;                       ///< step-2 marker
    Ref<PlayerControl> playerControl;              ///< the character carried by the frame or clamp
    Ref<PlayerControl> playerControl_1;            ///< an optional second character
    bool isNeedCheckInWater = false;               ///< step 2 counts as on target while the load is outside every "Death" zone
    /// The marker is judged every frame of the lever phase, the lever held or not: for a load
    /// that moves by itself (a Wind swings it) or a marker that does (it rides a boat), so its
    /// light always says where the load is now. Without it the crane is judged only while steered.
    bool isNeedJudgeTargetAlways = false;
    float offset_step_1 = 1;                       ///< step-1 tolerance: mean x/z gap to the marker (units)
    float offset_step_2 = 1;                       ///< step-2 tolerance (units)
    bool isNeedChangeLengthWhenEnterStep2 = false; ///< move the load vertically by changeLength_enterStep2 after step 1
    float changeLength_enterStep2 = -1;            ///< that move (units, world y)
    float putDownTime_step_1 = 1.5f;               ///< seconds of each step-1 load move
    float putDownTime_step_2 = 1.5f;               ///< seconds of each step-2 load move
    float playerMoveToTarget_1_Time = 1;           ///< seconds of the walk into the seat
    float playerMoveToTarget_2_Time = 1;           ///< seconds of the walk out (both legs)
    float timePara_step2_first = 0.5f;             ///< share of the walk out spent on the first leg (0..1)
    float rotateTime_step2 = 0.1f;                 ///< seconds of the turn towards the walk-out point
    float time_changeCamera_step2 = 1;             ///< seconds of the camera move into step 2
    Ref<Transform> finalPos_playerOut;             ///< walk-out: child 0 first point, child 1 final stand
    bool isNeedOut_point_1 = false;                ///< walk over finalPos_playerOut's child 0 first
    bool isNeedEnablePlayerRigi = true;            ///< JiaZi: the character drops as a body when the clamp opens

    // [SECTION] Run-time fields (public: the input writes the lever values directly)
    Ref<Transform> carTransForm;                   ///< transform of car_rigi
    Ref<Transform> cameraTrans;                    ///< the main camera's transform
    bool isKuangziOrGouZi = false;                 ///< KuangZi or JiaZi (crane tools), despite the name
    bool isPlane = false;                          ///< Plane level
    bool isXiPanNewSuccessJudge = false;           ///< the height judgement is on
    Ref<Transform> trans_xiPan_pos;                ///< its marker
    float offsetHeight_xipan = 0;                  ///< height above the marker counted as arrived (units)
    float offset_init_height = 0;                  ///< height start value (units), taken at scene start
    float offset_init_angle = 0;                   ///< start value of the running judgement (degrees or units)
    std::vector<Ref<SimRopeCursor>> ropeCursorList;  ///< cursor of rope i; an empty slot for a rope without one
    std::vector<float> lengthOffsetList;           ///< per rope: rest length − tool distance at the first grab
    bool isAleadySetLength = false;
    Ref<SimRope> currentRope;
    Ref<SimRopeCursor> currentRopeCursor;
    float currentOffsetLength = 0;
    Ref<Transform> currSucker;
    int currentFinishRopeNum = 0;                  ///< tools attached now
    std::map<int, int> wrongSuckPosIndex_SuckDic;        ///< wrong point -> tool
    std::map<int, int> wrongSuckPosIndex_SuckDic_other;  ///< second-group wrong point -> tool
    std::map<int, int> rightSuckPosIndex_SuckDic;        ///< right point -> tool
    bool isNeedUpdateRopeLength = false;           ///< the dragged tool's rope follows it
    bool isNeedUpdateRopeLengthByOptionSelect = false;  ///< the selected rope follows its lever
    float ropeLengthChangePara = 1;                ///< lever value, -1..1 (written by the input)
    bool isUpdateHandRotateOrLength = false;       ///< crane steering runs (crane levels)
    float rotate_diao_para = 0;                    ///< crane lever sideways, -1..1 (written by the input)
    float length_diao_para = 0;                    ///< crane lever forward, -1..1 (written by the input)
    bool isGoOnFailedOption = false;               ///< wrong-rope length watch runs
    bool isCurrentOptionWrongRope = false;         ///< the held lever's rope sits on a wrong point
    bool isStartSuccessOrFailCheck = false;        ///< the judgement runs every frame
    bool isNeedUpateRopeLengthBaseKuangziJiazi = false;  ///< crane rope follows the load
    bool isInState_Step_2 = false;                 ///< crane step 2
    bool isShowingTip_step1 = false;               ///< the step-1 marker is lit (load over it)
    bool isShowingTip_step2 = false;               ///< the step-2 marker is lit
    bool isCurrProgressSuccess = false;            ///< the load is over the current marker
    Ref<DiaoCarControl> _diaoCarControl;           ///< the crane steered now: the level's, or the second pass's
    Vec3 pos_player_init_KuangziJiazi;             ///< snapshot of playerControl's position (crane levels)
    Vec3 rotate_player_init_kuangziJiazi;          ///< ... and of its rotation (Euler degrees)
    bool IsIsinfailState = true;                   ///< the load lies in a "Death" zone (zone triggers set it)
    bool isAleadyNotHide = true;                   ///< the height marker still blinks
    Vec3 pos_car_init;
    Quat rotate_car_init;
    std::vector<Vec3> pos_wrong_list;
    std::vector<Quat> rotate_wrong_list;
    std::vector<Vec3> pos_wrong_list_other;
    std::vector<Quat> rotate_wrong_list_other;
    std::vector<float> ropeLength_initList;        ///< snapshot rest length per rope (units)
    std::vector<Vec3> suckerPosList_init;          ///< snapshot position per tool
    FailReason failReason = FailReason::None;      ///< what lost this attempt (None until it is lost)

    static void Describe(Fields<GameManager>& f);

    // [SECTION] State and start
    StateType GameState() const { return _stateType; }
    /// Stores the state, then raises GameStateChangeEvent (also when it is unchanged).
    void SetGameState(StateType state);
    /// Main panel start button: camera to the attaching view, state Game, targets shown. Acts only in BeforeStart.
    void TriggerStartBtn();
    /// Every tool attached: option floor up, state OptionFloor, load released 0.2 s later.
    void TriggerClickNext();
    /// As TriggerClickNext; the argument is ignored.
    void NextUIPopControler(bool ignored);
    /// Camera to a pose: 1 attaching view, 2 balancing view, 3 final view (other types: nothing), over `aniTime` s.
    void ChangeCameraPos(int cameraPosType, float aniTime);
    /// Target group (and, when showing, every target point) active or not.
    void SuckerTargetActiveController(bool isActive);
    /// Raises MyEvent / CalProcessHandleEvent.
    void TriggerMyEvent(MyEventType type);
    void TriCalProcessEvent(float process);
    /// Ad bridge: only Inser_levelComplete is handled (finale after the interstitial).
    void HandleEventCallBackEvent(CallBackType type, std::string info);

    // [SECTION] Rig
    /// Grab (true) or drop (false) of a tool; `isNeedResetCheck`: the drop missed every target point.
    void SetCurrentRopeAndSucker(bool isNeedUpdate, Transform* suckerTrans, bool isNeedResetCheck);
    /// Attaches the current tool to that target point.
    void AttachRopeSuckerToTargetPos(Transform* trans_suckerPos);
    /// Records tool `suckerTrans` on target point `suckerPosIndex` in the attachment maps.
    void CheckIsTheWrongSuckerToDic(int suckerPosIndex, Transform* suckerTrans);
    /// Forgets tool `suckerIndex`'s attachment (its target point shows again).
    void RemoveIndexFromWrongDic(int suckerIndex);
    /// True when every rope's tool is attached; then the tools go dynamic and the start value is taken.
    bool JudgeIsCompleteAllRope();
    /// End of a dropped tool's return tween.
    void OnCompleteResetSucker();
    /// Snapshots of the load, loose parts, rope lengths and tool positions.
    void StoreCarInfo();
    /// Every rope to its snapshot length, every tool to its snapshot spot, kinematic.
    void ResetRopeLength();
    /// Every rope's rest length times `lengthPara`.
    void ReduceRopeLength(float lengthPara);
    /// Destroys every tool's joint; with `isNeedForceChangeRigiState` sets their kinematic switch to `isKinemic`.
    void ReleaseSuckerObs(bool isNeedForceChangeRigiState, bool isKinemic);

    // [SECTION] Levers and judgement
    /// Lever pressed (true, with the lever) or released (false).
    void SetCurrentOptionSelectState(bool isNeedUpdateLengthByOption, Transform* trans_optionSelect);
    /// Store the lever values (the input usually writes the fields itself).
    void CalculateOptionRopeChangePara(float para);
    void CalculateOptionRopeChangePara_Kunagzi_JiaZi_DiaoCar(float roateValue, float lengValue);
    /// Start value of the judgement (GouZi distance or XiPan tilt beyond tolerance); raises progress 0.
    float GetOffsetInitValue();
    /// One judgement step (GouZi distance, XiPan height or XiPan balance).
    void JudgeIsBanlanceSuccess();
    void CalOffsetAngle_Banlance();
    void CalOffsetAngle_RightPos_XiPan();
    void CalSuccessProcess_GouZI_DisOffset();
    /// Success trigger: deactivates `checkTrans`; wins GouZi levels only.
    void ForceSuccess(Transform* checkTrans);
    /// Load tilt: mean of the folded world Euler x and z (degrees, 0..180).
    float CurrentTilt() const;
    /// Height of the load over the height marker along its up vector (units); 0 without a marker.
    float CurrentHeight() const;
    /// Distance of the load from the GouZi goal (units); 0 without a goal.
    float CurrentDistance() const;

    // [SECTION] Failure and revive
    /// Failure with the tools letting go (wrong tools keep their loose parts): ForceFailed(true).
    void OptionFailed();
    /// Failure; tools let go (true) or keep hold (false).
    void ForceFailed(bool isNeedReleaseSuckerTem);
    /// Crane hazard and countdown failure; forwards to OptionFailed.
    void OnFail_KuangziOrJiaZi();
    /// The failure entry the game's own watchers use: as ForceFailed(releaseTools), with what
    /// happened kept in failReason for the failure face. Refused, like the others, once decided.
    void FailFor(FailReason reason, bool releaseTools);
    /// Restores the attempt; accepted only in Failed.
    void Revive();
    void CarRevive_XiPanAndGouZi();

    // [SECTION] Crane (game_manager_crane.cpp, game_manager_put_down.cpp)
    /// Put-down button pressed (OptionFloor only): state PutDown, snapshot, step-1 or step-2 sequence.
    void OnClickBtn();
    /// Put-down button released: button up, floor lowered 0.5 s later.
    void OnReleaseBtn();
    /// Enters crane step 2 (camera, marker, floor, snapshot); once per pass, never after the outcome.
    void EnterStep2_Manua();
    /// Both markers (isBoth) or the current step's one shown or hidden.
    void ShowOrHideTip_KuangziOrJiazi(bool isActive, bool isBoth);
    /// Mean x/z gap of the load to a marker (units): (|dx| + |dz|) / 2.
    float CraneOffset(const Transform& marker) const;
    /// Start value of the crane judgement for the current step (offset − tolerance); raises progress 0.
    float GetOffsetInitValue_KuangziJiazi();
    /// One frame of crane target judgement: marker colour, Enter/OutBtnState, progress.
    void CalSuccessProcess_KuangziJiaZi();
    void JudgeIsBanlanceSuccess_KuangziJiazi();
    /// Crane success: state Success, success effect and the success panel sequence.
    void HandleSuccess_KuangziOrJiaZi();
    /// Which put-down the player is working towards (1-based) and how many the level has:
    /// two per pass in frame and clamp levels (four with a second pass), one in Plane levels,
    /// none in rope levels.
    int PutDownStage() const;
    int PutDownStageCount() const;
    /// The crane the lever steers now: the level's, or in a second pass with a crane of its own, that one.
    DiaoCarControl* CurrentCrane() const;
    /// Crane revive: load and character back to the last put-down snapshot, then OptionFloor.
    void CarRevive_KuangziJiazi();
    void SetIsNeedInitCartransWhenFinishFirstStep(bool value) { isNeedInitCartransWhenFinishFirstStep = value; }
    void SetisNeedDirectEnterStep2WhenFinishStep1(bool value) { isNeedDirectEnterStep2WhenFinishStep1 = value; }

    // [SECTION] Outcome latch
    /// Main panel and result panel skip: clears the per-frame switches and stops the pending
    /// failure work. False (nothing done) once the level is won or advanced. The caller then
    /// sets Success and advances the level with AdvanceLevelOnce.
    bool OnClickSkip();
    /// GameData.ChangeLevelID(1), at most once per scene load; false when it already ran.
    bool AdvanceLevelOnce();
    /// An outcome (success or failure) is decided for this attempt.
    bool IsOutcomeDecided() const { return outcome_ != Outcome::None; }
    bool IsSuccessDecided() const { return outcome_ == Outcome::Success; }
    /// The level number has advanced in this scene load.
    bool IsLevelAdvanced() const { return levelAdvanced_; }
    /// The failure face of "OverPanel" was opened by a failure sequence of this attempt.
    bool IsFailedPanelShown() const { return failedPanelShown_; }

protected:
    void OnCreated() override;
    void OnShown() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnHidden() override;

private:
    enum class Outcome { None, Success, Failed };

    // Scene start helpers
    void Init();
    void CheckLevelLists() const;
    std::string Where() const;

    // Per-frame steps
    void UpdateRopeFollowsTool();
    void UpdateRopeByLever();
    void UpdateWrongRopeWatch();

    // Success and failure internals
    bool BeginSuccess();
    void FinishRopeSuccess(bool effectNow, bool finalCamera);
    bool BeginFailure();
    /// The level countdown ran out.
    void HandleTimeOver();
    /// Every countdown of the scene (inactive ones too).
    void ForTimers(const std::function<void(Timer&)>& action) const;
    void StopFailureWork();
    void ShowPanel(const std::string& name, bool show);
    /// SDK_Event::Report (a MissionCode, the level, a MissionPlace).
    void Analytics(int kind, int level, int place);
    int IndexOfSucker(const Transform* sucker) const;
    SimRopeCursor* CursorAt(int index) const;
    void SetRopeLength(int index, float length);

    // Timed sequences
    Co WaitChangeBanlanceState();
    Co WaitShowSuccessPanel();
    Co WaitShowSuccessPanel_Finale(bool isAfterAds);
    Co WaitShowEffect_Success();
    Co WaitShowFailedPanel();
    Co WaitWaitShowFailedPanelWithNotReleseSucker();
    Co WaitTimeCheckIsFailed();
    Co WaitChangeGameState(float time_ani);
    Co WaitRemoveRigiBody(Ref<Rigidbody> body, Ref<SimRopeBodyAdapter> bodyAdapter,
                          Ref<SimRopeColliderAdapter> colliderAdapter);
    Co WaitHideFloor();
    Co WaitShowFailedPanelTail();
    // Crane sequences and per-frame steps (game_manager_crane.cpp, game_manager_put_down.cpp)
    /// A put-down's wait of `seconds`: the sequence ends there if the outcome is decided by then.
    WaitSecondsUnless WaitUnlessDecided(double seconds) const;
    void UpdateCraneSteering();
    /// The marker judged with the lever let go (isNeedJudgeTargetAlways): in the lever phase of a
    /// crane step, before the outcome.
    void UpdateCraneJudgeIdle();
    void UpdateCraneRopeFollowsLoad();
    void CheckCraneLists() const;
    Co WaitPlayStep_1_process();
    Co WaitPlayStep_2_process();
    Co WaitEnterStep2();
    Co WaitPlayReviveProcess_step1();
    Co WaitPlayReviveProcess_step2();
    Co WaitReturnLoad(float seconds);
    Co WaitPutDownBesideMarker(Transform& load, Transform& marker, float seconds);
    Co WaitLowerBesideMarker(Transform& load, Transform& marker, float seconds);
    /// The mark of a missed put-down ("Prefab/common/MissMark") at `where`; one at a time.
    void ShowMissMark(Vec3 where);
    void ClearMissMark();
    /// The first solid point straight under `load` that is not part of it; without one, the
    /// load's own spot at `fallbackHeight`.
    Vec3 GroundBelow(Transform& load, float fallbackHeight) const;
    Co WaitPlayerWalkOut();
    Co WaitSecondPass(float seconds);
    /// The second pass's crane, load and rope take over from the first ones.
    void TakeSecondCrane(const StepExpand& expand);
    void ReturnLoad(float seconds);
    /// State OptionFloor, then the option floor up: the levers are the player's again.
    void HandLeversBack();
    void SetLoadKinematic(bool kinematic);
    void ForCharacters(const std::function<void(PlayerControl&)>& action) const;
    JiaZiControl* Clamp() const;
    Transform* CurrentMarker() const;

    void HoldLoosePart(Transform& tool, Transform& loosePart);

    StateType _stateType = StateType::BeforeStart;
    Outcome outcome_ = Outcome::None;
    bool levelAdvanced_ = false;
    bool failedPanelShown_ = false;
    Ref<GameObject> missMark_;
};

}  // namespace hoist

HOIST_ENUM_VALUES(hoist::GameManager::StateType, {"BeforeStart", 0}, {"Game", 1}, {"OptionFloor", 2}, {"PutDown", 3},
                  {"JustCompetePutDown_1", 4}, {"JustCompetePutDown", 5}, {"Success", 6}, {"Failed", 7},
                  {"ReviveState", 8}, {"None", 9})
HOIST_ENUM_VALUES(hoist::GameManager::ToolType, {"Default", 0}, {"XiPan", 1}, {"GouZi", 2}, {"KuangZi", 3},
                  {"JiaZi", 4}, {"Plane", 5})
HOIST_ENUM_VALUES(hoist::GameManager::MyEventType, {"Default", 0}, {"EnterBtnState", 1}, {"OutBtnState", 2},
                  {"ClickRightBtn", 3}, {"SureOver", 4}, {"ClickWrongBtn", 5}, {"None", 6})
