#include "platform/ui/ui_service.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "platform/engine/input_script.h"

namespace hoist {

namespace {

/// The first shown component implementing H on `object` itself, or null.
template <class H>
H* HandlerOn(GameObject* object) {
    if (!object) return nullptr;
    for (const auto& c : object->Components())
        if (c->IsActiveAndEnabled() && !c->IsDestroyPending())
            if (H* h = dynamic_cast<H*>(c.get())) return h;
    return nullptr;
}

std::string Pixel(Vec2 p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)", p.x, p.y);
    return text;
}

// Where an object sits in the loaded scenes, for ordering canvases: the scene, then the
// sibling index at each level from the root down.
void SceneOrderKey(Engine& engine, const GameObject& object, std::vector<int>& key) {
    key.clear();
    for (const Transform* t = &object.transform(); t; t = t->Parent()) key.push_back(t->SiblingIndex());
    key.push_back(object.GetScene() == &engine.ActiveScene() ? 0 : 1);
    std::reverse(key.begin(), key.end());
}

}  // namespace

UiService::UiService(Engine& engine) : engine_(engine), sprites_(engine.resources()) {}
UiService::~UiService() = default;

// [SECTION] Canvases and draw order

void UiService::AddCanvas(Canvas& canvas) {
    for (const auto& c : canvases_)
        if (c.get() == &canvas) return;
    canvases_.emplace_back(&canvas);
}

void UiService::RemoveCanvas(Canvas& canvas) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; });
}

void UiService::SortedCanvases(std::vector<Canvas*>& out) const {
    // The keys are refilled in place, so their lists keep their memory from call to call.
    std::size_t n = 0;
    for (std::size_t i = 0; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i].get();
        if (!c || !c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
        if (keyed_.size() <= n) keyed_.emplace_back();
        KeyedCanvas& k = keyed_[n++];
        k.sortingOrder = c->sortingOrder;
        SceneOrderKey(engine_, c->gameObject(), k.place);
        k.found = i;
        k.canvas = c;
    }
    // Stable by (sorting order, place in the scenes): ties keep the order the canvases came in.
    std::sort(keyed_.begin(), keyed_.begin() + static_cast<std::ptrdiff_t>(n), [](const KeyedCanvas& a, const KeyedCanvas& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.place != b.place) return a.place < b.place;
        return a.found < b.found;
    });
    out.clear();
    for (std::size_t i = 0; i < n; ++i) out.push_back(keyed_[i].canvas);
}

