// Sections: [SECTION] Object keys, kept roots and template loops, [SECTION] The builder,
//           [SECTION] Scene and template files.

#include "platform/engine/scene_file.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/engine/engine.h"
#include "platform/core/json_read.h"
#include "platform/engine/reflect.h"
#include "platform/core/text.h"

namespace hoist {

// The builder's way to the engine calls that make objects without running their hooks.
class SceneBuildAccess {
public:
    static GameObject* Create(Engine& engine, std::string name, Transform* parent, Scene& scene) {
        return engine.CreateForBuild(std::move(name), parent, scene);
    }
    static GameObject* Clone(Engine& engine, const GameObject& original, Transform* parent, Scene& scene) {
        return engine.CloneForBuild(original, parent, scene);
    }
    // Static on Engine, unlike its neighbours, so it needs only the object. The builder goes
    // through it and not GameObject::SetActive, which would run the showing and hiding hooks
    // inside the call.
    static void SetActive(GameObject& object, bool active) { Engine::SetActiveForBuild(object, active); }
    static void MarkPrototype(Engine& engine, GameObject& root) { engine.MarkPrototype(root); }
    static Scene& PrototypeScene(Engine& engine) { return engine.PrototypeScene(); }
};

namespace {

// [SECTION] Object keys, kept roots and template loops

const std::set<std::string> kObjectKeys = {"name",  "active",     "tag",      "layer",    "position", "rotation",
                                           "scale", "components", "children", "template", "set",
                                           "keptOnce"};

// A root object marked "keptOnce" (the start-up services in every level scene) is left out
// when a kept object of its name already survives from an earlier scene.
bool AlreadyKept(Engine& engine, const Json& j) {
    // The value is read only once its presence and type are known. Anything but a literal true
    // counts as not kept, and the entry is then built like any other root.
    if (!j.is_object() || !j.contains("keptOnce") || !j["keptOnce"].is_boolean() || !j["keptOnce"].get<bool>())
        return false;
    std::string name;
    if (j.contains("name") && j["name"].is_string()) {
        name = j["name"].get<std::string>();
    } else if (j.contains("template") && j["template"].is_string()) {
        // An entry without a name of its own takes the template root's name, so the template has
        // to be loaded just to learn what to look for.
        GameObject* proto = engine.LoadTemplate(j["template"].get<std::string>());
        if (!proto) return false;  // the builder reports the missing template
        name = proto->Name();
    }
    // Only roots of the kept scene are compared, by exact name. An entry with neither name nor
    // template leaves the name empty and is never skipped.
    return !name.empty() && engine.KeptScene().FindRoot(name) != nullptr;
}

// The keys only widen what the unknown-key check and 'set' accept; they are not tied to a
// particular reader. Every reader runs for every object and must look for its own keys in the
// entry.
struct ExtraReaders {
    std::set<std::string> keys;
    std::vector<ObjectReader> readers;
};
ExtraReaders& Extras() {
    // A function-local static is constructed on first use, so registering from another file's
    // static initialiser works whatever order the files are initialised in.
    static ExtraReaders extras;
    return extras;
}

// Templates being built, outermost first (by resource path): a template that uses itself,
// directly or through others, would otherwise build forever.
std::vector<std::string>& TemplateChain() {
    // Shared by all builders, because a nested template is built by its own Builder inside a
    // LoadTemplate call of the outer one. Being one plain vector, it requires that templates are
    // built on one thread at a time.
    static std::vector<std::string> chain;
    return chain;
}
// Loops are caught by name; this bounds long chains without a loop, since each level adds another
// round of recursive calls. With 32 templates in progress, a 33rd inside them is refused.
constexpr std::size_t kMaxTemplateNesting = 32;

// "A -> B -> A" if building `resourcePath` now would go round a loop, else "".
std::string TemplateLoop(const std::string& resourcePath) {
    const auto& chain = TemplateChain();
    auto it = std::find(chain.begin(), chain.end(), resourcePath);
    if (it == chain.end()) return {};
    std::string loop;
    // Starts at the repeated name, not at the outermost template: with the chain X, A, B and a
    // request for A the result is "A -> B -> A", without X.
    for (; it != chain.end(); ++it) loop += *it + " -> ";
    return loop + resourcePath;
}

// [SECTION] The builder

class Builder {
public:
    Builder(Engine& engine, std::string file, std::vector<std::string>& errors, Scene& scene)
        : engine_(engine), file_(std::move(file)), errors_(errors), scene_(scene) {}

