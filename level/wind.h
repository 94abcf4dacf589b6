#pragma once
// Wind over a level: a steady breeze with gusts that come and go on a fixed beat, and what it
// moves. A Wind pushes the dynamic bodies it lists (a crane's frame, a loose load) and drives
// every WindSway that names it: a pivot that swings what hangs under it as a pendulum would in
// that wind (the load a crane carries rigidly in a Plane level, a windsock, a flag).
//
//   {"name": "Wind", "components": [{"type": "Wind", "direction": [1, 0, 0], "strength": 1.5,
//     "gustStrength": 4, "gustPeriod": 5, "gustSeconds": 2, "startOnState": "OptionFloor"}]}
//   {"name": "Hook", "components": [{"type": "WindSway", "wind": "/Wind", "length": 2.6,
//     "isNeedHoldOutsideLevers": true}], "children": [ ...the load, 2.6 units below... ]}
//
// The wind (an acceleration, units/s², along `direction` in the ground plane):
//   W(t) = rise(t) × (strength + gustStrength × gust(t))
// with t the seconds since it rose (the first time the level reached `startOnState`), rise(t)
// going smoothly from 0 to 1 over `riseSeconds`, and gust(t) 0 until `gustDelay`, then one
// smooth gust (sin², peak 1 halfway) of `gustSeconds` at the start of every `gustPeriod`. No
// random numbers: the same level plays the same gusts at the same moments, so a player can
// learn their beat and a replay plays them again.
//
// A WindSway keeps the pendulum's tilt θ (a horizontal vector, radians) and steps it with the
// frame in sub-steps of at most 1/120 s:
//   θ'' = (response × W × cos|θ| − g × sin|θ| × θ/|θ|) / length − damping × θ'
// so it settles where tan|θ| = response × |W| / g, the bob hanging that far downwind, and
// swings about that as gusts come and go. Its own rotation is turned by θ about the horizontal
// axis across the wind, on top of the rotation its parent gives it: a pivot on a turning crane
// boom still swings downwind. With isNeedHoldOutsideLevers it swings only while the player has
// the controls (before the start, attaching, the lever phase) and holds its tilt otherwise (put-
// downs, the outcome), where the level moves the load itself.
//
// A crane or Plane level whose load the wind moves judges its marker every frame of the lever
// phase, the lever held or not (GameManager::isNeedJudgeTargetAlways; the validator asks for it),
// so the marker's light always says where the load is now.
//
// Sections: [SECTION] Wind, [SECTION] WindSway.

#include <vector>

#include "level/game_manager.h"
#include "platform/core/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/physics/physics.h"

namespace hoist {

// [SECTION] Wind

class Wind : public Component {
public:
    Vec3 direction{1, 0, 0};       ///< where it blows to (world; only x and z count; not zero)
    float strength = 0;            ///< the steady breeze (units/s², >= 0)
    float gustStrength = 0;        ///< added at the peak of a gust (units/s², >= 0)
    float gustPeriod = 6;          ///< seconds from the start of one gust to the next (> 0)
    float gustSeconds = 2;         ///< how long a gust lasts (s, 0 .. gustPeriod)
    float gustDelay = 2;           ///< seconds from the rise to the first gust (>= 0)
    float riseSeconds = 1;         ///< seconds the wind takes to rise from calm (>= 0)
    /// The wind rises the first time the level reaches this state (BeforeStart: at scene start).
    GameManager::StateType startOnState = GameManager::StateType::BeforeStart;
    std::vector<Ref<Rigidbody>> bodies;  ///< dynamic bodies it pushes (kinematic ones it leaves alone)
    Ref<GameObject> showDuringGust;      ///< shown while a gust blows (a fifth of its peak or more), else hidden

    static constexpr float kGustShown = 0.2f;  ///< share of a gust's peak from which showDuringGust is up

    static void Describe(Fields<Wind>& f);

    /// The wind now (units/s², horizontal); zero before it rose.
    Vec3 Current() const;
    /// How far into a gust it is now: 0 between gusts, 1 at a gust's peak.
    float Gust() const;
    /// True once the wind has risen.
    bool IsBlowing() const { return blowing_; }
    /// Seconds since it rose (0 before).
    float Seconds() const { return seconds_; }
    /// gust(t) of the formula above, for `t` seconds since the rise.
    float GustAt(float t) const;
    /// W(t) of the formula above (units/s², horizontal).
    Vec3 WindAt(float t) const;

protected:
    void OnShown() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnHidden() override;

private:
    void HandleGameStateChange(GameManager::StateType state);
    void Rise();
    bool subscribed_ = false;
    bool blowing_ = false;
    float seconds_ = 0;
};

// [SECTION] WindSway

class WindSway : public Component {
public:
    Ref<Wind> wind;                ///< the wind that swings it
    float length = 1;              ///< pivot to the centre of what hangs under it (units, > 0)
    float response = 1;            ///< share of the wind it feels (a light sock more than a heavy load; >= 0)
    float damping = 0.8f;          ///< how fast a swing dies away (1/s, >= 0)
    float maxAngle = 60;           ///< the largest tilt (degrees, 0 .. 85)
    bool isNeedHoldOutsideLevers = false;  ///< swing only while the player has the controls

    static constexpr float kGravity = 9.81f;   ///< units/s²
    static constexpr float kMaxStep = 1.0f / 120;  ///< the longest sub-step (s)

    static void Describe(Fields<WindSway>& f);

    /// The tilt now: a horizontal vector along the swing, its length the angle in degrees.
    Vec3 TiltDegrees() const;
    /// Where the bob hangs now relative to its rest place (world units, horizontal).
    Vec3 Offset() const;
    /// One step of the pendulum under `windNow` (units/s²) over `dt` seconds; no pose is set.
    void Step(Vec3 windNow, float dt);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    bool Swinging() const;
    void Apply();
    Vec2 tilt_;        // radians, x and z
    Vec2 tiltSpeed_;   // radians per second
    Quat restLocal_ = Quat::Identity();
};

}  // namespace hoist
