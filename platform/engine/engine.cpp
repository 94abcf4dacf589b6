// Sections: [SECTION] Set-up, [SECTION] Layers, [SECTION] Objects, [SECTION] Activation,
//           [SECTION] Instantiate, [SECTION] Destroy, [SECTION] Scenes, [SECTION] Sequences,
//           [SECTION] Frame loop.

#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/json_read.h"
#include "platform/core/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene_file.h"
#include "platform/core/text.h"

namespace hoist {
namespace {
// Points at the most recently built live engine. The constructor remembers the pointer it replaces
// in previous_ and the destructor puts it back, so a nested engine hands control back to the outer
// one.
Engine* g_current = nullptr;
thread_local SequenceRecord* t_runningRecord = nullptr;

// The list is a function-local static so that it exists on first use. A static initialiser in
// another file may call AddRunReset before the globals of this file are set up.
std::vector<std::function<void()>>& RunResets() {
    static std::vector<std::function<void()>> resets;  // filled by static initialisers of any file
    return resets;
}
void ResetRunWideState() {
    // By index: a reset may reach code that adds its own reset the first time it runs.
    std::vector<std::function<void()>>& resets = RunResets();
    for (std::size_t i = 0; i < resets.size(); ++i) resets[i]();
}

// Frames an asynchronous load takes to reach 0.9 (it really loads in one go at the end).
constexpr int kAsyncLoadFrames = 6;
}  // namespace

// [SECTION] Set-up

bool AddRunReset(std::function<void()> reset) {
    RunResets().push_back(std::move(reset));
    // The constant result lets a namespace-scope variable be initialised by the call, which is how
    // a reset can be registered before main starts.
    return true;
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), random_(options_.seed), previous_(g_current) {
    // Only an engine with no other engine around it resets the run-wide state; a nested one would
    // wipe what the outer engine is still using.
    if (!previous_) ResetRunWideState();
    g_current = this;
    device_.language = DetectLanguage(options_.language);
    device_.screenWidth = options_.screenWidth;
    device_.screenHeight = options_.screenHeight;
    resources_ = std::make_unique<Resources>(options_.assetsDir / "Resources");
    if (options_.inMemoryPrefs) {
        prefs_ = Prefs::InMemory();
    } else {
        std::filesystem::path dir = options_.dataDir ? *options_.dataDir : DefaultDataDir();
        std::error_code ec;
        // The error_code overload keeps a folder that cannot be made from throwing out of the
        // constructor; ec is not looked at afterwards.
        std::filesystem::create_directories(dir, ec);
        prefs_ = std::make_unique<Prefs>(dir / "prefs.sqlite");
    }

    // One slot per bit of the 32-bit mask that LayerMask builds. Slots left as "" are unnamed, and
    // LayerIndex refuses the empty name so that it can never match one of them. The names set here
    // can be replaced by the project file read next.
    layers_.assign(32, "");
    layers_[0] = "Default";
    layers_[1] = "TransparentFX";
    layers_[2] = "Ignore Raycast";
    layers_[4] = "Water";
    layers_[5] = "UI";
    const std::filesystem::path projectFile = options_.assetsDir / "project.json";
    // A project file that cannot be opened is no error here: the build list stays empty and the
    // built-in layer names stay. One that opens but does not parse is logged and kept in
    // projectError_, and construction goes on.
    if (auto text = ReadWholeFile(projectFile)) {
        std::string error;
        std::optional<Json> parsed = ParseOutsideJson<Json>(*text, error);
        if (!parsed) {
            projectError_ = projectFile.string() + ": " + error;
            log::Error(projectError_);
        } else {
            const Json& project = *parsed;
            if (project.contains("scenes") && project["scenes"].is_array())
                for (const auto& s : project["scenes"])
                    if (s.is_string()) buildList_.push_back(s.get<std::string>());
            if (project.contains("layers") && project["layers"].is_object())
                for (auto& [index, name] : project["layers"].items()) {
                    // JSON object keys are text, so the slot number is parsed: "8" names slot 8,
                    // while "x" becomes -1 and "40" falls outside 0..31, and both are skipped.
                    const int i = ParseInt(index).value_or(-1);
                    if (i >= 0 && i < 32 && name.is_string()) layers_[i] = name.get<std::string>();
                }
        }
    }
    activeScene_ = std::make_unique<Scene>();
    activeScene_->name_ = "Untitled";
    keptScene_ = std::make_unique<Scene>();
    keptScene_->name_ = "DontDestroyOnLoad";
    prototypeScene_ = std::make_unique<Scene>();
    prototypeScene_->name_ = "Templates";
    // ActivateSubtree takes a root's scene being loaded as its active parent. With this flag off,
    // objects in the template scene never become active and their creation hooks do not run from
    // there.
    prototypeScene_->loaded_ = false;
}

Engine::~Engine() {
    // Shutdown comes before g_current changes, so destruction hooks that call Engine::Get() still
    // reach this engine. It also uses prefs_, which therefore may only be released after it.
    Shutdown();
    prefs_.reset();
    if (g_current == this) g_current = previous_;
    // Runs only when no engine is left, the counterpart of the reset made by the outermost
    // constructor.
    if (!g_current) ResetRunWideState();
}

std::size_t Engine::Shutdown() {
    // Makes Shutdown repeatable. The destructor calls it even after an explicit call, and that
    // second call only reports the unsaved count without touching the scenes, which are gone by
    // then.
    if (shutDown_) return prefs_->Unsaved();
    shutDown_ = true;
    // Scene objects go first (their hooks may still reach services), then services.
    for (Scene* scene : {activeScene_.get(), keptScene_.get()}) {
        // Every root of the scene is hidden before any is told of its destruction, so OnHidden
        // hooks can still reach sibling objects that have not had OnDestroyed.
        for (auto& root : scene->roots_) HideForDestroy(*root);
        for (auto& root : scene->roots_) NotifyDestroyed(*root);
    }
    // The coroutine frames go while the objects still exist, since locals in a frame are destroyed
    // here and may refer to their owner.
    sequences_.clear();
    activeScene_.reset();
    keptScene_.reset();
    prototypeScene_.reset();
    services_.clear();
    return prefs_->Finish();
}

Engine& Engine::Get() {
    // The assert vanishes in builds with NDEBUG, so callers must know that an engine exists.
    // Current() is the call to use where there may be none.
    assert(g_current && "no engine is running");
    return *g_current;
}
Engine* Engine::Current() { return g_current; }

// [SECTION] Layers

std::optional<int> Engine::LayerIndex(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    for (int i = 0; i < 32; ++i)
        if (layers_[i] == name) return i;
    return std::nullopt;
}
const std::string& Engine::LayerName(int index) const {
    // The result is a reference, so the answer for an index out of range has to be an object that
    // outlives the call.
    static const std::string none;
    return index >= 0 && index < 32 ? layers_[index] : none;
}
unsigned Engine::LayerMask(std::string_view name) const {
    auto i = LayerIndex(name);
    // The index becomes a single bit: a name in slot 5 gives 1u << 5, which is 32. An unknown name
    // gives 0, a mask that matches no layer. The unsigned 1 keeps slot 31 well defined.
    return i ? (1u << *i) : 0u;
}

// [SECTION] Objects

std::unique_ptr<GameObject> Engine::NewObject(std::string name) {
    return std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
}

// Numbers are handed out in registration order and decide the position in the frame loop. A
// component that gets none here is recognised later by order 0 in RunFirstFrames, which then does
// not pass it on to the loop.
void Engine::RegisterComponent(Component& c) {
    // Transforms do no per-frame work of their own, and templates never run: neither gets a
    // place in the frame loop.
    if (!c.gameObject().IsPrototype() && &c != &c.gameObject().transform()) c.order_ = ++nextOrder_;
}

// Takes ownership and updates both links, the parent pointer and the scene. The object must
// already be out of its former list, because two owners would free it twice.
void Engine::AttachRoot(std::unique_ptr<GameObject> object, Scene& scene) {
    object->transform_->parent_ = nullptr;
    object->scene_ = &scene;
    scene.roots_.push_back(std::move(object));
}

// The inverse of AttachRoot: ownership goes to the caller, who must attach the object again or let
// it die. Its scene_ pointer is left as it was until AttachRoot sets a new one.
std::unique_ptr<GameObject> Engine::Detach(GameObject& object) {
    auto& siblings = object.transform_->Siblings();
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (it->get() == &object) {
            // Moved out before the erase; erasing the slot while it still owned the object would
            // delete it.
            std::unique_ptr<GameObject> owned = std::move(*it);
            siblings.erase(it);
            owned->transform_->parent_ = nullptr;
            return owned;
        }
    assert(false && "object not found among its siblings");
    return nullptr;
}

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
    auto object = NewObject(std::move(name));
    GameObject* raw = object.get();
    RegisterComponent(*raw->transform_);
    if (parent) {
        raw->transform_->parent_ = parent;
        parent->children_.push_back(std::move(object));
    } else {
        AttachRoot(std::move(object), *activeScene_);
    }
    // Comes last because it may run creation hooks, and whether the object is active depends on
    // the parent or scene it was just linked to.
    RefreshActive(*raw);
    return raw;
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    if (object->transform_->Parent()) {
        log::Warning("DontDestroyOnLoad only keeps root objects; moving " + object->Path() + " to the root");
        object->transform_->SetParent(nullptr, true);
    }
    // Already kept: detaching and attaching again would only move it to the end of the root list.
    if (object->scene_ == keptScene_.get()) return;
    auto owned = Detach(*object);
    // SwitchScene clears only the roots of the active scene, so ownership by the kept scene is
    // what carries the object across a load.
    AttachRoot(std::move(owned), *keptScene_);
}

