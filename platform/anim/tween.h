#pragma once
// Tweens: a value driven from where it is to where it should be over a number of seconds,
// shaped by an ease. Moves, turns and scales of transforms, and any float, int, colour or 2D
// value reached through a getter and a setter (material colours, image alpha, fill amounts,
// UI positions are thin wrappers over those).
//
//   tween::LocalMove(floor, Vec3::Zero(), 1.0f);                       // default ease
//   tween::Scale(button, 1.0f, 0.1f).SetDelay(2).SetEase(Ease::OutBack).SetUpdate(true);
//   TweenSequence breathe = tween::NewSequence();
//   breathe.Append(tween::Scale(t, 0.95f, 0.5f)).Append(tween::Scale(t, 1.05f, 0.5f)).SetLoops(-1);
//
// How a tween plays (TweenService advances them once per frame, after the per-frame work and
// the timed sequences, in creation order):
// - A new tween first advances in the next tween step: the one of this frame when made in
//   per-frame work, the next frame's when made inside a tween callback.
// - Its clock is scaled game time, or real time with SetUpdate(true) (it keeps moving at time
//   scale 0). Its delay counts on the same clock.
// - Start values are read when it starts, after its delay, not when it is made.
// - At the end the end value is set exactly (whatever the ease), then OnComplete runs.
// - Kill(false) stops it where it is, with no end value and no OnComplete; Kill(true) jumps to
//   the end value and runs OnComplete (and OnStart first if it had not started yet).
// - Quiet death: once its target (the Transform, or the object given as target) or its owner is
//   destroyed it stops at its next step, with no callback. It keeps playing on an inactive
//   object. Callbacks may create, kill and destroy anything, their own tween and target too.
// - When a scene is unloaded, every tween and sequence with neither a target nor an owner is
//   killed quietly: its setter most likely points into that scene. Give a tween that must
//   outlive the scene an owner (or target) on a kept object.
//
// Sections: [SECTION] Eases, [SECTION] Tween handle, [SECTION] Tween sequences,
//           [SECTION] Service, [SECTION] Makers.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/curve.h"
#include "platform/engine/engine.h"
#include "platform/core/math.h"
#include "platform/engine/scene.h"

namespace hoist {

// [SECTION] Eases

/// Shape of a tween's progress over its duration. The Back eases overshoot (about 10%).
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InBack, OutBack, InOutBack,
};

/// The ease of every tween that names none, across the whole game.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Eased progress for t in [0, 1] (clamped): exactly 0 at 0 and 1 at 1; Back eases leave [0, 1].
float EaseValue(Ease ease, float t);

namespace detail {
struct Player;
struct TweenState;
struct SequenceState;
}  // namespace detail

// [SECTION] Tween handle

/// Handle to one tween; copies share it. An empty handle (default-made) ignores every call.
/// Setters return the handle for chaining and belong right after making the tween (a delay
/// set after the tween started, or after it joined a sequence, has no effect).
class Tween {
public:
    Tween() = default;

    /// Seconds (>= 0) on the tween's clock before it starts.
    Tween& SetDelay(float seconds);
    /// Named ease (default kDefaultEase).
    Tween& SetEase(Ease ease);
    /// Designer curve: value = curve.Evaluate(elapsed / duration); it should run from 0 at 0 to
    /// 1 at 1, since the end value is set exactly. An empty curve is refused with a warning.
    Tween& SetEase(const Curve& curve);
    /// True: real (unscaled) time, moving at time scale 0; false (default): scaled game time.
    /// Ignored inside a sequence, which runs on its own clock.
    Tween& SetUpdate(bool unscaled);
    /// Runs when the tween starts, after its delay, once its start values are read. Callbacks
    /// set on a tween that is no longer active are dropped.
    Tween& OnStart(std::function<void()> callback);
    /// Runs once the end value is set (or on Kill(true)).
    Tween& OnComplete(std::function<void()> callback);
    /// The tween and its callbacks die quietly with this component (null: no owner).
    Tween& SetOwner(const Component* owner);