    // Makes the object first, then applies the entry to it in a fixed order: own settings,
    // components, 'set', extra readers, children. Most mistakes are only recorded and the build
    // goes on, so one run reports as many as possible. Null means no object was made, and the
    // reason is already in the error list.
    GameObject* Build(const Json& j, Transform* parent, const std::string& parentPath) {
        if (!j.is_object()) {
            Error(parentPath, "an object must be a JSON object {...}");
            return nullptr;
        }
        std::string name = "GameObject";
        if (j.contains("name")) {
            if (j["name"].is_string())
                name = j["name"].get<std::string>();
            else
                Error(parentPath, "'name' must be a string");
        }
        // Paths start with a slash because roots are built with an empty parent path: root "Crate"
        // with child "Lid" gives "/Crate/Lid". References are looked up in this same form.
        std::string path = parentPath + "/" + name;
        for (auto& [key, value] : j.items())
            if (!kObjectKeys.count(key) && !Extras().keys.count(key)) Error(path, "unknown key '" + key + "'");

        GameObject* object = nullptr;
        if (j.contains("template")) {
            if (!j["template"].is_string()) {
                Error(path, "'template' must be a resource path such as \"Prefab/OptionFloor\"");
                return nullptr;
            }
            std::string templatePath = j["template"].get<std::string>();
            // Checked before LoadTemplate so that the error names the object whose entry closes
            // the loop. The chain holds only templates in progress, so using one template twice
            // side by side is no loop.
            if (std::string loop = TemplateLoop(templatePath); !loop.empty()) {
                Error(path, "template '" + templatePath + "' is part of a loop of templates (" + loop + ")");
                return nullptr;
            }
            GameObject* proto = engine_.LoadTemplate(templatePath);
            if (!proto) {
                Error(path, "template '" + templatePath + "' is missing or has errors");
                return nullptr;
            }
            object = SceneBuildAccess::Clone(engine_, *proto, parent, scene_);
            // A name in the entry replaces the template root's name. Without one, the path made
            // from the default "GameObject" is corrected to the name the copy really has. Both
            // happen before indexing, so references see the final root name.
            if (j.contains("name")) object->SetName(name);
            else path = parentPath + "/" + object->Name();
            // Registers the copy's whole subtree, which lets references in this file point at
            // objects that came from the template. Objects listed under 'children' register
            // themselves when they are built.
            Index(*object, parentPath);
        } else {
            object = SceneBuildAccess::Create(engine_, name, parent, scene_);
            Index(*object, parentPath);
        }
        // Set before any reader can throw on this entry, so the catch blocks of the file functions
        // can find and destroy a half-built root. Children do not change it, since destroying the
        // root takes them along.
        if (!parent) currentRoot_ = object;
        ReadObjectSettings(*object, j, path);

        if (j.contains("components")) {
            const Json& list = j["components"];
            if (!list.is_array()) {
                Error(path, "'components' must be a list");
            } else {
                for (const Json& cj : list) ReadComponent(*object, cj, path);
            }
        }
        // Runs before 'children' is built, so paths in 'set' reach what the template brought and
        // not the children added by this same entry.
        if (j.contains("set")) ApplyOverrides(*object, j["set"], path);
        RunExtraReaders(*object, j, j.contains("template"), path);
        if (j.contains("children")) {
            if (!j["children"].is_array()) {
                Error(path, "'children' must be a list");
            } else {
                // The transform is fetched after the extra readers ran, so if one of them swapped
                // it with ReplaceTransform, the children are attached to the new one. A child that
                // fails has recorded its error, so the result is not needed.
                for (const Json& child : j["children"]) Build(child, &object->transform(), path);
            }
        }
        return object;
    }

