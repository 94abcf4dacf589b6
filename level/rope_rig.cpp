#include "level/rope_rig.h"

#include "platform/core/log.h"

namespace hoist {

// [SECTION] Sucker

HOIST_COMPONENT(Sucker)

// [SECTION] Rope

void Rope::Describe(Fields<Rope>& f) {
    f.Field("mat_suckerPos", &Rope::mat_suckerPos).Field("color_splash", &Rope::color_splash);
}
HOIST_COMPONENT(Rope)

SimRope* Rope::Sim() const { return gameObject().GetComponent<SimRope>(); }
SimRopeCursor* Rope::Cursor() const { return gameObject().GetComponent<SimRopeCursor>(); }

float Rope::RestLength() const {
    SimRope* sim = Sim();
    return sim ? sim->RestLength() : 0.0f;
}

void Rope::ChangeLength(float newRestLength) {
    if (SimRopeCursor* cursor = Cursor())
        cursor->ChangeLength(newRestLength);
    else
        log::Warning(gameObject().Path() + ": Rope has no SimRopeCursor; length unchanged");
}

void Rope::OnCreated() {
    if (!mat_suckerPos) {
        if (auto* renderer = gameObject().GetComponent<MeshRenderer>())
            mat_suckerPos = renderer->Materials().empty() ? nullptr : renderer->Materials()[0];
        if (!mat_suckerPos) mat_suckerPos = std::make_shared<Material>();
    }
    color_ori = mat_suckerPos->color;
    // Until this is set, OnShown and OnHidden do nothing: OnHidden writes color_ori back, which
    // holds the material's real start colour only from here on.
    created_ = true;
    // Starts quiet: the level controller enables it while a lever drives this rope.
    SetEnabled(false);
}

void Rope::OnShown() {
    if (!created_) return;
    StopSequence("WaitPlayCircleAlphaAni");
    StartSequence("WaitPlayCircleAlphaAni", WaitPlayCircleAlphaAni());
}

void Rope::OnHidden() {
    if (!created_ || !mat_suckerPos) return;
    // The fade has to end before the colour is restored, or its next step would write over
    // color_ori.
    tween::Kill(*mat_suckerPos);
    mat_suckerPos->color = color_ori;
    StopSequence("WaitPlayCircleAlphaAni");
}

Co Rope::WaitPlayCircleAlphaAni() {
    // The getter and setter hold a bare pointer, so this reference in the sequence's own frame
    // keeps the material alive while the blink runs.
    MaterialRef mat = mat_suckerPos;
    auto get = [m = mat.get()] { return m->color; };
    auto set = [m = mat.get()](Color c) { m->color = c; };
    for (;;) {
        tween::ColorTo(get, set, color_splash, kBlinkSeconds, mat.get()).SetOwner(this);
        co_await WaitSeconds(kBlinkSeconds);
        tween::ColorTo(get, set, color_ori, kBlinkSeconds, mat.get()).SetOwner(this);
        co_await WaitSeconds(kBlinkSeconds);
    }
}

// [SECTION] RopeControl

void RopeControl::Describe(Fields<RopeControl>& f) {
    f.Field("currentRope", &RopeControl::currentRope).Field("currentRopeCursor", &RopeControl::currentRopeCursor);
}
HOIST_COMPONENT(RopeControl)

// [SECTION] SuckerPos

void SuckerPos::Describe(Fields<SuckerPos>& f) {
    f.Field("color_no", &SuckerPos::color_no)
        .Field("color_yes", &SuckerPos::color_yes)
        .Field("aniTime", &SuckerPos::aniTime)
        .Field("isNeedStop", &SuckerPos::isNeedStop);
    f.Method("ChangeTipColor", &SuckerPos::ChangeTipColor);
}
HOIST_COMPONENT(SuckerPos)

void SuckerPos::OnCreated() {
    mat_suckerPos.clear();
    if (auto* renderer = gameObject().GetComponent<MeshRenderer>()) mat_suckerPos = renderer->Materials();
}

void SuckerPos::OnShown() {
    // The first showing follows creation and keeps the authored colour; a point shown again
    // (after a tool left it, or the target group came back) starts over red.
    if (shownBefore_ && !mat_suckerPos.empty())
        for (const auto& m : mat_suckerPos) m->color = color_no;
    shownBefore_ = true;
    StopSequence("WaitPlayCircleAlphaAni");
    StartSequence("WaitPlayCircleAlphaAni", WaitPlayCircleAlphaAni());
}

void SuckerPos::OnHidden() { StopSequence("WaitPlayCircleAlphaAni"); }

void SuckerPos::ChangeTipColor(bool isToYesColor) {
    Color c = isToYesColor ? color_yes : color_no;
    // A blink still running fades on from this alpha, while the new hue stays.
    c.a = 1;
    for (const auto& m : mat_suckerPos) m->color = c;
}

void SuckerPos::FadeAll(float alpha) {
    for (const auto& m : mat_suckerPos) {
        Material* mat = m.get();
        // Alpha only: a colour change made meanwhile (ChangeTipColor) is kept.
        tween::Float([mat] { return mat->color.a; }, [mat](float a) { mat->color.a = a; }, alpha, aniTime, mat)
            .SetOwner(this);
    }
}

Co SuckerPos::WaitPlayCircleAlphaAni() {
    for (;;) {
        FadeAll(0);
        co_await WaitSeconds(aniTime);
        if (isNeedStop) {
            // The blink ends with the marker in view: a goal that went out with its blink
            // would leave the player steering towards nothing.
            FadeAll(kStoppedAlpha);
            co_return;
        }
        FadeAll(0.8f);
        co_await WaitSeconds(aniTime);
    }
}

// [SECTION] TargetXiPanPos

void TargetXiPanPos::Describe(Fields<TargetXiPanPos>& f) {
    f.Field("offsetHeight", &TargetXiPanPos::offsetHeight);
    f.Method("StopFlash", &TargetXiPanPos::StopFlash);
}
HOIST_COMPONENT(TargetXiPanPos)

void TargetXiPanPos::StopFlash() {
    if (transform().ChildCount() == 0) return;
    for (SuckerPos* marker : transform().GetChild(0)->gameObject().GetComponentsInChildren<SuckerPos>(true))
        marker->isNeedStop = true;
}

}  // namespace hoist