GameObject* Engine::FindByPath(std::string_view path) const {
    // Only absolute paths are accepted. For "/A/B/C" the root A is looked up first, then each pass
    // of the loop cuts one more name, B and then C, until no slash is left. If any step fails in
    // one scene, the whole path is tried again in the next.
    if (path.empty() || path[0] != '/') return nullptr;
    for (Scene* scene : LoadedScenes()) {
        std::string_view rest = path.substr(1);
        auto slash = rest.find('/');
        GameObject* current = scene->FindRoot(rest.substr(0, slash));
        while (current && slash != std::string_view::npos) {
            rest = rest.substr(slash + 1);
            slash = rest.find('/');
            Transform* child = current->transform().Find(rest.substr(0, slash));
            current = child ? &child->gameObject() : nullptr;
        }
        if (current) return current;
    }
    return nullptr;
}

// [SECTION] Activation

void Engine::SyncComponent(Component& c) {
    GameObject& go = c.gameObject();
    // Creation happens at most once, and only when the object is first active. The flag is set
    // before the hooks, so a hook that leads back here does not create the component a second
    // time.
    if (go.activeInHierarchy_ && !c.created_ && !c.destroyed_) {
        c.created_ = true;
        c.OnRegister();
        c.OnCreated();
    }
    // Worked out after the creation hooks, as these may disable the component, destroy it or
    // deactivate its object; then it is not shown at all.
    bool should = c.enabled_ && go.activeInHierarchy_ && !c.destroyed_ && c.created_;
    if (should && !c.shown_) {
        c.shown_ = true;
        // A component hidden and shown again before its first frame is queued twice;
        // RunFirstFrames ignores the second entry because started_ is set by then.
        if (!c.started_) pendingFirst_.emplace_back(&c);
        c.OnShown();
    } else if (!should && c.shown_) {
        c.shown_ = false;
        c.OnHidden();
    }
}