namespace {

// The draw walk meets every component under a canvas; telling them apart by their registered
// class (a cached pointer) is far cheaper than a dynamic_cast each. Image, Text and
// CanvasGroup are final, so the class is the whole story.
struct UiClasses {
    const ComponentInfo* image;
    const ComponentInfo* text;
    const ComponentInfo* group;
};
const UiClasses& Classes() {
    static const UiClasses classes{ComponentRegistry::Get().Find(std::type_index(typeid(Image))),
                                   ComponentRegistry::Get().Find(std::type_index(typeid(Text))),
                                   ComponentRegistry::Get().Find(std::type_index(typeid(CanvasGroup)))};
    return classes;
}

// World placement, composed down the walk so that each object costs one step instead of a
// climb to the root per query.
struct Affine {
    Vec3 c0{1, 0, 0}, c1{0, 1, 0}, c2{0, 0, 1}, t;
    Vec3 Apply(Vec3 v) const { return c0 * v.x + c1 * v.y + c2 * v.z + t; }
    Vec3 Linear(Vec3 v) const { return c0 * v.x + c1 * v.y + c2 * v.z; }
    Affine Then(const Transform& local) const {  // this * the local pose
        Quat q = local.LocalRotation();
        Vec3 s = local.LocalScale();
        if (q.x == 0 && q.y == 0 && q.z == 0)  // most UI is not turned
            return {c0 * s.x, c1 * s.y, c2 * s.z, Apply(local.LocalPosition())};
        return {Linear(q * Vec3{s.x, 0, 0}), Linear(q * Vec3{0, s.y, 0}), Linear(q * Vec3{0, 0, s.z}),
                Apply(local.LocalPosition())};
    }
    static Affine Of(const Transform& t) {  // the whole world placement, the slow way
        Vec3 o = t.TransformPoint({0, 0, 0});
        return {t.TransformPoint({1, 0, 0}) - o, t.TransformPoint({0, 1, 0}) - o, t.TransformPoint({0, 0, 1}) - o, o};
    }
};

struct WalkState {
    Affine world;         // of the object being visited
    Vec2 parentSize;      // size of the parent's rect, zero under a plain transform
    float alpha = 1;
    bool blocks = true;
};

void Walk(GameObject& o, WalkState st, std::vector<UiDrawItem>& items) {
    if (!o.ActiveInHierarchy()) return;
    const UiClasses& classes = Classes();
    const Component* transform = &o.transform();  // never registered: its lookup would not cache
    for (const auto& c : o.Components()) {
        if (c.get() == transform) continue;
        const ComponentInfo* info = c->Info();
        if (info == classes.group && c->IsActiveAndEnabled()) {
            auto* g = static_cast<const CanvasGroup*>(c.get());
            st.alpha *= g->Alpha();
            st.blocks = st.blocks && g->BlocksRaycasts();
        }
    }
    Vec2 size;
    if (RectTransform* rect = RectTransform::Of(&o.transform())) {
        Vec2 amin = rect->AnchorMin(), amax = rect->AnchorMax(), d = rect->SizeDelta(), pivot = rect->Pivot();
        size = {d.x + st.parentSize.x * (amax.x - amin.x), d.y + st.parentSize.y * (amax.y - amin.y)};
        Rect r{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        for (const auto& c : o.Components()) {
            if (c.get() == transform) continue;
            const ComponentInfo* info = c->Info();
            if ((info == classes.image || info == classes.text) && c->IsActiveAndEnabled() && !c->IsDestroyPending()) {
                auto* g = static_cast<Graphic*>(c.get());
                UiDrawItem item{g, rect, g->Alpha() * st.alpha, st.blocks && g->RaycastTarget(), {}};
                item.corners = {st.world.Apply({r.x, r.y, 0}), st.world.Apply({r.x, r.y + r.height, 0}),
                                st.world.Apply({r.x + r.width, r.y + r.height, 0}),
                                st.world.Apply({r.x + r.width, r.y, 0})};
                items.push_back(item);
            }
        }
    }
    Transform& t = o.transform();
    for (int i = 0, n = t.ChildCount(); i < n; ++i) {
        Transform* child = t.GetChild(i);
        WalkState next = st;
        next.world = st.world.Then(*child);
        next.parentSize = size;
        Walk(child->gameObject(), next, items);
    }
}

// Whether a screen pixel falls on a drawn quad, the pointer looking straight into the screen.
bool QuadContains(const std::array<Vec3, 4>& c, Vec2 p) {
    Vec3 u = c[3] - c[0], v = c[1] - c[0];
    float det = u.x * v.y - u.y * v.x;
    // Edge-on or squashed flat: nothing to hit.
    if (std::fabs(det) <= 1e-6f * (u.Length() * v.Length()) || std::fabs(det) < 1e-12f) return false;
    float px = p.x - c[0].x, py = p.y - c[0].y;
    float a = (px * v.y - py * v.x) / det, b = (u.x * py - u.y * px) / det;
    constexpr float kEdge = 1e-5f;  // edges belong to the rect
    return a >= -kEdge && a <= 1 + kEdge && b >= -kEdge && b <= 1 + kEdge;
}

}  // namespace

std::vector<UiDrawItem> UiService::DrawList() const {
    std::vector<UiDrawItem> items;
    FillDrawList(items);
    return items;
}

void UiService::FillDrawList(std::vector<UiDrawItem>& items) const {
    items.clear();
    SortedCanvases(sorted_);
    // Group alphas, raycast blocking, rect sizes and world placements are carried down the
    // walk instead of being looked up per graphic.
    for (Canvas* canvas : sorted_) {
        GameObject& root = canvas->gameObject();
        Transform* parent = root.transform().Parent();
        WalkState st;
        st.world = Affine::Of(root.transform());
        if (RectTransform* pr = RectTransform::Of(parent)) st.parentSize = pr->Size();
        st.alpha = parent ? CanvasGroup::AlphaAt(parent->gameObject()) : 1;
        st.blocks = parent ? CanvasGroup::BlocksRaycastsAt(parent->gameObject()) : true;
        Walk(root, st, items);
    }
}

std::vector<Graphic*> UiService::RaycastAll(Vec2 screen) const {
    std::vector<Graphic*> hits;
    auto items = DrawList();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->catchesPointer && QuadContains(it->corners, screen)) hits.push_back(it->graphic);
    return hits;
}

