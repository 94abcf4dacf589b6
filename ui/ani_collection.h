#pragma once
// Small animations that give panel elements a life of their own, set up in the layout.
//
// AniCollection does one thing chosen by its aniType when it is shown (activated or enabled):
//   Rotate        turns about its own forward axis at aniSpeed degrees per second
//   Fade          blinks the image on its object: opacity 0 then 1, fadeAniTime each, forever
//   ShakeBar      slides barTrans along its x axis between 0 and its parent's width and back
//   RotateBar     swings barTrans between -45 and +45 degrees about rotatePointTrans
//   FadeListAni   the dot chase: the first four child images fade in a running pattern
//   AutoScaleAni  grows to 1.05 over 0.1 s, then breathes
//   SkeleFadeAni, AppendCircle, ScaleAni: nothing when shown
// and, whatever the kind, the looping strip (isCircleAppendMove) and the breathing loop
// (StartScaleAni / ScaleAni: scale 0.95 and 1.05 in turn, scaleTime each, forever).
// Hiding stops its timed sequences and the breathing loop; panels disable the component to
// stop it.
//
// AniCollect2 rocks its object left and right about the world's vertical axis, starting 2 s
// after its first frame.
//
// Scene file:
//   {"type": "AniCollection", "aniType": "ShakeBar", "barTrans": "/UIRoot/OverPanel/Bar/Marker",
//    "barAniAllTime": 2}

#include <vector>

#include "platform/engine/reflect.h"
#include "platform/core/sequence.h"
#include "platform/anim/tween.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

// [SECTION] AniCollection

class AniCollection : public Component {
public:
    enum class AniType {
        Rotate = 0,
        Fade = 1,
        ShakeBar = 2,
        RotateBar = 3,
        SkeleFadeAni = 4,
        AppendCircle = 5,
        ScaleAni = 6,
        FadeListAni = 7,
        AutoScaleAni = 8,
    };

    // Designer fields
    AniType aniType = AniType::Rotate;
    float aniSpeed = 240;       ///< Rotate: degrees per second
    bool isCanPlayAni = false;  ///< Rotate: the rotation is running
    float fadeAniTime = 0.5f;   ///< Fade: seconds per half blink (> 0)
    Ref<RectTransform> barTrans;  ///< ShakeBar, RotateBar: the moving marker
    float barAniAllTime = 2;      ///< ShakeBar, RotateBar: time scale of one sweep (seconds, > 0)
    bool isCanPlayShakeBarAni = false;  ///< ShakeBar, RotateBar: the marker is running
    Ref<Transform> rotatePointTrans;   ///< RotateBar: the pivot the marker swings about
    bool isCircleAppendMove = false;           ///< the looping strip runs
    bool isCircleAppendMove_toRight = false;   ///< the strip's elements wrap at tarPosX from the left
    float circleMoveSpeed = 0;                 ///< strip: units per second along each element's left
    std::vector<Ref<Transform>> circleTransList;  ///< strip elements, in order
    float interval = 14.81f;   ///< strip: element width (units)
    float tarPosX = -14.81f;   ///< strip: local x at which an element wraps behind the next one
    float scaleTime = 0.5f;    ///< breathing loop: seconds per half breath

    // Run state
    Ref<Image> fade_image;     ///< Fade: the image on this object, found when shown
    TweenSequence se;          ///< Fade: the blink
    float barMoveSpeed = 0;    ///< ShakeBar: units per second, sign = direction
    float barParentWidth = 0;  ///< ShakeBar: width of the marker's parent (units)
    float rotateSpeed = 0;     ///< RotateBar: degrees per second, sign = direction
    TweenSequence sequence_scale;  ///< the breathing loop, when one was started
    std::vector<Ref<Image>> progressPointList;  ///< FadeListAni: the child images, in order
    bool isNeedPlayFadeListAni = false;  ///< FadeListAni: the chase goes on after its fourth step

    /// Images the dot chase needs.
    static constexpr int kFadeListImages = 4;

    /// Enables the component and starts the breathing loop after `waitTime` seconds (scaled, >= 0).
    void StartScaleAni(float waitTime);
    /// Scales to 1.05 over `waitTime` seconds, then starts the breathing loop `waitTime` seconds later.
    void StartScaleAni_Auto(float waitTime);
    /// Starts the breathing loop now, stopping every other tween of this object first.
    void ScaleAni();
    /// Stops the marker and reports where it is: ShakeBar, its local x over the bar width (0..1);
    /// otherwise its local rotation about z (degrees, 0..360).
    float GetPercent();

    static void Describe(Fields<AniCollection>& f);

protected:
    void OnShown() override;
    void OnFrame() override;
    void OnHidden() override;

private:
    void StartFade();
    void StartShakeBar();
    void StartRotateBar();
    void StartFadeList();
    void MoveCircleStrip(float dt);
    void MoveMarker(float dt);
    Co WaitScaleAni(float waitTime);
    Co FadeListAni();
};

// [SECTION] AniCollect2

class AniCollect2 : public Component {
public:
    /// Seconds after the first frame before the rocking starts.
    static constexpr float kStartDelay = 2;

    // Designer fields
    float rotateSpeed = 10;    ///< degrees per second
    float max_y = 25;          ///< turning point either side (degrees)
    float sigh = 1;            ///< direction, 1 or -1
    bool isCanRotate = false;  ///< rocking; set 2 s after the first frame
    Ref<Transform> trans_self;  ///< its own transform, taken on the first frame

    static void Describe(Fields<AniCollect2>& f);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    Co WaitAllowRotate();
};

}  // namespace hoist

HOIST_ENUM(hoist::AniCollection::AniType, "Rotate", "Fade", "ShakeBar", "RotateBar", "SkeleFadeAni", "AppendCircle",
           "ScaleAni", "FadeListAni", "AutoScaleAni")