    /// Stops the tween: where it is (false), or at its end value with OnComplete (true).
    void Kill(bool complete = false);
    /// Playing or waiting for its delay (also while its sequence plays); false once it completed,
    /// was killed or died with its target or owner.
    bool IsActive() const;
    /// Seconds played since it started, delay not counted, in [0, Duration()].
    float Elapsed() const;
    /// Seconds from start to end, delay not counted.
    float Duration() const;
    explicit operator bool() const { return state_ != nullptr; }

private:
    friend class TweenSequence;
    friend Tween MakeTween(Engine&, const Object*, float, std::function<void()>, std::function<void(float)>);
    explicit Tween(std::shared_ptr<detail::TweenState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TweenState> state_;
};

// [SECTION] Tween sequences

/// Tweens placed on one timeline. Build it in the frame it was made (it is refused with an error
/// once it has started to play); the tweens it takes stop playing on their own clocks.
/// Each loop restarts the timeline from the beginning and plays every tween again: start values
/// are read again as each tween starts, so an absolute tween repeats its way to the same end
/// (from wherever the last loop left the value, with no jump back), and a relative one (MoveBy,
/// RotateBy) goes on from where the last loop ended. The tweens' own OnStart and OnComplete run
/// in every loop. A tween in the sequence that is killed drops out for good; one whose target or
/// owner is destroyed takes the whole sequence down quietly.
class TweenSequence {
public:
    /// An empty handle; use tween::NewSequence() for a playing one.
    TweenSequence() = default;

    /// Places `t` after everything placed so far.
    TweenSequence& Append(Tween t);
    /// Places `t` at the start of the tween placed last (they play together).
    TweenSequence& Join(Tween t);
    /// Appends a wait of `seconds` (>= 0).
    TweenSequence& AppendInterval(float seconds);
    /// Places `t` at `atSeconds` from the start of the timeline, whatever was placed before.
    TweenSequence& Insert(float atSeconds, Tween t);
    /// Plays the timeline `loops` times (default 1; 0 counts as 1); -1 (any negative) loops
    /// forever. Each loop restarts it from the beginning.
    TweenSequence& SetLoops(int loops);
    /// True: real (unscaled) time for the whole timeline; false (default): scaled game time.
    TweenSequence& SetUpdate(bool unscaled);
    /// The sequence and its callbacks die quietly with this component (null: no owner).
    TweenSequence& SetOwner(const Component* owner);
    /// Runs when the last loop ends (never with -1 loops, except on Kill(true)).
    TweenSequence& OnComplete(std::function<void()> callback);

    /// Stops it: where it is (false), or finishing the current loop's tweens, each at its end
    /// value with its OnComplete, then the sequence's OnComplete (true).
    void Kill(bool complete = false);
    bool IsActive() const;
    /// Seconds of one loop: the end of the last-ending tween or interval.
    float Duration() const;
    /// Loops played to their end so far.
    int CompletedLoops() const;
    explicit operator bool() const { return state_ != nullptr; }

private:
    friend TweenSequence NewSequence(Engine&);
    explicit TweenSequence(std::shared_ptr<detail::SequenceState> s) : state_(std::move(s)) {}
    bool Place(float at, Tween& t, const char* what);
    std::shared_ptr<detail::SequenceState> state_;
};

// [SECTION] Service

/// Plays every tween and tween sequence of an engine: engine.Service<TweenService>().
class TweenService : public EngineService {
public:
    explicit TweenService(Engine& engine);
    ~TweenService() override;

    void Frame() override;
    void SceneUnloading() override;

    /// Kills every tween aimed at `target`, in sequences too (see tween::Kill).
    void Kill(const Object& target, bool complete);
    /// Live tweens aimed at `target`, in sequences too.
    int Count(const Object& target) const;
    /// Live tweens and sequences (a sequence and each tween in it count once each).
    int ActiveCount() const;