namespace {
// Updates the cached flags below `object`; collects what changed.
void ComputeActive(GameObject& object, bool parentActive, std::vector<Ref<GameObject>>& activated,
                   std::vector<Ref<GameObject>>& deactivated) {
    // The new value is handed down as an argument because the cached flags are written by
    // ActivateSubtree only after the whole walk. A child therefore cannot rely on its parent's
    // cached flag here. Inactive parents make everything below them inactive, whatever ActiveSelf
    // says.
    bool now = parentActive && object.ActiveSelf() && !object.IsPrototype();
    if (now != object.ActiveInHierarchy()) (now ? activated : deactivated).emplace_back(&object);
    for (int i = 0; i < object.transform().ChildCount(); ++i)
        ComputeActive(object.transform().GetChild(i)->gameObject(), now, activated, deactivated);
}
}  // namespace

void Engine::RefreshActive(GameObject& object) { ActivateSubtree({&object}); }

void Engine::ActivateSubtree(std::vector<GameObject*> roots) {
    // Weak references instead of pointers: the hooks run further down may destroy any of these
    // objects, and each entry is tested again before use.
    std::vector<Ref<GameObject>> activated, deactivated;
    for (GameObject* root : roots) {
        Transform* parent = root->transform_->Parent();
        Scene* scene = root->GetScene();
        // A root has no parent to ask, so its scene stands in: it counts as active when the scene
        // is loaded, and as inactive when it has none.
        bool parentActive = parent ? parent->gameObject().activeInHierarchy_ : (scene && scene->loaded_);
        ComputeActive(*root, parentActive, activated, deactivated);
    }
    // Set every flag first, so hooks see the final state of the whole subtree.
    for (auto& o : activated) o->activeInHierarchy_ = true;
    for (auto& o : deactivated) o->activeInHierarchy_ = false;

    // The components are copied into a list before any hook runs, since a hook may add or remove
    // components and so invalidate a walk over components_. Those of deactivated objects come
    // first, so hiding precedes showing.
    std::vector<Ref<Component>> touched;
    for (auto& o : deactivated)
        if (o)
            for (const auto& c : o->components_) {
                // Deactivation ends the sequences of the component for good; becoming active again
                // does not bring them back.
                StopSequences(*c, {}, true);
                touched.emplace_back(c.get());
            }
    for (auto& o : activated)
        if (o)
            for (const auto& c : o->components_) touched.emplace_back(c.get());
    // Creation hooks of everything that just became active run before any showing.
    for (auto& c : touched)
        if (c && c->gameObject().activeInHierarchy_ && !c->created_ && !c->destroyed_) {
            c->created_ = true;
            c->OnRegister();
            c->OnCreated();
        }
    // SyncComponent looks at the state as it is now, so changes made by earlier hooks in this same
    // pass count.
    for (auto& c : touched)
        if (c) SyncComponent(*c);
}

// [SECTION] Instantiate

