#pragma once
// Animator: a state machine of named states, each playing a keyframed clip on the object it sits
// on (and on its children, by relative path). Characters idle, walk and cheer with it, UI needles
// swing and buttons pulse; game code only sets triggers, plays states and changes the speed.
//
//   Animator* ani = character->GetComponent<Animator>();
//   ani->SetTrigger("tri_walk");          // follows a transition of the animation file
//   ani->speed *= 0.8f;                   // playback speed
//   ani->SetEnabled(false);               // pauses where it is; enabling again resumes
//
// In a scene file:
//   {"type": "Animator", "controller": "Anim/Character", "defaultState": "idle", "speed": 1}
//
// [SECTION] Animation files
// An animation file is assets/Resources/<path>.json ("Anim/Character" is
// assets/Resources/Anim/Character.json), loaded once per path and shared by every animator using it:
//
//   {
//     "clips": {
//       "bob": {"length": 2, "tracks": [
//         {"path": "", "property": "position.y", "relative": true, "ease": "InOutSine",
//          "keys": [[0, 0], [1, 0.05], [2, 0]]}
//       ]}
//     },
//     "default": "idle",
//     "states": {
//       "idle":  {"clip": "bob", "loop": true},
//       "walk":  {"clip": "Anim/Common#walk", "loop": true, "speed": 1.2},
//       "cheer": {"clip": "Anim/Common#win_jump", "loop": false, "next": "idle"}
//     },
//     "transitions": [
//       {"trigger": "tri_idle", "to": "idle"},
//       {"trigger": "tri_win_1", "from": ["idle", "walk"], "to": "cheer"}
//     ]
//   }
//
// - "clips": name -> clip. A clip has a "length" in seconds (> 0) and "tracks". A file may hold
//   only clips (a clip library such as Anim/Common) and no states.
// - A track drives one property of one object: "path" is relative to the animator's object
//   ("" itself, "Arm/Hand" a grandchild by names). "property" is "position", "rotation" (Euler
//   degrees) or "scale" with keys [t, x, y, z]; one axis of them ("position.y", "rotation.z",
//   "scale.x") with keys [t, v]; or "alpha" (the object's CanvasGroup, else its Image/Text colour)
//   with keys [t, v]. Keys are sorted by time, times in [0, length]; before the first key the
//   first value holds, after the last the last. "ease" (a tween ease name, default "Linear")
//   shapes every stretch between two keys; a key may end with an ease name of its own for the
//   stretch that follows it ([0, 0, "OutQuad"]). "scale" also takes one number per key ([t, s]).
// - "relative": true makes a track an offset on top of the pose the object has: added for
//   position, turned on after for rotation, multiplied for scale (so a clip fits objects
//   anywhere, of any size, and other motion such as tweens still moves them). The animator takes
//   its own offset back when the state changes. Without it the value is set outright. "alpha"
//   is always outright; a relative scale key may not be 0.
// - "states": name -> {"clip", "loop" (default true), "speed" (default 1), "next"}. "clip" names
//   a clip of this file, or "<file>#<clip>" of another animation file. A non-looping state ends
//   after one play: with "next" it goes on to that state, without it it holds its last pose.
// - "default": the state an animator starts in (the component's defaultState overrides it);
//   with a single state it may be left out.
// - "transitions": a trigger leads from any state, or only from the states listed in "from", to
//   "to". The first matching transition of the list is taken. A trigger that leads to the
//   playing state leaves it playing, unless the transition says "restart": true.
//
// Errors in a file (unknown key, state, clip, property or ease, bad keys) are one line each,
// "Anim/Character.json: states.walk.clip: unknown clip 'wlak' (known: bob, ...)", reported
// under the scene file and object of the animator that names it; such an animator does nothing.
// A track path with no object behind it is one error line naming the file, the object path and
// the track when the animator first plays; the track is skipped.
//
// [SECTION] Playing
// - Animators advance in the engine services' frame work (after the per-frame work and the timed
//   sequences), in the order they were shown, by the scaled frame time (or the real frame time
//   with unscaledTime) times `speed` times the state's speed. Time scale 0 freezes them.
// - Only a shown animator (enabled, on an active object) advances: disabling it or hiding its
//   object holds the pose where it is; showing it again resumes from the same time.
// - SetTrigger follows a transition from the playing state at once (the new state starts from
//   its beginning and poses on the next advance). A trigger with no transition from the playing
//   state stays set until a state it leads from is reached, or ResetTrigger. A trigger the file
//   never names logs one warning line (once per animator and name) and is dropped.
// - A negative speed is taken as 0.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"
#include "platform/anim/tween.h"

namespace hoist {

// [SECTION] Data

/// What a track drives.
enum class AnimProperty { Position, Rotation, Scale, Alpha };

/// One key of a track: a time (seconds from the clip's start) and up to three values.
struct AnimKey {
    float time = 0;
    float value[3] = {0, 0, 0};
    bool hasEase = false;   ///< the stretch to the next key has its own ease
    Ease ease = Ease::Linear;
};

/// One property of one object over a clip's length.
struct AnimTrack {
    std::string path;             ///< relative to the animator's object; "" = itself
    AnimProperty property = AnimProperty::Position;
    int axis = -1;                ///< 0..2 for one axis (x, y, z), -1 for all three (alpha: -1)
    bool relative = false;        ///< offset on top of the object's own pose
    Ease ease = Ease::Linear;     ///< shape of each stretch between two keys
    std::vector<AnimKey> keys;    ///< sorted by time, at least one

