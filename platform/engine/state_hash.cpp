// Sections: [SECTION] Classes and their fields, [SECTION] The walk,
//           [SECTION] Hashes, dumps and traces.

#include "platform/engine/state_hash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/engine/engine.h"

namespace hoist {

const char* StatePartName(StatePart part) { return part == StatePart::Play ? "play" : "presentation"; }

// [SECTION] Classes and their fields

namespace state_detail {
namespace {

struct Entry {
    std::type_index type;
    StatePart part;
    StateFieldsFn fields;
    StatePose pose;
    std::function<bool(const Component&)> isA;
};

// Classes in the order they were added; a component takes the entry of its own class, else
// the first added base class it derives from. Found once per class and kept, with the
// class's name.
struct Resolved {
    const Entry* entry = nullptr;
    std::string name;
};
struct Registry {
    std::vector<Entry> entries;
    std::unordered_map<std::type_index, Resolved> resolved;  // looked up, never iterated
    // The same by the address of the class's type_info: a cheaper look-up for the walk.
    std::unordered_map<const std::type_info*, const Resolved*> byAddress;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

const Resolved& Resolve(const Component& c) {
    Registry& r = TheRegistry();
    const std::type_info* address = &typeid(c);
    if (auto it = r.byAddress.find(address); it != r.byAddress.end()) return *it->second;
    const std::type_index type(typeid(c));
    if (auto it = r.resolved.find(type); it != r.resolved.end()) {
        r.byAddress.emplace(address, &it->second);
        return it->second;
    }
    Resolved found{nullptr, std::string(c.TypeName())};
    for (const Entry& e : r.entries)
        if (e.type == type) {
            found.entry = &e;
            break;
        } else if (!found.entry && e.isA(c)) {
            found.entry = &e;
        }
    const Resolved& kept = r.resolved.emplace(type, std::move(found)).first->second;
    r.byAddress.emplace(address, &kept);
    return kept;
}

}  // namespace

bool Register(std::type_index type, StatePart part, StateFieldsFn fields, StatePose pose,
              std::function<bool(const Component&)> isA) {
    Registry& r = TheRegistry();
    r.entries.push_back({type, part, std::move(fields), pose, std::move(isA)});
    r.resolved.clear();
    r.byAddress.clear();
    return true;
}

}  // namespace state_detail

// [SECTION] The walk

namespace {

// FNV-1a, 64 bits, taken eight bytes at a time (little-endian words, as on every target):
// the walk feeds it several thousand fields a frame.
struct StateHasher {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (; n >= 8; n -= 8, b += 8) {
            std::uint64_t word;
            std::memcpy(&word, b, 8);
            h = (h ^ word) * 1099511628211ull;
            h ^= h >> 29;
        }
        for (; n > 0; --n, ++b) h = (h ^ *b) * 1099511628211ull;
    }
    void Text(std::string_view s) {
        const std::uint64_t size = s.size();  // the length first, so "ab"+"c" and "a"+"bc" differ
        Bytes(&size, sizeof size);
        Bytes(s.data(), s.size());
    }
    std::string Hex() const {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
        return text;
    }
};

std::string FloatsText(const float* values, int count) {
    std::string out;
    char buffer[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(values[i]));
        if (i) out += ' ';
        out += buffer;
    }
    return out;
}

// One object's fields as the tracker saw them last, in walk order.
struct TrackedField {
    StatePart part;
    std::string name;
    std::uint64_t hash;
};
struct TrackedObject {
    std::vector<TrackedField> fields;
    std::uint64_t seen = 0;  // the walk that saw it last
};

}  // namespace

struct StateTracker::Impl {
    std::unordered_map<std::string, TrackedObject> objects;  // by path; iterated only to sort what is gone
    std::uint64_t walks = 0;
};

