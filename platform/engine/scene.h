#pragma once
// Scene objects, their transforms and their components.
//
// Every GameObject has a Transform (position, rotation, scale, parent and ordered
// children) and any number of components. A component's hooks, in the order the engine
// calls them:
//   OnCreated     once, when its object is first active in a loaded scene (or at once
//                 when added to an active object). All OnCreated of a freshly loaded
//                 scene or instantiated template run before any OnShown of it.
//   OnShown       each time it becomes active and enabled (object activated, component
//                 enabled); synchronous, inside the call that caused it.
//   OnFirstFrame  once, on the first frame it is shown, before its first OnFrame.
//   OnFrame       every frame while shown.
//   OnHidden      each time it stops being shown (deactivated, disabled, destroyed).
//   OnDestroyed   once, when destroyed, after OnHidden.
// Contact hooks (OnTriggerEnter/Exit, OnCollisionEnter) come from the physics step,
// before the per-frame work, and only to shown components.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"

namespace hoist {

class Engine;
class GameObject;
class Transform;
class Scene;
struct ComponentInfo;
class Collider;
struct Collision;

enum class Space { Self, World };

/// Hears which watched transforms changed (Transform::Watch), so that a service mirroring
/// transforms (the physics world) updates only those instead of reading every transform.
class TransformWatcher {
public:
    /// `t`'s world pose, scale or parent may have changed: it or a transform above it was
    /// moved, turned, scaled or given a new parent. Called inside the call that made the
    /// change; it must not change the hierarchy.
    virtual void TransformChanged(Transform& t) = 0;

protected:
    ~TransformWatcher() = default;
};

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    Engine& engine() const;

    bool Enabled() const { return enabled_; }
    /// Enabling fires OnShown, disabling OnHidden (if the object is active). Sequences keep running.
    void SetEnabled(bool enabled);
    /// Shown: enabled, on an object active in the hierarchy of a loaded scene.
    bool IsActiveAndEnabled() const { return shown_; }
    /// True once Destroy was called on it (or its object); it dies at the end of the frame.
    bool IsDestroyPending() const;

    /// The registered class of this component (null for classes never registered).
    const ComponentInfo* Info() const;
    std::string_view TypeName() const;

    // [SECTION] Timed sequences
    /// Starts a sequence by handle. Returns an empty handle if the object is inactive.
    SequenceHandle StartSequence(Co co);
    /// Starts a sequence under a name; several may run under the same name.
    SequenceHandle StartSequence(std::string_view name, Co co);
    /// Stops every running sequence started under `name` on this component.
    void StopSequence(std::string_view name);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();
    /// Running sequences of this component (all, or those started under `name`).
    int RunningSequences(std::string_view name = {}) const;

protected:
    Component() = default;

    /// For base classes (singletons): runs just before OnCreated / just after OnDestroyed.
    virtual void OnRegister() {}
    virtual void OnUnregister() {}

    virtual void OnCreated() {}
    virtual void OnShown() {}
    virtual void OnFirstFrame() {}
    /// A class without per-frame work leaves this as it is: the engine then stops calling it.
    virtual void OnFrame();
    virtual void OnHidden() {}
    virtual void OnDestroyed() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}

private:
    friend class Engine;
    friend class GameObject;
    friend struct ComponentInfo;
    friend class ContactDispatch;

    GameObject* gameObject_ = nullptr;
    mutable const ComponentInfo* info_ = nullptr;
    mutable bool infoLooked_ = false;  // Info() asked the registry (a class never registered stays null)
    bool enabled_ = true;
    bool created_ = false;
    bool shown_ = false;
    bool started_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;
    bool frameless_ = false;   // its class has no OnFrame of its own: it leaves the frame loop
    std::uint64_t order_ = 0;  // place in the frame loop (creation order); 0: never in it
};

// [SECTION] Transform

