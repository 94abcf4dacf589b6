#pragma once
// The option floor: the control desk that rises after the attaching phase, with one lever per
// rope (rope levels) or a two-axis lever and a put-down button (crane levels). One per level
// scene and in the claw-machine scene.
//
// Layout under the component's object:
//   child 0   the desk (moved in and out of view); holds transParent_180, transParent_360 and
//             the put-down button
//   child 1   the option floor's camera; its child 0 is the success effect (inactive)
//   transParent_180: child 0 stand, children 1-3 red, yellow, blue levers (each with two parts)
//   transParent_360: child 0 stand, child 1 two-axis lever (two parts); active in crane levels only
//   trans_wrong_right: child 0 wrong mark, child 1 right mark
// Skins replace the looks (mesh renderers) of the stand, the lever parts and the button's two
// parts with copies of the templates "Prefab/GZT_n", "CZG_n_R/_Y/_B", "CZG_360_n", "Button_n";
// colliders and motion stay with the original parts.
//
// The template "Prefab/OptionFloor" holds the rope layout with the button hidden.

#include <vector>

#include "platform/engine/reflect.h"
#include "platform/render/render.h"
#include "platform/engine/scene.h"
#include "profile/singleton.h"

namespace hoist {

class OptionFloor : public Singleton<OptionFloor> {
public:
    // Designer fields
    Ref<Transform> trans_wrong_right;                ///< result mark: child 0 wrong, child 1 right
    std::vector<Ref<Transform>> optionSelectTransList;  ///< levers; lever i drives rope i
    Ref<Transform> transParent_180;                  ///< rope layout
    Ref<Transform> transParent_360;                  ///< crane layout
    Ref<Transform> buttonTrans;                      ///< put-down button
    // Run-time fields
    Vec3 ori_btn_pos;                                ///< the button's local position at scene start

    static constexpr float kRiseSeconds = 1;     ///< desk up, and tweened lowering
    static constexpr float kTweenDrop = 3;       ///< units a tweened lowering moves down (world)
    static constexpr float kInstantDrop = 5;     ///< units the scene-start lowering moves down (local)
    static constexpr float kButtonSeconds = 0.1f;
    static constexpr float kButtonTravel = 0.06f;  ///< units the button goes down when pressed
    static constexpr float kShakeSeconds = 0.35f;  ///< the desk's shake at a wrong result
    static constexpr float kShakeTravel = 0.12f;   ///< its largest offset (units of the desk camera)
    static constexpr float kMarkSeconds = 0.9f;    ///< the right or wrong mark's pop-up and away

    static void Describe(Fields<OptionFloor>& f);

    /// Desk up (tween to local zero over 1 s; `isNeedAni` ignored) or down: tweened 3 units
    /// along world down over 1 s, or at once 5 units down in local space.
    void UpDownOptionFloor(bool isUp, bool isNeedAni);
    /// Button raised back to ori_btn_pos, or pressed 0.06 units down, over 0.1 s.
    void PlayBtnUpDown(bool isUp);
    /// Index of a lever in optionSelectTransList, or -1 (the button, anything else, null).
    int GetOptionIndex(Transform* trans_optionSelect) const;
    /// Hands the camera on child 1 to the level input.
    void SetCamera();
    /// Success sound and the success effect (child 0 of the camera object) shown.
    void PlaySucceddEffect();
    /// Strong vibration and the right or wrong mark popping up and away, where the raised desk
    /// holds it even while the desk is lowered; wrong also sounds and shakes the desk for
    /// kShakeSeconds.
    void PlayRightWrongAni(bool isRight);
    /// Dresses the desk in the skin of GameData's currentClothId (skin table row).
    void ChangeSkinBaseId();
    /// Dresses the desk in skin number `id` (0: no skin, nothing changes).
    void ChangeSkin(int id);

    /// The desk (child 0), the option floor camera (on child 1) and the success effect.
    Transform* Desk() const;
    Camera* OptionCamera() const;
    Transform* SuccessEffect() const;

protected:
    void OnCreated() override;

private:
    Co WaitPlayWrong_RightAni(bool isRight);
    /// The result mark where the raised desk holds it, wherever the desk is now.
    void PlaceMark();
    /// A short, dying shake of the desk's camera (the wrong mark's jolt).
    void ShakeDesk();
    void DressStand(Transform* layout, int id);
    void DressParts(const std::string& templateName, Transform* partsParent);

    Vec3 ori_camera_pos_;  ///< the desk camera's local position at scene start (rest of a shake)
    Vec3 ori_mark_pos_;    ///< the result mark's local position at scene start
};

}  // namespace hoist