GameObject* Engine::CloneTree(const GameObject& original, Transform* parent, Scene& scene) {
    // Copies in two passes. The first builds all objects and components and records each original
    // with its copy in the map; the second copies the fields. With the map complete, a field may
    // refer to something that comes later in the tree. No hooks run here; Instantiate activates
    // the result.
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<std::unique_ptr<GameObject>(const GameObject&)> copy = [&](const GameObject& src) {
        auto dst = NewObject(src.name_);
        // Must precede the binding of dt below, so that position, rotation and scale are written
        // to the transform the copy ends up with.
        if (auto kind = src.transform_->CloneKind()) dst->ReplaceTransform(std::move(kind));
        dst->tag_ = src.tag_;
        dst->layer_ = src.layer_;
        dst->activeSelf_ = src.activeSelf_;
        Transform& st = *src.transform_;
        Transform& dt = *dst->transform_;
        dt.localPosition_ = st.localPosition_;
        dt.localRotation_ = st.localRotation_;
        dt.localScale_ = st.localScale_;
        map.map[&src] = dst.get();
        map.map[&st] = &dt;
        for (const auto& c : src.components_) {
            if (c.get() == src.transform_ || c->destroyed_) continue;
            const ComponentInfo* info = c->Info();
            // A component whose class cannot be created through its registration is left out with
            // an error line, while the rest of the tree is still copied.
            if (!info || !info->create) {
                log::Error("Cannot copy component " + std::string(c->TypeName()) + " on " + src.Path() +
                           ": its class is not registered");
                continue;
            }
            auto made = info->Create();
            made->gameObject_ = dst.get();
            made->enabled_ = c->enabled_;
            map.map[c.get()] = made.get();
            pairs.emplace_back(c.get(), made.get());
            dst->components_.push_back(std::move(made));
        }
        for (const auto& child : st.children_) {
            auto childCopy = copy(*child);
            childCopy->transform_->parent_ = &dt;
            dt.children_.push_back(std::move(childCopy));
        }
        return dst;
    };
    auto root = copy(original);
    // Only pairs made in the first pass are visited, so Info() is known to be non-null here.
    for (auto& [src, dst] : pairs) src->Info()->CopyFields(*src, *dst, map);
    GameObject* raw = root.get();
    if (parent) {
        raw->transform_->parent_ = parent;
        parent->children_.push_back(std::move(root));
    } else {
        AttachRoot(std::move(root), scene);
    }
    raw->transform_->OnParentChanged(original.transform_->parent_, false);
    // Registration walks parents before children and components in their stored order, after the
    // whole tree stands. The frame loop therefore runs a copied tree from the top down.
    std::function<void(GameObject&)> reg = [&](GameObject& o) {
        for (const auto& c : o.components_) RegisterComponent(*c);
        for (const auto& child : o.transform_->children_) reg(*child);
    };
    reg(*raw);
    return raw;
}

// Unlike CreateObject this does not activate the object, so no hook runs on a half-built tree.
// SwitchScene activates the list of built objects in one go when the file is done.
GameObject* Engine::CreateForBuild(std::string name, Transform* parent, Scene& scene) {
    auto object = NewObject(std::move(name));
    GameObject* raw = object.get();
    RegisterComponent(*raw->transform_);
    if (parent) {
        raw->transform_->parent_ = parent;
        parent->children_.push_back(std::move(object));
    } else {
        AttachRoot(std::move(object), scene);
    }
    return raw;
}

GameObject* Engine::CloneForBuild(const GameObject& original, Transform* parent, Scene& scene) {
    return CloneTree(original, parent, scene);
}

void Engine::MarkPrototype(GameObject& root) {
    // ComputeActive treats a prototype as inactive whatever its parents are, so the mark has to be
    // on every object of the tree, not just the root.
    root.prototype_ = true;
    root.activeInHierarchy_ = false;
    for (const auto& child : root.transform_->children_) MarkPrototype(*child);
}

GameObject* Engine::Instantiate(const GameObject& original, Transform* parent) {
    GameObject* copy = CloneTree(original, parent, *activeScene_);
    ActivateSubtree({copy});
    return copy;
}

GameObject* Engine::Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    GameObject* copy = CloneTree(original, parent, *activeScene_);
    // Placed before activation, so that creation and show hooks already see the final position and
    // rotation.
    copy->transform_->SetPosition(position);
    copy->transform_->SetRotation(rotation);
    ActivateSubtree({copy});
    return copy;
}

GameObject* Engine::LoadTemplate(std::string_view resourcePath) {
    std::string key(resourcePath);
    // One prototype is built per path and shared by later calls. Failures are not stored, so a
    // missing or broken template is looked up again each time.
    if (auto it = prototypes_.find(key); it != prototypes_.end()) return it->second;
    auto file = resources_->Find(resourcePath, AssetKind::Template);
    if (!file) return nullptr;
    std::vector<std::string> errors;
    GameObject* proto = BuildTemplateFile(*this, *file, key, errors);
    // Logged before the null check, because the builder may report errors and still return an
    // object.
    for (const auto& e : errors) log::Error(log::Outside(e));
    if (!proto) return nullptr;
    prototypes_[key] = proto;
    return proto;
}

// [SECTION] Destroy

void Engine::Destroy(GameObject* object, float delaySeconds) {
    if (!object) return;
    if (delaySeconds > 0) {
        // The due time is in scaled seconds: a request for 2 seconds at time 10 falls due at 12,
        // and never comes closer while the time scale is 0. The object is not marked as pending
        // until then.
        timedDestroy_.push_back({Ref<GameObject>(object), time_.time + delaySeconds});
        return;
    }
    object->destroyPending_ = true;
    ++destroyRequests_;
    // Nothing is freed during the call; FinishFrame does that, so the caller and other hooks of
    // this frame can go on using the object. Asking twice is harmless, since the second weak
    // reference is empty by the time it is reached.
    pendingDestroyObjects_.emplace_back(object);
}

void Engine::Destroy(Component* component) {
    if (!component) return;
    if (component == component->gameObject().transform_) {
        log::Error("A Transform cannot be destroyed on its own; destroy " + component->gameObject().Path());
        return;
    }
    component->destroyPending_ = true;
    ++destroyRequests_;
    pendingDestroyComponents_.emplace_back(component);
}

