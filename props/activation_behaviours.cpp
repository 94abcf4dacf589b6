/*
 * Plays delayed reactions on scene objects and moves a sideways strip. The two reaction components
 * start a sequence from a lifecycle hook, wait, check their references again and then hand the
 * motion to tweens, which run on by themselves. The strip is moved by three things, its drift in
 * OnFrame, the pointer and tweens, and isNeedMoveShow decides whether the drift takes part. Its
 * limits are worked out on the first frame, and both the drift and the drag rely on them.
 */
#include "props/activation_behaviours.h"

#include <algorithm>
#include <cmath>

#include "home/home_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/anim/tween.h"
#include "profile/game_data.h"
#include "props/level_effects.h"

namespace hoist {

namespace {
// With no GameData registered, sound counts as switched on.
bool SoundEffectsOn() {
    GameData* profile = GameData::Instance();
    return profile ? profile->IsCanPlaySounEffect() : true;
}
}  // namespace

// [SECTION] BehaviorAfterActive

void BehaviorAfterActive::Describe(Fields<BehaviorAfterActive>& f) {
    f.Field("responseTrans", &BehaviorAfterActive::responseTrans)
        .Field("tarTrans", &BehaviorAfterActive::tarTrans)
        .Field("time_wait", &BehaviorAfterActive::time_wait)
        .Field("time_ani", &BehaviorAfterActive::time_ani)
        .Field("isNeedScale", &BehaviorAfterActive::isNeedScale)
        .Field("isNeedPlayAni", &BehaviorAfterActive::isNeedPlayAni)
        .Field("aniName", &BehaviorAfterActive::aniName)
        .Field("isNeedMove", &BehaviorAfterActive::isNeedMove)
        .Field("isNeedRoate", &BehaviorAfterActive::isNeedRoate)
        .Field("isNeedCircleRotate", &BehaviorAfterActive::isNeedCircleRotate)
        .Field("rotateSpeed", &BehaviorAfterActive::rotateSpeed)
        .Field("isNeedReduceParticleSize", &BehaviorAfterActive::isNeedReduceParticleSize)
        .Field("isNeedHideStr", &BehaviorAfterActive::isNeedHideStr)
        .Field("time_hide_wait", &BehaviorAfterActive::time_hide_wait)
        .Field("isNeedParentIt", &BehaviorAfterActive::isNeedParentIt)
        .Field("isNeedFixIt", &BehaviorAfterActive::isNeedFixIt)
        .Field("isNeedRigiKineFalse", &BehaviorAfterActive::isNeedRigiKineFalse)
        .Field("isNeedRigiKineTrue", &BehaviorAfterActive::isNeedRigiKineTrue)
        .Field("isNeedKillTween", &BehaviorAfterActive::isNeedKillTween)
        .Field("isNeedAddSound", &BehaviorAfterActive::isNeedAddSound)
        .Field("soundClip", &BehaviorAfterActive::soundClip)
        .Field("_audioSource", &BehaviorAfterActive::_audioSource)
        .Field("isNeedCircleSound", &BehaviorAfterActive::isNeedCircleSound)
        .Field("soundVolume", &BehaviorAfterActive::soundVolume)
        .Field("isNeedStopSoundVolume", &BehaviorAfterActive::isNeedStopSoundVolume);
}
HOIST_COMPONENT(BehaviorAfterActive)

void BehaviorAfterActive::OnFirstFrame() {
    if (responseTrans) {
        // The target is activated before the wait, so it is already visible during time_wait.
        if (!responseTrans->gameObject().ActiveSelf()) responseTrans->gameObject().SetActive(true);
        StartSequence("WaitPlayResponseAfterActive", WaitPlayResponseAfterActive());
    }
    if (isNeedReduceParticleSize && responseTrans) {
        for (int i = 0; i < responseTrans->ChildCount(); ++i)
            if (auto* shrink = responseTrans->GetChild(i)->gameObject().GetComponent<EfectControl>())
                shrink->SetEnabled(true);
    }
    // This wait counts from the first frame and not from the end of the reaction. With
    // time_hide_wait 1 and time_wait 2, the object is hidden one second before the reaction steps
    // run.
    if (isNeedHideStr) StartSequence("WaitHide", WaitHide());
    if (isNeedParentIt && responseTrans) responseTrans->SetParent(tarTrans.get(), true);
}

void BehaviorAfterActive::OnFrame() {
    // The flag works from the first frame, but the reaction sets the speed only after time_wait.
    // Until then the object turns at the rotateSpeed stored in the field, which is 0 by default.
    if (isNeedCircleRotate && responseTrans)
        responseTrans->Rotate(Vec3::Up(), rotateSpeed * engine().time().deltaTime, Space::Self);
}

Co BehaviorAfterActive::WaitHide() {
    co_await WaitSeconds(time_hide_wait);
    if (responseTrans) responseTrans->gameObject().SetActive(false);
}

Co BehaviorAfterActive::WaitPlayResponseAfterActive() {
    co_await WaitSeconds(time_wait);
    // The object may have been destroyed during the wait, so the reference is checked again before
    // it is used.
    if (!responseTrans) co_return;
    Transform& me = *responseTrans;
    const bool haveTarget = static_cast<bool>(tarTrans);
    // A missing target skips only the steps that need it. The animator, spin, body and sound steps
    // below still run.
    if ((isNeedScale || isNeedMove || isNeedRoate) && !haveTarget)
        log::Warning("BehaviorAfterActive " + gameObject().Path() + ": tarTrans is not set");
    if (isNeedScale && haveTarget) tween::Scale(me, tarTrans->LocalScale(), time_ani);
    if (isNeedPlayAni)
        if (auto* animator = me.gameObject().GetComponent<Animator>()) animator->SetTrigger(aniName);
    if (isNeedMove && haveTarget) tween::Move(me, tarTrans->Position(), time_ani).SetEase(Ease::Linear);
    if (isNeedRoate && haveTarget) tween::Rotate(me, tarTrans->EulerAngles(), time_ani);
    // A time_ani of 2 gives 180 degrees per second. Zero or less gives a speed of 0, which avoids
    // the division.
    if (isNeedCircleRotate) rotateSpeed = time_ani > 0 ? 360 / time_ani : 0;
    if (isNeedFixIt) {
        // An existing joint is reused, so the object does not get a second one. If the target has
        // no rigid body, connectedBody is left as it was.
        auto* joint = me.gameObject().GetComponent<FixedJoint>();
        if (!joint) joint = me.gameObject().AddComponent<FixedJoint>();
        if (haveTarget)
            if (auto* body = tarTrans->gameObject().GetComponent<Rigidbody>()) joint->connectedBody = body;
    }
    if (auto* body = me.gameObject().GetComponent<Rigidbody>()) {
        if (isNeedRigiKineTrue) body->isKinematic = true;
        if (isNeedRigiKineFalse) body->isKinematic = false;
    }
    // This comes after the tween steps, so a scale, move or turn started above in the same
    // reaction is cancelled too.
    if (isNeedKillTween) tween::Kill(me, false);
    if (isNeedAddSound && SoundEffectsOn()) {
        auto* source = me.gameObject().AddComponent<AudioSource>();
        // Loop, volume and clip are set before Play, so the sound starts with its final settings.
        source->SetLoop(isNeedCircleSound);
        source->SetVolume(soundVolume);
        source->SetClip(soundClip);
        source->Play();
        _audioSource = source;
    }
    if (isNeedStopSoundVolume)
        if (auto* source = me.gameObject().GetComponent<AudioSource>()) source->Stop();
}

// [SECTION] WatchEvent

void WatchEvent::Describe(Fields<WatchEvent>& f) {
    f.Field("ani", &WatchEvent::ani)
        .Field("ani_cameraWatch", &WatchEvent::ani_cameraWatch)
        .Field("ani_click", &WatchEvent::ani_click)
        .Field("ani_default", &WatchEvent::ani_default)
        .Field("isNeedPlayerSpecificAni", &WatchEvent::isNeedPlayerSpecificAni)
        .Field("responseTrans", &WatchEvent::responseTrans)
        .Field("tarTrans", &WatchEvent::tarTrans)
        .Field("time_wait", &WatchEvent::time_wait)
        .Field("time_ani", &WatchEvent::time_ani)
        .Field("isNeedPlayAni", &WatchEvent::isNeedPlayAni)
        .Field("aniName", &WatchEvent::aniName)
        .Field("isNeedMove", &WatchEvent::isNeedMove)
        .Field("isNeedRoate", &WatchEvent::isNeedRoate)
        .Field("pos_init", &WatchEvent::pos_init)
        .Field("rota_init", &WatchEvent::rota_init);
    f.Method("PlayCameraWatchAni", &WatchEvent::PlayCameraWatchAni);
}
HOIST_COMPONENT(WatchEvent)

void WatchEvent::Trigger(const std::string& name) {
    if (ani && !name.empty()) ani->SetTrigger(name);
}

void WatchEvent::OnShown() {
    if (!responseTrans) return;
    // The pose is taken before the sequence starts, so it is the one from before this showing's
    // move or turn. OnHidden puts the object back to it.
    pos_init = responseTrans->Position();
    rota_init = responseTrans->Rotation();
    remembered_ = true;
    StartSequence("WaitPlayResponseAfterActive", WaitPlayResponseAfterActive());
}

void WatchEvent::OnFirstFrame() { Trigger(ani_default); }

void WatchEvent::OnHidden() {
    // Without remembered_, hiding a component whose OnShown found no responseTrans could throw the
    // object to a pose that was never recorded.
    if (!remembered_ || !responseTrans) return;
    // A reaction still under way would carry on moving it after the reset.
    StopSequence("WaitPlayResponseAfterActive");
    tween::Kill(*responseTrans, false);
    responseTrans->SetPositionAndRotation(pos_init, rota_init);
}

Co WatchEvent::WaitPlayResponseAfterActive() {
    co_await WaitSeconds(time_wait);
    if (!responseTrans) co_return;
    Transform& me = *responseTrans;
    // The trigger comes before the target check, so the animation plays even when a missing
    // tarTrans ends the sequence below.
    if (isNeedPlayAni && !aniName.empty())
        if (auto* animator = me.gameObject().GetComponent<Animator>()) animator->SetTrigger(aniName);
    if ((isNeedMove || isNeedRoate) && !tarTrans) {
        log::Warning("WatchEvent " + gameObject().Path() + ": tarTrans is not set");
        co_return;
    }
    if (isNeedMove) tween::Move(me, tarTrans->Position(), time_ani).SetEase(Ease::Linear);
    if (isNeedRoate) tween::Rotate(me, tarTrans->EulerAngles(), time_ani);
}

void WatchEvent::PlayCameraWatchAni() { Trigger(ani_cameraWatch); }

void WatchEvent::OnPointerDown(const PointerEvent& e) {
    Trigger(ani_click);
    if (HomeManager* home = HomeManager::Instance())
        home->OnPointerDown(e);
    else
        log::Warning("WatchEvent " + gameObject().Path() + ": no HomeManager in this scene takes the press");
}

void WatchEvent::OnPointerUp(const PointerEvent& e) {
    // A missing HomeManager was already logged by the press, so the release stays quiet.
    if (HomeManager* home = HomeManager::Instance()) home->OnPointerUp(e);
}

// [SECTION] MyKindsOfEvent

void MyKindsOfEvent::Describe(Fields<MyKindsOfEvent>& f) {
    f.Field("m_RT", &MyKindsOfEvent::m_RT)
        .Field("lastPos", &MyKindsOfEvent::lastPos)
        .Field("xLimit", &MyKindsOfEvent::xLimit)
        .Field("moveSpeed", &MyKindsOfEvent::moveSpeed)
        .Field("isNeedMoveShow", &MyKindsOfEvent::isNeedMoveShow)
        .Field("selfMoveSpeed", &MyKindsOfEvent::selfMoveSpeed)
        .Field("xLimt_self", &MyKindsOfEvent::xLimt_self);
    f.Method("ResetToZeroPos", &MyKindsOfEvent::ResetToZeroPos);
}
HOIST_COMPONENT(MyKindsOfEvent)

RectTransform* MyKindsOfEvent::Strip() const {
    // Pointer events may ask for the strip while m_RT is unset, so the component's own transform
    // stands in. The result is null if that is not a RectTransform.
    if (m_RT) return m_RT.get();
    return dynamic_cast<RectTransform*>(&transform());
}

void MyKindsOfEvent::OnFirstFrame() {
    if (!m_RT) m_RT = dynamic_cast<RectTransform*>(&transform());
    const Device& device = engine().device();
    // Both sizes are cast first, since an integer division would drop the fraction. On a 1536 x
    // 2048 screen r is 1.333 and the visible width is 1080 * 1.7778 / 1.3333 = 1440. A strip 2000
    // wide then gets xLimit (2000 - 1440) / 2 = 280 and a drift limit of 252.
    const float r = static_cast<float>(device.screenHeight) / static_cast<float>(device.screenWidth);
    const float visible = r > kReferenceAspect ? kReferenceWidth : kReferenceWidth * kReferenceAspect / r;
    const float width = m_RT ? m_RT->Width() : 0;
    // A strip no wider than the screen has nowhere to go: a negative limit would make the
    // clamps below throw it from one side to the other.
    xLimit = std::max(0.0f, (width - visible) * 0.5f);
    // The sign of selfMoveSpeed is the drift direction, so flipping it in half of the cases picks
    // the side at random.
    if (engine().random().Value() < 0.5f) selfMoveSpeed = -selfMoveSpeed;
    xLimt_self = 0.9f * xLimit;
    StartSequence("WaitStartMove", WaitStartMove());
}

Co MyKindsOfEvent::WaitStartMove() {
    // This timer runs once. A drag released before it ends has its drift switched off here, while
    // one released later drifts with no time limit until the next drag or SetPosToSomeImagePos.
    co_await WaitSeconds(kDriftSeconds);
    isNeedMoveShow = false;
}

void MyKindsOfEvent::OnFrame() {
    if (!isNeedMoveShow) return;
    Transform& t = transform();
    t.Translate(Vec3::Right() * (selfMoveSpeed * engine().time().deltaTime), Space::Self);
    const float x = t.LocalPosition().x;
    // A step past the limit is set back exactly onto it before the direction turns. With a limit
    // of 0, one of the two branches applies at every x, so the strip is held at the centre.
    if (x >= xLimt_self) {
        t.SetLocalPosition({xLimt_self, 0, 0});
        selfMoveSpeed = -selfMoveSpeed;
    } else if (x <= -xLimt_self) {
        t.SetLocalPosition({-xLimt_self, 0, 0});
        selfMoveSpeed = -selfMoveSpeed;
    }
}

Vec3 MyKindsOfEvent::PointerWorld(const PointerEvent& e) const {
    if (RectTransform* rt = Strip())
        if (auto p = rt->ScreenToWorld(e.position)) return *p;
    return {e.position.x, e.position.y, 0};
}

void MyKindsOfEvent::OnBeginDrag(const PointerEvent& e) {
    // The drift and a running spring-back would both move the strip against the finger, so both
    // end before the drag takes its first reference point.
    isNeedMoveShow = false;
    tween::Kill(transform(), false);
    lastPos = PointerWorld(e);
}

void MyKindsOfEvent::OnDrag(const PointerEvent& e) {
    const Vec3 p = PointerWorld(e);
    Transform& t = transform();
    // Only the pointer's sideways step since the last event counts. From lastPos.x 100 to 130 the
    // strip moves 30 to the right in world space, while the limits below apply to its local x.
    t.Translate(Vec3::Right() * (p.x - lastPos.x), Space::World);
    const float x = t.LocalPosition().x;
    if (x < -xLimit)
        t.SetLocalPosition({-xLimit, 0, 0});
    else if (x > xLimit)
        t.SetLocalPosition({xLimit, 0, 0});
    // Updated even when the strip is held at a limit, so it follows at once when the finger turns
    // back, without first covering the distance it overshot.
    lastPos = p;
}

void MyKindsOfEvent::OnEndDrag(const PointerEvent& e) {
    isNeedMoveShow = true;
    lastPos = PointerWorld(e);
    TweenToCentre();
}

void MyKindsOfEvent::TweenToCentre() {
    const float x = transform().LocalPosition().x;
    // The duration grows with the distance, which keeps the speed constant: from x = -250 at 500
    // units per second it takes 0.5 s. A moveSpeed of 0 or less gives a duration of 0.
    const float seconds = moveSpeed > 0 ? std::fabs(x) / moveSpeed : 0;
    tween::LocalMoveX(transform(), 0, seconds);
}

void MyKindsOfEvent::SetPosToSomeImagePos(Transform& image) {
    // The strip moves opposite to the picture's offset. With xLimit 280, a picture at 200 gives
    // -200, and one at 350 gives -280, so it stops short of the centre. std::clamp needs xLimit to
    // be 0 or more, which OnFirstFrame ensures.
    const float x = std::clamp(-image.LocalPosition().x, -xLimit, xLimit);
    tween::LocalMoveX(transform(), x, kCentreImageSeconds);
    // The drift would otherwise keep changing the x that the tween is setting.
    isNeedMoveShow = false;
}

void MyKindsOfEvent::ResetToZeroPos() {
    isNeedMoveShow = true;
    TweenToCentre();
}

}  // namespace hoist
