/*
 * Keeps the highest ball under the claw lit and ready as the grab target, and runs the floating
 * tip of a gift box. Trigger events maintain colliderList, and Choose then compares world heights
 * and moves the outline from the old choice to the new one. The grab sequence has to read the
 * choice before it calls CheckControll(false), which forgets it. A shown tip no longer hangs under
 * its ball, so the ball holds a reference to it, hands it its position every frame and destroys it
 * at the end.
 */
#include "clawmachine/wwj_ball.h"

#include <algorithm>

#include "ads/game_bridge.h"
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/anim/tween.h"

namespace hoist {

// [SECTION] WWJBall

void WWJBall::Describe(Fields<WWJBall>& f) {
    f.Field("curentBallType", &WWJBall::curentBallType);
    f.Method("HidePop", &WWJBall::HidePop);
}
HOIST_COMPONENT(WWJBall)

void WWJBall::SetIsShowOutLine(bool value) {
    isShowOutLine = value;
    SetOutLine(value);
}

void WWJBall::SetOutLine(bool on) {
    if (auto* renderer = gameObject().GetComponent<MeshRenderer>())
        renderer->material().SetFloat("_Outline", on ? kOutlineOn : 0.0f);
}

void WWJBall::OnFirstFrame() {
    if (curentBallType == BallType::GiftBox) StartSequence("WaitShowPopTip", WaitShowPopTip());
}

Co WWJBall::WaitShowPopTip() {
    co_await WaitSeconds(1);
    Transform* pop = transform().GetChild(2);
    if (!pop) {
        log::Warning(gameObject().Path() + ": the gift box has no tip (child 2)");
        co_return;
    }
    trans_pop = pop;
    if (Transform* variants = pop->GetChild(0)) {
        GameBridge* bridge = GameBridge::Instance();
        const bool chinese = bridge && bridge->IsChineseLanguage;
        if (Transform* en = variants->GetChild(0)) en->gameObject().SetActive(!chinese);
        if (Transform* zh = variants->GetChild(1)) zh->gameObject().SetActive(chinese);
    }
    pop->SetLocalScale(0.0f);
    pop->SetParent(nullptr, true);
    // With no parent left, local rotation equals world rotation, so identity stands the tip
    // upright however far the ball has rolled.
    pop->SetLocalRotation(Quat::Identity());
    pop->gameObject().SetActive(true);
    tween::Scale(*pop, 1.0f, 0.2f);
    isNeedFollow = true;
}

void WWJBall::OnFrame() {
    if (isNeedFollow && trans_pop) trans_pop->SetPosition(transform().Position());
}

void WWJBall::HidePop() {
    if (!trans_pop) return;
    isNeedFollow = false;
    tween::Scale(*trans_pop, 0.0f, 0.2f);
}

void WWJBall::OnDestroyed() {
    // The tip left the ball's hierarchy; it goes with the ball.
    if (trans_pop && !trans_pop->gameObject().IsDestroyPending()) engine().Destroy(&trans_pop->gameObject());
}

void SetBallOutline(Collider* collider, bool on) {
    if (!collider) return;
    if (auto* ball = collider->gameObject().GetComponent<WWJBall>()) ball->SetIsShowOutLine(on);
}

// [SECTION] CheckWWJ

void CheckWWJ::Describe(Fields<CheckWWJ>& f) { f.Method("CheckControll", &CheckWWJ::CheckControll); }
HOIST_COMPONENT(CheckWWJ)

bool CheckWWJ::Contains(const Collider& c) const {
    return std::any_of(colliderList.begin(), colliderList.end(), [&c](const Ref<Collider>& r) { return r.get() == &c; });
}

void CheckWWJ::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("WWJ") || Contains(other)) return;
    colliderList.emplace_back(&other);
    Choose(&other);
}

void CheckWWJ::OnTriggerExit(Collider& other) {
    if (!other.gameObject().CompareTag("WWJ") || !Contains(other)) return;
    // References to destroyed balls go in the same pass, so the empty test below means that no
    // live ball is left.
    std::erase_if(colliderList, [&other](const Ref<Collider>& r) { return r.get() == &other || !r; });
    SetBallOutline(&other, false);
    if (colliderList.empty()) {
        currentCollider.Reset();
        return;
    }
    Choose(colliderList.front().get());
}

void CheckWWJ::Choose(Collider* candidate) {
    std::erase_if(colliderList, [](const Ref<Collider>& r) { return !r; });  // destroyed balls
    if (!candidate) return;
    // Only a strictly higher ball takes over, so a tie keeps the earlier one: a candidate at y 1.0
    // against balls at 1.4 and 1.4 gives the first 1.4.
    for (const Ref<Collider>& c : colliderList)
        if (c->transform().Position().y > candidate->transform().Position().y) candidate = c.get();
    // Without this return an unchanged choice would be lit by the next line and darkened again by
    // the one after it.
    if (candidate == currentCollider.get()) return;
    SetBallOutline(candidate, true);
    SetBallOutline(currentCollider.get(), false);
    currentCollider = candidate;
}

void CheckWWJ::CheckControll(bool isNeedCheck) {
    for (Collider* c : gameObject().GetComponents<Collider>()) c->SetEnabled(isNeedCheck);
    if (!isNeedCheck) {
        currentCollider.Reset();
        colliderList.clear();
    }
}

}  // namespace hoist