namespace {

/// The walk: hashes every field into its part; dumping, it writes each one out as well, and
/// tracking, those that changed since the tracker's last walk.
class StateWalk {
public:
    StateWalk(std::vector<StateField>* dump, StateTracker::Impl* tracker, std::vector<StateChange>* changes)
        : dump_(dump), tracker_(tracker), changes_(changes) {
        if (tracker_) walk_ = ++tracker_->walks;
    }

    /// Fields of the walk itself and of one component, all into one part.
    class Writer final : public StateFields {
    public:
        Writer(StateWalk& walk, StatePart part, std::string_view prefix)
            : walk_(walk), part_(part), prefix_(prefix), serial_(++walk.writers_) {}
        void Add(std::string_view field, std::string_view text) override {
            walk_.Record(*this, field, 's', text.data(), text.size(), [&] { return std::string(text); });
        }
        void Add(std::string_view field, const float* values, int count) override {
            walk_.Record(*this, field, 'f', values, sizeof(float) * static_cast<std::size_t>(count),
                         [&] { return FloatsText(values, count); });
        }
        void Add(std::string_view field, std::int64_t value) override {
            walk_.Record(*this, field, 'i', &value, sizeof value, [&] { return std::to_string(value); });
        }
        using StateFields::Add;

    private:
        friend class StateWalk;
        StateWalk& walk_;
        StatePart part_;
        std::string_view prefix_;
        std::uint64_t serial_;  // tells this writer from the one before it
    };

    /// Every object of these siblings, in order, and everything below them.
    void Objects(const std::vector<const GameObject*>& siblings) {
        for (std::size_t i = 0; i < siblings.size(); ++i) {
            int same = 1;  // a second sibling of the same name is "Name#2" in paths
            for (std::size_t j = 0; j < i; ++j) same += siblings[j]->Name() == siblings[i]->Name();
            Object(*siblings[i], same);
        }
    }

    void Profile(Prefs& prefs) {
        path_ = "profile";
        BeginObject();
        Writer out(*this, StatePart::Play, {});
        for (const Prefs::Entry& e : prefs.All()) {
            const char kind = e.kind == Prefs::Entry::Kind::Int ? 'i' : e.kind == Prefs::Entry::Kind::Float ? 'f' : 's';
            // The key is data, not code: it goes into the hash before the value.
            hash_[0].Text(e.key);
            Record(out, e.key, kind, e.text.data(), e.text.size(), [&] { return e.text; });
        }
        EndObject();
        path_.clear();
    }

    /// After the walk: what the tracker saw before and this walk did not, by path.
    void EndWalk() {
        if (!tracker_) return;
        std::vector<std::string> gone;
        for (const auto& [path, object] : tracker_->objects)
            if (object.seen != walk_) gone.push_back(path);
        std::sort(gone.begin(), gone.end());
        for (const std::string& path : gone) {
            for (const TrackedField& f : tracker_->objects[path].fields)
                changes_->push_back({f.part, path, f.name, std::nullopt});
            tracker_->objects.erase(path);
        }
    }

