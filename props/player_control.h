#pragma once
// A character of a crane level: it waits where the frame or clamp picks it up, walks into the
// seat, rides along and walks out at the end. The level controller (GameManager) plays its
// animations and switches its physics during the put-down sequences; while it is armed
// (isNeedCheckFail) a touch of the frame (tag "kuang") or of a death zone (tag "Death") fails
// the level, once per arming.
//
//   Character object:  Rigidbody (kinematic) + a collider (trigger) + PlayerControl, tag "Player"
//                      an Animator on it or below it, with the triggers "tri_idle", "tri_walk",
//                      "tri_win_1" and "tri_win_2"
//
// Scene file: {"type": "PlayerControl", "ani": "/Island/Player/Look"}

#include "level/fail_reason.h"
#include "platform/anim/animator.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/physics/physics.h"

namespace hoist {

class PlayerControl : public Component {
public:
    /// Animation kinds of PlayAni.
    enum class AniType { Idle = 0, Walk = 1, Win1 = 2, Win2 = 3, None = 4 };

    Ref<Animator> ani;             ///< the character's animator; found on the first frame when empty
    bool isNeedCheckFail = false;  ///< armed: touching the frame or a death zone fails the level

    static void Describe(Fields<PlayerControl>& f);

    /// Sets the animator trigger of `type` ("tri_idle", "tri_walk", "tri_win_1", "tri_win_2");
    /// nothing for None or without an animator.
    void PlayAni(AniType type);
    /// Multiplies the animator's playback speed by `speed` (finds the animator first if needed).
    void SpeedAnimator(float speed);
    /// Kinematic body, trigger collider: carried by its parent, touching only as a sensor.
    void DisableRigiAndCollider();
    /// Dynamic body, solid collider: falls and collides.
    void EnableRigiAndCollider();
    /// A kinematic character let go above the ground (out of a clamp) steps down onto the first
    /// solid collider under its feet that is neither its own nor part of `left` (what it was
    /// let go from), within kSetDownReach units, over `seconds`; where nothing is there it stays.
    void SetDownOnGround(const Transform* left, float seconds);
    static constexpr float kSetDownReach = 3;  ///< units below the feet that are looked at

    /// The animator trigger of an animation kind; "" for None.
    static const char* TriggerName(AniType type);
    /// The kind of the last "Death" object it touched, armed or not (None: none yet).
    FailReason LastHazard() const { return lastHazard_; }

protected:
    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Animator* FindAnimator();
    void ReportFailure(FailReason reason);
    FailReason lastHazard_ = FailReason::None;
};

}  // namespace hoist

HOIST_ENUM_VALUES(hoist::PlayerControl::AniType, {"Idle", 0}, {"Walk", 1}, {"Win1", 2}, {"Win2", 3}, {"None", 4})