/// Position, rotation and scale relative to the parent, and the place in the hierarchy.
/// Angles are degrees; Euler reads are each in [0, 360). Children are owned here.
class Transform : public Component {
public:
    Transform() = default;

    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p, Changed(); }
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) { localRotation_ = q.Normalized(), Changed(); }
    Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { localRotation_ = Quat::Euler(e), Changed(); }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s, Changed(); }
    void SetLocalScale(float s) { localScale_ = {s, s, s}, Changed(); }

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    /// Both at once: the same pose as SetPosition then SetRotation, told to watchers once.
    void SetPositionAndRotation(Vec3 p, Quat q);
    /// Product of the scales up the hierarchy (exact for unrotated or uniform scales).
    Vec3 LossyScale() const;

    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }

    /// Moves by `delta`, in own axes (Space::Self) or world axes.
    void Translate(Vec3 delta, Space space = Space::Self);
    /// Turns by Euler angles (z, then x, then y), about own or world axes.
    void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
    /// Turns about a world axis through a world point, moving the position with it.
    void RotateAround(Vec3 point, Vec3 axis, float degrees);
    /// Turns so that forward points at `target`.
    void LookAt(Vec3 target, Vec3 worldUp = Vec3::Up());

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse() * world; }

    // [SECTION] Hierarchy
    Transform* Parent() const { return parent_; }
    /// Moves under `parent` (null: the scene root). With `worldPositionStays` the world
    /// pose is kept, else the local pose is. Refused (with an error line) if it would make a cycle.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    /// Child by index; null (and an error line) when out of range.
    Transform* GetChild(int index) const;
    /// Direct child by name (first in order), or null.
    Transform* Find(std::string_view name) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    Transform* Root();
    bool IsChildOf(const Transform* ancestor) const;

    // [SECTION] Change notices
    /// From now on `watcher` hears of every change to this transform's world pose, scale or
    /// parent, whether made on it or on a transform above it (null: it hears nothing more).
    /// One watcher per transform; the physics world watches the transforms it mirrors.
    void Watch(TransformWatcher* watcher);
    TransformWatcher* Watcher() const { return watcher_; }

protected:
    /// For Transform subclasses (the UI's RectTransform): a new, unattached transform of the
    /// same class carrying the subclass's own settings; the engine copies pose and hierarchy.
    /// Null (a plain Transform) by default.
    virtual std::unique_ptr<Transform> CloneKind() const { return nullptr; }
    /// After the parent changed: from SetParent, and for the root of a copy (Instantiate),
    /// where `previous` is the original's parent and the local pose was kept.
    virtual void OnParentChanged(const Transform* /*previous*/, bool /*worldPositionStays*/) {}

private:
    friend class Engine;
    friend class GameObject;
    struct Affine;
    Affine WorldMatrix() const;
    std::vector<std::unique_ptr<GameObject>>& Siblings();
    /// Tells the watchers at and below this transform that it changed.
    void Changed() {
        if (watchedBelow_) NotifyWatchers();
    }
    void NotifyWatchers();
    void MarkWatchedUpwards();

    TransformWatcher* watcher_ = nullptr;
    bool watchedBelow_ = false;  // this transform or one below it has a watcher
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::One();
    Transform* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
};

// [SECTION] GameObject

class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    /// Layer index 0..31; names come from the engine's layer table.
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    /// The object's own flag, whatever its parents are.
    bool ActiveSelf() const { return activeSelf_; }
    /// Active itself, all its parents active, and in a loaded scene.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    /// Showing/hiding hooks run inside this call. Setting the current value does nothing.
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    /// Swaps the Transform for a subclass (a UI RectTransform), keeping pose, parent and
    /// children. For building an object: Refs to the old transform read null afterwards.
    Transform& ReplaceTransform(std::unique_ptr<Transform> replacement);
    Engine& engine() const { return *engine_; }
    Scene* GetScene() const;
    /// "/Root/Child/Name" from the scene root.
    std::string Path() const;
    bool IsDestroyPending() const { return destroyPending_; }
    /// A template held by the engine: never active, only cloned.
    bool IsPrototype() const { return prototype_; }

    // [SECTION] Components. Lookups skip components that are pending destruction.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// Depth-first, self first; inactive objects only with `includeInactive`.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// Self, then each parent up to the root.
    template <class T>
    T* GetComponentInParent() const;

    /// Adds a component; if the object is active its OnCreated and OnShown run at once.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponentObject(std::make_unique<T>()));
    }
    Component* AddComponentObject(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    GameObject(Engine& engine, std::string name);

    Engine* engine_ = nullptr;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool prototype_ = false;
    Scene* scene_ = nullptr;  // for roots; children ask their root
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !prototype_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : transform_->children_)
        if (includeInactive || child->activeSelf_)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_ && !prototype_) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (const auto& child : transform_->children_)
        if (includeInactive || child->activeSelf_)
            for (T* t : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->Parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

inline Transform& Component::transform() const { return gameObject_->transform(); }
inline bool Component::IsDestroyPending() const { return destroyPending_ || gameObject_->IsDestroyPending(); }
inline Engine& Component::engine() const { return gameObject_->engine(); }

/// One scene: its name, build index and root objects in order.
class Scene {
public:
    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
    /// Root object by name, or null.
    GameObject* FindRoot(std::string_view name) const;

private:
    friend class Engine;
    friend class Transform;
    std::string name_;
    int buildIndex_ = -1;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace hoist
