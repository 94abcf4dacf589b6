#pragma once
// The tutorial's guide hand: it shows the player where to press and where to drag. In a loop
// the pointer picture appears at point1, turns into the pressed picture and slides to point2:
//
//   0.3 s pointer at point1 | 0.2 s pressed | moveTime sliding to point2 | 0.5 s rest | again
//
// With isDirect_8Shape the hand instead stays still at point1 showing both pictures (the crane
// lever's hint, whose pressed picture carries its own animation).
//
// The main panel owns four of these hands; it copies the level's guide points into them
// (SetDir1_2_Pos), nudges the lower two for tall screens (ResetDirectPos_direct_3/_4) and
// switches them on and off by activating their objects. A level's own guide points are
// objects with a DirectorControl whose point1 and point2 are all that is read.
//
// Layout (canvas units; point1, point2 and the pointer picture share one parent):
//   {"name": "Direct", "components": [{"type": "DirectorControl", "ima_1": "/MainPanel/Direct/Hand",
//     "ima_2": "/MainPanel/Direct/Hand/Press", "point1": "/MainPanel/Direct/P1",
//     "point2": "/MainPanel/Direct/P2", "moveTime": 1.5}], "children": [...]}

#include "platform/anim/animator.h"
#include "platform/engine/reflect.h"
#include "platform/core/sequence.h"
#include "platform/anim/tween.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

class DirectorControl : public Component {
public:
    /// Seconds of each step of the loop (the slide itself lasts moveTime).
    static constexpr float kShowPointerSeconds = 0.3f;
    static constexpr float kPressSeconds = 0.2f;
    static constexpr float kRestSeconds = 0.5f;

    // Designer fields
    Ref<Image> ima_1;          ///< the pointer picture; its transform is the one that slides
    Ref<Image> ima_2;          ///< the pressed picture
    Ref<Transform> point1;     ///< start of the slide, in the pointer picture's parent space
    Ref<Transform> point2;     ///< end of the slide, same space
    Ref<Transform> trans_ima_1;  ///< the pointer picture's transform, taken when shown
    float moveTime = 1.5f;     ///< seconds of the slide (>= 0)
    bool isDirect_8Shape = false;  ///< a still hand at point1 showing both pictures
    /// Animator on the pressed picture, switched with the hand; found on the first frame, so it
    /// is switched only from the second showing on.
    Ref<Animator> _animator_direct3;

    /// point1 takes trans1's local position, point2 trans2's (either may be null: kept).
    void SetDir1_2_Pos(Transform* trans1, Transform* trans2);
    /// Moves the parent of the pressed picture by the offset (local units).
    void ResetDirectPos_direct_3(float offset_x, float offset_y, float offset_z);
    /// Moves point1 and point2 by the offset (local units).
    void ResetDirectPos_direct_4(float offset_x, float offset_y, float offset_z);
    /// The numbers OnClickDirect takes.
    enum class Switch { Hide = 1, Show = 2 };
    /// Show: pictures at full size, loop restarted, animator on. Hide: pictures at size 0, slide
    /// and loop stopped, animator off. Other values: nothing.
    void OnClickDirect(int btnIndex);

    static void Describe(Fields<DirectorControl>& f);

protected:
    void OnShown() override;
    void OnFirstFrame() override;
    void OnHidden() override;

private:
    Co WaitPlayCircle();
    void SetPicturesScale(float s);
    void SetAnimatorEnabled(bool enabled);
    static void Draw(const Ref<Image>& image, bool drawn);
};

}  // namespace hoist
