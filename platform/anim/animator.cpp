/*
 * Reads animation files into clips, states and transitions, and plays them on scene objects. The
 * parser collects every problem it meets as a line of text and gives out a controller only when
 * there was none; the service caches such controllers by path and follows clips borrowed from
 * other files. An Animator enters a state, moves its time on and poses the objects its tracks
 * name. Relative tracks remember what they added, so that it can be taken off before the state or
 * the controller changes. The service drives the shown animators once per frame.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/json_read.h"
#include "platform/core/log.h"
#include "platform/ui/ui_widgets.h"

// Sections: [SECTION] Tracks, [SECTION] Parsing, [SECTION] Field codec, [SECTION] Animator,
//           [SECTION] Service.

namespace hoist {

// [SECTION] Tracks

void AnimTrack::Sample(float t, float out[3]) const {
    // Only this many entries of out are written: a single axis or alpha puts its value in out[0]
    // and leaves the other two untouched, so callers must not read them.
    const int n = (axis >= 0 || property == AnimProperty::Alpha) ? 1 : 3;
    if (keys.empty()) {
        for (int i = 0; i < n; ++i) out[i] = 0;
        return;
    }
    // First key after t; keys sharing a time make a jump to the later one.
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
    // Times before the first key or past the last hold that key's value; nothing is extrapolated.
    // The test t == t fails for NaN, which then gets the first key.
    if (next == keys.begin() || next == keys.end() || !(t == t)) {
        const AnimKey& k = next == keys.begin() || !(t == t) ? keys.front() : keys.back();
        for (int i = 0; i < n; ++i) out[i] = k.value[i];
        return;
    }
    const AnimKey& b = *next;
    const AnimKey& a = *(next - 1);
    const float span = b.time - a.time;
    // The stretch is eased by the key it starts from, or by the track's ease if that key names
    // none. Linear keys of 0 at 0 s and 10 at 2 s give e = 0.25 and a value of 2.5 at t = 0.5.
    const float e = span > 0 ? EaseValue(a.hasEase ? a.ease : ease, (t - a.time) / span) : 1;
    for (int i = 0; i < n; ++i) out[i] = a.value[i] + (b.value[i] - a.value[i]) * e;
}

const AnimState* AnimController::FindState(std::string_view name) const {
    for (const AnimState& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Hands out a shared reference, so a state of another file can keep the clip without holding the
// controller it came from.
AnimClipRef AnimController::FindClip(std::string_view name) const {
    for (const auto& c : clips)
        if (c->name == name) return c;
    return nullptr;
}

bool AnimController::KnowsTrigger(std::string_view trigger) const {
    for (const AnimTransition& t : transitions)
        if (t.trigger == trigger) return true;
    return false;
}

// [SECTION] Parsing

namespace {

// Read in file order, so that states and clips list the way the designer wrote them.
using AJson = nlohmann::ordered_json;

// The spelling on the left is what files must use, case included; the same table feeds the list of
// known names in the error message.
constexpr std::pair<std::string_view, Ease> kEases[] = {
    {"Linear", Ease::Linear},       {"InSine", Ease::InSine},       {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine}, {"InQuad", Ease::InQuad},       {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},     {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic}, {"InBack", Ease::InBack},     {"OutBack", Ease::OutBack},
    {"InOutBack", Ease::InOutBack},
};

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// Checks values for one file. A failed check adds a line and clears ok, but reading mostly goes
// on, so a designer sees many mistakes from one load. The errors list is shared with files reached
// through borrowed clips, while ok belongs to this file alone.
struct Parser {
    std::string file;  // "Anim/Character.json"
    std::vector<std::string>& errors;
    bool ok = true;

    void Error(const std::string& where, const std::string& message) {
        errors.push_back(file + ": " + where + ": " + message);
        ok = false;
    }

    // Unknown keys are errors; "comment" is allowed anywhere for notes.
    void CheckKeys(const AJson& j, const std::string& where, std::initializer_list<std::string_view> known) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "comment") continue;
            if (std::find(known.begin(), known.end(), it.key()) != known.end()) continue;
            std::string list;
            for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
            Error(where, "unknown key '" + it.key() + "' (known: " + list + ")");
        }
    }

    bool Number(const AJson& j, const std::string& where, float& out) {
        // On failure out keeps what it held, so the field's default stays in place for the checks
        // that follow. The comma expression only reports and then returns false; String and Bool
        // work the same way.
        if (!j.is_number() || !std::isfinite(j.get<double>())) return Error(where, "expected a number"), false;
        out = j.get<float>();
        return true;
    }
    bool String(const AJson& j, const std::string& where, std::string& out) {
        if (!j.is_string()) return Error(where, "expected a string"), false;
        out = j.get<std::string>();
        return true;
    }
    bool Bool(const AJson& j, const std::string& where, bool& out) {
        if (!j.is_boolean()) return Error(where, "expected true or false"), false;
        out = j.get<bool>();
        return true;
    }

    bool EaseNamed(const std::string& name, const std::string& where, Ease& out) {
        auto it = std::find_if(std::begin(kEases), std::end(kEases), [&](auto& e) { return e.first == name; });
        if (it != std::end(kEases)) {
            out = it->second;
            return true;
        }
        std::string list;
        for (auto& e : kEases) list += (list.empty() ? "" : ", ") + std::string(e.first);
        Error(where, "unknown ease '" + name + "' (known: " + list + ")");
        return false;
    }

    // Splits a name such as "position.y" into Position and axis 1; without a dot the axis stays
    // -1, meaning all three. Alpha has no axes, so "alpha.x" is refused. The caller reports a
    // false result, because it knows where in the file the text stands.
    bool Property(const std::string& text, AnimTrack& t) {
        std::string base = text;
        t.axis = -1;
        if (auto dot = text.find('.'); dot != std::string::npos) {
            base = text.substr(0, dot);
            const std::string a = text.substr(dot + 1);
            if (a == "x") t.axis = 0;
            else if (a == "y") t.axis = 1;
            else if (a == "z") t.axis = 2;
            else return false;
        }
        if (base == "position") t.property = AnimProperty::Position;
        else if (base == "rotation") t.property = AnimProperty::Rotation;
        else if (base == "scale") t.property = AnimProperty::Scale;
        else if (base == "alpha" && t.axis < 0) t.property = AnimProperty::Alpha;
        else return false;
        return true;
    }

    // The property is read before the keys, since it decides how many numbers each key must have.
    // Errors in single fields do not stop the reading; only a track that is no object, or has no
    // usable key list, ends it early.
    void Track(const AJson& j, const std::string& where, float length, AnimTrack& t) {
        if (!j.is_object()) return Error(where, "expected an object {\"path\", \"property\", \"keys\"}");
        CheckKeys(j, where, {"path", "property", "relative", "ease", "keys"});
        if (j.contains("path")) {
            if (String(j["path"], where + ".path", t.path) && !t.path.empty() &&
                (t.path.front() == '/' || t.path.back() == '/' || t.path.find("//") != std::string::npos))
                Error(where + ".path", "expected child names joined by '/', such as \"Arm/Hand\" (\"\" = the object itself)");
        }
        std::string property;
        if (!j.contains("property")) Error(where, "missing \"property\"");
        else if (String(j["property"], where + ".property", property) && !Property(property, t))
            Error(where + ".property",
                  "unknown property '" + property +
                      "' (known: position, rotation, scale, each also as .x/.y/.z, and alpha)");
        if (j.contains("relative")) Bool(j["relative"], where + ".relative", t.relative);
        // Relative offsets are taken off again when a state ends, and nothing does that for alpha.
        if (t.relative && t.property == AnimProperty::Alpha) Error(where + ".relative", "alpha tracks are always outright");
        if (j.contains("ease")) {
            std::string name;
            if (String(j["ease"], where + ".ease", name)) {
                EaseNamed(name, where + ".ease", t.ease);
            }
        }
        if (!j.contains("keys")) return Error(where, "missing \"keys\"");
        const AJson& keys = j["keys"];
        if (!keys.is_array() || keys.empty()) return Error(where + ".keys", "expected a list of keys [time, value...]");
        // Three shapes of key follow from this: one value for an axis or alpha, three for a
        // vector, and for a whole scale also a single number that stands for all three axes.
        const bool one = t.axis >= 0 || t.property == AnimProperty::Alpha;
        const bool uniformOk = !one && t.property == AnimProperty::Scale;
        const std::string shape = one ? "[time, value]" : uniformOk ? "[time, x, y, z] or [time, s]" : "[time, x, y, z]";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string at = where + ".keys[" + std::to_string(i) + "]";
            const AJson& k = keys[i];
            std::size_t n = k.is_array() ? k.size() : 0;
            AnimKey key;
            bool good = true;
            // A scale key [0.5, 1.2, "OutBack"] starts with n = 3. The name is taken as its ease,
            // n drops to 2, and the one number left after the time is later copied to x, y and z.
            if (n > 0 && k[n - 1].is_string()) {  // the ease of the stretch after this key
                good = EaseNamed(k[n - 1].get<std::string>(), at, key.ease);
                key.hasEase = true;
                --n;
            }
            if (!(n == (one ? 2u : 4u) || (uniformOk && n == 2))) {
                Error(at, "expected " + shape + ", optionally followed by an ease name");
                continue;
            }
            // Number stands on the left of && so that it runs even after an earlier failure; each
            // bad value in the key then gets its own line.
            good = Number(k[0], at, key.time) && good;
            for (std::size_t v = 1; v < n; ++v) good = Number(k[v], at, key.value[v - 1]) && good;
            if (!good) continue;
            if (n == 2 && uniformOk) key.value[1] = key.value[2] = key.value[0];
            if (key.time < 0 || key.time > length)
                Error(at, "time " + std::to_string(key.time) + " is outside the clip (0 to " + std::to_string(length) + ")");
            // A relative scale is removed by dividing by its factor, so a key of 0 would lose the
            // object's own scale for good. For a single axis only the first value is in use, hence
            // the shorter loop.
            if (t.relative && t.property == AnimProperty::Scale)
                for (int v = 0; v < (one ? 1 : 3); ++v)
                    if (key.value[v] == 0) Error(at, "a relative scale of 0 cannot be taken back; use an outright track");
            t.keys.push_back(key);
        }
        // The sort must be stable: keys sharing a time keep their file order, and Sample relies on
        // it when it jumps to the later one.
        std::stable_sort(t.keys.begin(), t.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
    }

    // Returns a clip even when parts of it are wrong. Its name is then still found by the states
    // that use it, and one mistake does not bring a string of unknown clip errors; the file as a
    // whole is refused anyway.
    std::shared_ptr<AnimClip> Clip(const std::string& name, const AJson& j) {
        const std::string where = "clips." + name;
        auto clip = std::make_shared<AnimClip>();
        clip->name = name;
        if (!j.is_object()) return Error(where, "expected an object {\"length\", \"tracks\"}"), clip;
        CheckKeys(j, where, {"length", "tracks"});
        if (!j.contains("length")) Error(where, "missing \"length\" (seconds)");
        else if (Number(j["length"], where + ".length", clip->length) && !(clip->length > 0))
            Error(where + ".length", "must be more than 0 seconds");
        // Stands in for a length that cannot be used, so that the key times can still be checked.
        // In a file that is accepted the length is above 0, which the division in NormalizedTime
        // and the fmod in Advance depend on.
        if (!(clip->length > 0)) clip->length = 1;
        if (!j.contains("tracks")) return Error(where, "missing \"tracks\""), clip;
        const AJson& tracks = j["tracks"];
        if (!tracks.is_array()) return Error(where + ".tracks", "expected a list of tracks"), clip;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            AnimTrack t;
            Track(tracks[i], where + ".tracks[" + std::to_string(i) + "]", clip->length, t);
            clip->tracks.push_back(std::move(t));
        }
        return clip;
    }
};

}  // namespace

namespace {
// Reads clips first, then states, then transitions, then the default, because each part names
// things from those before it. Broken entries are reported and the rest is still read; the result
// is null if anything in this file was wrong. A file with clips alone is valid and serves as a
// library for others.
AnimControllerRef ReadController(std::string_view path, const AJson& root, Parser& p, std::vector<std::string>& errors,
                                 const std::function<AnimControllerRef(std::string_view, std::vector<std::string>&)>& loadOther) {
    if (!root.is_object()) {
        p.Error("(file)", "expected an object {\"clips\", \"states\", \"transitions\", \"default\"}");
        return nullptr;
    }
    p.CheckKeys(root, "(file)", {"clips", "states", "transitions", "default"});

    auto c = std::make_shared<AnimController>();
    c->path = std::string(path);
    if (root.contains("clips")) {
        const AJson& clips = root["clips"];
        if (!clips.is_object()) p.Error("clips", "expected an object of name -> clip");
        else
            for (auto it = clips.begin(); it != clips.end(); ++it) c->clips.push_back(p.Clip(it.key(), it.value()));
    }
    std::vector<std::string> clipNames;
    for (const auto& clip : c->clips) clipNames.push_back(clip->name);

    // States first by name, so that "next", "from" and "to" may name any of them.
    std::vector<std::string> stateNames;
    const AJson* states = nullptr;
    if (root.contains("states")) {
        states = &root["states"];
        if (!states->is_object()) {
            p.Error("states", "expected an object of name -> state");
            states = nullptr;
        } else {
            for (auto it = states->begin(); it != states->end(); ++it) stateNames.push_back(it.key());
        }
    }
    auto known = [&](const std::string& s) { return std::find(stateNames.begin(), stateNames.end(), s) != stateNames.end(); };
    auto unknownState = [&](const std::string& s) { return "unknown state '" + s + "' (known: " + Joined(stateNames) + ")"; };

    if (states) {
        for (auto it = states->begin(); it != states->end(); ++it) {
            const std::string where = "states." + it.key();
            const AJson& j = it.value();
            AnimState s;
            s.name = it.key();
            if (!j.is_object()) {
                p.Error(where, "expected an object {\"clip\", \"loop\", \"speed\", \"next\"}");
                // The state is left out, but its name is already in stateNames, so a "next" or
                // "to" that leads here raises no second error.
                continue;
            }
            p.CheckKeys(j, where, {"clip", "loop", "speed", "next"});
            std::string clip;
            if (!j.contains("clip")) p.Error(where, "missing \"clip\"");
            else if (p.String(j["clip"], where + ".clip", clip)) {
                // "Anim/Common#idle" splits into the file "Anim/Common" and the clip "idle";
                // without a '#' the clip must be in this file. The chain below ends at the first
                // problem, and the other file is only loaded once both halves have text and a
                // loader was given.
                if (auto hash = clip.find('#'); hash != std::string::npos) {
                    const std::string other = clip.substr(0, hash), name = clip.substr(hash + 1);
                    AnimControllerRef lib;
                    if (other.empty() || name.empty())
                        p.Error(where + ".clip", "expected \"<file>#<clip>\" such as \"Anim/Common#idle\"");
                    else if (!loadOther)
                        p.Error(where + ".clip", "clips of other files cannot be reached here ('" + clip + "')");
                    else if (!(lib = loadOther(other, errors)))
                        p.Error(where + ".clip", "cannot use '" + clip + "': " + other + ".json is missing or broken");
                    else if (!(s.clip = lib->FindClip(name))) {
                        std::vector<std::string> names;
                        for (const auto& cl : lib->clips) names.push_back(cl->name);
                        p.Error(where + ".clip", "unknown clip '" + name + "' in " + other + ".json (known: " + Joined(names) + ")");
                    }
                } else if (!(s.clip = c->FindClip(clip))) {
                    p.Error(where + ".clip", "unknown clip '" + clip + "' (known: " + Joined(clipNames) + ")");
                }
            }
            // The loop flag must be read before "next", which is allowed only on a state that
            // ends.
            if (j.contains("loop")) p.Bool(j["loop"], where + ".loop", s.loop);
            if (j.contains("speed") && p.Number(j["speed"], where + ".speed", s.speed) && s.speed < 0)
                p.Error(where + ".speed", "must not be negative");
            if (j.contains("next") && p.String(j["next"], where + ".next", s.next)) {
                if (s.loop) p.Error(where + ".next", "a looping state never ends; set \"loop\": false or drop \"next\"");
                else if (!known(s.next)) p.Error(where + ".next", unknownState(s.next));
            }
            c->states.push_back(std::move(s));
        }
    }

    if (root.contains("transitions")) {
        const AJson& list = root["transitions"];
        if (!list.is_array()) p.Error("transitions", "expected a list of {\"trigger\", \"from\", \"to\"}");
        else
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string where = "transitions[" + std::to_string(i) + "]";
                const AJson& j = list[i];
                if (!j.is_object()) {
                    p.Error(where, "expected an object {\"trigger\", \"from\", \"to\"}");
                    continue;
                }
                p.CheckKeys(j, where, {"trigger", "from", "to", "restart"});
                AnimTransition t;
                if (!j.contains("trigger")) p.Error(where, "missing \"trigger\"");
                else if (p.String(j["trigger"], where + ".trigger", t.trigger) && t.trigger.empty())
                    p.Error(where + ".trigger", "must not be empty");
                if (!j.contains("to")) p.Error(where, "missing \"to\"");
                else if (p.String(j["to"], where + ".to", t.to) && !known(t.to)) p.Error(where + ".to", unknownState(t.to));
                // A missing "from" and an empty list mean the same when playing: the transition
                // leads on from whichever state is current.
                if (j.contains("from")) {
                    const AJson& from = j["from"];
                    if (!from.is_array()) p.Error(where + ".from", "expected a list of state names");
                    else
                        for (std::size_t k = 0; k < from.size(); ++k) {
                            std::string s;
                            const std::string at = where + ".from[" + std::to_string(k) + "]";
                            if (p.String(from[k], at, s)) {
                                // An unknown name is still added after the error. Leaving it out
                                // could make the list empty, which would mean every state; the
                                // error already keeps the file from being used.
                                if (!known(s)) p.Error(at, unknownState(s));
                                t.from.push_back(s);
                            }
                        }
                }
                if (j.contains("restart")) p.Bool(j["restart"], where + ".restart", t.restart);
                c->transitions.push_back(std::move(t));
            }
    }

    // With one state the default may be left out, and that state is taken. With several it has to
    // be named, and with none there is nothing to start in, so a pure clip library passes.
    if (root.contains("default")) {
        if (p.String(root["default"], "default", c->defaultState) && !known(c->defaultState))
            p.Error("default", unknownState(c->defaultState));
    } else if (stateNames.size() == 1) {
        c->defaultState = stateNames.front();
    } else if (stateNames.size() > 1) {
        p.Error("default", "missing: name the state animators start in (one of: " + Joined(stateNames) + ")");
    }
    if (!c->transitions.empty() && stateNames.empty()) p.Error("transitions", "there are no states to lead to");

    // Errors inside a borrowed file do not clear this ok themselves; the state that asked for the
    // clip reports its own error when the load comes back null.
    if (!p.ok) return nullptr;
    return c;
}
}  // namespace

// Turns text that is not valid JSON, or that the library refuses halfway, into error lines and a
// null result instead of a JSON exception. The path comes without its extension; ".json" is added
// for the messages only.
AnimControllerRef ParseAnimController(std::string_view path, std::string_view text, std::vector<std::string>& errors,
                                      const std::function<AnimControllerRef(std::string_view, std::vector<std::string>&)>& loadOther) {
    Parser p{std::string(path) + ".json", errors};
    std::string error;
    std::optional<AJson> root = ParseOutsideJson<AJson>(text, error);
    if (!root) {
        p.Error("(file)", error);
        return nullptr;
    }
    try {
        return ReadController(path, *root, p, errors, loadOther);
    } catch (const AJson::exception& e) {
        // A value the JSON library refuses while the file is read; the file is not used.
        p.Error("(file)", e.what());
        return nullptr;
    }
}

// [SECTION] Field codec

bool FieldCodec<AnimControllerRef>::Read(const Json& j, AnimControllerRef& v, const FieldContext& c) {
    // Cleared first, so that a field that fails to read ends up with no controller and not with
    // its former one. A JSON null is a valid way to ask for that and counts as success.
    v.reset();
    if (j.is_null()) return true;
    if (!j.is_string() || j.get<std::string>().empty()) {
        c.Error("expected an animation file path such as \"Anim/Character\", or null for none");
        return false;
    }
    const std::string path = j.get<std::string>();
    // The scene builder runs inside the engine it builds for.
    Engine* engine = Engine::Current();
    if (!engine) {
        c.Error("animation file '" + path + "' cannot be loaded: no engine is running");
        return false;
    }
    std::vector<std::string> errors;
    v = engine->Service<AnimatorService>().LoadController(path, errors);
    if (!v) {
        // The loader's lines already name the file and the place in it, so they are passed on as
        // they are. The general message is for a failure that gave no line.
        for (const auto& e : errors) c.Error(e);
        if (errors.empty()) c.Error("animation file '" + path + "' cannot be loaded");
        return false;
    }
    // Such a file is fine as a source of borrowed clips, but an animator could never enter a state
    // with it.
    if (v->states.empty()) {
        c.Error(path + ".json has clips only; an Animator needs a file with \"states\"");
        v.reset();
        return false;
    }
    return true;
}

// [SECTION] Animator

/// One track of the playing clip bound to its object, with what it has added so far.
struct Animator::Binding {
    // Points into a clip reached through the current controller, so bindings have to be cleared
    // before that controller is let go.
    const AnimTrack* track = nullptr;
    // Empty when the track's object was not found, or has nothing to fade; Pose then passes the
    // binding over.
    Ref<Transform> target;
    Ref<CanvasGroup> group;
    Ref<Graphic> graphic;
    bool applied = false;    // a relative offset is on the object
    Vec3 offset;             // relative position (added) or scale (multiplied)
    Quat turn;               // relative rotation (turned on after)
};

// Both are defined here, after Binding is complete, because the animator owns its bindings through
// unique pointers that must be able to delete them.
Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::Describe(Fields<Animator>& f) {
    f.Field("controller", &Animator::controller)
        .Field("defaultState", &Animator::defaultState)
        .Field("speed", &Animator::speed)
        .Field("unscaledTime", &Animator::unscaledTime);
    f.Method("SetTrigger", &Animator::SetTriggerByName)
        .Method("ResetTrigger", &Animator::ResetTriggerByName)
        .Method("Play", &Animator::PlayByName)
        .Method("SetSpeed", &Animator::SetSpeed);
}

const std::string& Animator::CurrentState() const {
    static const std::string kNone;
    if (state_) return state_->name;
    // The answer is a reference, either to a name inside the controller or to the static empty
    // string. One taken from the controller must not be kept beyond a change of controller.
    if (!controller) return kNone;
    // Not begun yet: the state it will start in.
    if (const AnimState* s = controller->FindState(defaultState)) return s->name;
    if (const AnimState* s = controller->FindState(controller->defaultState)) return s->name;
    return kNone;
}

// Gives the share of the clip played, from 0 to 1. In a looping state it falls back with each new
// round, and a finished state stays at 1.
float Animator::NormalizedTime() const {
    if (!state_ || !state_->clip) return 0;
    return std::clamp(stateTime_ / state_->clip->length, 0.0f, 1.0f);
}

bool Animator::HasState(std::string_view state) const { return controller && controller->FindState(state); }

// Tells of triggers that still wait for a state they can lead from. One that was acted on at once,
// or used up later by Enter, no longer shows here.
bool Animator::IsTriggerSet(std::string_view name) const {
    return std::find(pendingTriggers_.begin(), pendingTriggers_.end(), name) != pendingTriggers_.end();
}

// Enters the first state once; further calls do nothing, which is why several methods can call it
// without asking. With no controller begun_ stays false, so a later call can still begin. An
// unknown name in defaultState is logged and the file's own default is used.
void Animator::Start() {
    if (begun_ || !controller) return;
    begun_ = true;
    const AnimState* s = nullptr;
    if (!defaultState.empty()) {
        s = controller->FindState(defaultState);
        if (!s) {
            std::vector<std::string> names;
            for (const auto& st : controller->states) names.push_back(st.name);
            log::Error(controller->path + ".json: " + gameObject().Path() + ": Animator.defaultState: unknown state '" +
                       defaultState + "' (known: " + Joined(names) + "); starting in '" + controller->defaultState + "'");
        }
    }
    if (!s) s = controller->FindState(controller->defaultState);
    Enter(s);
}

void Animator::SetController(AnimControllerRef c) {
    // Must come before the controller is replaced: the bindings and state_ point into the old one,
    // and the offsets can be taken off only while the bindings are there. Waiting triggers are
    // dropped too, as they were meant for the old file.
    TakeBackOffsets();
    bindings_.clear();
    controller = std::move(c);
    state_ = nullptr;
    begun_ = false;
    stateTime_ = 0;
    finished_ = false;
    pendingTriggers_.clear();
    Start();
}

// Leaves the current state and makes the given one current, at time 0. Nothing is posed here; the
// next Pose binds the new clip's tracks. A null state leaves the animator with none.
void Animator::Enter(const AnimState* state) {
    // Triggers waiting for a state they lead from are taken as such a state is reached; the
    // bound keeps two triggers that lead to each other's states from going round for ever.
    for (int hops = 0; hops < 16; ++hops) {
        TakeBackOffsets();
        bindings_.clear();
        state_ = state;
        stateTime_ = 0;
        finished_ = false;
        if (!state_) return;
        const AnimTransition* taken = nullptr;
        std::size_t which = 0;
        // The trigger that has waited longest is tried first, against the transitions in file
        // order. The for loop raises which once more after a match, so the trigger taken sits at
        // which - 1.
        for (; which < pendingTriggers_.size() && !taken; ++which)
            for (const AnimTransition& t : controller->transitions)
                if (t.trigger == pendingTriggers_[which] &&
                    (t.from.empty() || std::count(t.from.begin(), t.from.end(), state_->name))) {
                    taken = &t;
                    break;
                }
        if (!taken) return;
        pendingTriggers_.erase(pendingTriggers_.begin() + static_cast<std::ptrdiff_t>(which - 1));
        // The trigger has been used up, yet the state is already the one it leads to and no
        // restart is wanted, so the state just entered goes on from its start.
        if (taken->to == state_->name && !taken->restart) return;
        state = controller->FindState(taken->to);
    }
}

void Animator::SetTrigger(const std::string& name) {
    if (!controller) {
        if (std::find(warnedTriggers_.begin(), warnedTriggers_.end(), name) == warnedTriggers_.end()) {
            warnedTriggers_.push_back(name);
            log::Warning(gameObject().Path() + ": Animator has no animation file; trigger '" + name + "' dropped");
        }
        return;
    }
    // Makes sure there is a state to lead from, as a trigger may be set before the animator was
    // created or shown.
    Start();
    if (!controller->KnowsTrigger(name)) {
        // Warned once for each name, so a trigger that is set every frame does not flood the log.
        // The name is remembered for the life of the animator, even across a change of controller.
        if (std::find(warnedTriggers_.begin(), warnedTriggers_.end(), name) == warnedTriggers_.end()) {
            warnedTriggers_.push_back(name);
            std::vector<std::string> names;
            for (const auto& t : controller->transitions)
                if (std::find(names.begin(), names.end(), t.trigger) == names.end()) names.push_back(t.trigger);
            log::Warning(controller->path + ".json: " + gameObject().Path() + ": Animator: unknown trigger '" + name +
                         "' (known: " + Joined(names) + ")");
        }
        return;
    }
    if (!state_) return;
    // The first transition in file order that fits both the trigger and the current state wins, so
    // a special case must stand before a general one in the file.
    for (const AnimTransition& t : controller->transitions) {
        if (t.trigger != name) continue;
        if (!t.from.empty() && !std::count(t.from.begin(), t.from.end(), state_->name)) continue;
        // Already there and no restart asked for: the trigger counts as done and is not put among
        // the waiting ones.
        if (t.to == state_->name && !t.restart) return;
        Enter(controller->FindState(t.to));
        return;
    }
    // No transition leads from here yet, so the trigger waits for Enter to reach a state that has
    // one. Setting it again while it waits does not make it fire twice.
    if (!IsTriggerSet(name)) pendingTriggers_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
    pendingTriggers_.erase(std::remove(pendingTriggers_.begin(), pendingTriggers_.end(), name), pendingTriggers_.end());
}

void Animator::Play(const std::string& state) {
    const AnimState* s = controller ? controller->FindState(state) : nullptr;
    if (!s) {
        log::Warning((controller ? controller->path + ".json: " : std::string()) + gameObject().Path() +
                     ": Animator: cannot play unknown state '" + state + "'");
        return;
    }
    // Set before Enter so that a later Start does not replace this state with the default one.
    // Playing the current state again starts it over, and a waiting trigger may lead on from it
    // straight away.
    begun_ = true;
    Enter(s);
}

// Moves the state's time on and poses the objects. A finished state no longer counts time, but its
// end pose is still written on every call.
void Animator::Advance(float seconds) {
    if (!controller) return;
    Start();
    if (!state_ || !state_->clip) return;
    if (!finished_) {
        // A negative speed counts as 0, so time never runs backwards. The animator's speed and the
        // state's multiply: 2 and 0.5 play at the normal rate.
        const float rate = std::max(0.0f, speed) * state_->speed;
        if (std::isfinite(seconds) && seconds > 0 && std::isfinite(rate)) stateTime_ += seconds * rate;
        // A state that ends goes on to its next one with the time left over (at most a few per
        // frame, so that a chain of very short states cannot hold the frame).
        for (int hops = 0; hops < 8; ++hops) {
            const float length = state_->clip->length;
            if (stateTime_ < length) break;
            if (state_->loop) {
                // Keeps what runs past the end, even over several rounds: 5 s in a clip of 2 s
                // becomes 1 s. Going back to 0 would make the loop drift against the clock.
                stateTime_ = std::fmod(stateTime_, length);
                break;
            }
            const AnimState* next = state_->next.empty() ? nullptr : controller->FindState(state_->next);
            if (!next) {
                // Held exactly at the end, so that the last keys stay posed until a trigger or
                // Play leads elsewhere.
                stateTime_ = length;
                finished_ = true;
                break;
            }
            const float left = stateTime_ - length;
            Pose();  // the end pose of the state that ends, before its offsets are taken back
            Enter(next);
            if (!state_ || !state_->clip) return;
            // Has to follow Enter, which sets the time to 0. If a waiting trigger carried Enter
            // further, the time left over goes to the state it stopped in.
            stateTime_ = left;
        }
    }
    Pose();
}

// Finds the object a track moves and adds a binding for it, even when there is none. The empty
// binding keeps bindings_ from staying empty, so a clip with only bad tracks is not bound, and its
// errors not logged, anew each frame.
Animator::Binding& Animator::Bind(const AnimTrack& track) {
    auto b = std::make_unique<Binding>();
    b->track = &track;
    Transform* t = &transform();
    if (!track.path.empty()) {
        std::string_view rest = track.path;
        // Goes down one child name at a time: "Arm/Hand" looks for Arm here and then for Hand
        // under Arm. The walk ends with t null at the first name not found; an empty path means
        // this object.
        while (t && !rest.empty()) {
            auto slash = rest.find('/');
            t = t->Find(rest.substr(0, slash));
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        if (!t)
            log::Error(controller->path + ".json: " + gameObject().Path() + ": Animator: state '" + state_->name +
                       "': no child '" + track.path + "' for a track of clip '" + state_->clip->name + "'; track skipped");
    }
    if (t && track.property == AnimProperty::Alpha) {
        // A CanvasGroup is preferred over a Graphic on the same object; only one of the two is
        // ever bound.
        b->group = t->gameObject().GetComponent<CanvasGroup>();
        if (!b->group) b->graphic = t->gameObject().GetComponent<Graphic>();
        if (!b->group && !b->graphic) {
            log::Error(controller->path + ".json: " + t->gameObject().Path() + ": Animator: alpha track of clip '" +
                       state_->clip->name + "' needs a CanvasGroup, Image or Text there; track skipped");
            t = nullptr;
        }
    }
    b->target = t;
    bindings_.push_back(std::move(b));
    return *bindings_.back();
}

// Writes the clip's values at stateTime_ to the bound objects, in track order, so of two outright
// tracks on the same value the later one shows.
void Animator::Pose() {
    if (!state_ || !state_->clip) return;
    const auto& tracks = state_->clip->tracks;
    // Bindings are made in track order on the first pose of a state and kept until it ends.
    if (bindings_.empty())
        for (const AnimTrack& track : tracks) Bind(track);
    for (auto& bp : bindings_) {
        Binding& b = *bp;
        Transform* t = b.target.get();
        // Also skips an object whose reference has become empty since the track was bound.
        if (!t) continue;
        const AnimTrack& track = *b.track;
        float v[3];
        track.Sample(stateTime_, v);
        const int axis = track.axis;
        switch (track.property) {
            case AnimProperty::Position: {
                Vec3 p = t->LocalPosition();
                Vec3 value = axis < 0 ? Vec3{v[0], v[1], v[2]} : Vec3{};
                if (axis >= 0) (&value.x)[axis] = v[0];
                if (track.relative) {
                    // Replaces only this track's own share, so that movement from elsewhere is
                    // kept. With an offset of 1 on x = 6, an outside move to 8 and a new value of
                    // 2 give 8 - 1 + 2 = 9.
                    p = p - b.offset + value;
                    b.offset = value;
                    b.applied = true;
                } else if (axis < 0) {
                    p = value;
                } else {
                    (&p.x)[axis] = v[0];
                }
                t->SetLocalPosition(p);
                break;
            }
            case AnimProperty::Rotation: {
                if (track.relative) {
                    Vec3 e = axis < 0 ? Vec3{v[0], v[1], v[2]} : Vec3{};
                    if (axis >= 0) (&e.x)[axis] = v[0];
                    const Quat turn = Quat::Euler(e);
                    // The turn was multiplied on from the right, so its inverse is too. On the
                    // first pose there is nothing to take off.
                    const Quat base = b.applied ? t->LocalRotation() * b.turn.Inverse() : t->LocalRotation();
                    t->SetLocalRotation(base * turn);
                    b.turn = turn;
                    b.applied = true;
                } else if (axis < 0) {
                    t->SetLocalEulerAngles({v[0], v[1], v[2]});
                } else {
                    Vec3 e = t->LocalEulerAngles();
                    (&e.x)[axis] = v[0];
                    t->SetLocalEulerAngles(e);
                }
                break;
            }
            case AnimProperty::Scale: {
                Vec3 s = t->LocalScale();
                if (track.relative) {
                    // Axes the track does not name get a factor of 1, so they keep their scale.
                    Vec3 factor = axis < 0 ? Vec3{v[0], v[1], v[2]} : Vec3{1, 1, 1};
                    if (axis >= 0) (&factor.x)[axis] = v[0];
                    for (int i = 0; i < 3; ++i) {
                        float& c = (&s.x)[i];
                        // With an own scale of 2, a factor of 1.5 gives 3; when the next factor is
                        // 1.2, 3 / 1.5 × 1.2 = 2.4, which is again the own scale times the new
                        // factor.
                        const float last = b.applied ? (&b.offset.x)[i] : 1.0f;
                        const float f = (&factor.x)[i];
                        // Keys of 0 are refused when the file is read; between keys of opposite
                        // signs the factor may still pass through 0, so keep it off it.
                        c = c / (last != 0 ? last : 1e-6f) * (f != 0 ? f : 1e-6f);
                        (&factor.x)[i] = f != 0 ? f : 1e-6f;
                    }
                    // The adjusted factor is stored, not the sampled one: it is never exactly 0,
                    // and TakeBackOffsets divides by it.
                    b.offset = factor;
                    b.applied = true;
                } else if (axis < 0) {
                    s = {v[0], v[1], v[2]};
                } else {
                    (&s.x)[axis] = v[0];
                }
                t->SetLocalScale(s);
                break;
            }
            case AnimProperty::Alpha:
                // The Back eases overshoot their keys, so the value is limited to 0 to 1 before it
                // goes to a Graphic.
                if (CanvasGroup* g = b.group.get()) g->SetAlpha(v[0]);
                else if (Graphic* g = b.graphic.get()) g->SetAlpha(std::clamp(v[0], 0.0f, 1.0f));
                break;
        }
    }
}

// Undoes what the relative tracks added, so the next state starts from the object's own pose and
// offsets do not build up. Outright tracks have nothing to undo: their last values stay on the
// object.
void Animator::TakeBackOffsets() {
    for (auto& bp : bindings_) {
        Binding& b = *bp;
        Transform* t = b.target.get();
        if (!t || !b.applied) continue;
        switch (b.track->property) {
            case AnimProperty::Position: t->SetLocalPosition(t->LocalPosition() - b.offset); break;
            case AnimProperty::Rotation: t->SetLocalRotation(t->LocalRotation() * b.turn.Inverse()); break;
            case AnimProperty::Scale: {
                Vec3 s = t->LocalScale();
                for (int i = 0; i < 3; ++i) (&s.x)[i] /= (&b.offset.x)[i];
                t->SetLocalScale(s);
                break;
            }
            case AnimProperty::Alpha: break;
        }
        // Once this is cleared a second call changes nothing, so callers need not know whether
        // offsets were on the object.
        b.applied = false;
        b.offset = {};
        b.turn = Quat::Identity();
    }
}

void Animator::OnCreated() { Start(); }

void Animator::OnShown() {
    // Covers an animator that had no controller when it was created and was given one since;
    // otherwise it has already begun and this does nothing.
    Start();
    engine().Service<AnimatorService>().Add(*this);
}

void Animator::OnHidden() {
    // State, time and offsets are left as they are, so an animator shown again goes on where it
    // stopped.
    if (auto* s = engine().FindService<AnimatorService>()) s->Remove(*this);
}

HOIST_COMPONENT(Animator)

// [SECTION] Service

namespace {
constexpr std::size_t kMaxAnimFileNesting = 32;
}

// Gives the same shared controller to each animator that names the path. While a file is parsed,
// its borrowed clips call back into this method, and loading_ holds the chain of files now open,
// outermost first.
AnimControllerRef AnimatorService::LoadController(std::string_view resourcePath, std::vector<std::string>& errors) {
    for (const auto& [path, c] : files_)
        if (path == resourcePath) return c;
    const std::string path(resourcePath);
    // If file A borrows from B and B borrows from A, the second call for A finds it still in
    // loading_. Without this test the two would load each other until the nesting limit.
    if (std::count(loading_.begin(), loading_.end(), path)) {
        errors.push_back(path + ".json: (file): refers back to itself through \"<file>#<clip>\" clips");
        return nullptr;
    }
    if (loading_.size() >= kMaxAnimFileNesting) {
        errors.push_back(path + ".json: (file): \"<file>#<clip>\" clips lead through more than " +
                         std::to_string(kMaxAnimFileNesting) + " files");
        return nullptr;
    }
    std::optional<std::filesystem::path> file = engine_.resources().Find(path, AssetKind::Template);
    if (!file) {
        errors.push_back(path + ".json: no such animation file (looked for assets/Resources/" + path + ".json)");
        return nullptr;
    }
    std::ifstream in(*file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Entered before parsing, because the parser calls LoadController again for each borrowed clip
    // and those calls must see this file in the chain.
    loading_.push_back(path);
    AnimControllerRef c = ParseAnimController(path, text.str(), errors, [this](std::string_view other, std::vector<std::string>& e) {
        return LoadController(other, e);
    });
    // Taken off after a failure as well as a success; a path left behind would make its next load
    // look like a circle.
    loading_.pop_back();
    // Broken files are not held: each animator naming one reports its lines.
    if (c) files_.emplace_back(path, c);
    return c;
}

int AnimatorService::ActiveCount() const {
    int n = 0;
    // Hidden animators may leave empty references until the end of the next Frame, so the size of
    // the list would be too high.
    for (const auto& a : active_) n += a ? 1 : 0;
    return n;
}

void AnimatorService::Add(Animator& a) {
    // An animator listed twice would be advanced twice per frame and play at double speed.
    for (const auto& r : active_)
        if (r.get() == &a) return;
    active_.emplace_back(&a);
}

void AnimatorService::Remove(Animator& a) {
    // The entry is emptied, not erased: an animator can be hidden while Frame walks the list by
    // index, and erasing would shift the ones behind it so that one is skipped.
    for (auto& r : active_)
        if (r.get() == &a) r.Reset();
}

void AnimatorService::Frame() {
    const Time& time = engine_.time();
    // Animators shown during this loop join the list behind it and start next frame.
    const std::size_t n = active_.size();
    // Walks by index because an animator shown during the loop is appended, which may move the
    // list's storage and would break iterators.
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = active_[i].get())
            if (a->IsActiveAndEnabled()) a->Advance(a->unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
    // The entries emptied by Remove go now, when no loop runs over the list; the others keep their
    // order.
    std::erase_if(active_, [](const Ref<Animator>& r) { return !r; });
}

}  // namespace hoist
