/*
 * Turns the time since a level's wind rose into a wind vector, and lets that vector push rigid
 * bodies and swing pendulum pivots. The air is calm until the level reaches the chosen state; from
 * then on the wind depends on nothing but the seconds since that moment and the fields. Each frame
 * a Wind moves its clock on, pushes its bodies and shows or hides its gust object. A WindSway
 * reads the same vector, steps its tilt in short sub-steps and writes the result as a world
 * rotation.
 */
#include "level/wind.h"

#include <algorithm>
#include <cmath>

namespace hoist {

using StateType = GameManager::StateType;

namespace {
float Smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}
}  // namespace

// [SECTION] Wind

void Wind::Describe(Fields<Wind>& f) {
    f.Field("direction", &Wind::direction)
        .Field("strength", &Wind::strength)
        .Field("gustStrength", &Wind::gustStrength)
        .Field("gustPeriod", &Wind::gustPeriod)
        .Field("gustSeconds", &Wind::gustSeconds)
        .Field("gustDelay", &Wind::gustDelay)
        .Field("riseSeconds", &Wind::riseSeconds)
        .Field("startOnState", &Wind::startOnState)
        .Field("bodies", &Wind::bodies)
        .Field("showDuringGust", &Wind::showDuringGust);
}
HOIST_COMPONENT(Wind)

float Wind::GustAt(float t) const {
    if (gustStrength <= 0 || gustPeriod <= 0 || gustSeconds <= 0) return 0;
    const float since = t - gustDelay;
    if (since < 0) return 0;
    // With the default delay of 2 s, period of 6 s and gusts of 2 s, t = 9 gives since = 7 and
    // into = 1, halfway through a gust, so the result is 1. At t = 5 into is 3, past the gust, so
    // it is 0.
    const float into = std::fmod(since, gustPeriod);
    if (into >= gustSeconds) return 0;
    const float s = std::sin(kPi * into / gustSeconds);
    return s * s;
}

Vec3 Wind::WindAt(float t) const {
    Vec3 flat{direction.x, 0, direction.z};
    const float size = flat.Length();
    if (size <= 0) return Vec3::Zero();
    const float rise = riseSeconds > 0 ? Smooth(t / riseSeconds) : 1.0f;
    // Dividing by size takes the length of direction out of the result: (3, 0, 4) with strength 2
    // and no gust gives (1.2, 0, 1.6) once the wind has fully risen.
    return flat * (rise * (strength + gustStrength * GustAt(t)) / size);
}

Vec3 Wind::Current() const { return blowing_ ? WindAt(seconds_) : Vec3::Zero(); }

float Wind::Gust() const { return blowing_ ? GustAt(seconds_) : 0.0f; }

void Wind::OnShown() {
    if (!subscribed_) {
        GameManager::GameStateChangeEvent.Add(this, &Wind::HandleGameStateChange);
        subscribed_ = true;
    }
}

void Wind::OnHidden() {
    if (subscribed_) GameManager::GameStateChangeEvent.Remove(this, &Wind::HandleGameStateChange);
    subscribed_ = false;
}

void Wind::OnFirstFrame() {
    const GameManager* gm = GameManager::Instance();
    // The state is read here as well as heard through the event, so a level already in
    // startOnState raises the wind now. Without a manager it also rises at once.
    if (startOnState == StateType::BeforeStart || !gm || gm->GameState() == startOnState) Rise();
    if (showDuringGust) showDuringGust->SetActive(false);
}

void Wind::HandleGameStateChange(StateType state) {
    if (state == startOnState) Rise();
}

void Wind::Rise() {
    // Only the first rise counts: reaching startOnState again must not set the clock back to 0 and
    // shift the beat of the gusts.
    if (blowing_) return;
    blowing_ = true;
    seconds_ = 0;
}

void Wind::OnFrame() {
    if (!blowing_) return;
    const float dt = engine().time().deltaTime;
    seconds_ += dt;
    const Vec3 now = Current();
    // A change of speed of wind × frame time: the same push however many fixed steps the frame took.
    for (const Ref<Rigidbody>& body : bodies)
        if (body && body->IsActiveAndEnabled() && !body->isKinematic) body->AddForce(now * dt, ForceMode::VelocityChange);
    if (showDuringGust) {
        // sin² passes 0.2 about 15% into a gust, so a gust of 2 s shows the object from about 0.3
        // s to 1.7 s.
        const bool gusting = Gust() >= kGustShown;
        if (showDuringGust->ActiveSelf() != gusting) showDuringGust->SetActive(gusting);
    }
}

// [SECTION] WindSway