void Engine::HideForDestroy(GameObject& object) {
    object.destroyPending_ = true;
    bool wasActive = object.activeInHierarchy_;
    // Cleared before the components are synced, because SyncComponent reads it to decide that they
    // must be hidden.
    object.activeInHierarchy_ = false;
    for (const auto& c : object.components_) {
        StopSequences(*c, {}, true);
        if (wasActive || c->shown_) SyncComponent(*c);
    }
    for (const auto& child : object.transform_->children_) HideForDestroy(*child);
}

void Engine::NotifyDestroyed(GameObject& object) {
    componentsDied_ = true;
    for (const auto& c : object.components_)
        if (!c->destroyed_) {
            // Set before the hooks, so a nested destroy of the same tree does not notify this
            // component again. Components that were never created get no destruction hooks, which
            // keeps the two kinds paired.
            c->destroyed_ = true;
            if (c->created_) {
                c->OnDestroyed();
                c->OnUnregister();
            }
        }
    for (const auto& child : object.transform_->children_) NotifyDestroyed(*child);
}

void Engine::DestroyNow(GameObject& object) {
    // The hooks in both passes are game code and may destroy this very object. The weak reference
    // is tested after each pass so that object is not touched once it is gone.
    Ref<GameObject> ref(&object);
    HideForDestroy(object);
    if (!ref) return;
    NotifyDestroyed(object);
    if (!ref) return;
    // Taken out of its parent's or scene's list first, so the destructors run when no list holds
    // the object any more.
    std::unique_ptr<GameObject> owned = Detach(object);
    owned.reset();
}

void Engine::DestroyImmediate(GameObject* object) {
    if (!object) return;
    DestroyNow(*object);
}

void Engine::DestroyImmediate(Component* component) {
    if (!component || component->destroyed_) return;
    GameObject& go = component->gameObject();
    if (component == go.transform_) {
        log::Error("A Transform cannot be destroyed on its own; destroy " + go.Path());
        return;
    }
    Ref<Component> ref(component);
    StopSequences(*component, {}, true);
    // Set before SyncComponent, which then finds that the component should not be shown and runs
    // OnHidden if it was visible.
    component->destroyed_ = true;
    componentsDied_ = true;
    SyncComponent(*component);
    if (ref && component->created_) {
        component->OnDestroyed();
        component->OnUnregister();
    }
    if (!ref) return;
    auto& list = go.components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == component) {
            // The component leaves the list before it is deleted at the end of this block, so its
            // destructor sees a consistent list. The search is done only now because hooks may
            // have shifted the positions.
            std::unique_ptr<Component> owned = std::move(*it);
            list.erase(it);
            break;
        }
}

// [SECTION] Scenes

std::optional<int> Engine::BuildIndexOf(std::string_view sceneName) const {
    for (std::size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == sceneName) return static_cast<int>(i);
    return std::nullopt;
}

namespace {
// The build index of a scene asked for by name; nullopt (with an error line) if it is not there.
std::optional<int> IndexOrError(const Engine& engine, std::string_view name) {
    auto index = engine.BuildIndexOf(name);
    if (!index) log::Error("Scene '" + std::string(name) + "' is not in the build list (assets/project.json)");
    return index;
}
}  // namespace

bool Engine::ValidIndexOrError(int buildIndex) const {
    if (buildIndex >= 0 && buildIndex < static_cast<int>(buildList_.size())) return true;
    log::Error("Scene index " + std::to_string(buildIndex) + " is not in the build list (" +
               std::to_string(buildList_.size()) + " scenes)");
    return false;
}

bool Engine::LoadScene(std::string_view name) {
    auto index = IndexOrError(*this, name);
    return index && LoadScene(*index);
}

bool Engine::LoadScene(int buildIndex) {
    if (!ValidIndexOrError(buildIndex)) return false;
    // Only notes the request; ApplyPendingLoad carries it out at the start of the next Step, so
    // the calling object survives its own call. A later request in the same frame replaces this
    // one.
    pendingLoad_ = buildIndex;
    return true;
}

std::shared_ptr<AsyncLoad> Engine::LoadSceneAsync(std::string_view name) {
    auto index = IndexOrError(*this, name);
    return index ? LoadSceneAsync(*index) : nullptr;
}

std::shared_ptr<AsyncLoad> Engine::LoadSceneAsync(int buildIndex) {
    if (!ValidIndexOrError(buildIndex)) return nullptr;
    auto op = std::make_shared<AsyncLoad>();
    op->buildIndex_ = buildIndex;
    // A single asynchronous load is tracked. A newer request takes its place, and the older
    // operation then makes no further progress.
    pendingAsync_ = op;
    return op;
}

bool Engine::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) return false;
    // Switches inside the call, so objects of the active scene are destroyed before it returns.
    // LoadScene is the deferred form.
    SwitchScene(buildIndex);
    return sceneErrors_.empty();
}

