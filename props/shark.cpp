/*
 * Latches a player's entry in isNeedCheckFly, then polls the pivot's local yaw frame by frame
 * until it allows the swim.
 */
#include "props/shark.h"

#include "platform/anim/animator.h"
#include "platform/anim/tween.h"

namespace hoist {

void Shark::Describe(Fields<Shark>& f) {
    f.Field("co", &Shark::co)
        .Field("sharkTrans", &Shark::sharkTrans)
        .Field("checkTrans", &Shark::checkTrans)
        .Field("isNeedCheckFly", &Shark::isNeedCheckFly);
}
HOIST_COMPONENT(Shark)

void Shark::OnTriggerEnter(Collider& other) {
    Rigidbody* body = other.AttachedRigidbody();
    // The tag may sit on the collider's own object or on that of the rigidbody it belongs to.
    if (!other.gameObject().CompareTag("Player") && !(body && body->gameObject().CompareTag("Player"))) return;
    isNeedCheckFly = true;
    if (co) co->SetEnabled(false);
}

void Shark::OnFrame() {
    if (!isNeedCheckFly || !checkTrans) return;
    // The reading of a set 270 or 0 may come back a few millionths off; those still wait.
    constexpr float kSlack = 1e-3f;
    const float yaw = checkTrans->LocalEulerAngles().y;  // 0 .. 360
    // Strict on both sides: 270.0005 still waits, 271 releases.
    if (!(yaw > 270 + kSlack && yaw < 360 - kSlack)) return;
    // Cleared first, or the next frame in the window would start another swim.
    isNeedCheckFly = false;
    if (auto* animator = checkTrans->gameObject().GetComponent<Animator>()) animator->SetEnabled(false);
    if (sharkTrans) tween::MoveBy(*sharkTrans, sharkTrans->Forward() * kSwimDistance, kSwimSeconds).SetOwner(this);
}

}  // namespace hoist
