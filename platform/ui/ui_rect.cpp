/*
 * Lays out UI rects from anchors, a pivot and a size delta, and fits root canvases to the screen.
 * The stored state is the local position; sizes and anchored positions are worked out on demand
 * from the parent rect, so a parent's change reaches its children without being pushed down. Edits
 * to a rect's geometry therefore run inside KeepAnchored, which notes anchored positions before
 * the edit and restores them after it. Canvas::Refresh uses the same path to resize a root canvas,
 * and the scene reader at the end applies "rect" entries through the public setters.
 */
#include "platform/ui/ui_rect.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene_file.h"
#include "platform/ui/ui_service.h"

namespace hoist {

// Null when the object still has a plain transform, which is why Canvas tests the result before
// using it.
RectTransform* UiBehaviour::rectTransform() const { return RectTransform::Of(&transform()); }

// [SECTION] RectTransform

void RectTransform::SetAnchorMin(Vec2 v) {
    KeepAnchored([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vec2 v) {
    KeepAnchored([&] { anchorMax_ = v; });
}
void RectTransform::SetPivot(Vec2 v) {
    KeepAnchored([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vec2 v) {
    KeepAnchored([&] { sizeDelta_ = v; });
}

RectTransform* RectTransform::ParentRect() const { return Of(Parent()); }

// Recurses up the chain of parent rects, so the cost grows with depth. With a parent 1000 wide,
// anchors 0.25 and 0.75 and a size delta of 20, the width is 20 + 1000 * 0.5 = 520. When both
// anchors are equal, or there is no parent rect, the size is the size delta alone.
Vec2 RectTransform::Size() const {
    RectTransform* parent = ParentRect();
    Vec2 ps = parent ? parent->Size() : Vec2{};
    return {sizeDelta_.x + ps.x * (anchorMax_.x - anchorMin_.x), sizeDelta_.y + ps.y * (anchorMax_.y - anchorMin_.y)};
}

// The inverse of Size(): it solves for the size delta under the current anchors. A width of 900 in
// a parent 1000 wide with anchors 0 and 1 stores -100, so the rect still follows later changes of
// the parent's size.
void RectTransform::SetSize(Vec2 size) {
    RectTransform* parent = ParentRect();
    Vec2 ps = parent ? parent->Size() : Vec2{};
    SetSizeDelta({size.x - ps.x * (anchorMax_.x - anchorMin_.x), size.y - ps.y * (anchorMax_.y - anchorMin_.y)});
}

// The pivot is the origin of local space: a 200 by 100 rect with pivot (0.5, 0) spans x from -100
// to 100 and y from 0 to 100.
Rect RectTransform::LocalRect() const {
    Vec2 s = Size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// The point in the parent's local space that anchored positions are measured from: the pivot's
// share of the way between the two anchors. For a parent 400 wide with pivot 0.5, anchors 0.25 and
// 0.75 lie at -100 and 100, so a pivot of 0.25 gives -50.
Vec2 RectTransform::AnchorReference(const Transform* parent) const {
    const RectTransform* p = Of(parent);
    // Without a parent rect the reference is the origin, so the anchored and the local position
    // are equal.
    if (!p) return {};
    Rect pr = p->LocalRect();
    Vec2 lo{pr.x + pr.width * anchorMin_.x, pr.y + pr.height * anchorMin_.y};
    Vec2 hi{pr.x + pr.width * anchorMax_.x, pr.y + pr.height * anchorMax_.y};
    return {lo.x + (hi.x - lo.x) * pivot_.x, lo.y + (hi.y - lo.y) * pivot_.y};
}

Vec2 RectTransform::AnchoredPosition() const {
    Vec3 p = LocalPosition();
    Vec2 r = AnchorReference(Parent());
    return {p.x - r.x, p.y - r.y};
}

// Only x and y are replaced; the depth set on the transform survives.
void RectTransform::SetAnchoredPosition(Vec2 v) {
    Vec3 p = LocalPosition();
    Vec2 r = AnchorReference(Parent());
    SetLocalPosition({r.x + v.x, r.y + v.y, p.z});
}

void RectTransform::KeepAnchored(const std::function<void()>& change) {
    // The local position is the stored state, so a change of any rect's geometry would drag
    // the anchored positions below it along; note them all first and put them back after.
    std::vector<std::pair<RectTransform*, Vec2>> saved;
    // The walk stops at a child with a plain transform. Rects below such a child measure from the
    // origin, so this change cannot shift their anchored positions.
    std::function<void(RectTransform&)> collect = [&](RectTransform& rt) {
        saved.emplace_back(&rt, rt.AnchoredPosition());
        for (int i = 0; i < rt.ChildCount(); ++i)
            if (RectTransform* child = Of(rt.GetChild(i))) collect(*child);
    };
    collect(*this);
    change();
    for (auto& [rt, anchored] : saved) rt->SetAnchoredPosition(anchored);
}

std::array<Vec3, 4> RectTransform::WorldCorners() const {
    Rect r = LocalRect();
    return {TransformPoint({r.x, r.y, 0}), TransformPoint({r.x, r.y + r.height, 0}),
            TransformPoint({r.x + r.width, r.y + r.height, 0}), TransformPoint({r.x + r.width, r.y, 0})};
}

namespace {
// Starting from the first point rather than from zero keeps the origin out of the box when all the
// points lie away from it.
Rect Bounds(const std::array<Vec2, 4>& points) {
    float x0 = points[0].x, x1 = points[0].x, y0 = points[0].y, y1 = points[0].y;
    for (const Vec2& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

Rect RectTransform::ScreenRect() const {
    auto c = WorldCorners();
    return Bounds({Vec2{c[0].x, c[0].y}, Vec2{c[1].x, c[1].y}, Vec2{c[2].x, c[2].y}, Vec2{c[3].x, c[3].y}});
}

// The middle of the rect, which differs from the transform's position unless the pivot is (0.5,
// 0.5).
Vec2 RectTransform::ScreenCenter() const {
    Rect r = LocalRect();
    Vec3 c = TransformPoint({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0});
    return {c.x, c.y};
}

// In canvas units, or in screen units when no canvas is found above.
Rect RectTransform::CanvasRect() const {
    Canvas* canvas = GetCanvas();
    if (!canvas) return ScreenRect();
    auto c = WorldCorners();
    std::array<Vec2, 4> points;
    for (int i = 0; i < 4; ++i) points[i] = canvas->ScreenToCanvas({c[i].x, c[i].y});
    return Bounds(points);
}

std::optional<Vec2> RectTransform::ScreenToLocal(Vec2 screen) const {
    // The pointer looks into the screen along +z; meet that line with the rect's plane (local
    // z = 0), which also holds for rects turned out of the screen plane.
    Vec3 a = InverseTransformPoint({screen.x, screen.y, 0});
    Vec3 b = InverseTransformPoint({screen.x, screen.y, 1});
    Vec3 d = b - a;
    // Edge-on (or squashed flat): the line runs along the plane, or the scale is zero.
    if (std::fabs(d.z) <= 1e-5f * d.Length() || d.SqrLength() < 1e-24f) return std::nullopt;
    // Solves a.z + t * d.z = 0. With a.z = 3 and d.z = -1, t is 3. The test above keeps d.z away
    // from zero here.
    float t = -a.z / d.z;
    return Vec2{a.x + d.x * t, a.y + d.y * t};
}

std::optional<Vec3> RectTransform::ScreenToWorld(Vec2 screen) const {
    auto local = ScreenToLocal(screen);
    if (!local) return std::nullopt;
    return TransformPoint({local->x, local->y, 0});
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    auto local = ScreenToLocal(screen);
    return local && LocalRect().Contains(*local);
}

// Goes on to the top instead of stopping at the first hit, so the outermost canvas wins. That is
// the one whose scale Refresh() keeps up to date; it returns early for nested canvases.
Canvas* RectTransform::GetCanvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = this; t; t = t->Parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) found = c;
    return found;
}

RectTransform& RectTransform::Install(GameObject& object) {
    if (RectTransform* rt = Of(&object.transform())) return *rt;
    return static_cast<RectTransform&>(object.ReplaceTransform(std::make_unique<RectTransform>()));
}

// Copies the rect's own four fields only; the local position is not carried over here.
std::unique_ptr<Transform> RectTransform::CloneKind() const {
    auto copy = std::make_unique<RectTransform>();
    copy->anchorMin_ = anchorMin_;
    copy->anchorMax_ = anchorMax_;
    copy->pivot_ = pivot_;
    copy->sizeDelta_ = sizeDelta_;
    return copy;
}

void RectTransform::OnParentChanged(const Transform* previous, bool worldPositionStays) {
    if (worldPositionStays) return;
    // The new parent may give this rect another size (a stretched rect, such as a panel's root
    // that was laid out with no parent at all); then the rects below it would move with the
    // local positions. Read every anchored position as it was under `previous`, put them back.
    const RectTransform* old = Of(previous);
    std::vector<std::pair<RectTransform*, Vec2>> saved;
    // AnchoredPosition() would already measure against the new parent, so the formulas of
    // AnchorReference() and Size() are repeated here with the old parent's rect passed in. Each
    // rect hands its old local rect down to its children. A change to those formulas must be made
    // here too.
    std::function<void(RectTransform&, Rect)> collect = [&](RectTransform& rt, Rect parentRect) {
        Vec2 lo{parentRect.x + parentRect.width * rt.anchorMin_.x, parentRect.y + parentRect.height * rt.anchorMin_.y};
        Vec2 hi{parentRect.x + parentRect.width * rt.anchorMax_.x, parentRect.y + parentRect.height * rt.anchorMax_.y};
        Vec2 reference{lo.x + (hi.x - lo.x) * rt.pivot_.x, lo.y + (hi.y - lo.y) * rt.pivot_.y};
        Vec3 p = rt.LocalPosition();
        saved.emplace_back(&rt, Vec2{p.x - reference.x, p.y - reference.y});
        Vec2 size{rt.sizeDelta_.x + parentRect.width * (rt.anchorMax_.x - rt.anchorMin_.x),
                  rt.sizeDelta_.y + parentRect.height * (rt.anchorMax_.y - rt.anchorMin_.y)};
        Rect own{-rt.pivot_.x * size.x, -rt.pivot_.y * size.y, size.x, size.y};
        for (int i = 0; i < rt.ChildCount(); ++i)
            if (RectTransform* child = Of(rt.GetChild(i))) collect(*child, own);
    };
    // With no previous parent rect, the empty one gives a zero reference and a size equal to the
    // size delta, the same answers the normal getters give.
    collect(*this, old ? old->LocalRect() : Rect{});
    for (auto& [rt, anchored] : saved) rt->SetAnchoredPosition(anchored);
}

GameObject* CreateUiObject(Engine& engine, std::string name, Transform* parent) {
    GameObject* object = engine.CreateObject(std::move(name), parent);
    RectTransform::Install(*object).SetAnchoredPosition({0, 0});
    return object;
}

// [SECTION] Canvas

float Canvas::ScaleFactorFor(int screenWidth, int screenHeight) {
    // The clamp keeps the scale above zero, since ScreenToCanvas() divides by it.
    int w = std::max(screenWidth, 1), h = std::max(screenHeight, 1);
    // Taller than the reference (h / w > 1920 / 1080): keep the width, else the height.
    // Compared in integers so that an exact 16:9 screen cannot fall either way by rounding.
    if (static_cast<long long>(h) * 1080 > static_cast<long long>(w) * 1920) return w / kReferenceWidth;
    return h / kReferenceHeight;
}

float Canvas::ScaleFactor() const { return scale_; }

// The size delta is the whole size here because Refresh() sets both anchors of a root canvas to
// the same point.
Vec2 Canvas::Size() const {
    RectTransform* rt = rectTransform();
    return rt ? rt->SizeDelta() : Vec2{};
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const { return screen / scale_; }
Vec2 Canvas::CanvasToScreen(Vec2 canvas) const { return canvas * scale_; }

bool Canvas::IsRootCanvas() const {
    for (const Transform* t = transform().Parent(); t; t = t->Parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::Refresh() {
    RectTransform* rt = rectTransform();
    if (!rt || !IsRootCanvas()) return;
    const Device& device = engine().device();
    int w = std::max(device.screenWidth, 1), h = std::max(device.screenHeight, 1);
    scale_ = ScaleFactorFor(w, h);
    Vec2 size{w / scale_, h / scale_};
    Vec2 centre{0.5f, 0.5f};
    // Compared first so that a refresh with nothing new skips the walk over the whole subtree.
    if (rt->sizeDelta_ != size || rt->pivot_ != centre || rt->anchorMin_ != centre || rt->anchorMax_ != centre)
        rt->KeepAnchored([&] {
            // Written directly, not through the setters, so that all four fields change under one
            // save and restore.
            rt->sizeDelta_ = size;
            rt->pivot_ = rt->anchorMin_ = rt->anchorMax_ = centre;
        });
    // The canvas covers the screen whatever sits above it: world units are pixels.
    rt->SetRotation(Quat::Identity());
    rt->SetPosition({w * 0.5f, h * 0.5f, 0});
    // Dividing by the parent's world scale makes the canvas end up at scale_ in the world: 0.5
    // under a parent scaled by 2 stores 0.25. A parent scale near zero is not divided by.
    Vec3 ps = rt->Parent() ? rt->Parent()->LossyScale() : Vec3::One();
    auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
    rt->SetLocalScale(Vec3{div(scale_, ps.x), div(scale_, ps.y), div(scale_, ps.z)});
}

void Canvas::OnShown() { engine().Service<UiService>().AddCanvas(*this); }

void Canvas::OnHidden() {
    if (auto* ui = engine().FindService<UiService>()) ui->RemoveCanvas(*this);
}

void Canvas::Describe(Fields<Canvas>& f) { f.Field("sortingOrder", &Canvas::sortingOrder); }

HOIST_COMPONENT(Canvas)

// [SECTION] Scene files: "rect"

namespace {

void ReadRect(GameObject& object, const Json& entry, bool copied, const FieldContext& where) {
    bool given = entry.contains("rect");
    auto* rt = dynamic_cast<RectTransform*>(&object.transform());
    if (!rt) {
        // Without a "rect" entry, an object gets a rect only if it carries a UI component or its
        // parent is already a rect.
        bool wanted = given;
        if (!copied && !wanted) {
            for (const auto& c : object.Components())
                if (dynamic_cast<UiBehaviour*>(c.get())) wanted = true;
            Transform* parent = object.transform().Parent();
            if (parent && dynamic_cast<RectTransform*>(parent)) wanted = true;
        }
        if (!wanted) return;
        if (copied) {
            FieldContext c = where;
            c.field = "rect";
            c.Error("this object comes from a template with a plain transform; give it a \"rect\" in the template");
            return;
        }
        rt = &RectTransform::Install(object);
    }
    if (given) {
        const Json& r = entry["rect"];
        FieldContext c = where;
        c.field = "rect";
        if (!r.is_object()) {
            c.Error("expected {\"anchorMin\": [x, y], \"anchorMax\": [x, y], \"pivot\": [x, y], "
                    "\"anchoredPosition\": [x, y], \"size\": [w, h]}");
            return;
        }
        // This is also the order of application, whatever order the file uses. An unknown key is
        // reported, but the known ones beside it still apply.
        static const char* kKeys[] = {"anchorMin", "anchorMax", "pivot", "size", "anchoredPosition"};
        for (auto& item : r.items()) {
            const std::string& key = item.key();  // a reference, not a binding: clang 14 cannot capture those
            if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; }) ==
                std::end(kKeys)) {
                FieldContext k = where;
                k.field = "rect." + key;
                k.Error("unknown key (known: anchorMin, anchorMax, pivot, anchoredPosition, size)");
            }
        }
        // Geometry first, the position last: it is measured against the final anchors.
        for (const char* key : kKeys) {
            if (!r.contains(key)) continue;
            FieldContext k = where;
            k.field = std::string("rect.") + key;
            Vec2 v;
            // A value that cannot be read leaves that property as it was and the rest go on.
            if (!FieldCodec<Vec2>::Read(r[key], v, k)) continue;
            std::string_view name = key;
            // "size" sets the size delta, not the final size: with anchors 0 and 1, a width of -40
            // means 40 less than the parent.
            if (name == "anchorMin") rt->SetAnchorMin(v);
            else if (name == "anchorMax") rt->SetAnchorMax(v);
            else if (name == "pivot") rt->SetPivot(v);
            else if (name == "size") rt->SetSizeDelta(v);
            else rt->SetAnchoredPosition(v);
        }
    }
    // Runs last, so on a root canvas the screen fit replaces the geometry given in the file.
    if (auto* canvas = object.GetComponent<Canvas>()) canvas->Refresh();
}

// The initialiser registers the reader during static initialisation, so no explicit call is
// needed.
const bool kRectReaderRegistered = [] {
    RegisterObjectReader({"rect"}, ReadRect);
    return true;
}();

}  // namespace

}  // namespace hoist