void Engine::SwitchScene(int buildIndex) {
    for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->SceneUnloading();
    // Weak references to the roots, as hooks run in the next two loops may destroy a root or
    // change the root list itself.
    std::vector<Ref<GameObject>> roots;
    for (auto& r : activeScene_->roots_) roots.emplace_back(r.get());
    for (auto& r : roots)
        if (r) HideForDestroy(*r);
    for (auto& r : roots)
        if (r) NotifyDestroyed(*r);
    activeScene_->roots_.clear();
    activeScene_->name_ = buildList_[buildIndex];
    activeScene_->buildIndex_ = buildIndex;

    sceneErrors_.clear();
    std::filesystem::path file = options_.assetsDir / "Scenes" / (buildList_[buildIndex] + ".json");
    std::vector<GameObject*> built = BuildSceneFile(*this, file, *activeScene_, sceneErrors_);
    for (const auto& e : sceneErrors_) log::Error(log::Outside(e));
    // A scene file with errors leaves whatever was built inactive, and services do not get
    // SceneLoaded. LoadSceneNow reports this as false.
    if (!sceneErrors_.empty()) return;
    ActivateSubtree(built);
    // By index: a service's work may create another service.
    for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->SceneLoaded();
}

void Engine::ApplyPendingLoad() {
    if (pendingLoad_) {
        int index = *pendingLoad_;
        pendingLoad_.reset();
        // A plain load goes first. An asynchronous load of the same scene is dropped as already
        // served; one for another scene stays and advances from the next frame.
        if (pendingAsync_ && pendingAsync_->buildIndex_ == index) pendingAsync_.reset();
        SwitchScene(index);
        return;
    }
    if (!pendingAsync_) return;
    AsyncLoad& op = *pendingAsync_;
    // Each frame adds 0.9 / 6 = 0.15. Progress is held at 0.9 until allowSceneActivation is set,
    // so a caller can keep a loaded scene waiting.
    op.progress_ = std::min(0.9f, op.progress_ + 0.9f / kAsyncLoadFrames);
    if (op.progress_ >= 0.9f && op.allowSceneActivation) {
        // Keeps the operation alive for the two writes after the switch. The member is cleared
        // beforehand so that a new asynchronous load requested by a hook during the switch is not
        // wiped out.
        auto keep = pendingAsync_;
        pendingAsync_.reset();
        SwitchScene(op.buildIndex_);
        op.progress_ = 1.0f;
        op.done_ = true;
    }
}

// [SECTION] Sequences

Co::Handle Engine::StartRecord(Component& owner, std::string_view name, Co co, std::uint64_t& id) {
    auto record = std::make_unique<SequenceRecord>();
    // The id reaches the caller's variable before the first resume, since the coroutine runs up to
    // its first wait inside this call.
    record->id = id = ++nextSequenceId_;
    record->name = std::string(name);
    record->owner = &owner;
    // The record now owns the frame and destroys it. The Co passed in must be valid, as its
    // promise is used on the next line.
    record->root = co.Release();
    // Has to be set before the sequence runs: SetWait finds the record through the promise.
    record->root.promise().record = record.get();
    record->leaf = record->root;
    SequenceRecord* raw = record.get();
    // The list holds pointers, so the raw pointer stays good even if the sequence starts others
    // and the list grows. Finished records stay until ResumeSequences sweeps them, which keeps the
    // returned handle valid for now.
    sequences_.push_back(std::move(record));
    ResumeRecord(*raw);
    return raw->root;
}

void Engine::ResumeRecord(SequenceRecord& record) {
    // Resumes can nest, because a sequence may start another one that runs at once. The outer
    // record is put back afterwards.
    SequenceRecord* outer = t_runningRecord;
    t_runningRecord = &record;
    record.running = true;
    record.wait = WaitKind::None;
    // Resumes the innermost coroutine, which is the one that waits; when it ends, control passes
    // to its parent within the same call. The root is used only to tell whether the whole sequence
    // is over.
    record.leaf.resume();
    record.running = false;
    t_runningRecord = outer;
    if (record.root.done()) record.finished = true;
}

void Engine::StopSequences(const Component& owner, std::string_view name, bool all) {
    // Only marks. A sequence may stop itself while it runs, and its frame must not be destroyed
    // under it; it goes on to its next wait and is freed by the sweep in ResumeSequences. With all
    // set the name is ignored, otherwise an empty name matches only unnamed sequences.
    for (auto& r : sequences_)
        if (r->owner == &owner && !r->finished && (all || r->name == name)) r->stopped = true;
}

void Engine::StopSequence(std::uint64_t id) {
    for (auto& r : sequences_)
        if (r->id == id) r->stopped = true;
}

int Engine::CountSequences(const Component& owner, std::string_view name) const {
    int n = 0;
    // Here an empty name counts every live sequence of the owner, unlike in StopSequences.
    for (const auto& r : sequences_)
        if (r->owner == &owner && !r->finished && !r->stopped && (name.empty() || r->name == name)) ++n;
    return n;
}

namespace detail {
void SetWait(std::coroutine_handle<Co::promise_type> h, WaitKind kind, double seconds, std::function<bool()> until,
             bool (*endIf)(const void*), const void* endContext) {
    SequenceRecord* record = h.promise().record;
    assert(record && "a wait outside a started sequence");
    Engine& engine = Engine::Get();
    // An inline Co waits on behalf of the whole sequence, so the handle stored is that of the
    // waiting coroutine, not the root.
    record->leaf = h;
    record->wait = kind;
    record->waitFrame = engine.SequenceFrame();
    // A wait of 1.5 seconds begun at scaled time 10 is due at 11.5. The other kinds of wait do not
    // read this value.
    record->resumeAt = engine.time().time + seconds;
    record->until = std::move(until);
    // Written on every wait, also with null, so an end condition from an earlier wait cannot end
    // the sequence later.
    record->endIf = endIf;
    record->endContext = endContext;
}
}  // namespace detail

