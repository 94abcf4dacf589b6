/*
 * Turns scene start, frame checks and physics contacts into activations, reparenting and requests
 * to GameManager, which is fetched through Instance() and tested for null before use. The
 * components share no state with one another. The longest path is the magnet's: the first frame
 * hides it, a later showing subscribes it to state changes and starts the timed request for step
 * 2, its trigger fills garbageList, and JustCompetePutDown starts the release of that list.
 */
#include "level/level_triggers.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/game_data.h"

namespace hoist {

using StateType = GameManager::StateType;

namespace {
/// The object that "enters": the collider's body when it has one, else the collider's own object.
GameObject& EnteringObject(Collider& other) {
    // An item whose several child colliders share one body resolves to one object here, so the
    // magnet's duplicate check sees the item and not its parts.
    if (Rigidbody* body = other.AttachedRigidbody()) return body->gameObject();
    return other.gameObject();
}
}  // namespace

// [SECTION] HelpMagnetFunc

void HelpMagnetFunc::Describe(Fields<HelpMagnetFunc>& f) {
    f.Field("garbageList", &HelpMagnetFunc::garbageList)
        .Field("isCanColloison", &HelpMagnetFunc::isCanColloison)
        .Field("isFirst", &HelpMagnetFunc::isFirst);
}
HOIST_COMPONENT(HelpMagnetFunc)

void HelpMagnetFunc::OnShown() {
    // The scene-load showing catches nothing: scene start hides the magnet again, and the
    // physics step of the first frame comes before that.
    if (isFirst) return;
    isCanColloison = true;
    // Shown by the level's reaction. Showing it again must neither pile up handlers nor ask for
    // step 2 twice; a showing cut short (hidden before the wait ended) waits again.
    if (!subscribed_) {
        GameManager::GameStateChangeEvent.Add(this, &HelpMagnetFunc::HandleGameStateChange);
        subscribed_ = true;
    }
    // The two guards cover different spans: step2Requested_ is set only when the wait ends, so
    // during the 3.5 s before that the count of running sequences is what prevents a second wait.
    if (!step2Requested_ && RunningSequences("WaitEnterFirstStep2") == 0)
        StartSequence("WaitEnterFirstStep2", WaitEnterFirstStep2());
}

void HelpMagnetFunc::OnFirstFrame() {
    if (!isFirst) return;
    isCanColloison = false;
    if (GameManager* gm = GameManager::Instance()) {
        gm->isNeedDirectEnterStep2WhenFinishStep1 = false;
        gm->isNeedInitCartransWhenFinishFirstStep = false;
    }
    // Cleared before hiding, so the next showing gets past the early return in OnShown.
    isFirst = false;
    gameObject().SetActive(false);
}

// Hiding does not unsubscribe, so the handler must be removed here, or the shared event would keep
// pointing at a destroyed component.
void HelpMagnetFunc::OnDestroyed() {
    if (subscribed_) GameManager::GameStateChangeEvent.Remove(this, &HelpMagnetFunc::HandleGameStateChange);
    subscribed_ = false;
}

Co HelpMagnetFunc::WaitEnterFirstStep2() {
    co_await WaitSeconds(kEnterStep2Seconds);
    // Set before the check below, so the one request counts as spent even if the outcome is
    // already decided or step 2 already runs.
    step2Requested_ = true;
    GameManager* gm = GameManager::Instance();
    if (gm && !gm->IsOutcomeDecided() && !gm->isInState_Step_2) gm->EnterStep2_Manua();
    co_await WaitSeconds(2);
}

void HelpMagnetFunc::OnTriggerEnter(Collider& other) {
    if (!isCanColloison) return;
    GameObject& item = EnteringObject(other);
    if (!item.CompareTag("Player")) return;
    Transform* t = &item.transform();
    if (std::any_of(garbageList.begin(), garbageList.end(), [t](const Ref<Transform>& r) { return r.get() == t; }))
        return;
    garbageList.push_back(t);
    Transform* slot = StringManager::FindChildByName(transform(), item.Name());
    if (!slot) return;  // listed (and released later) but not carried
    // Keeping the world pose makes the glide start where the item was caught; the two tweens then
    // bring it to the slot's own position and rotation.
    t->SetParent(slot, true);
    tween::LocalMove(*t, Vec3::Zero(), kCatchSeconds);
    tween::LocalRotateTo(*t, Quat::Identity(), kCatchSeconds);
}

void HelpMagnetFunc::HandleGameStateChange(StateType state) {
    if (state == StateType::JustCompetePutDown) StartSequence("WaitRelease", WaitRelease());
}

Co HelpMagnetFunc::WaitRelease() {
    co_await WaitSeconds(0);
    // Entries can be empty by now if an item was destroyed. Clearing isKinematic hands the item to
    // the physics simulation, and clearing isTrigger makes its box solid so that it can land on
    // things.
    for (const auto& item : garbageList) {
        if (!item) continue;
        if (auto* body = item->gameObject().GetComponent<Rigidbody>()) body->isKinematic = false;
        if (auto* box = item->gameObject().GetComponent<BoxCollider>()) box->isTrigger = false;
    }
}

// [SECTION] HelpGreenTarAndHide

void HelpGreenTarAndHide::Describe(Fields<HelpGreenTarAndHide>& f) {
    f.Field("suckerPos", &HelpGreenTarAndHide::suckerPos).Field("time_waitHide", &HelpGreenTarAndHide::time_waitHide);
}
HOIST_COMPONENT(HelpGreenTarAndHide)

void HelpGreenTarAndHide::OnFirstFrame() {
    if (!suckerPos) return;
    // The colour change does not end the point's blink, which alters alpha only and goes on until
    // the point hides.
    suckerPos->ChangeTipColor(true);
    StartSequence("WaitHide", WaitHide());
}

Co HelpGreenTarAndHide::WaitHide() {
    co_await WaitSeconds(time_waitHide);
    if (suckerPos) suckerPos->gameObject().SetActive(false);
}

// [SECTION] HelpCheckIsFailed

void HelpCheckIsFailed::Describe(Fields<HelpCheckIsFailed>& f) {
    f.Field("trans_checkTar", &HelpCheckIsFailed::trans_checkTar)
        .Field("trans_tar", &HelpCheckIsFailed::trans_tar)
        .Field("trans_isNeedActive", &HelpCheckIsFailed::trans_isNeedActive)
        .Field("isNeedCheck", &HelpCheckIsFailed::isNeedCheck);
}
HOIST_COMPONENT(HelpCheckIsFailed)

void HelpCheckIsFailed::OnFrame() {
    if (!isNeedCheck || !trans_checkTar || !trans_tar) return;
    // A tilt of exactly 45° reads back a few millionths of a degree off; it must not fail.
    constexpr float kSlack = 1e-3f;
    // Only the up axes are compared, so turning about the up axis does not count. With the slack
    // the limit is 45.001°: a reading of 45.0005° passes, 45.01° ends the watch.
    if (Vec3::Angle(trans_checkTar->Up(), trans_tar->Up()) <= kMaxAngle + kSlack) return;
    isNeedCheck = false;
    if (!trans_isNeedActive) return;
    trans_isNeedActive->gameObject().SetActive(true);
    if (GameManager* gm = GameManager::Instance()) gm->FailFor(FailReason::Tilt, false);
}

// [SECTION] HelpCheckIsInGround

void HelpCheckIsInGround::OnTriggerEnter(Collider& other) {
    if (!other.isTrigger || !other.gameObject().CompareTag("Death")) return;
    // With overlapping zones A and B the count goes 1, 2, then 1 on leaving A, where the flag
    // stays set, and 0 on leaving B, which clears it. The exit handler must use the same filter,
    // or the count would drift.
    ++zones_;
    if (GameManager* gm = GameManager::Instance()) gm->IsIsinfailState = true;
}

void HelpCheckIsInGround::OnTriggerExit(Collider& other) {
    if (!other.isTrigger || !other.gameObject().CompareTag("Death")) return;
    zones_ = std::max(0, zones_ - 1);
    if (zones_ > 0) return;  // still inside another zone
    if (GameManager* gm = GameManager::Instance()) gm->IsIsinfailState = false;
}
HOIST_COMPONENT(HelpCheckIsInGround)

// [SECTION] HelpCollisionSuccess

void HelpCollisionSuccess::Describe(Fields<HelpCollisionSuccess>& f) {
    f.Field("checkTag", &HelpCollisionSuccess::checkTag);
}
HOIST_COMPONENT(HelpCollisionSuccess)

void HelpCollisionSuccess::OnTriggerEnter(Collider& other) {
    // The collider's own object is tested as well as the body's, so a tagged child part of an
    // untagged body also counts.
    if (!other.gameObject().CompareTag(checkTag) && !EnteringObject(other).CompareTag(checkTag)) return;
    if (GameManager* gm = GameManager::Instance())
        gm->ForceSuccess(&transform());
    else
        log::Warning(gameObject().Path() + ": HelpCollisionSuccess found no GameManager");
}

// [SECTION] ActiveWhenCollision

void ActiveWhenCollision::Describe(Fields<ActiveWhenCollision>& f) {
    f.Field("trans_active", &ActiveWhenCollision::trans_active);
}
HOIST_COMPONENT(ActiveWhenCollision)

void ActiveWhenCollision::OnCollisionEnter(const Collision& collision) {
    if (!collision.transform || !collision.transform->gameObject().CompareTag("Death")) return;
    if (trans_active) trans_active->gameObject().SetActive(true);
    SetEnabled(false);
}

// [SECTION] AdjustHangParent

void AdjustHangParent::Describe(Fields<AdjustHangParent>& f) {
    f.Field("trans_targetParent", &AdjustHangParent::trans_targetParent);
}
HOIST_COMPONENT(AdjustHangParent)

void AdjustHangParent::OnFirstFrame() {
    if (trans_targetParent) transform().SetParent(trans_targetParent.get(), true);
}

}  // namespace hoist
