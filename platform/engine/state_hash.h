#pragma once
// The state of a run in two parts, hashed after every frame of a replay and at its end:
//
//   play          what the game plays: bodies (pose, velocity, kinematic, asleep), joints,
//                 ropes (rest length, particles), characters, the level state, the stored
//                 profile's records
//   presentation  what the player sees of it: every object's name, active flag, local pose and
//                 scale (a body's pose is play), the UI (images, text, colour, groups),
//                 materials, effects, lights, cameras, sounds
//
// A change to a menu moves the presentation hash only; a change to how a level plays moves
// the play hash (and, where the bodies carry meshes, often the presentation too).
//
// A component class adds what it holds once, in a .cpp of its own folder beside the class
// (platform/physics/physics_state.cpp, ui/ui_state.cpp, render/render_state.cpp,
// audio/audio_state.cpp, level/level_state.cpp, props/props_state.cpp,
// profile/profile_state.cpp):
//
//   const bool kRigidbodyStateFields = AddStateFields<Rigidbody>(StatePart::Play,
//       [](const Rigidbody& body, StateFields& out) { out.Add("velocity", body.Velocity()); },
//       StatePose::Component);
//
// Every component is hashed with its class name, whether it is enabled and whether it is
// shown, in the part its class was added to; a class never added counts as presentation with
// nothing more. A subclass that was not added takes the entry of the first added class it
// derives from.
//
// The hashes come from a walk over the loaded scenes (the active scene's roots, then the kept
// objects), depth first, children in order, then the profile's records in key order: the
// same state gives the same hashes in every build. An object's path names a second sibling
// of the same name "Name#2". Each part is a 64-bit FNV-1a (a word at a time) over its fields;
// a field goes in as its kind, size and bytes (floats bit for bit), after its object's path
// and its class name.
//
// Sections: [SECTION] Parts and fields, [SECTION] Hashes and dumps.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/core/math.h"

namespace hoist {

class Component;
class Engine;

// [SECTION] Parts and fields

enum class StatePart { Play = 0, Presentation = 1 };
inline constexpr StatePart kStateParts[] = {StatePart::Play, StatePart::Presentation};
/// "play" or "presentation".
const char* StatePartName(StatePart part);

/// Where one component (or the walk itself) writes its fields. Field names are short
/// ("velocity"); the walk puts the component's class before them.
class StateFields {
public:
    virtual ~StateFields() = default;
    virtual void Add(std::string_view field, std::string_view text) = 0;
    void Add(std::string_view field, const char* text) { Add(field, std::string_view(text)); }
    void Add(std::string_view field, const std::string& text) { Add(field, std::string_view(text)); }
    virtual void Add(std::string_view field, const float* values, int count) = 0;
    virtual void Add(std::string_view field, std::int64_t value) = 0;
    void Add(std::string_view field, int value) { Add(field, static_cast<std::int64_t>(value)); }
    void Add(std::string_view field, bool value) { Add(field, static_cast<std::int64_t>(value)); }
    void Add(std::string_view field, float value) { Add(field, &value, 1); }
    void Add(std::string_view field, Vec2 v) { Add(field, &v.x, 2); }
    void Add(std::string_view field, Vec3 v) { Add(field, &v.x, 3); }
    void Add(std::string_view field, Quat q) {
        const float f[4] = {q.x, q.y, q.z, q.w};
        Add(field, f, 4);
    }
    void Add(std::string_view field, Color c) {
        const float f[4] = {c.r, c.g, c.b, c.a};
        Add(field, f, 4);
    }
    /// Many points as one field (a rope's particles): their coordinates one after the other.
    void Add(std::string_view field, const std::vector<Vec3>& points) {
        Add(field, points.empty() ? nullptr : &points[0].x, static_cast<int>(points.size() * 3));
    }
};

using StateFieldsFn = std::function<void(const Component&, StateFields&)>;

/// Who adds an object's world pose: the walk, to the presentation part (Object), or a
/// component of the class, in its own part (Component: a body's pose is play).
enum class StatePose { Object, Component };

namespace state_detail {
bool Register(std::type_index type, StatePart part, StateFieldsFn fields, StatePose pose,
              std::function<bool(const Component&)> isA);
}  // namespace state_detail

/// Adds class T's state (see the file comment); `fields` may be null for a class that only
/// needs its part. A Transform subclass (the UI's rect) adds its fields to the presentation
/// part beside the pose. Returns true, for a static initialiser.
template <class T>
bool AddStateFields(StatePart part, std::function<void(const T&, StateFields&)> fields = nullptr,
                    StatePose pose = StatePose::Object) {
    StateFieldsFn any;
    if (fields) any = [fields](const Component& c, StateFields& out) { fields(static_cast<const T&>(c), out); };
    return state_detail::Register(std::type_index(typeid(T)), part, std::move(any), pose,
                                  [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
}

// [SECTION] Hashes and dumps

/// The two hashes of the state now, as 16 hex digits each.
struct StateHashes {
    std::string play, presentation;
    /// One hash of both, for a line that names a single hash.
    std::string Combined() const;
};
StateHashes HashState(Engine& engine);

/// One field of the state, written out: `object` is a path ("/Level/Car", or "profile" for
/// the stored records), `field` is "Class.field" (or "Class#2.field" for the second component
/// of a class on one object; the walk's own fields have no class), `value` is its text.
struct StateField {
    StatePart part;
    std::string object, field, value;
};
/// Every field of the state now, in walk order.
std::vector<StateField> DumpState(Engine& engine);

/// One field as a JSON line (no newline), for traces:
///   {"frame":12,"part":"play","object":"/Car","field":"Rigidbody.position","value":"0 1.5 0"}
/// with "value":null for a field that is gone.
std::string StateFieldLine(long long frame, StatePart part, std::string_view object, std::string_view field,
                           const std::string* value);

/// A field that changed: its new value, or none when it is gone (its object or component was
/// destroyed, a list got shorter).
struct StateChange {
    StatePart part;
    std::string object, field;
    std::optional<std::string> value;
};

/// Follows the state from one look to the next (a replay's frames), for telling where two
/// runs part: replaying the changes from the first look rebuilds every field at every frame.
class StateTracker {
public:
    StateTracker();
    ~StateTracker();
    StateTracker(const StateTracker&) = delete;
    StateTracker& operator=(const StateTracker&) = delete;
    /// The state's hashes now; `changes` gets the fields that differ from the last look (every
    /// field at the first), in walk order, then those that are gone, by path.
    StateHashes Look(Engine& engine, std::vector<StateChange>& changes);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace hoist