    /// For the makers: plays `player` from the next tween step on.
    void Add(std::shared_ptr<detail::Player> player);

private:
    Engine& engine_;
    std::vector<std::shared_ptr<detail::Player>> players_;  // creation order
};

/// The tween made from a start hook (reads start values) and an apply hook (sets the value for
/// an eased progress k; k == 1 exactly at the end). The base of every maker below and of the
/// wrappers elsewhere; `target` may be null.
Tween MakeTween(Engine& engine, const Object* target, float seconds, std::function<void()> start,
                std::function<void(float k)> apply);

/// A new, empty tween sequence of that engine (plays from the next tween step on).
TweenSequence NewSequence(Engine& engine);

// [SECTION] Makers
// Durations are seconds (>= 0); positions in world units; angles in degrees. Transform tweens
// have the Transform as their target. All use the running engine (Engine::Get()).
namespace tween {

/// World position to `world`.
Tween Move(Transform& t, Vec3 world, float seconds);
/// Local position to `local`.
Tween LocalMove(Transform& t, Vec3 local, float seconds);
/// One axis of the local position; the other two are left to whatever else moves them.
Tween LocalMoveX(Transform& t, float x, float seconds);
Tween LocalMoveY(Transform& t, float y, float seconds);
Tween LocalMoveZ(Transform& t, float z, float seconds);
/// World position by `worldOffset` from where it is at the start.
Tween MoveBy(Transform& t, Vec3 worldOffset, float seconds);
/// Local position by `localOffset` from where it is at the start.
Tween LocalMoveBy(Transform& t, Vec3 localOffset, float seconds);

/// World Euler angles to `worldEuler`, each axis the shortest way from its start reading
/// (350 -> 10 passes 0). Readings are the [0, 360) ones of Quat::EulerAngles.
Tween Rotate(Transform& t, Vec3 worldEuler, float seconds);
/// Local Euler angles to `localEuler`, each axis the shortest way.
Tween LocalRotate(Transform& t, Vec3 localEuler, float seconds);
/// World rotation to `world` along the shortest arc (slerp).
Tween RotateTo(Transform& t, Quat world, float seconds);
/// Local rotation to `local` along the shortest arc (slerp).
Tween LocalRotateTo(Transform& t, Quat local, float seconds);
/// Turns by `degrees` about `axis` (world axes by default) on top of whatever else turns it:
/// each step adds its share, so several at once (and a turn by hand) add up.
Tween RotateBy(Transform& t, Vec3 axis, float degrees, float seconds, Space space = Space::World);

/// Local scale to `s` on all three axes.
Tween Scale(Transform& t, float s, float seconds);
/// Local scale to `s`.
Tween Scale(Transform& t, Vec3 s, float seconds);
/// One axis of the local scale.
Tween ScaleX(Transform& t, float x, float seconds);
Tween ScaleY(Transform& t, float y, float seconds);
Tween ScaleZ(Transform& t, float z, float seconds);

/// Any float from get() at the start to `to`. With a `target` the tween dies with it and is
/// found by Kill(target) and Count(target).
Tween Float(std::function<float()> get, std::function<void(float)> set, float to, float seconds,
            const Object* target = nullptr);
/// Any int; the value set is the float in-between rounded to the nearest int.
Tween Int(std::function<int()> get, std::function<void(int)> set, int to, float seconds,
          const Object* target = nullptr);
/// Any colour, all four channels.
Tween ColorTo(std::function<Color()> get, std::function<void(Color)> set, Color to, float seconds,
              const Object* target = nullptr);
/// Any 2D value (UI anchored positions).
Tween Vec2To(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float seconds,
             const Object* target = nullptr);

/// A new, empty tween sequence.
TweenSequence NewSequence();

/// Kills every tween aimed at `target` (a Transform, or the object given as target), also those
/// inside sequences: where they are (false) or at their end values with OnComplete (true).
void Kill(const Object& target, bool complete = false);
/// Tweens aimed at `target` that are still active.
int Count(const Object& target);

}  // namespace tween
}  // namespace hoist