    StateHashes Hashes() const { return {hash_[0].Hex(), hash_[1].Hex()}; }

private:
    void Object(const GameObject& o, int same) {
        const std::size_t pathSize = path_.size();
        path_ += '/';
        path_ += o.Name();
        if (same > 1) path_ += '#' + std::to_string(same);
        BeginObject();

        const auto& components = o.Components();
        const Transform& t = o.transform();
        classes_.clear();
        bool poseHeld = false;  // a component adds the pose itself
        for (const auto& c : components) {
            const state_detail::Resolved& r = state_detail::Resolve(*c);
            classes_.push_back(&r);
            poseHeld = poseHeld || (r.entry && r.entry->pose == StatePose::Component && !c->IsDestroyPending());
        }

        Writer own(*this, StatePart::Presentation, {});
        own.Add("active", o.ActiveSelf());
        own.Add("shown", o.ActiveInHierarchy());
        // Local poses: the world pose follows from them and the hierarchy.
        if (!poseHeld) {
            own.Add("position", t.LocalPosition());
            own.Add("rotation", t.LocalRotation());
        }
        own.Add("scale", t.LocalScale());

        for (std::size_t i = 0; i < components.size(); ++i) {
            const Component& c = *components[i];
            if (c.IsDestroyPending()) continue;
            const state_detail::Entry* entry = classes_[i]->entry;
            if (&c == &t) {  // a Transform subclass (the UI's rect) adds its fields beside the pose
                if (entry && entry->fields) {
                    Writer rect(*this, StatePart::Presentation, "rect");
                    entry->fields(c, rect);
                }
                continue;
            }
            const std::string& type = classes_[i]->name;
            int count = 1;  // the second component of a class on one object is "Class#2"
            for (std::size_t j = 0; j < i; ++j) count += classes_[j] == classes_[i];
            std::string numbered;
            if (count > 1) numbered = type + '#' + std::to_string(count);
            Writer out(*this, entry ? entry->part : StatePart::Presentation, count > 1 ? numbered : type);
            out.Add("enabled", c.Enabled());
            out.Add("shown", c.IsActiveAndEnabled());
            if (entry && entry->fields) entry->fields(c, out);
        }
        EndObject();

        std::vector<const GameObject*> children;
        children.reserve(static_cast<std::size_t>(t.ChildCount()));
        for (int i = 0; i < t.ChildCount(); ++i) children.push_back(&t.GetChild(i)->gameObject());
        Objects(children);
        path_.resize(pathSize);
    }

    void BeginObject() {
        named_[0] = named_[1] = false;
        if (!tracker_) return;
        tracked_ = &tracker_->objects[path_];
        tracked_->seen = walk_;
        trackedIndex_ = 0;
    }

    void EndObject() {
        if (!tracker_) return;
        auto& fields = tracked_->fields;
        for (std::size_t i = trackedIndex_; i < fields.size(); ++i)
            changes_->push_back({fields[i].part, path_, fields[i].name, std::nullopt});
        fields.resize(trackedIndex_);
    }

    static bool NameIs(const std::string& name, std::string_view prefix, std::string_view field) {
        if (prefix.empty()) return name == field;
        return name.size() == prefix.size() + 1 + field.size() && name.compare(0, prefix.size(), prefix) == 0 &&
               name[prefix.size()] == '.' && name.compare(prefix.size() + 1, field.size(), field) == 0;
    }

    static std::string Name(std::string_view prefix, std::string_view field) {
        std::string name(prefix);
        if (!name.empty()) name += '.';
        name += field;
        return name;
    }

    // The object's path and the component's class go into a part once, before the first of
    // their fields in it; a field itself is its kind, size and bytes (its name is fixed by the
    // code that adds it, and only dumps spell it out).
    template <class Text>
    void Record(const Writer& writer, std::string_view field, char kind, const void* bytes, std::size_t size,
                const Text& text) {
        const int p = static_cast<int>(writer.part_);
        StateHasher& h = hash_[p];
        if (!named_[p]) {
            h.Bytes("@", 1);
            h.Text(path_);
            named_[p] = true;
            namedWriter_[p] = 0;
        }
        if (namedWriter_[p] != writer.serial_) {
            h.Text(writer.prefix_);
            namedWriter_[p] = writer.serial_;
        }
        const std::uint64_t head = static_cast<std::uint64_t>(size) << 8 | static_cast<unsigned char>(kind);
        h.Bytes(&head, sizeof head);
        h.Bytes(bytes, size);
        if (dump_) dump_->push_back({writer.part_, path_, Name(writer.prefix_, field), text()});
        if (tracker_) Track(writer, field, head, bytes, size, text);
    }

