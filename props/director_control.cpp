/*
 * Loops a pointing hint made of two pictures: ima_1 is shown at point1, ima_2 replaces it, and
 * ima_1's transform slides to point2 before the round starts again. Showing the object or
 * OnClickDirect starts the loop in WaitPlayCircle. Hiding by either way must stop both the
 * sequence and the slide, because the tween runs apart from the sequence that began it.
 */
#include "props/director_control.h"

namespace hoist {

void DirectorControl::Describe(Fields<DirectorControl>& f) {
    f.Field("ima_1", &DirectorControl::ima_1)
        .Field("ima_2", &DirectorControl::ima_2)
        .Field("point1", &DirectorControl::point1)
        .Field("point2", &DirectorControl::point2)
        .Field("moveTime", &DirectorControl::moveTime)
        .Field("isDirect_8Shape", &DirectorControl::isDirect_8Shape);
    f.Method("OnClickDirect", &DirectorControl::OnClickDirect);
}

void DirectorControl::SetDir1_2_Pos(Transform* trans1, Transform* trans2) {
    if (point1 && trans1) point1->SetLocalPosition(trans1->LocalPosition());
    if (point2 && trans2) point2->SetLocalPosition(trans2->LocalPosition());
}

void DirectorControl::ResetDirectPos_direct_3(float offset_x, float offset_y, float offset_z) {
    if (!ima_2) return;
    // The offset is added to the current position, so repeated calls add up.
    if (Transform* parent = ima_2->transform().Parent())
        parent->SetLocalPosition(parent->LocalPosition() + Vec3{offset_x, offset_y, offset_z});
}

void DirectorControl::ResetDirectPos_direct_4(float offset_x, float offset_y, float offset_z) {
    const Vec3 offset{offset_x, offset_y, offset_z};
    // The loop reads point1 at the start of a round and point2 just before the slide, so a shift
    // made while it runs is picked up at those moments.
    if (point1) point1->SetLocalPosition(point1->LocalPosition() + offset);
    if (point2) point2->SetLocalPosition(point2->LocalPosition() + offset);
}

void DirectorControl::OnClickDirect(int btnIndex) {
    // A number that matches neither value does nothing.
    const auto action = static_cast<Switch>(btnIndex);
    if (action == Switch::Show) {
        SetPicturesScale(1);
        StartSequence("WaitPlayCircle", WaitPlayCircle());
        SetAnimatorEnabled(true);
    } else if (action == Switch::Hide) {
        // Scale 0 makes the pictures vanish while their objects stay active, and Show sets it back
        // to 1.
        SetPicturesScale(0);
        if (trans_ima_1) tween::Kill(*trans_ima_1);
        StopAllSequences();
        SetAnimatorEnabled(false);
    }
}

void DirectorControl::OnShown() {
    trans_ima_1 = ima_1 ? Ref<Transform>(&ima_1->transform()) : Ref<Transform>();
    SetPicturesScale(1);
    StartSequence("WaitPlayCircle", WaitPlayCircle());
    // OnFirstFrame looks up the animator, so while that has not happened this call may find none
    // and do nothing.
    SetAnimatorEnabled(true);
}

void DirectorControl::OnFirstFrame() {
    if (!_animator_direct3 && ima_2)
        if (Animator* animator = ima_2->gameObject().GetComponent<Animator>()) _animator_direct3 = animator;
}

void DirectorControl::OnHidden() {
    StopAllSequences();
    // A slide cut off by hiding must not go on moving the hand while it is away: the next
    // showing starts again from point1.
    if (trans_ima_1) tween::Kill(*trans_ima_1);
}

Co DirectorControl::WaitPlayCircle() {
    while (true) {
        Draw(ima_1, true);
        Draw(ima_2, false);
        if (trans_ima_1) {
            // A slide still running would pull the picture away from point1 after the reset.
            tween::Kill(*trans_ima_1);
            if (point1) trans_ima_1->SetLocalPosition(point1->LocalPosition());
        }
        // In this mode both pictures stay drawn and the sequence ends, so no slide is started.
        if (isDirect_8Shape) {
            Draw(ima_2, true);
            co_return;
        }
        co_await WaitSeconds(kShowPointerSeconds);
        Draw(ima_1, false);
        Draw(ima_2, true);
        co_await WaitSeconds(kPressSeconds);
        if (trans_ima_1 && point2)
            tween::LocalMove(*trans_ima_1, point2->LocalPosition(), moveTime).SetOwner(this);
        // The tween does not hold up the sequence, so its duration is waited out here, also when
        // no slide was started.
        co_await WaitSeconds(moveTime);
        co_await WaitSeconds(kRestSeconds);
    }
}

void DirectorControl::SetPicturesScale(float s) {
    if (ima_1) ima_1->transform().SetLocalScale(s);
    if (ima_2) ima_2->transform().SetLocalScale(s);
}

void DirectorControl::SetAnimatorEnabled(bool enabled) {
    if (Animator* animator = _animator_direct3.get()) animator->SetEnabled(enabled);
}

void DirectorControl::Draw(const Ref<Image>& image, bool drawn) {
    // Switches the image component and not its object, so the object itself stays active.
    if (Image* i = image.get()) i->SetEnabled(drawn);
}

HOIST_COMPONENT(DirectorControl)

}  // namespace hoist