Graphic* UiService::Raycast(Vec2 screen) const {
    FillDrawList(hitItems_);
    const auto& items = hitItems_;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->catchesPointer && QuadContains(it->corners, screen)) return it->graphic;
    return nullptr;
}

bool UiService::PointerOverUi() const { return Raycast(engine_.input().PointerPosition()) != nullptr; }

// [SECTION] Pointer events

UiService::PointerHit UiService::HitAt(Vec2 screen) const {
    PointerHit hit;
    if (Graphic* g = Raycast(screen)) {
        hit.object = &g->gameObject();
        auto world = g->rectTransform()->ScreenToWorld(screen);
        hit.world = world ? *world : Vec3{screen.x, screen.y, 0};
        return hit;
    }
    if (worldRaycaster_)
        if (auto w = worldRaycaster_(screen); w && w->object) {
            hit.object = w->object;
            hit.world = w->point;
            hit.camera = w->camera;
        }
    return hit;
}

PointerEvent UiService::MakeEvent(Vec2 position, const PointerHit& hit) const {
    PointerEvent e;
    e.position = position;
    e.delta = position - press_.lastPosition;
    e.pressPosition = press_.pressPosition;
    e.hit = hit.object;
    e.pressed = press_.target.get();
    e.worldPosition = hit.world;
    // A drag keeps the camera of its press, as the pointer may leave the object.
    e.camera = hit.camera ? hit.camera : press_.camera.get();
    e.dragging = press_.dragging;
    return e;
}

void UiService::ProcessPointer() {
    Input& input = engine_.input();
    Vec2 pos = input.PointerPosition();

    if (input.PointerDown()) {
        press_ = Press{};
        press_.active = true;
        press_.clickable = true;
        press_.pressPosition = press_.lastPosition = pos;
        PointerHit hit = HitAt(pos);
        GameObject* target = nullptr;
        if (!FindPointerHandler<PointerDownHandler>(hit.object, &target))
            FindPointerHandler<PointerClickHandler>(hit.object, &target);
        GameObject* dragTarget = nullptr;
        FindPointerHandler<DragHandler>(hit.object, &dragTarget);
        press_.target = target;
        press_.dragTarget = dragTarget;
        press_.camera = hit.camera;
        if (auto* h = HandlerOn<PointerDownHandler>(press_.target.get())) h->OnPointerDown(MakeEvent(pos, hit));
    }

    if (press_.active && !press_.dragging && press_.dragTarget &&
        (pos - press_.pressPosition).Length() >= dragThreshold) {
        press_.dragging = true;
        PointerHit hit = HitAt(pos);
        if (auto* h = HandlerOn<DragHandler>(press_.dragTarget.get())) h->OnBeginDrag(MakeEvent(pos, hit));
        // Dragging something other than what was pressed (a strip under a button) ends the press.
        if (press_.target.get() != press_.dragTarget.get()) {
            if (auto* h = HandlerOn<PointerUpHandler>(press_.target.get())) h->OnPointerUp(MakeEvent(pos, hit));
            press_.target.Reset();
            press_.clickable = false;
        }
    }
    if (press_.active && press_.dragging && (pos - press_.lastPosition).SqrLength() > 0)
        if (auto* h = HandlerOn<DragHandler>(press_.dragTarget.get())) h->OnDrag(MakeEvent(pos, HitAt(pos)));
    if (press_.active) press_.lastPosition = pos;

    if (input.PointerUp() && press_.active) {
        PointerHit hit = HitAt(pos);
        PointerEvent e = MakeEvent(pos, hit);
        Ref<GameObject> target = press_.target;
        if (auto* h = HandlerOn<PointerUpHandler>(target.get())) h->OnPointerUp(e);
        GameObject* clickObject = nullptr;
        FindPointerHandler<PointerClickHandler>(hit.object, &clickObject);
        if (press_.clickable && target && clickObject == target.get())
            if (auto* h = HandlerOn<PointerClickHandler>(target.get())) h->OnPointerClick(e);
        if (press_.dragging)
            if (auto* h = HandlerOn<DragHandler>(press_.dragTarget.get())) h->OnEndDrag(e);
        press_ = Press{};
    }
}