std::coroutine_handle<> Co::Awaiter::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
    // The child shares the parent's record, so its waits are stored where the engine looks for
    // them. Returning the child starts it at once, without going back to the frame loop.
    child.promise().record = parent.promise().record;
    child.promise().parent = parent;
    return child;
}

std::coroutine_handle<> Co::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    if (auto parent = h.promise().parent) {
        // The leaf moves back to the parent, which continues directly. For a root the no-op handle
        // returns control to ResumeRecord, where root.done() now holds.
        h.promise().record->leaf = parent;
        return parent;
    }
    return std::noop_coroutine();
}

void Co::promise_type::unhandled_exception() {
    try {
        // Rethrown only to learn its type for the log line. The exception stops here: the failed
        // coroutine counts as ended, so a sequence that awaited it carries on after the co_await.
        throw;
    } catch (const std::exception& e) {
        log::Error(std::string("A timed sequence failed: ") + e.what());
    } catch (...) {
        log::Error("A timed sequence failed with an unknown exception");
    }
}

// Runs twice in each Step: with false after the updates, and with true from FinishFrame. Each pass
// serves only its own kinds of wait and then frees ended records.
void Engine::ResumeSequences(bool endOfFrame) {
    // Index loop: sequences started while resuming others are appended and wait their turn.
    std::size_t count = sequences_.size();
    for (std::size_t i = 0; i < count && i < sequences_.size(); ++i) {
        // Refers to the record itself, not to the list slot, so it survives growth of the list
        // while the sequence runs.
        SequenceRecord& r = *sequences_[i];
        if (r.finished || r.stopped || r.running) continue;
        bool due = false;
        std::int64_t frame = time_.frameCount;
        switch (r.wait) {
            // No frame check is needed: a sequence that waits for the end of the frame again
            // during this pass has already been visited, so it resumes in the next one.
            case WaitKind::EndOfFrame: due = endOfFrame; break;
            // A wait begun in frame 10 is due from frame 11 on. The same check makes a wait of 0
            // seconds last until the next frame.
            case WaitKind::Frame: due = !endOfFrame && frame > r.waitFrame; break;
            case WaitKind::Seconds: due = !endOfFrame && frame > r.waitFrame && time_.time >= r.resumeAt; break;
            case WaitKind::Until: due = !endOfFrame && frame > r.waitFrame && r.until && r.until(); break;
            case WaitKind::None: break;
        }
        if (!due) continue;
        if (r.endIf && r.endIf(r.endContext))
            r.finished = true;  // ends where it waits; its frames go with the record
        else
            ResumeRecord(r);
    }
    std::erase_if(sequences_, [](const std::unique_ptr<SequenceRecord>& r) {
        // A frame that is still executing must not be destroyed, even when it has been asked to
        // stop.
        if (r->running) return false;
        return r->finished || r->stopped;
    });
}

// [SECTION] Frame loop

void Engine::RunFirstFrames() {
    // The queue is taken over first, so components shown by the hooks below land in a fresh queue
    // and have their first frame in the next Step. Entries hidden in the meantime are skipped;
    // SyncComponent queues them again when they are shown.
    auto pending = std::move(pendingFirst_);
    pendingFirst_.clear();
    for (auto& c : pending)
        if (c && c->shown_ && !c->started_) {
            c->started_ = true;
            // Read before the hook, which may destroy the component. The entry then joins with an
            // empty reference and is swept out later.
            const std::uint64_t order = c->order_;
            c->OnFirstFrame();
            if (order) joining_.push_back({std::move(c), order});
        }
}

void Engine::JoinFrameLoop() {
    // Started components join the loop in creation order, as if it walked every component
    // (those destroyed since are dropped with the other empty entries).
    auto byOrder = [](const LoopEntry& a, const LoopEntry& b) { return a.order < b.order; };
    if (!std::is_sorted(joining_.begin(), joining_.end(), byOrder)) std::sort(joining_.begin(), joining_.end(), byOrder);
    // Must be called with joining_ not empty, as its front is read below. Dead entries go first,
    // so the comparison with the last order is made against a living component.
    if (componentsDied_) std::erase_if(components_, [](const LoopEntry& e) { return !e.component; });
    componentsDied_ = false;
    // If the loop holds orders 1 and 4, newcomers 5 and 6 are simply appended. A newcomer 2,
    // created early but shown late, needs the merge and gives 1, 2, 4.
    if (components_.empty() || components_.back().order < joining_.front().order) {
        components_.insert(components_.end(), std::make_move_iterator(joining_.begin()),
                           std::make_move_iterator(joining_.end()));
    } else {
        merged_.clear();
        std::merge(std::make_move_iterator(components_.begin()), std::make_move_iterator(components_.end()),
                   std::make_move_iterator(joining_.begin()), std::make_move_iterator(joining_.end()),
                   std::back_inserter(merged_), byOrder);
        // The swap leaves the old storage in merged_, so later merges can reuse its capacity.
        components_.swap(merged_);
        merged_.clear();
    }
    joining_.clear();
}

