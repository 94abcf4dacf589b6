#pragma once
// The engine: owns the scenes and their objects, runs the frame loop, and holds the
// run-wide services (time, input, device, random numbers, resources, preferences).
//
// One frame (Step):
//   1. time advances; a scene load asked for last frame takes effect (the services hear of
//      the new scene once it is built: SceneLoaded)
//   2. the input script's events for this frame reach Input; services' BeginFrame (UI events)
//   3. fixed steps: the engine's fixed-step clock takes this frame's scaled time; each whole
//      Time::fixedDeltaTime in it is one step, which runs its phases in FixedPhase order:
//      physics (the world steps), then contacts (their callbacks), then ropes (solved over the
//      same step and pulling the bodies for the next one)
//   4. OnFirstFrame of components shown since the last frame
//   5. OnFrame of every shown component, in creation order
//   6. timed sequences whose wait is over resume
//   7. services' per-frame work (tweens, audio, drawing)
//   8. end-of-frame sequences resume; objects destroyed this frame die; input edges clear

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/device.h"
#include "platform/engine/input.h"
#include "platform/store/prefs.h"
#include "platform/core/resources.h"
#include "platform/engine/scene.h"
#include "platform/core/time.h"

namespace hoist {

struct EngineOptions {
    std::filesystem::path assetsDir;                 ///< holds Resources/, Scenes/, project.json
    std::optional<std::filesystem::path> dataDir;    ///< preferences folder; default DefaultDataDir()
    bool inMemoryPrefs = false;                      ///< tests: a store that never touches disk
    std::optional<Language> language;                ///< --lang; else the locale decides
    std::optional<std::string> channel;              ///< --channel: the distribution channel the SDK stand-in reports
    std::uint64_t seed = 1;                          ///< random numbers
    int screenWidth = 1080, screenHeight = 1920;     ///< pixels
    bool headless = true;
};

/// Run-wide state that lives outside every object (static events, static fields, registered
/// instances) goes back to its start values through a reset added here, so nothing one run
/// leaves behind reaches the next (a test, a scene played anew). The resets run in the order
/// they were added, when an engine starts while no other engine runs and when the last running
/// engine has torn its objects down; a scratch engine inside a running one (the live reload's
/// check) runs none. Add one from a static initialiser beside the state it resets:
///   const bool kGlobalDateRunReset = AddRunReset([] { GlobalDate::Reset(); });
/// Give the flag a name of its own (the test build compiles sources in batches, where two
/// file-local names alike clash). Returns true, for that initialiser.
bool AddRunReset(std::function<void()> reset);

/// The phases of one fixed step, in the order they run; this order is the one place it is
/// decided. Every phase of a step runs in every service (in creation order) before the next
/// phase starts, and every phase of a step before the next step starts.
enum class FixedPhase {
    Physics,   ///< the physics world takes the step; bodies write their poses back
    Contacts,  ///< that step's trigger and collision callbacks
    Ropes,     ///< every rope is solved over the same step and hands its pull to the bodies
};
inline constexpr FixedPhase kFixedPhases[] = {FixedPhase::Physics, FixedPhase::Contacts, FixedPhase::Ropes};

/// Fixed steps a single frame may take at most; a longer frame drops the rest of its time.
inline constexpr int kMaxFixedStepsPerFrame = 20;

/// Engine-layer subsystem with frame hooks (physics, tweens, audio, renderer).
class EngineService {
public:
    virtual ~EngineService() = default;
    /// After the input script's events reached Input, before the fixed steps (UI events).
    virtual void BeginFrame() {}
    /// One phase of one fixed step of `fixedDeltaTime` seconds (scaled time), see FixedPhase.
    virtual void FixedStep(FixedPhase /*phase*/, float /*fixedDeltaTime*/) {}
    virtual void Frame() {}
    virtual void EndOfFrame() {}
    /// The active scene is about to be torn down.
    virtual void SceneUnloading() {}
    /// A new active scene has been built and its creation and showing hooks have run, before
    /// its first frame: build what the scene's objects need (the physics world, the ropes) here,
    /// so that the first frame costs no more than any other.
    virtual void SceneLoaded() {}
};

/// An asynchronous scene load. Progress stops at 0.9 until activation is allowed.
class AsyncLoad {
public:
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class Engine;
    int buildIndex_ = -1;
    float progress_ = 0;
    bool done_ = false;
};

class Engine {
public:
    explicit Engine(EngineOptions options);
    /// Shutdown(), if it has not run.
    ~Engine();
    /// Ends the run: the scene objects go (their hooks may still write the profile), then the
    /// services, then the store makes its last try at saving and closes. Returns the writes of the
    /// run that are not in the store's file (Prefs::Finish). Only the destructor may follow.
    std::size_t Shutdown();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine; game code reaches services through it.
    static Engine& Get();
    static Engine* Current();

