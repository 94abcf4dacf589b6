#pragma once
// UI layout: rect transforms and canvases.
//
// Units. A Canvas lays its children out in canvas units on a 1080 x 1920 reference: on a
// screen taller than 16:9 it keeps the width (1080 units across), otherwise the height (1920
// units up). Screen pixels have their origin bottom-left, y up, as Input's pointer.
// A canvas is screen-space: it sits in the world at the screen, one world unit per screen
// pixel, z = 0 on the screen plane. So the world position of a UI element (a tween target, a
// pop-up spot) is its screen position in pixels.
//
// RectTransform is the object's own transform (position and scale tweens, parenting and
// Instantiate work on it as on any Transform), with a layout inside the parent's rect:
//   anchorMin, anchorMax  fractions 0..1 of the parent's rect; they span the anchor box
//   sizeDelta             own size minus the anchor box's (the size itself when the anchors meet)
//   pivot                 fraction 0..1 of the own rect that the position refers to
//   anchoredPosition      the pivot's offset from the anchor reference point, which is the
//                         point of the anchor box at the pivot's fractions
// The local position is the stored state and anchoredPosition is read from it. Changing a
// rect's size, anchors or pivot keeps the anchoredPosition of the rect and of every rect below
// it; so does a canvas taking a new screen size, SetParent(parent, false), and a copy made by
// Instantiate under another parent.
//
// Scene files:  "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
//                        "anchoredPosition": [0, 0], "size": [100, 100]}
// (every key optional, defaults shown; "size" is the sizeDelta; "anchoredPosition" wins over
// the x and y of "position"). An object gets a RectTransform when its entry has "rect", when
// it carries a UI component (Canvas, Image, Text, Button, ...), or when its parent has one.
//
// Sections: [SECTION] Rect, [SECTION] UiBehaviour, [SECTION] RectTransform, [SECTION] Canvas.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace hoist {

class Canvas;

// [SECTION] Rect

/// An axis-aligned rectangle: (x, y) is the bottom-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 Size() const { return {width, height}; }
    /// Edges included.
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

// [SECTION] UiBehaviour

/// Base of the engine's UI components (Canvas, CanvasGroup, Image, Text, Button, ...). An
/// object carrying one is laid out by a RectTransform.
class UiBehaviour : public Component {
public:
    /// The object's RectTransform; null when the object has a plain Transform (then the UI
    /// neither draws nor hits the component).
    class RectTransform* rectTransform() const;
};

// [SECTION] RectTransform

class RectTransform final : public Transform {
public:
    RectTransform() = default;

    /// Lower-left anchor, fractions 0..1 of the parent rect.
    Vec2 AnchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vec2 v);
    /// Upper-right anchor, fractions 0..1 of the parent rect.
    Vec2 AnchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vec2 v);
    /// Fractions 0..1 of the own rect; (0.5, 0.5) is the centre.
    Vec2 Pivot() const { return pivot_; }
    void SetPivot(Vec2 v);
    /// Size minus the anchor box's size, local units.
    Vec2 SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vec2 v);
    /// Offset of the pivot from the anchor reference point, local units of the parent.
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 v);

    /// Own size in local units (sizeDelta plus the anchor box).
    Vec2 Size() const;
    float Width() const { return Size().x; }
    float Height() const { return Size().y; }
    /// Sets sizeDelta so that Size() becomes `size` with the current anchors.
    void SetSize(Vec2 size);
    /// Own rect in local units, relative to the pivot (so (x, y) = -pivot * size).
    Rect LocalRect() const;

    /// Corners in world space (screen pixels under a canvas): bottom-left, top-left,
    /// top-right, bottom-right.
    std::array<Vec3, 4> WorldCorners() const;
    /// Bounds of the corners in screen pixels (the rect itself when nothing is rotated).
    Rect ScreenRect() const;
    /// Centre of the rect in screen pixels.
    Vec2 ScreenCenter() const;
    /// Bounds in canvas units from the canvas's bottom-left corner; ScreenRect() without a canvas.
    Rect CanvasRect() const;

    /// The point under a screen pixel on the rect's plane, in local units relative to the
    /// pivot (as LocalRect); nullopt when the plane is seen edge-on.
    std::optional<Vec2> ScreenToLocal(Vec2 screen) const;
    /// The same point in world space (for drags that follow the pointer in the world).
    std::optional<Vec3> ScreenToWorld(Vec2 screen) const;
    /// True when the screen pixel lies on the rect (edges included).
    bool ContainsScreenPoint(Vec2 screen) const;

    /// The parent's RectTransform, or null (a root or a plain parent: an empty parent rect).
    RectTransform* ParentRect() const;
    /// The root Canvas this rect is laid out in (the topmost Canvas at or above it), or null.
    Canvas* GetCanvas() const;

    /// `t` as a RectTransform, or null for a plain Transform (or null).
    static RectTransform* Of(Transform* t) {
        return t && typeid(*t) == typeid(RectTransform) ? static_cast<RectTransform*>(t) : nullptr;
    }
    static const RectTransform* Of(const Transform* t) {
        return t && typeid(*t) == typeid(RectTransform) ? static_cast<const RectTransform*>(t) : nullptr;
    }
    /// Gives `object` a RectTransform (keeps the one it has). Do it before anything holds a
    /// reference to its transform; see GameObject::ReplaceTransform.
    static RectTransform& Install(GameObject& object);

protected:
    std::unique_ptr<Transform> CloneKind() const override;
    void OnParentChanged(const Transform* previous, bool worldPositionStays) override;

private:
    friend class Canvas;
    /// The anchor reference point inside `parent`'s rect (zero for a plain or no parent).
    Vec2 AnchorReference(const Transform* parent) const;
    /// Runs `change` keeping the anchoredPosition of this rect and every rect below it.
    void KeepAnchored(const std::function<void()>& change);

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
};

/// A new active object with a RectTransform at anchoredPosition (0, 0) under `parent` (null: a
/// root of the active scene).
GameObject* CreateUiObject(Engine& engine, std::string name, Transform* parent = nullptr);

// [SECTION] Canvas

/// The root of a UI tree. Its own rect covers the screen in canvas units; its children are
/// laid out in it. A Canvas below another Canvas has no effect of its own.
class Canvas final : public UiBehaviour {
public:
    static constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;

    /// Draw and hit order between canvases: higher on top; equal orders go by scene order.
    int sortingOrder = 0;

    /// Screen pixels per canvas unit on a screen of that size (pixels, >= 1).
    static float ScaleFactorFor(int screenWidth, int screenHeight);
    /// Screen pixels per canvas unit now.
    float ScaleFactor() const;
    /// The canvas's size in canvas units (1080 x 1920 on a 9:16 screen).
    Vec2 Size() const;
    /// Screen pixel -> canvas units from the canvas's bottom-left corner, and back.
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;
    /// True unless another Canvas sits above this one.
    bool IsRootCanvas() const;
    /// Takes up the device's screen size: places the canvas on the screen and sizes its rect,
    /// keeping every child's anchoredPosition. The UI service calls it each frame.
    void Refresh();

    static void Describe(Fields<Canvas>& f);

protected:
    void OnCreated() override { Refresh(); }
    void OnShown() override;
    void OnHidden() override;

private:
    float scale_ = 1;
};

}  // namespace hoist
