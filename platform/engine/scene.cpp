/*
 * Keeps the object tree and its coordinates, and passes component switches and sequences on to the
 * engine. Ownership runs through the tree: a transform's child list owns the child objects, a
 * scene's list owns the roots, and an object owns its components, its transform among them. World
 * values are not cached; reads walk up the parents, and world setters convert to local values,
 * store them and then call Changed. Reparenting therefore has to capture world values before it
 * detaches the object.
 */
#include "platform/engine/scene.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/engine/reflect.h"

namespace hoist {

// [SECTION] Component

Component::~Component() = default;

// Only the engine's frame loop calls OnFrame, so reaching this one means the component's class
// has none of its own.
void Component::OnFrame() {
    frameless_ = true;
    engine().framelessSeen_ = true;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    engine().SyncComponent(*this);
}

const ComponentInfo* Component::Info() const {
    // Asked once per component, hit or miss: the physics world asks for every component of an
    // object it watches whenever that object moves, and a miss (Transform, RectTransform) would
    // otherwise compare the type against every registered class each time.
    if (!info_ && !infoLooked_) info_ = ComponentRegistry::Get().Find(std::type_index(typeid(*this)));
    // Set on a miss too, so a component asked before its class is registered does not search again
    // later.
    infoLooked_ = true;
    return info_;
}

std::string_view Component::TypeName() const {
    const ComponentInfo* info = Info();
    return info ? std::string_view(info->name) : std::string_view(typeid(*this).name());
}

SequenceHandle Component::StartSequence(Co co) { return StartSequence({}, std::move(co)); }

// The component must already sit on an object. An invalid co yields an empty handle silently; an
// inactive object or destroyed component yields one with a warning.
SequenceHandle Component::StartSequence(std::string_view name, Co co) {
    if (!co.Valid()) return {};
    if (!gameObject_->ActiveInHierarchy() || destroyed_) {
        log::Warning("Sequence '" + std::string(name) + "' not started: " + gameObject_->Path() + " is inactive");
        return {};
    }
    std::uint64_t id = 0;
    engine().StartRecord(*this, name, std::move(co), id);
    return SequenceHandle{id};
}

void Component::StopSequence(std::string_view name) { engine().StopSequences(*this, name, false); }
void Component::StopSequence(SequenceHandle handle) { engine().StopSequence(handle.id); }
// The flag, not the empty name, selects everything; StopSequence with an empty name passes false.
void Component::StopAllSequences() { engine().StopSequences(*this, {}, true); }
int Component::RunningSequences(std::string_view name) const { return engine().CountSequences(*this, name); }

// [SECTION] Transform

struct Transform::Affine {
    // Columns of the linear part (rotation times scale), and the translation.
    Vec3 c0{1, 0, 0}, c1{0, 1, 0}, c2{0, 0, 1}, t;