    /// Resolves every queued reference; run once the whole file is built.
    void ResolveReferences() {
        // Waiting until every object exists lets a field refer to one that stands later in the
        // file. Each problem is recorded and the loop goes on to the next reference.
        for (auto& d : deferred_) {
            auto it = byPath_.find(d.path);
            if (it == byPath_.end()) {
                errors_.push_back(d.where + ": dangling reference '" + d.path + "' (no such object in this file)");
                continue;
            }
            // A null entry is Index's mark for a path that several objects share. It is reported
            // apart from a missing path, because picking one of them would be a guess.
            if (!it->second) {
                errors_.push_back(d.where + ": reference '" + d.path + "' is ambiguous (several objects have that path)");
                continue;
            }
            // The resolver returns an empty string on success, else the end of a sentence that is
            // put after the quoted path.
            std::string problem = d.resolve(it->second);
            if (!problem.empty()) errors_.push_back(d.where + ": '" + d.path + "' " + problem);
        }
        deferred_.clear();
    }

    /// The root object being built (or last built): what to take down if the build is abandoned.
    GameObject* CurrentRoot() const { return currentRoot_; }

private:
    // A reference waiting for its target. The place it was written is kept as text, because the
    // FieldContext it came from is gone by the time it is resolved.
    struct Deferred {
        std::string path;
        std::string where;
        std::function<std::string(GameObject*)> resolve;
    };

    void RunExtraReaders(GameObject& object, const Json& entry, bool copied, const std::string& path) {
        // Each reader gets a fresh context, so one that changes its context does not affect the
        // next. 'copied' tells it that the object came from a template and may already carry
        // settings.
        for (const auto& reader : Extras().readers) reader(object, entry, copied, Context(path, "", ""));
    }

    void Error(const std::string& path, const std::string& message) {
        errors_.push_back(file_ + ": " + (path.empty() ? "/" : path) + ": " + message);
    }

    void Index(GameObject& object, const std::string& parentPath) {
        std::string path = parentPath + "/" + object.Name();
        // The first object with a path claims it, and a second turns the entry to null. A third
        // also fails to insert, so the entry stays null. With two "Box" children under "/Root",
        // both "/Root/Box" and anything they have in common below it, such as "/Root/Box/Lid",
        // become ambiguous.
        auto [it, inserted] = byPath_.emplace(path, &object);
        if (!inserted) it->second = nullptr;  // two objects share the path
        for (int i = 0; i < object.transform().ChildCount(); ++i)
            Index(object.transform().GetChild(i)->gameObject(), path);
    }

    FieldContext Context(const std::string& path, const std::string& component, const std::string& field) {
        FieldContext c;
        c.file = file_;
        c.objectPath = path;
        c.component = component;
        c.field = field;
        c.errors = &errors_;
        // The callback captures this builder, and the context points at its error list, so a
        // context must not be kept beyond the build. The location is worked out here, when the
        // context is made; a field name set on the context later does not reach it.
        c.deferRef = [this, where = c.Where()](std::string refPath, std::function<std::string(GameObject*)> resolve) {
            deferred_.push_back({std::move(refPath), where, std::move(resolve)});
        };
        return c;
    }

    void ReadObjectSettings(GameObject& object, const Json& j, const std::string& path) {
        FieldContext c = Context(path, "", "");
        if (j.contains("active")) {
            bool active = true;
            c.field = "active";
            // As with the settings below, the object is changed only if the value could be read. A
            // failed read leaves what the template or the default gave.
            if (FieldCodec<bool>::Read(j["active"], active, c)) SceneBuildAccess::SetActive(object, active);
        }
        if (j.contains("tag")) {
            std::string tag;
            c.field = "tag";
            if (FieldCodec<std::string>::Read(j["tag"], tag, c)) object.SetTag(tag);
        }
        if (j.contains("layer")) {
            c.field = "layer";
            if (!j["layer"].is_string()) {
                c.Error("expected a layer name");
            } else if (auto layer = engine_.LayerIndex(j["layer"].get<std::string>())) {
                object.SetLayer(*layer);
            } else {
                c.Error("unknown layer '" + j["layer"].get<std::string>() + "' (add it to assets/project.json)");
            }
        }
        Transform& t = object.transform();
        if (j.contains("position")) {
            Vec3 p;
            c.field = "position";
            if (FieldCodec<Vec3>::Read(j["position"], p, c)) t.SetLocalPosition(p);
        }
        if (j.contains("rotation")) {
            Quat q;
            c.field = "rotation";
            if (FieldCodec<Quat>::Read(j["rotation"], q, c)) t.SetLocalRotation(q);
        }
        if (j.contains("scale")) {
            c.field = "scale";
            if (j["scale"].is_number()) {
                // A single number scales all three axes: 2 becomes (2, 2, 2).
                t.SetLocalScale(j["scale"].get<float>());
            } else {
                Vec3 s;
                if (FieldCodec<Vec3>::Read(j["scale"], s, c)) t.SetLocalScale(s);
            }
        }
    }