void UiService::BeginFrame() {
    if (pendingRelease_ && pendingPressSeen_) {
        engine_.input().FeedPointerUp(*pendingRelease_);
        pendingRelease_.reset();
        pendingPressSeen_ = false;
    }
    // A copy (a refresh may add or drop canvases), into a list that keeps its memory.
    refreshing_.assign(canvases_.begin(), canvases_.end());
    for (auto& c : refreshing_)
        if (c) c->Refresh();
    refreshing_.clear();
    ProcessPointer();
    if (pendingRelease_) pendingPressSeen_ = true;
}

// [SECTION] Clicks by path

std::string UiService::CheckClickable(std::string_view path) const {
    std::string p(path);
    GameObject* object = engine_.FindByPath(path);
    if (!object) return "no object at " + p + " (check each name along the path)";
    if (!object->ActiveInHierarchy()) return p + " is inactive (it or one of its parents is switched off)";
    auto* handler = HandlerOn<PointerClickHandler>(object);
    if (!handler) return p + " is not clickable: it has no Button (nor another click handler)";
    if (auto* button = dynamic_cast<Button*>(handler); button && !button->IsInteractable())
        return p + " is not clickable: its Button is not interactable" +
               (button->Interactable() ? " (a CanvasGroup above it has interactable off)" : "");
    auto* rt = dynamic_cast<RectTransform*>(&object->transform());
    if (!rt) return p + " is not a UI element (it has no rect transform)";
    Vec2 centre = rt->ScreenCenter();
    PointerHit hit = HitAt(centre);
    GameObject* clickObject = nullptr;
    FindPointerHandler<PointerClickHandler>(hit.object, &clickObject);
    if (clickObject == object) return {};
    std::string at = " at its centre " + Pixel(centre);
    if (!hit.object)
        return p + " is not clickable: nothing catches the pointer" + at +
               " (no raycast-target graphic there, or a CanvasGroup lets the pointer through)";
    return p + " is not clickable: " + hit.object->Path() + " covers it" + at;
}

std::string UiService::ClickByPath(std::string_view path) {
    if (pendingRelease_ || engine_.input().Pointer())
        return "click " + std::string(path) + ": the pointer is held; release it first";
    std::string refusal = CheckClickable(path);
    if (!refusal.empty()) return refusal;
    auto* rt = dynamic_cast<RectTransform*>(&engine_.FindByPath(path)->transform());
    Vec2 centre = rt->ScreenCenter();
    engine_.input().FeedPointerDown(centre);
    pendingRelease_ = centre;
    pendingPressSeen_ = false;
    return {};
}

namespace {
const bool kClickKindRegistered = [] {
    InputScript::RegisterKind(
        "click",
        [](const nlohmann::json& payload) -> std::string {
            if (!payload.is_string() || payload.get<std::string>().empty() || payload.get<std::string>()[0] != '/')
                return "expected an object path such as \"/UIRoot/MainPanel/StartBtn\"";
            return {};
        },
        [](Engine& engine, const nlohmann::json& event) {
            return engine.Service<UiService>().ClickByPath(event["click"].get<std::string>());
        });
    return true;
}();
}  // namespace

}  // namespace hoist
