#pragma once
// The claw machine: a carriage steered over a glass cabinet full of balls by the two-axis lever
// of an option floor, a four-fingered claw that drops on the put-down button, takes the highest
// ball under it (CheckWWJ) and carries it to the prize chute. The caught ball's kind is the
// prize; WWJPanel pays it out. One per claw-machine scene ("Game_wwj").
//
// A play: WWJPanel raises the option floor (state OptionFloor, detector on); the lever moves the
// carriage at up to moveSpeed within the rectangle of the two corner markers, as the player sees
// the cabinet through the main camera (lever right: the claw goes right on screen; lever pushed
// forward: it goes away from the player), on every play; the button starts
// WaitPlayWWJProcess (state PutDown). A catch ends in Success once the ball has dropped into the
// chute (the carriage meanwhile goes back onto its rectangle); a miss dips, closes, lifts, opens
// and gives the floor back (OptionFloor) at no cost.
//
// Layout: trans_ballTargetPoint's parent is the claw head, with a rigid body and four finger
// children (0..3). The option floor's child 0 is the part that rises and sinks.
//
// Scene file:
//   {"type": "WWJManager", "trans_point_start": "/Machine/CornerA", ..., "bornBallNum": 25}

#include <vector>

#include "clawmachine/wwj_ball.h"
#include "level/game_manager.h"
#include "platform/core/event.h"
#include "platform/engine/reflect.h"
#include "platform/core/sequence.h"
#include "profile/singleton.h"

namespace hoist {

class AudioManager;

class WWJManager : public Singleton<WWJManager> {
public:
    using StateType = GameManager::StateType;

    static constexpr float kAniTime = 1;            ///< seconds of each claw move
    static constexpr float kFingerClose = 0.5f;     ///< seconds the fingers take to close
    static constexpr float kFingerOpen = 0.3f;      ///< seconds the fingers take to open
    static constexpr float kFingerAngle = 11;       ///< degrees a closed finger turns in
    static constexpr float kDropWait = 1.5f;        ///< seconds for a released ball to fall into the chute
    static constexpr float kAspectBase = 1.78f;     ///< screen aspect of trans_camera_0
    static constexpr float kAspectSpan = 0.38666677f;  ///< aspect step from trans_camera_0 to trans_camera_1

    /// Raised on every assignment of the state, also to the same value.
    static inline Event<StateType> GameStateChangeEvent;

    // [SECTION] Fields
    float rotate_diao_para = 0;    ///< sideways lever deflection, -1..1: the claw to the player's right (+)
    float length_diao_para = 0;    ///< forward/back lever deflection, -1..1: the claw away from the player (+)
    bool isUpdateHandRotateOrLength = false;  ///< the carriage follows the lever every frame
    StateType _stateType = StateType::OptionFloor;
    Ref<AudioManager> _audioManager;
    Ref<Transform> trans_point_start;          ///< corner marker of the carriage's travel
    Ref<Transform> trans_point_start_another;  ///< the opposite corner
    Ref<Transform> trans_wwj_tarPos;           ///< above the prize chute: where the ball is let go
    Ref<Transform> trans_moveTrans;            ///< the carriage
    float moveSpeed = 2;                       ///< carriage speed at full deflection (units/s)
    float x_min = 0, x_max = 0;                ///< bounds of the carriage's world z (the two markers' z, either order)
    float z_min = 0, z_max = 0;                ///< bounds of its world x (the two markers' x, either order)
    Ref<Transform> trans_ballTargetPoint;      ///< grab point between the fingers (parent: claw head)
    Ref<CheckWWJ> checkWWJ_Instace;
    Ref<Transform> trans_camera_0, trans_camera_1;  ///< camera places for aspect 1.78 and 2.1667
    Ref<Transform> ballBornStartTrans;         ///< spawn container (parent of trans_giftBox)
    std::vector<Ref<Transform>> commonBallList;  ///< common ball templates; the first three are used
    Ref<Transform> tans_perfectBall;           ///< perfect ball template
    Ref<Transform> trans_giftBox;              ///< gift box template
    int bornBallNum = 25;                      ///< common balls spawned at start
    Ref<Transform> option_beifen;              ///< second option floor, shown after a skin change
    Ref<Transform> trans_obstacle;             ///< holds the heap while it settles; hidden after 3 s

    // [SECTION] Operations
    StateType GameState() const { return _stateType; }
    /// Stores the state and raises GameStateChangeEvent.
    void SetGameState(StateType state);
    /// The ball caught last (never cleared), or null.
    WWJBall* currentBall() const { return currentBall_.get(); }

    /// The put-down button: the claw drops (only while the floor is up in OptionFloor).
    void OnClickBtn();
    /// The button was released: it rises back.
    void OnReleaseBtn();
    void CalculateOptionRopeChangePara_Kunagzi_JiaZi_DiaoCar(float roateValue, float lengValue);
    void SetCurrentOptionSelectState(bool isNeedUpdateLengthByOption, Transform* trans_optionSelect);
    /// Raises (detector on, state OptionFloor, child 0 to local zero over 1 s) or lowers child 0 of
    /// `trans` (tweened 3 units down in 1 s, or at once 5 units down in local y).
    void UpDownOptionFloor(bool isUp, bool tweened, Transform* trans);
    /// The current option floor's transform, or null.
    Transform* OptionFloorTrans() const;
    /// false: dresses the option floor in the selected skin; true: replaces it by option_beifen.
    void changeSkin(bool isNeedNew);
    /// Spawns the heap again.
    void BornBall();
    /// A perfect ball and a gift box (canHaveSkin) or two perfect balls.
    void Born2Ball(bool canHaveSkin);
    void BornSomeBall(Transform* trans, float xOffset);
    /// Prize index of currentBall: -1 none, 0 perfect, 1 red, 2 yellow, 3 blue, 100 gift box.
    int GetBallType() const;
    /// Places the main camera for the screen's aspect.
    void SuitScreen();

    static void Describe(Fields<WWJManager>& f);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void MoveWWJ(float dt);
    /// The flat directions of the player's right and of "away" as the main camera shows the cabinet.
    void SteeringAxes(Vec3& right, Vec3& away) const;
    /// `p` moved onto the carriage's travel rectangle (its height kept).
    Vec3 InsideRectangle(Vec3 p) const;
    Co WaitBornBall();
    Co WaitHideInitObstacle();
    Co WaitPlayWWJProcess();
    Co WaitShowNewOption();
    void CloseFingers(Transform& claw);
    void OpenFingers(Transform& claw);
    Transform* Claw() const;
    void SetClawKinematic(bool kinematic);

    Ref<WWJBall> currentBall_;
};

}  // namespace hoist
