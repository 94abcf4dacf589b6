/*
 * Small scene components that react to their own lifecycle moments or are called by name from
 * scene wiring. Some act once on the first frame and others at each showing, so the hook a
 * behaviour sits in decides whether it repeats. Changes that take time are handed to tweens or a
 * sequence, while the per-frame hooks only copy current values across. Unset references are
 * skipped silently, except by the scene-bound calls, which log their failures.
 */
#include "props/level_effects.h"

#include "platform/core/log.h"
#include "profile/game_data.h"

namespace hoist {

// [SECTION] FollowPhisical

void FollowPhisical::Describe(Fields<FollowPhisical>& f) {
    f.Field("transMe", &FollowPhisical::transMe)
        .Field("follow", &FollowPhisical::follow)
        .Field("scaleY", &FollowPhisical::scaleY);
}
HOIST_COMPONENT(FollowPhisical)

void FollowPhisical::OnShown() {
    if (transMe) transMe->SetLocalScale(0);
    StartSequence("WaitShow", WaitShow());
}

void FollowPhisical::OnFirstFrame() {
    if (transMe) transMe->SetLocalScale(0);
}

// While this waits, OnFrame already keeps the visual on the followed pose at scale 0, so it pops
// up in place instead of jumping there.
Co FollowPhisical::WaitShow() {
    co_await WaitSeconds(kPopDelay);
    if (transMe) transMe->SetLocalScale(scaleY);
}

void FollowPhisical::OnFrame() {
    if (transMe && follow) transMe->SetPositionAndRotation(follow->Position(), follow->Rotation());
}

// [SECTION] ExploreAct

void ExploreAct::Describe(Fields<ExploreAct>& f) {
    f.Field("TntTrans", &ExploreAct::TntTrans).Field("exporeObs", &ExploreAct::exporeObs);
}
HOIST_COMPONENT(ExploreAct)

void ExploreAct::OnFirstFrame() {
    if (!TntTrans) return;
    Transform& tnt = *TntTrans;
    tnt.SetParent(nullptr, true);
    if (tnt.ChildCount() > 0) tnt.GetChild(0)->gameObject().SetActive(true);
    // Only the renderer is switched off. Deactivating the whole object would hide the blast effect
    // too, since that is its child.
    if (auto* look = tnt.gameObject().GetComponent<MeshRenderer>()) look->SetEnabled(false);
    if (!exporeObs) return;
    Vec3 throwBy = Vec3::Up() * kThrowUp;
    // With a camera looking along (0, 0, 1) the obstacle moves by (0, 20, 1); without a main
    // camera it goes straight up.
    if (Camera* cam = Camera::Main()) throwBy = throwBy + cam->transform().Forward();
    tween::MoveBy(*exporeObs, throwBy, kThrowSeconds);
}

// [SECTION] EfectControl

void EfectControl::Describe(Fields<EfectControl>& f) {
    f.Field("par", &EfectControl::par)
        .Field("minValue", &EfectControl::minValue)
        .Field("maxValue", &EfectControl::maxValue)
        .Field("time_change", &EfectControl::time_change);
}
HOIST_COMPONENT(EfectControl)

void EfectControl::OnFirstFrame() {
    if (!par) return;
    // The effect's own range replaces whatever the scene gave these two fields, so the shrink
    // starts from the size the effect already has.
    minValue = par->startSize.constantMin;
    maxValue = par->startSize.constantMax;
    // The tweens change only the fields, and OnFrame carries them into the particle system. From a
    // range of 1 to 2, both ends reach 0 together after time_change.
    tween::Float([this] { return minValue; }, [this](float v) { minValue = v; }, 0, time_change).SetOwner(this);
    tween::Float([this] { return maxValue; }, [this](float v) { maxValue = v; }, 0, time_change).SetOwner(this);
}

void EfectControl::OnFrame() {
    if (!par) return;
    par->startSize.constantMin = minValue;
    par->startSize.constantMax = maxValue;
}

// [SECTION] FlashFade

void FlashFade::Describe(Fields<FlashFade>& f) {
    f.Field("startAlpha", &FlashFade::startAlpha).Field("time_fade", &FlashFade::time_fade);
}
HOIST_COMPONENT(FlashFade)

void FlashFade::OnShown() {
    auto* renderer = gameObject().GetComponent<MeshRenderer>();
    if (!renderer) return;
    Material& m = renderer->material();
    m.transparent = true;
    m.color.a = Clamp01(startAlpha);
    // Showing the sheet again during a fade would leave two tweens writing the same alpha. The
    // material is passed to the new tween as its target, which is how this call finds the old one.
    tween::Kill(m);
    tween::Float([&m] { return m.color.a; }, [&m](float a) { m.color.a = a; }, 0, time_fade, &m);
}

// [SECTION] ChangeColor

void ChangeColor::Describe(Fields<ChangeColor>& f) {
    f.Field("mesh_1", &ChangeColor::mesh_1)
        .Field("mesh_2", &ChangeColor::mesh_2)
        .Field("mesh_3", &ChangeColor::mesh_3)
        .Field("material", &ChangeColor::material);
}
HOIST_COMPONENT(ChangeColor)

void ChangeColor::OnShown() {
    for (const Ref<MeshRenderer>* mesh : {&mesh_1, &mesh_2, &mesh_3})
        if (*mesh) (*mesh)->SetSharedMaterial(material);
}

// [SECTION] HelpChangeMat

HOIST_COMPONENT(HelpChangeMat)

void HelpChangeMat::OnFirstFrame() {
    auto* own = gameObject().GetComponent<MeshRenderer>();
    Transform* parent = transform().Parent();
    // An object at the scene root has no parent, and then it keeps its own materials.
    auto* theirs = parent ? parent->gameObject().GetComponent<MeshRenderer>() : nullptr;
    if (own && theirs) own->SetSharedMaterials(theirs->SharedMaterials());
}

// [SECTION] MoveTransControl

void MoveTransControl::Describe(Fields<MoveTransControl>& f) {
    f.Field("tarPos", &MoveTransControl::tarPos)
        .Field("trans_willBeMovedList", &MoveTransControl::trans_willBeMovedList)
        .Field("crane_old", &MoveTransControl::crane_old)
        .Field("crane_new", &MoveTransControl::crane_new);
    f.Method("MoveTrans", &MoveTransControl::MoveTrans).Method("AlignCranes", &MoveTransControl::AlignCranes);
}
HOIST_COMPONENT(MoveTransControl)

void MoveTransControl::MoveTrans() {
    if (trans_willBeMovedList.empty() || !trans_willBeMovedList[0] || !tarPos) return;
    // The offset is taken once before the loop, because the first object is itself moved in it.
    // With the first at x = 5, the target at x = 2 and another at x = 6, d is 3 and they land at 2
    // and 3.
    const Vec3 d = trans_willBeMovedList[0]->Position() - tarPos->Position();
    for (const auto& t : trans_willBeMovedList)
        if (t) t->SetPosition(t->Position() - d);
}

namespace {
void CopyPose(const Transform& from, Transform& to) {
    to.SetPositionAndRotation(from.Position(), from.Rotation());
    to.SetLocalScale(from.LocalScale());
}
// Walks the old crane from the top down and looks up each name in the whole new crane, so a twin
// may sit at a different depth. A part is posed before its children, since moving it later would
// drag along children already placed. A part without a twin is skipped, but its children are still
// visited.
void AlignParts(Transform& oldPart, Transform& newRoot) {
    for (int i = 0; i < oldPart.ChildCount(); ++i) {
        Transform* child = oldPart.GetChild(i);
        if (Transform* twin = StringManager::FindChildByName(newRoot, child->gameObject().Name())) CopyPose(*child, *twin);
        AlignParts(*child, newRoot);
    }
}
}  // namespace

void MoveTransControl::AlignCranes() {
    if (!crane_old || !crane_new) return;
    CopyPose(*crane_old, *crane_new);
    // The old crane itself counts too: a part of the new one named like it follows it.
    if (Transform* twin = StringManager::FindChildByName(*crane_new, crane_old->gameObject().Name()))
        CopyPose(*crane_old, *twin);
    AlignParts(*crane_old, *crane_new);
}

// [SECTION] SlowmoToggler

void SlowmoToggler::Describe(Fields<SlowmoToggler>& f) { f.Method("Slowmo", &SlowmoToggler::Slowmo); }
HOIST_COMPONENT(SlowmoToggler)

void SlowmoToggler::Slowmo(bool slowmo) {
    // Switching off writes 1, not the scale that was there before.
    engine().time().timeScale = slowmo ? kSlowScale : 1.0f;
    slow_ = slowmo;
}

void SlowmoToggler::OnCreated() {
    GameManager::GameStateChangeEvent.Add(this, &SlowmoToggler::HandleGameStateChange);
    subscribed_ = true;
}

void SlowmoToggler::OnHidden() {
    // A slow motion left on would slow every later level and the panels with it.
    if (slow_) Slowmo(false);
}

void SlowmoToggler::OnDestroyed() {
    // The handler is bound to this object, so it has to come off the event before the object goes.
    if (subscribed_) GameManager::GameStateChangeEvent.Remove(this, &SlowmoToggler::HandleGameStateChange);
    subscribed_ = false;
    // The flag limits the reset to a slow motion this toggler started, and does nothing if
    // OnHidden has already ended it.
    if (slow_) Slowmo(false);
}

void SlowmoToggler::HandleGameStateChange(GameManager::StateType state) {
    if (slow_ && (state == GameManager::StateType::Success || state == GameManager::StateType::Failed)) Slowmo(false);
}

// [SECTION] CallsWhenShown

void CallsWhenShown::Describe(Fields<CallsWhenShown>& f) { f.Field("calls", &CallsWhenShown::calls_); }
HOIST_COMPONENT(CallsWhenShown)

void CallsWhenShown::OnShown() {
    const std::string where = gameObject().Path() + ": CallsWhenShown.calls: ";
    for (const UiCall& call : calls_.calls) {
        // Checked first because the call below dereferences the target. A failed call is logged
        // and the remaining ones still run.
        if (!call.target) {
            log::Error(where + "the target of " + call.method + " is gone");
            continue;
        }
        if (std::string error = InvokeMethod(*call.target, call.method, call.arg); !error.empty()) log::Error(where + error);
    }
}

// [SECTION] Test

HOIST_COMPONENT_NAMED(TransLog, "Test")

void TransLog::OnShown() { log::Info("trans：" + FormatVec3(transform().LocalEulerAngles())); }

}  // namespace hoist
