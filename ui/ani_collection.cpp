/*
 * Animates layout elements in two ways: per-frame motion in OnFrame, switched by flags, and tweens
 * or timed sequences that run by themselves once started. In AniCollection, OnShown prepares the
 * kind picked by aniType by raising a flag or starting a sequence, and OnFrame then moves whatever
 * the flags allow, so several motions can run at once. Setup that finds an unusable time or too
 * few images logs an error and starts nothing. AniCollect2 waits in a sequence that raises
 * isCanRotate, after which its OnFrame rocks the object.
 */
#include "ui/ani_collection.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/core/log.h"

namespace hoist {

namespace {

// Opacity tween of an image; it dies with the image and with its owner.
Tween FadeImage(Image& image, float to, float seconds, const Component* owner) {
    // The closures hold a Ref, so a tween step that runs after the image is destroyed reads 0 and
    // writes nothing.
    Ref<Image> ref(&image);
    return tween::Float([ref] { return ref ? ref->Alpha() : 0.0f; },
                        [ref](float a) {
                            if (ref) ref->SetAlpha(a);
                        },
                        to, seconds, &image)
        .SetOwner(owner);
}

// The chase's opacity for image i at step m: 1 for the leading dot, 0.2 less per dot away from it.
float ChaseOpacity(int step, int index) {
    // At step 2 the four images get 0.6, 0.8, 1 and 0.8: index 0 gives x = 1.4, folded back to 2 -
    // 1.4 = 0.6. Steps and indices of 0 to 3 keep the result between 0.4 and 1.
    float x = 1 + 0.2f * static_cast<float>(step - index);
    return x > 1 ? 2 - x : x;
}

}  // namespace

// [SECTION] AniCollection

void AniCollection::Describe(Fields<AniCollection>& f) {
    f.Field("aniType", &AniCollection::aniType)
        .Field("aniSpeed", &AniCollection::aniSpeed)
        .Field("isCanPlayAni", &AniCollection::isCanPlayAni)
        .Field("fadeAniTime", &AniCollection::fadeAniTime)
        .Field("barTrans", &AniCollection::barTrans)
        .Field("barAniAllTime", &AniCollection::barAniAllTime)
        .Field("isCanPlayShakeBarAni", &AniCollection::isCanPlayShakeBarAni)
        .Field("rotatePointTrans", &AniCollection::rotatePointTrans)
        .Field("isCircleAppendMove", &AniCollection::isCircleAppendMove)
        .Field("isCircleAppendMove_toRight", &AniCollection::isCircleAppendMove_toRight)
        .Field("circleMoveSpeed", &AniCollection::circleMoveSpeed)
        .Field("circleTransList", &AniCollection::circleTransList)
        .Field("interval", &AniCollection::interval)
        .Field("tarPosX", &AniCollection::tarPosX)
        .Field("scaleTime", &AniCollection::scaleTime);
    f.Method("StartScaleAni", &AniCollection::StartScaleAni)
        .Method("StartScaleAni_Auto", &AniCollection::StartScaleAni_Auto)
        .Method("ScaleAni", &AniCollection::ScaleAni);
}

void AniCollection::OnShown() {
    switch (aniType) {
        case AniType::Rotate: isCanPlayAni = true; break;
        case AniType::Fade: StartFade(); break;
        case AniType::ShakeBar: StartShakeBar(); break;
        case AniType::RotateBar: StartRotateBar(); break;
        case AniType::FadeListAni: StartFadeList(); break;
        case AniType::AutoScaleAni: StartScaleAni_Auto(0.1f); break;
        case AniType::SkeleFadeAni:
        case AniType::AppendCircle:
        case AniType::ScaleAni: break;
    }
}

void AniCollection::OnHidden() {
    // Pending waits end here, so a hidden object does not begin breathing later. The blink in se
    // is not killed here; the next StartFade does that before it builds a new one.
    StopAllSequences();
    if (sequence_scale) sequence_scale.Kill();
}

void AniCollection::OnFrame() {
    const float dt = engine().time().deltaTime;
    if (isCircleAppendMove) MoveCircleStrip(dt);
    if (isCanPlayAni) transform().Rotate(Vec3::Forward(), aniSpeed * dt, Space::Self);
    if (isCanPlayShakeBarAni) MoveMarker(dt);
}

void AniCollection::StartFade() {
    // The blink of an earlier showing would otherwise go on fighting the new one.
    if (se) se.Kill();
    fade_image = Ref<Image>(gameObject().GetComponent<Image>());
    if (!fade_image) return;
    if (fadeAniTime <= 0) {
        log::Error(gameObject().Path() + ": AniCollection.fadeAniTime is " + std::to_string(fadeAniTime) +
                   "; a blink needs a time above 0");
        return;
    }
    se = tween::NewSequence();
    se.Append(FadeImage(*fade_image, 0, fadeAniTime, this))
        .Append(FadeImage(*fade_image, 1, fadeAniTime, this))
        .SetLoops(-1)
        .SetOwner(this);
}

void AniCollection::StartShakeBar() {
    if (!barTrans) {
        log::Error(gameObject().Path() + ": AniCollection.barTrans is not set; ShakeBar needs the marker");
        return;
    }
    RectTransform* parent = barTrans->ParentRect();
    barParentWidth = parent ? parent->Width() : 0;
    Vec3 p = barTrans->LocalPosition();
    barTrans->SetLocalPosition({0, p.y, p.z});
    // The speed divides by the sweep time: a zero or negative time leaves the marker still.
    if (barAniAllTime <= 0) {
        log::Error(gameObject().Path() + ": AniCollection.barAniAllTime is " + std::to_string(barAniAllTime) +
                   "; the marker only moves with a time above 0");
        barMoveSpeed = 0;
        isCanPlayShakeBarAni = false;
        return;
    }
    barMoveSpeed = barParentWidth / barAniAllTime / 200;
    isCanPlayShakeBarAni = true;
}

void AniCollection::StartRotateBar() {
    if (!barTrans || !rotatePointTrans) {
        log::Error(gameObject().Path() +
                   ": AniCollection: RotateBar needs barTrans (the marker) and rotatePointTrans (its pivot)");
        return;
    }
    barTrans->SetLocalPosition(Vec3::Zero());
    // RotateAround adds to the present pose, so position and rotation are cleared first; otherwise
    // each showing would put the marker another 45 degrees further round.
    barTrans->SetLocalRotation(Quat::Identity());
    barTrans->RotateAround(rotatePointTrans->Position(), Vec3::Forward(), 45);
    if (barAniAllTime <= 0) {
        log::Error(gameObject().Path() + ": AniCollection.barAniAllTime is " + std::to_string(barAniAllTime) +
                   "; the marker only moves with a time above 0");
        rotateSpeed = 0;
        isCanPlayShakeBarAni = false;
        return;
    }
    // One sweep is 90 degrees. With barAniAllTime 2 the speed is -45 degrees per second, which
    // takes the marker from its start at 45 to -45 in 2 s.
    rotateSpeed = -90 / barAniAllTime;
    isCanPlayShakeBarAni = true;
}

void AniCollection::MoveMarker(float dt) {
    if (!barTrans) return;
    if (aniType == AniType::RotateBar) {
        if (!rotatePointTrans) return;
        barTrans->RotateAround(rotatePointTrans->Position(), Vec3::Forward(), rotateSpeed * dt);
        // The angle is read as 0 to 360, so -45 shows up as 315. Values between 45 and 180 lie
        // past one end, those between 180 and 315 past the other.
        float z = barTrans->LocalEulerAngles().z;
        if ((z > 45 && z < 180) || (z > 180 && z <= 315)) rotateSpeed = -rotateSpeed;
    } else if (aniType == AniType::ShakeBar) {
        barTrans->Translate(Vec3::Right() * (barMoveSpeed * dt), Space::Self);
        Vec3 p = barTrans->LocalPosition();
        if (p.x > barParentWidth) {
            // Putting the marker back on the edge before reversing keeps an overshoot from
            // counting twice. At width 400, x = 403 returns to 400, so a short next frame cannot
            // find it still outside and flip the direction again.
            barTrans->SetLocalPosition({barParentWidth, p.y, p.z});
            barMoveSpeed = -barMoveSpeed;
        } else if (p.x < 0) {
            barTrans->SetLocalPosition({0, p.y, p.z});
            barMoveSpeed = -barMoveSpeed;
        }
    }
}

void AniCollection::MoveCircleStrip(float dt) {
    for (const Ref<Transform>& t : circleTransList)
        if (t) t->Translate(Vec3::Left() * (circleMoveSpeed * dt), Space::Self);
    const std::size_t n = circleTransList.size();
    for (std::size_t i = 0; i < n; ++i) {
        Transform* element = circleTransList[i].get();
        Transform* next = circleTransList[(i + 1) % n].get();
        if (!element || !next) continue;
        // The new place is measured from the neighbour, not from tarPosX, so an overshoot opens no
        // gap: with interval 14.81, an element at -15 whose neighbour is at -0.19 lands at 14.62.
        // The last entry's neighbour is the first. isCircleAppendMove_toRight only picks the test
        // and the side; the sign of circleMoveSpeed decides the travel direction.
        Vec3 nextPos = next->LocalPosition();
        float x = element->LocalPosition().x;
        if (isCircleAppendMove_toRight) {
            if (x >= tarPosX) element->SetLocalPosition({nextPos.x - interval, nextPos.y, nextPos.z});
        } else if (x <= tarPosX) {
            element->SetLocalPosition({nextPos.x + interval, nextPos.y, nextPos.z});
        }
    }
}

void AniCollection::StartFadeList() {
    isNeedPlayFadeListAni = true;
    // Emptied first so that a second showing does not list the same images twice. Children without
    // an Image are skipped, and the chase uses the first four found.
    progressPointList.clear();
    Transform& self = transform();
    for (int i = 0; i < self.ChildCount(); ++i)
        if (Image* image = self.GetChild(i)->gameObject().GetComponent<Image>())
            progressPointList.emplace_back(image);
    if (static_cast<int>(progressPointList.size()) < kFadeListImages) {
        log::Error(gameObject().Path() + ": AniCollection: FadeListAni needs " + std::to_string(kFadeListImages) +
                   " child images, found " + std::to_string(progressPointList.size()) + "; the dots stay as they are");
        return;
    }
    StartSequence("FadeListAni", FadeListAni());
}

Co AniCollection::FadeListAni() {
    int step = 0;
    for (;;) {
        for (int i = 0; i < kFadeListImages && i < static_cast<int>(progressPointList.size()); ++i)
            if (Image* image = progressPointList[i].get()) FadeImage(*image, ChaseOpacity(step, i), 0.05f, this);
        co_await WaitSeconds(0.2);
        // The stop flag is looked at only after step 3, so a chase told to stop still finishes its
        // pass of four 0.2 s steps.
        if (++step > 3) {
            step = 0;
            if (!isNeedPlayFadeListAni) co_return;
        }
    }
}

void AniCollection::StartScaleAni(float waitTime) {
    SetEnabled(true);
    StartSequence("WaitScaleAni", WaitScaleAni(waitTime));
}

void AniCollection::StartScaleAni_Auto(float waitTime) {
    // Growth and wait last equally long, so ScaleAni takes over at about 1.05 and its Kill removes
    // whatever is left of this tween.
    tween::Scale(transform(), 1.05f, waitTime).SetOwner(this);
    StartSequence("WaitScaleAni", WaitScaleAni(waitTime));
}

Co AniCollection::WaitScaleAni(float waitTime) {
    co_await WaitSeconds(waitTime);
    ScaleAni();
}

void AniCollection::ScaleAni() {
    // Both kills come before the check of scaleTime, so a refused call still ends the earlier
    // animation. Without them two loops would set the same scale.
    tween::Kill(transform());
    if (sequence_scale) sequence_scale.Kill();
    if (scaleTime <= 0) {
        // A loop of zero length would restart forever within one frame.
        log::Error(gameObject().Path() + ": AniCollection.scaleTime is " + std::to_string(scaleTime) +
                   "; the breathing loop needs a time above 0");
        return;
    }
    Transform& t = transform();
    sequence_scale = tween::NewSequence();
    sequence_scale.Append(tween::Scale(t, 0.95f, scaleTime))
        .Append(tween::Scale(t, 1.05f, scaleTime))
        .SetLoops(-1)
        .SetOwner(this);
}

float AniCollection::GetPercent() {
    // Stopping first keeps the marker at the spot that is reported. For ShakeBar, x = 300 in a
    // width of 400 gives 0.75; for RotateBar, a swing to -30 degrees gives 330. A missing marker
    // or a zero bar width gives 0.
    isCanPlayShakeBarAni = false;
    if (!barTrans) return 0;
    if (aniType == AniType::ShakeBar) return barParentWidth > 0 ? barTrans->LocalPosition().x / barParentWidth : 0;
    return barTrans->LocalEulerAngles().z;
}

HOIST_COMPONENT(AniCollection)

// [SECTION] AniCollect2

void AniCollect2::Describe(Fields<AniCollect2>& f) {
    f.Field("rotateSpeed", &AniCollect2::rotateSpeed)
        .Field("max_y", &AniCollect2::max_y)
        .Field("sigh", &AniCollect2::sigh)
        .Field("isCanRotate", &AniCollect2::isCanRotate);
}

void AniCollect2::OnFirstFrame() {
    // OnFrame does nothing until this reference is set. A layout that sets isCanRotate itself gets
    // the rocking without the delay.
    trans_self = Ref<Transform>(&transform());
    StartSequence("WaitAllowRotate", WaitAllowRotate());
}

Co AniCollect2::WaitAllowRotate() {
    co_await WaitSeconds(kStartDelay);
    isCanRotate = true;
}

void AniCollect2::OnFrame() {
    if (!isCanRotate || !trans_self) return;
    trans_self->Rotate(Vec3::Up(), rotateSpeed * engine().time().deltaTime * sigh, Space::World);
    float y = trans_self->LocalEulerAngles().y;
    // Folds 0 to 360 into -180 to 180, so 334 becomes -26 and passes a limit of -25. The direction
    // is then assigned, not negated, so several frames beyond the limit still steer back inside.
    if (y > 180) y -= 360;
    if (y > max_y)
        sigh = -1;
    else if (y < -max_y)
        sigh = 1;
}

HOIST_COMPONENT(AniCollect2)

}  // namespace hoist