void WindSway::Describe(Fields<WindSway>& f) {
    f.Field("wind", &WindSway::wind)
        .Field("length", &WindSway::length)
        .Field("response", &WindSway::response)
        .Field("damping", &WindSway::damping)
        .Field("maxAngle", &WindSway::maxAngle)
        .Field("isNeedHoldOutsideLevers", &WindSway::isNeedHoldOutsideLevers);
}
HOIST_COMPONENT(WindSway)

Vec3 WindSway::TiltDegrees() const { return Vec3{tilt_.x, 0, tilt_.y} * kRad2Deg; }

Vec3 WindSway::Offset() const {
    const float angle = std::sqrt(tilt_.x * tilt_.x + tilt_.y * tilt_.y);
    if (angle <= 0) return Vec3::Zero();
    const float reach = length * std::sin(angle) / angle;
    return Vec3{tilt_.x * reach, 0, tilt_.y * reach};
}

void WindSway::Step(Vec3 windNow, float dt) {
    if (length <= 0 || dt <= 0) return;
    const float angle = std::sqrt(tilt_.x * tilt_.x + tilt_.y * tilt_.y);
    const float c = std::cos(angle);
    // g sin|θ| along θ/|θ|; sin|θ|/|θ| is 1 at rest.
    const float pull = angle > 1e-6f ? kGravity * std::sin(angle) / angle : kGravity;
    const Vec2 accel{(response * windNow.x * c - pull * tilt_.x) / length - damping * tiltSpeed_.x,
                     (response * windNow.z * c - pull * tilt_.y) / length - damping * tiltSpeed_.y};
    // Speed first, then tilt with the new speed: stepping both from the old values would feed
    // energy into the swing.
    tiltSpeed_.x += accel.x * dt;
    tiltSpeed_.y += accel.y * dt;
    tilt_.x += tiltSpeed_.x * dt;
    tilt_.y += tiltSpeed_.y * dt;
    const float limit = std::clamp(maxAngle, 0.0f, 85.0f) / kRad2Deg;
    const float now = std::sqrt(tilt_.x * tilt_.x + tilt_.y * tilt_.y);
    if (now > limit && now > 0) {
        // At the stop: no further out, and no speed outwards.
        const Vec2 out{tilt_.x / now, tilt_.y / now};
        tilt_.x = out.x * limit;
        tilt_.y = out.y * limit;
        const float outward = tiltSpeed_.x * out.x + tiltSpeed_.y * out.y;
        // Only the outward part is removed. Speed along the rim or back inwards stays, so the bob
        // can slide round the stop and fall away from it.
        if (outward > 0) {
            tiltSpeed_.x -= out.x * outward;
            tiltSpeed_.y -= out.y * outward;
        }
    }
}

bool WindSway::Swinging() const {
    if (!isNeedHoldOutsideLevers) return true;
    const GameManager* gm = GameManager::Instance();
    if (!gm) return true;
    const StateType s = gm->GameState();
    return s == StateType::BeforeStart || s == StateType::Game || s == StateType::OptionFloor;
}

// Each tilt is laid afresh on this rest pose, so tilts do not pile up from frame to frame.
void WindSway::OnFirstFrame() { restLocal_ = transform().LocalRotation(); }

void WindSway::OnFrame() {
    // While held, tilt and speed keep their values and no rotation is written; the swing later
    // goes on with the motion it had.
    if (!wind || !Swinging()) return;
    const float dt = engine().time().deltaTime;
    // A frame of 0.03 s gives ceil(3.6) = 4 steps of 0.0075 s. A frame of 0 s still counts as one
    // step, which avoids dividing by zero, and Step then returns at once.
    const int steps = std::max(1, static_cast<int>(std::ceil(dt / kMaxStep)));
    const Vec3 now = wind->Current();
    for (int i = 0; i < steps; ++i) Step(now, dt / static_cast<float>(steps));
    Apply();
}

void WindSway::Apply() {
    const float angle = std::sqrt(tilt_.x * tilt_.x + tilt_.y * tilt_.y);
    Quat tilt = Quat::Identity();
    if (angle > 1e-7f) {
        const float s = std::sin(angle) / angle;
        tilt = Quat::FromToRotation(Vec3::Down(), Vec3{tilt_.x * s, -std::cos(angle), tilt_.y * s});
    }
    // Turned on top of what the parent gives it: on a turning boom it still swings downwind.
    const Transform* parent = transform().Parent();
    const Quat rest = (parent ? parent->Rotation() : Quat::Identity()) * restLocal_;
    transform().SetRotation(tilt * rest);
}

}  // namespace hoist