    // [SECTION] Services
    Time& time() { return time_; }
    Input& input() { return input_; }
    Device& device() { return device_; }
    Random& random() { return random_; }
    Resources& resources() { return *resources_; }
    Prefs& prefs() { return *prefs_; }
    /// Moves the game onto another store from now on (a test's forked child taking a store file of
    /// its own) and hands back the one it used.
    std::unique_ptr<Prefs> ReplacePrefs(std::unique_ptr<Prefs> prefs) {
        prefs_.swap(prefs);
        return prefs;
    }
    const EngineOptions& options() const { return options_; }
    template <class T>
    T& Service() {
        auto it = services_.find(std::type_index(typeid(T)));
        if (it != services_.end()) return static_cast<T&>(*it->second);
        auto service = std::make_unique<T>(*this);
        T& ref = *service;
        serviceOrder_.push_back(service.get());
        services_.emplace(std::type_index(typeid(T)), std::move(service));
        return ref;
    }
    template <class T>
    T* FindService() {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // [SECTION] Layers
    /// Layer index of a name from project.json (plus "Default" 0 and "UI" 5), or nullopt.
    std::optional<int> LayerIndex(std::string_view name) const;
    const std::string& LayerName(int index) const;
    /// Bit mask of the named layer; 0 for an unknown name.
    unsigned LayerMask(std::string_view name) const;

    // [SECTION] Objects
    /// A new empty object, active, at the root of the active scene or under `parent`.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    /// Copies `original` and its children (internal references point into the copy) under
    /// `parent`, keeping the original's local pose. Hooks of the copy run inside this call.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    /// As above, placed at a world pose.
    GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
    /// Destroys at the end of this frame (or `delaySeconds` of scaled time later).
    void Destroy(GameObject* object, float delaySeconds = 0);
    void Destroy(Component* component);
    /// Counts the Destroy calls that marked something destroy-pending (IsDestroyPending): while
    /// it stands still, no component has become destroy-pending without being hidden.
    std::uint64_t DestroyRequests() const { return destroyRequests_; }
    /// Destroys now: hooks run inside this call and every Ref to it reads null afterwards.
    void DestroyImmediate(GameObject* object);
    void DestroyImmediate(Component* component);
    /// Keeps a root object (and its children) across scene loads.
    void DontDestroyOnLoad(GameObject* object);
    /// First active component of type T in the loaded scenes, depth first.
    template <class T>
    T* FindObjectOfType() {
        for (Scene* scene : LoadedScenes())
            for (const auto& root : scene->Roots())
                if (T* t = root->GetComponentInChildren<T>(false)) return t;
        return nullptr;
    }
    /// Object at "/Root/Child/..." in the active scene, then among kept objects.
    GameObject* FindByPath(std::string_view path) const;

    // [SECTION] Templates
    /// The template at a resource path ("Prefab/GZT_1"), loaded once and held, or null
    /// (its errors are logged). Clone it with Instantiate.
    GameObject* LoadTemplate(std::string_view resourcePath);
    /// Forgets the loaded templates, so the next LoadTemplate reads each file again (live
    /// reload). The old prototypes stay alive: objects may still hold references to them.
    void ForgetTemplates() { prototypes_.clear(); }

    // [SECTION] Scenes
    Scene& ActiveScene() { return *activeScene_; }
    Scene& KeptScene() { return *keptScene_; }
    std::vector<Scene*> LoadedScenes() const { return {activeScene_.get(), keptScene_.get()}; }
    const std::vector<std::string>& BuildList() const { return buildList_; }
    /// Why assets/project.json could not be read (the file and the reason), or empty.
    const std::string& ProjectError() const { return projectError_; }
    std::optional<int> BuildIndexOf(std::string_view sceneName) const;
    /// Asks for a scene; it replaces the active one at the start of the next frame.
    /// False (with an error line) for a name or index not in the build list.
    bool LoadScene(std::string_view name);
    bool LoadScene(int buildIndex);
    /// Loads over several frames; with activation held back progress stops at 0.9.
    std::shared_ptr<AsyncLoad> LoadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncLoad> LoadSceneAsync(std::string_view name);
    /// Switches now (used by the runner for the first scene). False if the file has errors.
    bool LoadSceneNow(int buildIndex);
    /// Errors of the last scene file that failed to load, one line each.
    const std::vector<std::string>& SceneErrors() const { return sceneErrors_; }

    // [SECTION] Frame loop
    /// Runs one frame of `realDeltaSeconds` (headless: 1/60).
    void Step(float realDeltaSeconds);
    /// Fixed steps taken since the engine started (see FixedPhase).
    std::int64_t FixedStepCount() const { return fixedSteps_; }
    /// Called at the start of each frame after the time advances (input scripts).
    std::function<void(Engine&)> beforeFrame;
    /// Asks the run to end with process status `status` once the current frame is over: the
    /// window loop and the headless runner step no further frame. The first request wins.
    void RequestQuit(int status) {
        if (!quitStatus_) quitStatus_ = status;
    }
    /// The status of the quit asked for, or nullopt while the run goes on.
    std::optional<int> QuitRequested() const { return quitStatus_; }

    // Used by components and the scene builder.
    void SyncComponent(Component& c);
    void ActivateSubtree(std::vector<GameObject*> roots);
    void RefreshActive(GameObject& object);
    Co::Handle StartRecord(Component& owner, std::string_view name, Co co, std::uint64_t& id);
    void StopSequences(const Component& owner, std::string_view name, bool all);
    void StopSequence(std::uint64_t id);
    int CountSequences(const Component& owner, std::string_view name) const;
    void RegisterComponent(Component& c);
    std::unique_ptr<GameObject> NewObject(std::string name);
    void AttachRoot(std::unique_ptr<GameObject> object, Scene& scene);
    std::unique_ptr<GameObject> Detach(GameObject& object);
    std::int64_t SequenceFrame() const { return time_.frameCount; }

private:
    friend class Component;  // its own OnFrame tells the frame loop that a class has none
    // The scene-file builder (platform/engine/scene_file.cpp) alone reaches these, through
    // SceneBuildAccess: objects made and copied with no hooks run until the built tree is
    // activated, and the templates' own scene.
    friend class SceneBuildAccess;
    /// An object placed in `scene` (or under `parent`) with no hooks run.
    GameObject* CreateForBuild(std::string name, Transform* parent, Scene& scene);
    /// A copy placed like CreateForBuild, with no hooks run.
    GameObject* CloneForBuild(const GameObject& original, Transform* parent, Scene& scene);
    /// Sets the own active flag without running hooks.
    static void SetActiveForBuild(GameObject& object, bool active) { object.activeSelf_ = active; }
    /// Marks a built tree as a template: never active, only copied.
    void MarkPrototype(GameObject& root);
    Scene& PrototypeScene() { return *prototypeScene_; }

    bool ValidIndexOrError(int buildIndex) const;
    void ApplyPendingLoad();
    void SwitchScene(int buildIndex);
    void RunFixedSteps();
    void RunFirstFrames();
    void RunUpdates();
    void JoinFrameLoop();
    void LeaveFrameLoop();
    void ResumeSequences(bool endOfFrame);
    void FinishFrame();
    void ResumeRecord(SequenceRecord& record);
    void DestroyNow(GameObject& object);
    void HideForDestroy(GameObject& object);
    void NotifyDestroyed(GameObject& object);
    GameObject* CloneTree(const GameObject& original, Transform* parent, Scene& scene);

    EngineOptions options_;
    Time time_;
    Input input_;
    Device device_;
    Random random_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<Prefs> prefs_;
    bool shutDown_ = false;
    std::unordered_map<std::type_index, std::unique_ptr<EngineService>> services_;
    std::vector<EngineService*> serviceOrder_;
    std::vector<std::string> layers_;
    std::vector<std::string> buildList_;
    std::string projectError_;

    std::unique_ptr<Scene> activeScene_;
    std::unique_ptr<Scene> keptScene_;
    std::unique_ptr<Scene> prototypeScene_;
    std::unordered_map<std::string, GameObject*> prototypes_;
    std::vector<std::string> sceneErrors_;
    std::optional<int> pendingLoad_;
    std::shared_ptr<AsyncLoad> pendingAsync_;

    // The frame loop: the components that have had their first frame, in creation order, less
    // those whose class has no OnFrame. Components that never showed cost it nothing.
    struct LoopEntry {
        Ref<Component> component;
        std::uint64_t order = 0;  // Component::order_, read without going to the component
    };
    std::vector<LoopEntry> components_;
    std::vector<LoopEntry> joining_;   // had their first frame since the last OnFrame walk
    std::vector<LoopEntry> merged_;    // scratch of the merge, kept for its memory
    std::uint64_t nextOrder_ = 0;
    bool componentsDied_ = false;      // a component was destroyed or left: components_ has empty entries
    bool framelessSeen_ = false;       // a component reached Component's own OnFrame in this walk
    std::vector<Ref<Component>> pendingFirst_;
    std::vector<std::unique_ptr<SequenceRecord>> sequences_;
    std::uint64_t nextSequenceId_ = 0;
    std::vector<Ref<GameObject>> pendingDestroyObjects_;
    std::vector<Ref<Component>> pendingDestroyComponents_;
    std::uint64_t destroyRequests_ = 0;
    struct TimedDestroy { Ref<GameObject> object; double due; };
    std::vector<TimedDestroy> timedDestroy_;
    Engine* previous_ = nullptr;
    std::optional<int> quitStatus_;
    double fixedAccumulator_ = 0;  // scaled seconds not yet taken as fixed steps
    std::int64_t fixedSteps_ = 0;
};

}  // namespace hoist