    // Scales first, then rotates, then moves. With s = (2, 1, 1) and a quarter turn taking x to y,
    // c0 is (0, 2, 0), so local (1, 0, 0) lands at p + (0, 2, 0).
    static Affine TRS(Vec3 p, Quat q, Vec3 s) {
        Affine m;
        m.c0 = q * Vec3{s.x, 0, 0};
        m.c1 = q * Vec3{0, s.y, 0};
        m.c2 = q * Vec3{0, 0, s.z};
        m.t = p;
        return m;
    }
    Vec3 Apply(Vec3 v) const { return c0 * v.x + c1 * v.y + c2 * v.z + t; }
    Vec3 ApplyLinear(Vec3 v) const { return c0 * v.x + c1 * v.y + c2 * v.z; }
    // The right operand acts first, so parent * local takes child coordinates out through the
    // parent. Columns are directions and must not pick up the translation; only o.t goes through
    // Apply.
    Affine operator*(const Affine& o) const {
        Affine m;
        m.c0 = ApplyLinear(o.c0);
        m.c1 = ApplyLinear(o.c1);
        m.c2 = ApplyLinear(o.c2);
        m.t = Apply(o.t);
        return m;
    }
    // Inverse of a point transform; a degenerate (zero scale) matrix maps to the origin.
    Vec3 InverseApply(Vec3 w) const {
        Vec3 v = w - t;
        float det = Vec3::Dot(c0, Vec3::Cross(c1, c2));
        // The determinant scales with volume: a uniform scale of 0.00005 gives about 1.25e-13 and
        // already counts as degenerate.
        if (std::fabs(det) < 1e-12f) return Vec3::Zero();
        // Rows of the inverse are the cross products of the columns over the determinant.
        Vec3 r0 = Vec3::Cross(c1, c2), r1 = Vec3::Cross(c2, c0), r2 = Vec3::Cross(c0, c1);
        // With c0 = (2, 0, 0), the other columns unit and t = (1, 0, 0), w = (5, 0, 0) gives v.x =
        // 4, det = 2 and a local x of 2.
        return Vec3{Vec3::Dot(r0, v), Vec3::Dot(r1, v), Vec3::Dot(r2, v)} / det;
    }
};

Transform::Affine Transform::WorldMatrix() const {
    Affine local = Affine::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->WorldMatrix() * local : local;
}

Vec3 Transform::Position() const { return parent_ ? parent_->WorldMatrix().Apply(localPosition_) : localPosition_; }

void Transform::SetPosition(Vec3 world) {
    localPosition_ = parent_ ? parent_->WorldMatrix().InverseApply(world) : world;
    Changed();
}

// Composes rotations alone instead of extracting one from WorldMatrix, whose columns also carry
// scale and possibly shear.
Quat Transform::Rotation() const {
    return parent_ ? (parent_->Rotation() * localRotation_).Normalized() : localRotation_;
}

void Transform::SetRotation(Quat world) {
    localRotation_ = parent_ ? (parent_->Rotation().Inverse() * world).Normalized() : world.Normalized();
    Changed();
}

// Stores both values before the single Changed call, so no notification goes out with only one of
// them updated.
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    localPosition_ = parent_ ? parent_->WorldMatrix().InverseApply(p) : p;
    localRotation_ = parent_ ? (parent_->Rotation().Inverse() * q).Normalized() : q.Normalized();
    Changed();
}

// Multiplies per axis and ignores rotation, so it is approximate. Under a parent scaled (2, 1, 1),
// a child turned 90 degrees about z still reports (2, 1, 1), although its own y axis is the
// stretched one.
Vec3 Transform::LossyScale() const {
    Vec3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s = Vec3::Scale(s, p->localScale_);
    return s;
}

void Transform::Translate(Vec3 delta, Space space) {
    // Self turns the delta but does not scale it: the distance stays in world units even under a
    // scaled parent.
    if (space == Space::Self) delta = Rotation() * delta;
    SetPosition(Position() + delta);
}

void Transform::Rotate(Vec3 eulerDegrees, Space space) {
    Quat q = Quat::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * Rotation());
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
    Quat q = Quat::AngleAxis(degrees, axis);
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * Rotation());
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::AngleAxis(degrees, axis);
    // Swings the offset from the pivot: position (3, 0, 0) turned 180 degrees about z around (1,
    // 0, 0) ends at (-1, 0, 0).
    SetPosition(point + q * (Position() - point));
    SetRotation(q * Rotation());
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    Vec3 dir = target - Position();
    // A target within about 1e-6 units gives no usable direction, so the rotation is kept.
    if (dir.SqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}

Vec3 Transform::TransformPoint(Vec3 local) const { return WorldMatrix().Apply(local); }
Vec3 Transform::InverseTransformPoint(Vec3 world) const { return WorldMatrix().InverseApply(world); }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) {
        log::Error("GetChild(" + std::to_string(index) + ") out of range on " + gameObject().Path() +
                   " (it has " + std::to_string(ChildCount()) + " children)");
        return nullptr;
    }
    return &children_[index]->transform();
}

// Looks at direct children only and returns the first match in sibling order. A slash is not split
// into a path, and a miss is not logged.
Transform* Transform::Find(std::string_view name) const {
    for (const auto& child : children_)
        if (child->Name() == name) return &child->transform();
    return nullptr;
}

// For a root the scene is dereferenced, so the object must belong to one.
std::vector<std::unique_ptr<GameObject>>& Transform::Siblings() {
    if (parent_) return parent_->children_;
    return gameObject().GetScene()->roots_;
}

int Transform::SiblingIndex() const {
    auto& siblings = const_cast<Transform&>(*this).Siblings();
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == &gameObject()) return static_cast<int>(i);
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    auto& siblings = Siblings();
    int from = SiblingIndex();
    if (from < 0) return;
    // The index is the final position, counted after removal: moving A to 2 in [A, B, C] leaves
    // [B, C], then [B, C, A]. Too large an index means last.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    auto moving = std::move(siblings[from]);
    siblings.erase(siblings.begin() + from);
    siblings.insert(siblings.begin() + index, std::move(moving));
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::Watch(TransformWatcher* watcher) {
    watcher_ = watcher;
    if (watcher) MarkWatchedUpwards();
}