    void ReadFields(Component& component, const ComponentInfo& info, const Json& j, const std::string& path,
                    bool skipTypeKeys) {
        for (auto& [key, value] : j.items()) {
            if (skipTypeKeys && (key == "type" || key == "enabled")) continue;
            FieldContext c = Context(path, info.name, key);
            const FieldInfo* field = info.FindField(key);
            if (!field) {
                std::string known;
                for (const auto& f : info.fields) known += (known.empty() ? "" : ", ") + f.name;
                c.Error("unknown field" + (known.empty() ? std::string(" (this component has none)")
                                                         : " (known: " + known + ")"));
                continue;
            }
            // The codec writes straight into the component. A reference field can queue itself
            // through the context's deferRef, and is then filled in when ResolveReferences runs.
            field->read(component, value, c);
        }
        if (j.contains("enabled")) {
            FieldContext c = Context(path, info.name, "enabled");
            bool enabled = true;
            if (FieldCodec<bool>::Read(j["enabled"], enabled, c)) component.SetEnabled(enabled);
        }
        // Checked once all fields are in, since lists that belong together are read one at a time
        // and differ in length in between. After a 'set' this also compares an overridden list
        // with those the template supplied.
        CheckParallel(component, info, path);
    }

    void CheckParallel(Component& component, const ComponentInfo& info, const std::string& path) {
        for (const auto& group : info.parallelLists) {
            // -1 means that no list has been measured yet; 0 cannot serve, as an empty list is a
            // valid length. The first measurable list in the group sets the standard: lengths 3, 3
            // and 2 give one error, on the third list. Names without a list field are passed over.
            int expected = -1;
            std::string first;
            for (const auto& name : group) {
                const FieldInfo* f = info.FindField(name);
                if (!f || !f->listSize) continue;
                int n = f->listSize(component);
                if (expected < 0) {
                    expected = n;
                    first = name;
                } else if (n != expected) {
                    Context(path, info.name, name)
                        .Error("has " + std::to_string(n) + " entries but " + first + " has " +
                               std::to_string(expected) + "; these lists go together index by index");
                }
            }
        }
    }

    void ReadComponent(GameObject& object, const Json& cj, const std::string& path) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            Error(path, "a component needs a \"type\"");
            return;
        }
        std::string type = cj["type"].get<std::string>();
        const ComponentInfo* info = ComponentRegistry::Get().Find(type);
        // A class can be registered without a factory; a file cannot ask for such a component by
        // name, and it is reported like an unknown one.
        if (!info || !info->create) {
            Error(path, "unknown component '" + type + "'");
            return;
        }
        // The object owns the component from here on. The pointer stays good while more components
        // are added, because the list holds each one through its own unique_ptr. If its fields
        // turn out wrong, the component stays until the whole build is taken down.
        Component* component = object.AddComponentObject(info->Create());
        ReadFields(*component, *info, cj, path, true);
    }