    // A field at the same place as last time with the same name is compared by its hash; one
    // that is not is new from here on, and the fields that were there after it are gone.
    template <class Text>
    void Track(const Writer& writer, std::string_view field, std::uint64_t head, const void* bytes, std::size_t size,
               const Text& text) {
        StateHasher value;
        value.Bytes(&head, sizeof head);
        value.Bytes(bytes, size);
        auto& fields = tracked_->fields;
        const std::size_t i = trackedIndex_++;
        if (i < fields.size() && fields[i].part == writer.part_ && NameIs(fields[i].name, writer.prefix_, field)) {
            if (fields[i].hash == value.h) return;
            fields[i].hash = value.h;
            changes_->push_back({writer.part_, path_, fields[i].name, text()});
            return;
        }
        for (std::size_t j = i; j < fields.size(); ++j)
            changes_->push_back({fields[j].part, path_, fields[j].name, std::nullopt});
        fields.resize(i);
        fields.push_back({writer.part_, Name(writer.prefix_, field), value.h});
        changes_->push_back({writer.part_, path_, fields.back().name, text()});
    }

    std::vector<StateField>* dump_;
    StateTracker::Impl* tracker_;
    std::vector<StateChange>* changes_;
    std::uint64_t walk_ = 0;
    TrackedObject* tracked_ = nullptr;
    std::size_t trackedIndex_ = 0;
    StateHasher hash_[2];
    bool named_[2] = {false, false};
    std::uint64_t writers_ = 0;              // writers made so far
    std::uint64_t namedWriter_[2] = {0, 0};  // the writer whose class each part named last
    std::string path_;
    std::vector<const state_detail::Resolved*> classes_;  // this object's, reused from object to object
};

void Walk(Engine& engine, StateWalk& walk) {
    // The kept objects after the scene's, as siblings of its roots (a kept root named like a
    // scene root is "Name#2").
    std::vector<const GameObject*> roots;
    for (Scene* scene : engine.LoadedScenes())
        for (const auto& root : scene->Roots()) roots.push_back(root.get());
    walk.Objects(roots);
    walk.Profile(engine.prefs());
    walk.EndWalk();
}

}  // namespace

// [SECTION] Hashes, dumps and traces

std::string StateHashes::Combined() const {
    StateHasher h;
    h.Text(play);
    h.Text(presentation);
    return h.Hex();
}

StateHashes HashState(Engine& engine) {
    StateWalk walk(nullptr, nullptr, nullptr);
    Walk(engine, walk);
    return walk.Hashes();
}

std::vector<StateField> DumpState(Engine& engine) {
    std::vector<StateField> out;
    StateWalk walk(&out, nullptr, nullptr);
    Walk(engine, walk);
    return out;
}

StateTracker::StateTracker() : impl_(std::make_unique<Impl>()) {}
StateTracker::~StateTracker() = default;

StateHashes StateTracker::Look(Engine& engine, std::vector<StateChange>& changes) {
    changes.clear();
    StateWalk walk(nullptr, impl_.get(), &changes);
    Walk(engine, walk);
    return walk.Hashes();
}

namespace {
// Length of the UTF-8 sequence at the start of `s`, 0 when it is not one.
std::size_t Utf8Length(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) >> 6) != 2) return 0;
    return n;
}

// A JSON string; a byte that is not UTF-8 (a profile string may hold any) reads as U+00XX.
void JsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = Utf8Length(text.substr(i));
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || n == 0) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        ++i;
    }
    out += '"';
}
}  // namespace

std::string StateFieldLine(long long frame, StatePart part, std::string_view object, std::string_view field,
                           const std::string* value) {
    std::string out = "{\"frame\":" + std::to_string(frame) + ",\"part\":\"" + StatePartName(part) + "\",\"object\":";
    JsonString(out, object);
    out += ",\"field\":";
    JsonString(out, field);
    out += ",\"value\":";
    if (value)
        JsonString(out, *value);
    else
        out += "null";
    out += '}';
    return out;
}

}  // namespace hoist