// If a transform is marked, its ancestors are too, which is why the climb may stop at the first
// marked one.
void Transform::MarkWatchedUpwards() {
    for (Transform* t = this; t && !t->watchedBelow_; t = t->parent_) t->watchedBelow_ = true;
}

// Skips subtrees without a mark. A child's watcher runs inside the loop, so it must not add or
// remove entries in this child list.
void Transform::NotifyWatchers() {
    if (watcher_) watcher_->TransformChanged(*this);
    for (const auto& child : children_)
        if (child->transform_->watchedBelow_) child->transform_->NotifyWatchers();
}

// A transform counts as its own ancestor here, which is how SetParent also refuses parenting to
// itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(this)) {
        log::Error("SetParent refused: " + parent->gameObject().Path() + " is inside " + gameObject().Path());
        return;
    }
    Transform* previous = parent_;
    // World values and the scene are found through the current parents, so they must be read
    // before Detach.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();
    Engine& eng = engine();
    Scene* scene = gameObject().GetScene();
    // This pointer now owns the object; it has to reach a new list below or the object is
    // destroyed on return.
    std::unique_ptr<GameObject> self = eng.Detach(gameObject());
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(std::move(self));
    } else {
        eng.AttachRoot(std::move(self), *scene);
    }
    if (watchedBelow_ && parent_) {
        watchedBelow_ = false;  // so that the marking climbs into the new parents
        MarkWatchedUpwards();
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // A world scale of 6 under a parent scale of 2 becomes 3 locally. On an axis where the
        // parent is near zero, the world value is taken unchanged.
        Vec3 parentScale = parent_ ? parent_->LossyScale() : Vec3::One();
        auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        SetLocalScale({div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y),
                       div(worldScale.z, parentScale.z)});
    }
    OnParentChanged(previous, worldPositionStays);
    Changed();
    eng.RefreshActive(gameObject());
}

// [SECTION] GameObject

GameObject::GameObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    // transform_ only borrows; components_ owns the transform and holds it as its first entry.
    transform_ = t.get();
    components_.push_back(std::move(t));
}

Transform& GameObject::ReplaceTransform(std::unique_ptr<Transform> replacement) {
    Transform& old = *transform_;
    Transform& t = *replacement;
    t.gameObject_ = this;
    t.localPosition_ = old.localPosition_;
    t.localRotation_ = old.localRotation_;
    t.localScale_ = old.localScale_;
    t.parent_ = old.parent_;
    t.watcher_ = old.watcher_;
    t.watchedBelow_ = old.watchedBelow_;
    t.children_ = std::move(old.children_);
    // Children point back at their parent transform, and the old one is about to be destroyed. The
    // parent's list needs no change, since it holds objects rather than transforms.
    for (auto& child : t.children_) child->transform_->parent_ = &t;
    t.enabled_ = old.enabled_;
    t.created_ = old.created_;
    t.shown_ = old.shown_;
    t.started_ = old.started_;
    for (auto& c : components_)
        if (c.get() == &old) {
            c = std::move(replacement);  // the old transform dies here
            break;
        }
    transform_ = &t;
    return t;
}

GameObject::~GameObject() {
    // Children first, so that every component dies before the object it sits on.
    transform_->children_.clear();
    // The transform, with its child list, is destroyed here, so transform_ must not be used
    // afterwards.
    components_.clear();
}

// Only the root's scene_ is consulted, so moving a tree needs no update in its descendants.
Scene* GameObject::GetScene() const {
    const GameObject* root = this;
    while (root->transform_->Parent()) root = &root->transform_->Parent()->gameObject();
    return root->scene_;
}

std::string GameObject::Path() const {
    std::string path;
    for (const Transform* t = transform_; t; t = t->Parent()) path = "/" + t->gameObject().Name() + path;
    return path;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    engine_->RefreshActive(*this);
}

// The owner is set and the component stored before the engine hears of it. On an inactive object
// it is registered but not synced here.
Component* GameObject::AddComponentObject(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    components_.push_back(std::move(component));
    engine_->RegisterComponent(*c);
    if (activeInHierarchy_) {
        engine_->SyncComponent(*c);
    }
    return c;
}

GameObject* Scene::FindRoot(std::string_view name) const {
    for (const auto& r : roots_)
        if (r->Name() == name) return r.get();
    return nullptr;
}

}  // namespace hoist