    void ApplyOverrides(GameObject& instance, const Json& set, const std::string& path) {
        if (!set.is_object()) {
            Error(path, "'set' must map child paths to settings");
            return;
        }
        for (auto& [relative, settings] : set.items()) {
            GameObject* target = &instance;
            std::string targetPath = path;
            std::stringstream parts(relative);
            std::string part;
            // Walks down one direct child per path part. With the instance at "/Crate",
            // "Lid/Handle" ends at "/Crate/Lid/Handle". Empty parts are skipped, so "" or "/"
            // means the instance itself. Among children of the same name, the first is taken.
            while (target && std::getline(parts, part, '/')) {
                if (part.empty()) continue;
                Transform* child = target->transform().Find(part);
                target = child ? &child->gameObject() : nullptr;
                // Appended even when the child was not found, so the error shows the path up to
                // and including the part that is missing.
                targetPath += "/" + part;
            }
            if (!target) {
                Error(targetPath, "no such object in the template (from 'set')");
                continue;
            }
            if (!settings.is_object()) {
                Error(targetPath, "settings in 'set' must be an object");
                continue;
            }
            Json objectKeys = Json::object();
            for (auto& [key, value] : settings.items()) {
                // Object settings and registered extra keys are set aside and applied after the
                // loop; any other key is taken as a component class name. An extra key that equals
                // a class name would therefore hide that component from 'set'.
                if (key == "active" || key == "tag" || key == "layer" || key == "position" || key == "rotation" ||
                    key == "scale" || key == "name" || Extras().keys.count(key)) {
                    objectKeys[key] = value;
                    continue;
                }
                const ComponentInfo* info = ComponentRegistry::Get().Find(key);
                Component* component = nullptr;
                // Without this test a null info would match any component of an unregistered
                // class, whose Info() is null too. The match is on the exact class, not a base
                // class, and the first such component is the one changed.
                if (info)
                    for (const auto& c : target->Components())
                        if (c->Info() == info) {
                            component = c.get();
                            break;
                        }
                if (!component) {
                    Error(targetPath, "has no component '" + key + "' to set");
                    continue;
                }
                if (!value.is_object()) {
                    Error(targetPath, "fields for '" + key + "' must be an object");
                    continue;
                }
                ReadFields(*component, *info, value, targetPath, false);
            }
            // The path index is not updated here, so references in this file still find the object
            // under the name it had in the template. Later entries of the same 'set' walk live
            // names and must use the new one.
            if (objectKeys.contains("name") && objectKeys["name"].is_string())
                target->SetName(objectKeys["name"].get<std::string>());
            ReadObjectSettings(*target, objectKeys, targetPath);
            RunExtraReaders(*target, objectKeys, true, targetPath);
        }
    }

    Engine& engine_;
    std::string file_;
    std::vector<std::string>& errors_;
    Scene& scene_;
    // Null marks a path shared by several objects. The pointers are not owned and hold only while
    // the build's objects live, which is why references are resolved before anything is destroyed.
    std::unordered_map<std::string, GameObject*> byPath_;
    std::vector<Deferred> deferred_;
    GameObject* currentRoot_ = nullptr;
};

// [SECTION] Scene and template files

std::string DisplayName(Engine& engine, const std::filesystem::path& file) {
    // Lexical: the file was named from the assets folder, and resolving links here would cost a
    // readlink per folder of the path for every template and scene loaded.
    auto rel = file.lexically_normal().lexically_relative(engine.options().assetsDir.lexically_normal());
    // A file outside the assets folder gives a relative path that starts with "..", and one that
    // cannot be related gives an empty path; both are shown by their full name. With assets in
    // /game/assets, /game/assets/levels/a.json is shown as "levels/a.json".
    if (!rel.empty() && rel.native().rfind("..", 0) != 0) return rel.generic_string();
    return file.generic_string();
}

// An empty result always comes with one new error, so callers can return without adding their own.
std::optional<Json> ReadJson(const std::filesystem::path& file, const std::string& name,
                             std::vector<std::string>& errors) {
    auto text = ReadWholeFile(file);
    if (!text) {
        errors.push_back(name + ": cannot be read");
        return std::nullopt;
    }
    std::string error;
    auto doc = ParseOutsideJson<Json>(*text, error);
    if (!doc) errors.push_back(name + ": " + error);
    return doc;
}


void DestroyBuilt(Engine& engine, std::vector<GameObject*>& built) {
    for (GameObject* o : built) engine.DestroyImmediate(o);
    // Cleared so that the caller gets an empty list and not pointers to destroyed objects.
    built.clear();
}

}  // namespace

// Must run before any file that uses these keys is built, or they are reported as unknown. Readers
// run in the order they were registered, and there is no way to remove one.
void RegisterObjectReader(std::vector<std::string> keys, ObjectReader reader) {
    for (auto& key : keys) Extras().keys.insert(std::move(key));
    Extras().readers.push_back(std::move(reader));
}

