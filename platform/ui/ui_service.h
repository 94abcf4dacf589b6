#pragma once
// The UI service: canvases, draw order, hit testing and pointer events.
//
//   UiService& ui = engine.Service<UiService>();
//   for (const UiDrawItem& item : ui.DrawList()) ...      // back to front, for the renderer
//   Graphic* top = ui.Raycast(engine.input().PointerPosition());
//
// Each frame, right after the input script's events reached Input (EngineService::BeginFrame),
// the service refreshes every canvas for the screen size and turns Input's pointer edges into
// pointer events (ui_widgets.h): press on the topmost element, click on a release over the same
// button, drags. Input itself is left as it is, so the level's own pointer code sees every
// press, also one on a button.
//
// Draw order: canvases by sortingOrder, then by scene order; inside a canvas parents before
// children and children in sibling order, so later siblings and children draw on top. Hit
// testing walks that order from the top: the first shown graphic with raycastTarget whose rect
// holds the point, and under no canvas group with blocksRaycasts off, takes the pointer. When
// no UI element does, the world raycaster (set by the physics side) is asked for a 3D object.
//
// Input scripts gain the kind {"frame": 12, "click": "/UIRoot/MainPanel/StartBtn"}: a press at
// that frame and a release on the next, at the element's centre in screen pixels, through
// Input. It is refused, naming the path, when the object is missing or inactive, has nothing
// that takes a click (a Button or another click handler), or something else covers its centre.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

/// One graphic to draw, with the opacity it is drawn with (colour alpha times group alphas).
struct UiDrawItem {
    Graphic* graphic = nullptr;     ///< an Image or a Text
    RectTransform* rect = nullptr;  ///< its rect (WorldCorners() are screen pixels)
    float alpha = 1;
    bool catchesPointer = false;  ///< raycast target and not let through by a canvas group
    /// The rect's corners in screen pixels (world units), as RectTransform::WorldCorners:
    /// bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> corners;
};

/// A 3D object under a screen point, found by the world raycaster.
struct WorldHit {
    GameObject* object = nullptr;
    Vec3 point;                   ///< world units
    Component* camera = nullptr;  ///< the Camera the ray was cast through
};

class UiService final : public EngineService {
public:
    explicit UiService(Engine& engine);
    ~UiService() override;

    /// Sprites and atlases, loaded once per engine.
    SpriteLibrary& sprites() { return sprites_; }

    /// Pixels the pointer must travel from the press before a drag begins.
    float dragThreshold = 10;

    /// Visible images and texts back to front (shown, on an active object with a
    /// RectTransform, under a shown canvas).
    std::vector<UiDrawItem> DrawList() const;
    /// The topmost graphic catching the pointer at a screen pixel, or null.
    Graphic* Raycast(Vec2 screen) const;
    /// Every graphic catching the pointer there, topmost first.
    std::vector<Graphic*> RaycastAll(Vec2 screen) const;
    /// True when a UI element catches the pointer at its current position.
    bool PointerOverUi() const;

    /// Finds the 3D object under a screen pixel (or nullopt); null switches 3D events off.
    using WorldRaycaster = std::function<std::optional<WorldHit>(Vec2 screen)>;
    void SetWorldRaycaster(WorldRaycaster raycaster) { worldRaycaster_ = std::move(raycaster); }

    /// Empty when a click at the centre of the object at `path` would reach a click handler on
    /// it; else why not, naming the path.
    std::string CheckClickable(std::string_view path) const;
    /// Presses at the object's centre now and releases there at the start of the next frame,
    /// through Input (the input script's "click"). Returns CheckClickable's refusal, or empty.
    std::string ClickByPath(std::string_view path);

    /// The object that took the current press, or null.
    GameObject* PressedObject() const { return press_.active ? press_.target.get() : nullptr; }
    /// The object being dragged, or null.
    GameObject* DraggedObject() const { return press_.dragging ? press_.dragTarget.get() : nullptr; }

    // Engine hook: canvases, a scripted click's release, pointer events.
    void BeginFrame() override;

    // Used by Canvas.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

private:
    struct Press {
        bool active = false;
        bool dragging = false;
        bool clickable = false;
        Vec2 pressPosition, lastPosition;
        Ref<GameObject> target;      // down handler (or click handler) that took the press
        Ref<GameObject> dragTarget;  // nearest drag handler under the press
        Ref<Component> camera;       // of a world hit
    };
    struct PointerHit {
        GameObject* object = nullptr;
        Vec3 world;
        Component* camera = nullptr;
    };
    PointerHit HitAt(Vec2 screen) const;
    PointerEvent MakeEvent(Vec2 position, const PointerHit& hit) const;
    void ProcessPointer();
    /// The shown root canvases in drawing order, into `out` (which keeps its memory).
    void SortedCanvases(std::vector<Canvas*>& out) const;
    /// DrawList into `items`.
    void FillDrawList(std::vector<UiDrawItem>& items) const;

    Engine& engine_;
    SpriteLibrary sprites_;
    std::vector<Ref<Canvas>> canvases_;
    std::vector<Ref<Canvas>> refreshing_;  // BeginFrame's copy of canvases_, kept with its memory
    WorldRaycaster worldRaycaster_;
    Press press_;
    std::optional<Vec2> pendingRelease_;  // a scripted click's release
    bool pendingPressSeen_ = false;       // ...due once a frame has seen its press
    // Working lists of the hit tests and the draw order, kept with their memory: a press or a
    // drag asks for the draw list every frame.
    struct KeyedCanvas {
        int sortingOrder = 0;
        std::vector<int> place;  // the scene (0 active, 1 kept), then the sibling index at each level down
        std::size_t found = 0;   // its place in canvases_, for a stable order
        Canvas* canvas = nullptr;
    };
    mutable std::vector<KeyedCanvas> keyed_;
    mutable std::vector<Canvas*> sorted_;
    mutable std::vector<UiDrawItem> hitItems_;
};

}  // namespace hoist
