#pragma once
// Components that bring level and home objects to life without code of their own.
//
//   BehaviorAfterActive  the first time its object is shown (say, activated by a SuccessResponse),
//                        a scripted reaction on `responseTrans`: scale, animator trigger, move,
//                        turn, spin, fixed joint, kinematic switch, tween cancel, sound; hide later
//   WatchEvent           a house decoration: animator triggers when shown, tapped and looked at,
//                        a move/turn each time it is shown; presses go on to the home camera
//                        (HomeManager), so that a drag that starts on it still turns the view
//   MyKindsOfEvent       a UI strip wider than the screen: dragged sideways, springs back to the
//                        centre, drifts by itself for its first 2 s, can centre one of its pictures
//
// Sections: one per component, in the order above.

#include <string>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

// [SECTION] BehaviorAfterActive

/// Reacts once, on its first frame (activated, deactivated and activated again: still once).
/// First frame: responseTrans is activated and WaitPlayResponseAfterActive starts; the particle
/// shrinkers (EfectControl) of responseTrans's direct children are enabled; WaitHide starts;
/// responseTrans is parented to tarTrans keeping its world placement. After `time_wait` the
/// flagged steps run in this order: scale, animator trigger, move (Linear), turn (shortest),
/// spin speed 360 / time_ani, fixed joint to tarTrans's body, kinematic on, kinematic off,
/// cancel responseTrans's tweens, add and play a sound (sound effects on), stop the sound.
class BehaviorAfterActive : public Component {
public:
    Ref<Transform> responseTrans;        ///< the object that reacts
    Ref<Transform> tarTrans;             ///< target: its local scale, world pose, rigid body, or the new parent
    float time_wait = 0;                 ///< seconds before the reaction
    float time_ani = 0.5f;               ///< seconds of the tweens; one spin turn takes this long
    bool isNeedScale = false;            ///< tween the local scale to tarTrans's local scale
    bool isNeedPlayAni = false;          ///< set the trigger aniName on responseTrans's animator
    std::string aniName;
    bool isNeedMove = false;             ///< tween to tarTrans's world position (Linear)
    bool isNeedRoate = false;            ///< tween to tarTrans's world rotation
    bool isNeedCircleRotate = false;     ///< spin about the own up axis every frame
    float rotateSpeed = 0;               ///< degrees per second; set to 360 / time_ani by the reaction
    bool isNeedReduceParticleSize = false;  ///< enable the children's EfectControl
    bool isNeedHideStr = false;          ///< deactivate responseTrans time_hide_wait after the first frame
    float time_hide_wait = 0;            ///< seconds
    bool isNeedParentIt = false;         ///< make tarTrans the parent of responseTrans
    bool isNeedFixIt = false;            ///< fixed joint from responseTrans to tarTrans's rigid body
    bool isNeedRigiKineFalse = false;    ///< make responseTrans's rigid body dynamic
    bool isNeedRigiKineTrue = false;     ///< make it kinematic (with both flags it ends dynamic)
    bool isNeedKillTween = false;        ///< cancel the tweens running on responseTrans (not completed)
    bool isNeedAddSound = false;         ///< add an audio source to responseTrans and play soundClip
    AudioClipRef soundClip;
    Ref<AudioSource> _audioSource;       ///< the source added by the reaction
    bool isNeedCircleSound = false;      ///< that source loops
    float soundVolume = 1;
    bool isNeedStopSoundVolume = false;  ///< stop responseTrans's audio source

    static void Describe(Fields<BehaviorAfterActive>& f);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    Co WaitPlayResponseAfterActive();
    Co WaitHide();
};

// [SECTION] WatchEvent

/// A decoration of the home scene. Each time it is shown it remembers responseTrans's world pose
/// and, after time_wait, plays aniName / moves / turns it to tarTrans; hidden, responseTrans goes
/// back to the remembered pose (so switching a style off and on replays it from the start).
/// Empty trigger names (or no `ani`) never touch the animator. Presses and releases on it go on to
/// the home camera (HomeManager::OnPointerDown / OnPointerUp); outside the home scene a press is
/// only logged.
class WatchEvent : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    Ref<Animator> ani;                  ///< the decoration's animator
    std::string ani_cameraWatch;        ///< trigger when the home camera looks at it
    std::string ani_click;              ///< trigger when tapped
    std::string ani_default;            ///< trigger on the first frame
    bool isNeedPlayerSpecificAni = false;  ///< kept for the scenes; no effect
    Ref<Transform> responseTrans;
    Ref<Transform> tarTrans;
    float time_wait = 0;                ///< seconds
    float time_ani = 0.5f;              ///< seconds of the move and turn
    bool isNeedPlayAni = false;
    std::string aniName;
    bool isNeedMove = false;
    bool isNeedRoate = false;
    Vec3 pos_init;                      ///< responseTrans's world position when last shown
    Quat rota_init;                     ///< and its world rotation

    static void Describe(Fields<WatchEvent>& f);

    /// The home camera turned to this decoration: trigger ani_cameraWatch.
    void PlayCameraWatchAni();

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

protected:
    void OnShown() override;
    void OnFirstFrame() override;
    void OnHidden() override;

private:
    Co WaitPlayResponseAfterActive();
    void Trigger(const std::string& name);
    bool remembered_ = false;
};

// [SECTION] MyKindsOfEvent

/// A horizontal strip (its own RectTransform) wider than the visible width V (1080 on tall
/// screens, 1080 × 16/9 ÷ (height/width) on wider ones). It may be dragged up to xLimit =
/// (width − V) / 2 either way, springs back to the centre at moveSpeed when let go, and for its
/// first 2 s drifts between ±0.9 xLimit (direction chosen at random).
class MyKindsOfEvent : public Component, public DragHandler {
public:
    Ref<RectTransform> m_RT;      ///< the strip itself (its own rect transform when unset)
    Vec3 lastPos;                 ///< last drag point, world space
    float xLimit = 0;             ///< how far it may be dragged either way (canvas units, >= 0)
    float moveSpeed = 500;        ///< spring-back speed, units per second
    bool isNeedMoveShow = true;   ///< drift on
    float selfMoveSpeed = 0.2f;   ///< drift speed and direction, units per second
    float xLimt_self = 0;         ///< drift limit (0.9 × xLimit)

    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceAspect = 1.7777778f;
    static constexpr float kDriftSeconds = 2;
    static constexpr float kCentreImageSeconds = 0.4f;

    static void Describe(Fields<MyKindsOfEvent>& f);

    /// Centres `image` (a picture of the strip): local x to −its local x, within ±xLimit, over
    /// 0.4 s; the drift stops.
    void SetPosToSomeImagePos(Transform& image);
    /// Drift on, and back to the centre at moveSpeed.
    void ResetToZeroPos();

    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    Co WaitStartMove();
    Vec3 PointerWorld(const PointerEvent& e) const;
    void TweenToCentre();
    RectTransform* Strip() const;
};

}  // namespace hoist