    /// Values at `t` seconds (held outside the keys). Fills 1 value for an axis or alpha, else 3.
    void Sample(float t, float out[3]) const;
};

struct AnimClip {
    std::string name;
    float length = 1;             ///< seconds, > 0
    std::vector<AnimTrack> tracks;
};
using AnimClipRef = std::shared_ptr<const AnimClip>;

struct AnimState {
    std::string name;
    AnimClipRef clip;
    bool loop = true;
    float speed = 1;              ///< multiplies the animator's speed, >= 0
    std::string next;             ///< non-looping: the state that follows its end ("" = hold)
};

struct AnimTransition {
    std::string trigger;
    std::vector<std::string> from;  ///< empty: from any state
    std::string to;
    bool restart = false;           ///< to the playing state: start it again
};

/// A parsed, checked animation file; shared, never changed after loading.
struct AnimController {
    std::string path;                        ///< resource path as asked ("Anim/Character")
    std::vector<std::shared_ptr<const AnimClip>> clips;
    std::vector<AnimState> states;           ///< file order
    std::vector<AnimTransition> transitions; ///< file order
    std::string defaultState;                ///< "" when there are no states

    const AnimState* FindState(std::string_view name) const;
    AnimClipRef FindClip(std::string_view name) const;
    /// True if some transition uses this trigger.
    bool KnowsTrigger(std::string_view trigger) const;
};
using AnimControllerRef = std::shared_ptr<const AnimController>;

/// Parses an animation file's text. On errors returns null and appends one line per error,
/// each starting with "<path>.json: ". `loadOther` gives another file's controller for
/// "<file>#<clip>" references (null: such references are errors).
AnimControllerRef ParseAnimController(std::string_view path, std::string_view text, std::vector<std::string>& errors,
                                      const std::function<AnimControllerRef(std::string_view, std::vector<std::string>&)>& loadOther = {});

/// Scene files: the animation file's resource path ("Anim/Character"), or null for none. A
/// missing or broken file is an error line (one per problem) naming the scene file, object and field.
template <>
struct FieldCodec<AnimControllerRef> {
    static bool Read(const Json& j, AnimControllerRef& v, const FieldContext& c);
};

// [SECTION] Component

class Animator : public Component {
public:
    AnimControllerRef controller;   ///< the animation file (states, clips, transitions)
    std::string defaultState;       ///< state to start in; "" = the file's default
    float speed = 1;                ///< playback speed, >= 0 (1 = as drawn)
    bool unscaledTime = false;      ///< advance by real time (keeps moving at time scale 0)

    Animator();
    ~Animator() override;
    static void Describe(Fields<Animator>& f);

    void SetSpeed(float s) { speed = s; }
    float GetSpeed() const { return speed; }

    /// Follows the trigger's transition from the playing state (see the file comment).
    void SetTrigger(const std::string& name);
    /// Clears a trigger that is waiting for a state it leads from.
    void ResetTrigger(const std::string& name);
    /// Starts a state from its beginning (also the playing one). Unknown: one warning line, no change.
    void Play(const std::string& state);
    /// The playing state's name; "" without a controller (or before one is set).
    const std::string& CurrentState() const;
    /// Seconds played in the current state (looping states wrap to [0, length)).
    float StateTime() const { return stateTime_; }
    /// StateTime over the clip's length, 0..1.
    float NormalizedTime() const;
    /// True if the state exists in the controller.
    bool HasState(std::string_view state) const;
    /// True while a set trigger waits for a state it leads from.
    bool IsTriggerSet(std::string_view name) const;

    /// Switches to another animation file: offsets are taken back and its start state begins.
    void SetController(AnimControllerRef c);
    /// Moves the motion on by `seconds` of this animator's clock (before speed) and poses the
    /// objects. The engine calls it every frame; tests and tools may call it directly.
    void Advance(float seconds);

protected:
    void OnCreated() override;
    void OnShown() override;
    void OnHidden() override;

private:
    friend class AnimatorService;
    struct Binding;
    void SetTriggerByName(std::string name) { SetTrigger(name); }
    void ResetTriggerByName(std::string name) { ResetTrigger(name); }
    void PlayByName(std::string state) { Play(state); }
    void Start();
    void Enter(const AnimState* state);
    void Pose();
    void TakeBackOffsets();
    Binding& Bind(const AnimTrack& track);

    const AnimState* state_ = nullptr;
    float stateTime_ = 0;
    bool finished_ = false;         ///< non-looping state without next: held at its end
    bool begun_ = false;
    std::vector<std::string> pendingTriggers_;
    std::vector<std::string> warnedTriggers_;
    std::vector<std::unique_ptr<Binding>> bindings_;
};

// [SECTION] Service

/// Advances every shown animator once per frame and keeps the loaded animation files.
class AnimatorService : public EngineService {
public:
    explicit AnimatorService(Engine& engine) : engine_(engine) {}

    /// The animation file at a resource path, loaded and checked once and held. Null on
    /// errors, which are appended to `errors` (one line each, starting with the file name).
    AnimControllerRef LoadController(std::string_view resourcePath, std::vector<std::string>& errors);
    /// Forgets the loaded animation files, so the next load reads them again (live reload);
    /// animators already playing keep theirs.
    void ForgetFiles() { files_.clear(); }
    /// Animators advancing now, in the order they were shown.
    int ActiveCount() const;

    void Frame() override;

private:
    friend class Animator;
    void Add(Animator& a);
    void Remove(Animator& a);

    Engine& engine_;
    std::vector<Ref<Animator>> active_;
    std::vector<std::pair<std::string, AnimControllerRef>> files_;
    std::vector<std::string> loading_;  ///< files being parsed, against reference cycles
};

}  // namespace hoist