void Engine::RunUpdates() {
    if (!joining_.empty()) JoinFrameLoop();
    // The loop does not grow during the walk, since components join only at the top of this
    // function. Entries may become empty, though, when an update destroys a component, hence the
    // null test.
    std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i].component.get();
        if (c && c->shown_ && c->started_) c->OnFrame();
    }
    if (framelessSeen_) LeaveFrameLoop();
}

void Engine::LeaveFrameLoop() {
    // A class that does nothing per frame (colliders, renderers, data holders) leaves the loop
    // for good: which OnFrame it has does not change while it lives.
    framelessSeen_ = false;
    for (LoopEntry& e : components_)
        if (const Component* c = e.component.get(); c && c->frameless_) e.component.Reset();
    // The emptied entries are removed by the sweep in FinishFrame, which runs only when this flag
    // is set.
    componentsDied_ = true;
}

void Engine::FinishFrame() {
    // End-of-frame sequences and services run before the destroy queues, so what they destroy is
    // gone in this same frame.
    ResumeSequences(true);
    for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->EndOfFrame();
    for (std::size_t i = 0; i < timedDestroy_.size();) {
        if (!timedDestroy_[i].object) {
            timedDestroy_.erase(timedDestroy_.begin() + i);
        } else if (time_.time >= timedDestroy_[i].due) {
            // Copied and erased before the destruction, because a hook may add timed requests and
            // move the list. The index stays put after an erase, as the next entry has slid into
            // its place.
            Ref<GameObject> object = timedDestroy_[i].object;
            timedDestroy_.erase(timedDestroy_.begin() + i);
            DestroyNow(*object);
        } else {
            ++i;
        }
    }
    // Taken over before the hooks run: a component destroy requested by one of them waits for the
    // next frame, while an object destroy requested here is still met by the loop below.
    auto components = std::move(pendingDestroyComponents_);
    pendingDestroyComponents_.clear();
    for (auto& c : components)
        if (c) DestroyImmediate(c.get());
    auto objects = std::move(pendingDestroyObjects_);
    pendingDestroyObjects_.clear();
    for (auto& o : objects)
        if (o) DestroyNow(*o);
    // The list is only walked for dead entries when something was destroyed this frame.
    if (componentsDied_) {
        std::erase_if(components_, [](const LoopEntry& e) { return !e.component; });
        componentsDied_ = false;
    }
    input_.EndFrame();
}

void Engine::RunFixedSteps() {
    float fixed = time_.fixedDeltaTime;
    // Written as a negated comparison so that NaN is caught along with zero and negative steps;
    // any of them would break the loop below.
    if (!(fixed > 0)) fixed = 1.0f / 60.0f;
    fixedAccumulator_ += std::max(0.0f, time_.deltaTime);
    // A frame of exactly one step must give one step despite rounding in the sum.
    const double due = fixed * (1.0 - 1e-4);
    // Time left over is carried to the next frame: with a step of 1/60, a frame of 1/40 second
    // gives one step and keeps 1/120, and the next such frame gives two.
    int n = 0;
    while (fixedAccumulator_ >= due && n < kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= fixed;
        ++fixedSteps_;
        ++n;
        // By index: a phase runs game code (contact callbacks), which may create a service; it
        // takes part from the phase it was made in.
        for (FixedPhase phase : kFixedPhases)
            for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->FixedStep(phase, fixed);
    }
    // When the cap is reached the backlog is cut to one step at most, so one slow frame does not
    // force the following frames to the cap as well.
    if (n == kMaxFixedStepsPerFrame) fixedAccumulator_ = std::min(fixedAccumulator_, static_cast<double>(fixed));
    // The tolerance may let the last step take slightly more time than was saved up; the small
    // debt is forgiven instead of being carried on.
    fixedAccumulator_ = std::max(fixedAccumulator_, 0.0);
}

void Engine::Step(float realDeltaSeconds) {
    // Only scaled time is capped. With the default limit of 1/3, a frame of 0.5 seconds adds 0.5
    // to the unscaled clock but about 0.333 times the time scale to the scaled one.
    float dt = std::min(realDeltaSeconds, time_.maximumDeltaTime);
    ++time_.frameCount;
    time_.unscaledDeltaTime = realDeltaSeconds;
    time_.unscaledTime += realDeltaSeconds;
    time_.deltaTime = dt * time_.timeScale;
    time_.time += time_.deltaTime;

    // Scene switches happen before services, physics and updates, so the rest of the frame sees
    // only the new scene.
    ApplyPendingLoad();
    if (beforeFrame) beforeFrame(*this);
    // By index: UI events run game code, which may create a service.
    for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->BeginFrame();

    RunFixedSteps();
    // Must stay ahead of RunUpdates, which merges the components started here into the loop; they
    // get their first OnFrame in this same frame, after OnFirstFrame.
    RunFirstFrames();
    RunUpdates();
    ResumeSequences(false);
    // By index: a service's frame work (host messages reaching game code) may create another service.
    for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->Frame();
    FinishFrame();
}

}  // namespace hoist
