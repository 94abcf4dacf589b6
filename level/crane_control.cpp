/*
 * Drives a crane's arm and a clamp's jaws, and switches on the extra object of a second pass. The
 * crane derives the travel limits of its three sections once from their starting positions; each
 * RotateAndChangeLength call then turns the arm and moves at most one section, with flags
 * remembering which directions are still open. The jaws run as tweens after a single call.
 */
#include "level/crane_control.h"

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "props/player_control.h"

namespace hoist {

// [SECTION] DiaoCarControl

void DiaoCarControl::Describe(Fields<DiaoCarControl>& f) {
    // Only the designer values are listed; the limits are computed in OnCreated and the direction
    // flags start from their defaults.
    f.Field("rotateTrans", &DiaoCarControl::rotateTrans)
        .Field("trans_stage_1", &DiaoCarControl::trans_stage_1)
        .Field("trans_stage_2", &DiaoCarControl::trans_stage_2)
        .Field("trans_stage_3", &DiaoCarControl::trans_stage_3)
        .Field("rotateSpeed", &DiaoCarControl::rotateSpeed)
        .Field("changeLengthSpeed", &DiaoCarControl::changeLengthSpeed)
        .Field("maxLengthChangeValue", &DiaoCarControl::maxLengthChangeValue)
        .Field("minLengthChangeValue_new", &DiaoCarControl::minLengthChangeValue_new)
        .Field("isSecondPassCrane", &DiaoCarControl::isSecondPassCrane);
}
HOIST_COMPONENT(DiaoCarControl)

void DiaoCarControl::OnRegister() {
    // The flag must already hold its scene value here; if it were still false, a second crane
    // would register as well.
    if (!isSecondPassCrane) Singleton<DiaoCarControl>::OnRegister();
}

void DiaoCarControl::OnCreated() {
    auto limits = [this](const Ref<Transform>& stage, float& ori, float& lo, float& hi) {
        ori = stage ? stage->LocalPosition().z : 0;
        // Longer means smaller z, so the "max" travel gives the lower limit. A section starting at
        // z 4 with travels 3 and 0 may range from 1 to 4.
        lo = ori - maxLengthChangeValue;
        hi = ori + minLengthChangeValue_new;
    };
    // The limits are relative to the current positions, so this has to run before any section
    // moves.
    limits(trans_stage_1, oriZ_1, min_1, max_1);
    limits(trans_stage_2, oriZ_2, min_2, max_2);
    limits(trans_stage_3, oriZ_3, min_3, max_3);
}

Transform* DiaoCarControl::Stage(int i) const {
    return i == 1 ? trans_stage_1.get() : i == 2 ? trans_stage_2.get() : trans_stage_3.get();
}

void DiaoCarControl::RotateAndChangeLength(float rotatePara, float lengthPara) {
    const float dt = engine().time().deltaTime;
    if (rotateTrans) rotateTrans->SetLocalEulerAngles(rotateTrans->LocalEulerAngles() + Vec3{0, rotateSpeed * rotatePara * dt, 0});

    // Pointers, so that the loop changes the member flags themselves. A section that moves one way
    // is reopened for the other way.
    bool* canLong[] = {&isCanChangeLong_1, &isCanChangeLong_2, &isCanChangeLong_3};
    bool* canShort[] = {&isCanChangeShort_1, &isCanChangeShort_2, &isCanChangeShort_3};
    const float mins[] = {min_1, min_2, min_3};
    const float maxs[] = {max_1, max_2, max_3};
    // A value of 0 counts as the shorter direction: it moves a section by 0 but still passes
    // through the flag updates.
    const bool longer = lengthPara > 0;
    for (int k = 0; k < 3; ++k) {
        if (!(longer ? *canLong[k] : *canShort[k])) continue;
        Transform* stage = Stage(k + 1);
        // A missing section stops nothing and moves nothing; the next frame tries it again.
        if (!stage) return;
        (longer ? *canShort[k] : *canLong[k]) = true;
        // With speed 2, full lever and a 0.02 s frame, z goes from 4 to 3.96.
        stage->SetLocalPosition(stage->LocalPosition() - Vec3::Forward() * (changeLengthSpeed * lengthPara * dt));
        const float z = stage->LocalPosition().z;
        // Tested after the move and without clamping: with a limit of 1, a step from 1.02 to 0.98
        // stays at 0.98 and closes this direction, so the next call takes the following section.
        if (longer && mins[k] >= z) *canLong[k] = false;
        if (!longer && maxs[k] <= z) *canShort[k] = false;
        return;
    }
}

// [SECTION] JiaZiControl

void JiaZiControl::Describe(Fields<JiaZiControl>& f) {
    f.Field("actionTime", &JiaZiControl::actionTime)
        .Field("angle", &JiaZiControl::angle)
        .Field("trans_left", &JiaZiControl::trans_left)
        .Field("tran_right", &JiaZiControl::tran_right);
    f.Method("Open", &JiaZiControl::Open);
}
HOIST_COMPONENT(JiaZiControl)

void JiaZiControl::Open(bool close) {
    // The targets are absolute local angles, so repeating a call ends in the same pose, and the
    // open pose is zero rotation whatever the layout had.
    const float a = close ? angle : 0;
    if (trans_left) tween::LocalRotate(*trans_left, {0, 0, -a}, actionTime).SetOwner(this);
    if (tran_right) tween::LocalRotate(*tran_right, {0, 0, a}, actionTime).SetOwner(this);
}

// [SECTION] StepExpand

void StepExpand::Describe(Fields<StepExpand>& f) {
    f.Field("tar_1", &StepExpand::tar_1)
        .Field("tar_2", &StepExpand::tar_2)
        .Field("trans_came_hang", &StepExpand::trans_came_hang)
        .Field("trans_came_balance", &StepExpand::trans_came_balance)
        .Field("playerControl_new", &StepExpand::playerControl_new)
        .Field("trans_active", &StepExpand::trans_active)
        .Field("isActive", &StepExpand::isActive)
        .Field("isNeedForceResetPos", &StepExpand::isNeedForceResetPos)
        .Field("crane_new", &StepExpand::crane_new)
        .Field("load_new", &StepExpand::load_new)
        .Field("rope_new", &StepExpand::rope_new);
    f.Method("DoSth", &StepExpand::DoSth);
}
HOIST_COMPONENT(StepExpand)

void StepExpand::DoSth() {
    // This only switches the object on; with isActive false it stays as the scene left it.
    if (isActive && trans_active) trans_active->gameObject().SetActive(true);
}

}  // namespace hoist