// Builds all root objects or none: the result is empty if anything was reported. The scene owns
// the objects; the returned pointers only tell the caller which roots are new.
std::vector<GameObject*> BuildSceneFile(Engine& engine, const std::filesystem::path& file, Scene& scene,
                                        std::vector<std::string>& errors) {
    std::string name = DisplayName(engine, file);
    std::vector<GameObject*> built;
    auto doc = ReadJson(file, name, errors);
    if (!doc) return built;
    if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
        errors.push_back(name + ": a scene file is {\"objects\": [...]}");
        return built;
    }
    for (auto& [key, value] : doc->items()) {
        if (key == "about") {
            // What the level is, for the people who make it (hoist solve and the levels table
            // print it); the game does not read it.
            const bool texts = value.is_object() && std::all_of(value.begin(), value.end(),
                                                                [](const Json& v) { return v.is_string(); });
            if (!texts) errors.push_back(name + ": \"about\" is an object of texts, such as {\"place\": \"a quarry\", \"twist\": \"...\"}");
        } else if (key != "objects") {
            errors.push_back(name + ": unknown top-level key '" + key + "'");
        }
    }
    std::size_t before = errors.size();
    Builder builder(engine, name, errors, scene);
    try {
        for (const Json& j : (*doc)["objects"]) {
            if (AlreadyKept(engine, j)) continue;
            if (GameObject* o = builder.Build(j, nullptr, "")) built.push_back(o);
        }
        // Run after the last root, so references may cross from one root to another.
        builder.ResolveReferences();
    } catch (const Json::exception& e) {
        // A value the JSON library refuses deep inside a reader; the file is not used.
        errors.push_back(name + ": " + e.what());
        GameObject* partial = builder.CurrentRoot();
        // The current root is already in the list if the exception came from ResolveReferences, or
        // from an entry that had not yet made its object. Adding it twice would destroy it twice.
        if (partial && std::find(built.begin(), built.end(), partial) == built.end()) built.push_back(partial);
    }
    // The list need not have been empty on entry: errors from before the build, such as an unknown
    // top-level key, also discard the result.
    if (errors.size() != before || !errors.empty()) DestroyBuilt(engine, built);
    return built;
}

GameObject* BuildTemplateFile(Engine& engine, const std::filesystem::path& file, const std::string& displayName,
                              std::vector<std::string>& errors) {
    std::string name = DisplayName(engine, file);
    auto doc = ReadJson(file, name, errors);
    if (!doc) return nullptr;
    if (!doc->is_object() || !doc->contains("root") || !(*doc)["root"].is_object()) {
        errors.push_back(name + ": a template file is {\"root\": {...}}");
        return nullptr;
    }
    for (auto& [key, value] : doc->items())
        if (key != "root") errors.push_back(name + ": unknown top-level key '" + key + "'");
    auto& chain = TemplateChain();
    // The display name is compared with the text of 'template' entries, so it must be the resource
    // path as files write it, not the path on disk.
    if (std::string loop = TemplateLoop(displayName); !loop.empty()) {
        errors.push_back(name + ": templates use each other in a loop (" + loop + ")");
        return nullptr;
    }
    if (chain.size() >= kMaxTemplateNesting) {
        errors.push_back(name + ": templates nest deeper than " + std::to_string(kMaxTemplateNesting) +
                         " levels (template in template)");
        return nullptr;
    }
    chain.push_back(displayName);
    // Takes the name off the chain on every way out, including the early returns and an exception.
    // Nested builds finish before the outer one, so the last entry is the one pushed here.
    struct PopOnExit {
        std::vector<std::string>& chain;
        ~PopOnExit() { chain.pop_back(); }
    } pop{chain};
    std::size_t before = errors.size();
    Builder builder(engine, name, errors, SceneBuildAccess::PrototypeScene(engine));
    GameObject* root = nullptr;
    try {
        root = builder.Build((*doc)["root"], nullptr, "");
        builder.ResolveReferences();
    } catch (const Json::exception& e) {
        errors.push_back(name + ": " + e.what());
        // Null if the exception came before the root was made, in which case there is nothing to
        // take down.
        if (GameObject* partial = builder.CurrentRoot()) engine.DestroyImmediate(partial);
        return nullptr;
    }
    if (!root) return nullptr;
    // Only errors added since the build began count here; those already in the list do not discard
    // the template.
    if (errors.size() != before) {
        engine.DestroyImmediate(root);
        return nullptr;
    }
    // Marked last, so that only a template that built without errors becomes a prototype. The
    // prototype scene keeps owning it, and the caller gets a pointer to clone from.
    SceneBuildAccess::MarkPrototype(engine, *root);
    return root;
}

}  // namespace hoist
