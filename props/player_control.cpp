/*
 * Plays a character's animations, switches its body between carried and falling, and reports a
 * deadly touch to the level. The armed flag gates the reports and is cleared by the first one, so
 * it must be set again before another touch can fail the level.
 */
#include "props/player_control.h"

#include "level/game_manager.h"
#include "platform/anim/tween.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace hoist {

void PlayerControl::Describe(Fields<PlayerControl>& f) {
    f.Field("ani", &PlayerControl::ani).Field("isNeedCheckFail", &PlayerControl::isNeedCheckFail);
    f.Method("DisableRigiAndCollider", &PlayerControl::DisableRigiAndCollider)
        .Method("EnableRigiAndCollider", &PlayerControl::EnableRigiAndCollider)
        .Method("SpeedAnimator", &PlayerControl::SpeedAnimator);
}
HOIST_COMPONENT(PlayerControl)

const char* PlayerControl::TriggerName(AniType type) {
    switch (type) {
    case AniType::Idle: return "tri_idle";
    case AniType::Walk: return "tri_walk";
    case AniType::Win1: return "tri_win_1";
    case AniType::Win2: return "tri_win_2";
    default: return "";
    }
}

// Looks the animator up on demand, inactive children included, so callers need not wait for the
// first frame.
Animator* PlayerControl::FindAnimator() {
    if (!ani) ani = gameObject().GetComponentInChildren<Animator>(true);
    return ani.get();
}

void PlayerControl::OnFirstFrame() { FindAnimator(); }

void PlayerControl::PlayAni(AniType type) {
    const char* trigger = TriggerName(type);
    if (!*trigger) return;
    if (Animator* animator = FindAnimator()) animator->SetTrigger(trigger);
}

void PlayerControl::SpeedAnimator(float speed) {
    // Factors accumulate: 2 followed by 0.5 brings the speed back to where it was.
    if (Animator* animator = FindAnimator()) animator->speed *= speed;
}

void PlayerControl::DisableRigiAndCollider() {
    if (auto* body = gameObject().GetComponent<Rigidbody>()) body->isKinematic = true;
    if (auto* collider = gameObject().GetComponent<Collider>()) collider->isTrigger = true;
}

void PlayerControl::EnableRigiAndCollider() {
    if (auto* body = gameObject().GetComponent<Rigidbody>()) body->isKinematic = false;
    if (auto* collider = gameObject().GetComponent<Collider>()) collider->isTrigger = false;
}

void PlayerControl::SetDownOnGround(const Transform* left, float seconds) {
    // Starts from the collider's body if it has one, then climbs the parents until it meets this
    // character or `left`. A null `left` matches nothing, because the loop ends before t becomes
    // null.
    auto partOf = [&](const Collider& c) {
        const Transform* t = &c.transform();
        if (Rigidbody* body = c.AttachedRigidbody()) t = &body->transform();
        for (; t; t = t->Parent())
            if (t == &transform() || t == left) return true;
        return false;
    };
    PhysicsService& physics = engine().Service<PhysicsService>();
    const Vec3 feet = transform().Position();
    Vec3 from = feet + Vec3::Up() * 0.05f;
    // Past its own trigger and the parts of what let it go, down to the first thing to stand on.
    for (int i = 0; i < 8; ++i) {
        // Shortens each cast so that the search always ends kSetDownReach below the feet. The
        // first cast starts 0.05 above them and reaches 3.05; after skipping a part 1 unit down,
        // the next starts at 1.01 and reaches 1.99.
        const float reach = kSetDownReach - (feet.y - from.y);
        if (reach <= 0) return;
        std::optional<RaycastHit> hit = physics.Raycast(from, Vec3::Down(), reach, kAllLayers, false);
        if (!hit) return;
        if (!partOf(*hit->collider)) {
            tween::Move(transform(), hit->point, seconds).SetOwner(this);
            return;
        }
        // Restarts just below the skipped hit, so the next cast does not find the same surface
        // again.
        from = hit->point + Vec3::Down() * 0.01f;
    }
}

namespace {
/// The tag that counts for a touch: the collider's own object, else its body's.
bool Tagged(Collider& other, std::string_view tag) {
    if (other.gameObject().CompareTag(tag)) return true;
    Rigidbody* body = other.AttachedRigidbody();
    return body && body->gameObject().CompareTag(tag);
}
}  // namespace

void PlayerControl::OnTriggerEnter(Collider& other) {
    // Recorded before the armed check, so LastHazard also knows about touches that fail nothing.
    if (Tagged(other, "Death")) lastHazard_ = HazardKind::Of(other.gameObject());
    if (!isNeedCheckFail) return;
    if (Tagged(other, "kuang")) {
        // Knocked over by the frame: it falls as a body from now on.
        EnableRigiAndCollider();
        // Disarmed before reporting, so a further touch cannot report a second failure.
        isNeedCheckFail = false;
        ReportFailure(FailReason::Hit);
    } else if (Tagged(other, "Death")) {
        isNeedCheckFail = false;
        ReportFailure(HazardKind::Of(other.gameObject()));
    }
}

void PlayerControl::ReportFailure(FailReason reason) {
    if (GameManager* gm = GameManager::Instance())
        gm->FailFor(reason, true);
    else
        log::Warning(gameObject().Path() + ": PlayerControl found no GameManager to report the failure to");
}

}  // namespace hoist
