#pragma once
// UI widgets as components: canvas groups, images, texts, buttons, sliders, input fields, and
// the pointer events delivered to components on UI elements (and on 3D objects, through the
// UI service's world raycaster).
//
// Scene-file fields (all optional):
//   CanvasGroup  "alpha": 1, "interactable": true, "blocksRaycasts": true
//   Image        "sprite": "UI/Main:btn_start" | "UI/Main/btn_start" | null, "color": [1, 1, 1, 1],
//                "raycastTarget": true, "imageType": "Simple" | "Filled", "fillMethod": "Horizontal",
//                "fillOrigin": 0, "fillClockwise": true, "fillAmount": 1
//   Text         "text": "关卡 1", "fontSize": 40, "color": [...], "alignment": "MiddleCenter",
//                "raycastTarget": true
//   Button       "interactable": true,
//                "onClick": {"target": "/UIRoot/MainPanel", "component": "MainPanel",
//                            "method": "OnClickBtn", "arg": 3}      (or a list of such calls;
//                the method is one the component declares with Fields::Method, and "arg" must
//                match its parameter: an int, a bool, a number, a string, or absent)
//   Slider       "value": 0, "interactable": true, "fillRect": "/Path", "handleRect": "/Path"
//   InputField   "text": "", "interactable": true, "textComponent": "/Path", "placeholder": "/Path"
//
// Pointer events. Implement one of the handler interfaces on a component; the event goes to
// the nearest shown component implementing it on the object under the pointer or above it:
//   press    OnPointerDown on the press target (the down handler found, else the click handler)
//   move     OnBeginDrag once the pointer travelled dragThreshold pixels, then OnDrag on every
//            move, on the nearest drag handler; a drag on another object than the press target
//            cancels the press (OnPointerUp at once, no click)
//   release  OnPointerUp on the press target; OnPointerClick when the release is over the same
//            click handler; OnEndDrag if a drag ran
//
// Sections: [SECTION] Pointer events, [SECTION] CanvasGroup, [SECTION] Graphic,
//           [SECTION] Image, [SECTION] Text, [SECTION] Button, [SECTION] Slider,
//           [SECTION] InputField.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/engine/reflect.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_sprite.h"

namespace hoist {

// [SECTION] Pointer events

struct PointerEvent {
    Vec2 position;                  ///< screen pixels, origin bottom-left, y up
    Vec2 delta;                     ///< pixels moved since the previous event of this press
    Vec2 pressPosition;             ///< where the press began, pixels
    GameObject* hit = nullptr;      ///< topmost object under the pointer now (UI or world), or null
    GameObject* pressed = nullptr;  ///< object that took the press, or null
    Vec3 worldPosition;             ///< the hit point in the world (under a canvas: pixels, z = 0)
    Component* camera = nullptr;    ///< the Camera of a world hit; null for UI
    bool dragging = false;          ///< a drag has begun during this press
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEvent& e) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEvent& e) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEvent& e) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent& e) = 0;
    virtual void OnEndDrag(const PointerEvent&) {}
};

/// The nearest shown component implementing H on `from` or above it, or null; `owner` gets its object.
template <class H>
H* FindPointerHandler(GameObject* from, GameObject** owner = nullptr) {
    for (GameObject* o = from; o; o = o->transform().Parent() ? &o->transform().Parent()->gameObject() : nullptr)
        for (const auto& c : o->Components())
            if (c->IsActiveAndEnabled() && !c->IsDestroyPending())
                if (H* h = dynamic_cast<H*>(c.get())) {
                    if (owner) *owner = o;
                    return h;
                }
    return nullptr;
}

// [SECTION] CanvasGroup

/// Fades and locks a subtree. Nested groups multiply their alphas; any group with
/// interactable off makes the buttons below it ignore clicks, and any group with
/// blocksRaycasts off lets the pointer through the graphics below it.
class CanvasGroup final : public UiBehaviour {
public:
    /// Opacity 0..1 (clamped).
    float Alpha() const { return alpha_; }
    void SetAlpha(float a);
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }

    /// Product of the alphas of the shown groups at and above `object` (1 without any).
    static float AlphaAt(const GameObject& object);
    /// False when a shown group at or above `object` has interactable off.
    static bool InteractableAt(const GameObject& object);
    /// False when a shown group at or above `object` has blocksRaycasts off.
    static bool BlocksRaycastsAt(const GameObject& object);

    static void Describe(Fields<CanvasGroup>& f);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

// [SECTION] Graphic

/// Something the UI draws (an image or a text), in its RectTransform's rect.
class Graphic : public UiBehaviour {
public:
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    /// The colour's alpha, 0..1.
    float Alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    /// Whether the graphic catches the pointer (when shown and not let through by a group).
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }
    /// Colour alpha times the canvas groups' alphas: the opacity it is drawn with.
    float DrawAlpha() const;

protected:
    Color color_ = Color::White();
    bool raycastTarget_ = true;
};

// [SECTION] Image

enum class ImageType { Simple, Filled };
/// Horizontal and Vertical fill from the origin edge (0: left / bottom, 1: right / top);
/// radial fills sweep from the origin (Radial90 corners and Radial180 edges 0..3 from the
/// bottom(-left) going clockwise, Radial360 from 0 bottom, 1 right, 2 top, 3 left).
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image final : public Graphic {
public:
    /// The sprite drawn (null: a plain rectangle of the colour).
    const Sprite* GetSprite() const { return sprite_.sprite; }
    void SetSprite(const Sprite* sprite) { sprite_.sprite = sprite; }
    /// Loads "atlas:name" or a PNG path; false (sprite unchanged, a warning logged) when missing.
    bool SetSprite(std::string_view reference);
    /// Sets the rect's size to the sprite's PNG size (anchors brought together first if they
    /// were apart); nothing without a sprite.
    void SetNativeSize();

    ImageType Type() const { return type_; }
    void SetType(ImageType t) { type_ = t; }
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    /// Start edge or corner of the fill, 0..3 (see FillMethod).
    int FillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin) { fillOrigin_ = origin; }
    bool FillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool v) { fillClockwise_ = v; }
    /// Filled part 0..1 (values outside are clamped); drawn only for ImageType::Filled.
    float FillAmount() const { return Clamp01(fillAmount_); }
    void SetFillAmount(float amount) { fillAmount_ = Clamp01(amount); }

    static void Describe(Fields<Image>& f);

private:
    SpriteRef sprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    float fillAmount_ = 1;
};

// [SECTION] Text

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

/// A UTF-8 string (Chinese and Latin letters; "\n" breaks lines) drawn in the rect.
class Text final : public Graphic {
public:
    Text() { color_ = {0.196f, 0.196f, 0.196f, 1}; }

    const std::string& GetText() const { return text_; }
    /// Copied into the memory the text already has (a text set again and again takes none).
    void SetText(std::string_view utf8) { text_.assign(utf8); }
    /// Letter height in canvas units, >= 1.
    int FontSize() const { return fontSize_ < 1 ? 1 : fontSize_; }
    void SetFontSize(int size) { fontSize_ = size < 1 ? 1 : size; }
    TextAlignment Alignment() const { return alignment_; }
    void SetAlignment(TextAlignment a) { alignment_ = a; }
    /// The text's code points (a malformed UTF-8 byte reads as U+FFFD).
    std::u32string Codepoints() const;

    static void Describe(Fields<Text>& f);

private:
    std::string text_;
    int fontSize_ = 14;
    TextAlignment alignment_ = TextAlignment::UpperLeft;
};

// [SECTION] Button

/// A call bound in a scene file: a method of a component, with its argument.
struct UiCall {
    Ref<Component> target;
    std::string method;
    MethodArg arg;
};
/// Button.onClick in files: one call {"target", "component", "method", "arg"} or a list.
struct UiCallList {
    std::vector<UiCall> calls;
};
template <>
struct FieldCodec<UiCallList> {
    static bool Read(const Json& j, UiCallList& v, const FieldContext& c);
    static void Copy(const UiCallList& src, UiCallList& dst, const CloneMap& map);
};

class Button final : public UiBehaviour,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler {
public:
    /// Listeners added in code; they run after the calls bound in the scene file.
    Event<> onClick;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    /// Interactable, shown, and no canvas group above it has interactable off.
    bool IsInteractable() const;
    /// Held down by the pointer right now.
    bool IsPressed() const { return pressed_; }
    /// The calls bound in the scene file, in order.
    const std::vector<UiCall>& BoundCalls() const { return calls_.calls; }
    /// Binds another call to a component method (checked when clicked).
    void AddBoundCall(Component& target, std::string method, MethodArg arg = {});
    /// Clicks as the pointer would: the bound calls, then the listeners; nothing when not
    /// interactable. A bound call that fails logs an error naming the button.
    void Click();

    static void Describe(Fields<Button>& f);

private:
    void OnPointerDown(const PointerEvent&) override { pressed_ = IsInteractable(); }
    void OnPointerUp(const PointerEvent&) override { pressed_ = false; }
    void OnPointerClick(const PointerEvent&) override { Click(); }
    void OnHidden() override { pressed_ = false; }

    bool interactable_ = true;
    bool pressed_ = false;
    UiCallList calls_;
};

// [SECTION] Slider

/// A left-to-right bar with a value 0..1: the fill rect spans 0..value of its parent, the
/// handle sits at value. When interactable, a press or a drag sets the value from the pointer.
class Slider final : public UiBehaviour, public PointerDownHandler, public DragHandler {
public:
    /// Called with the new value whenever it changes.
    Event<float> onValueChanged;

    float Value() const { return value_; }
    /// Clamped to 0..1; moves the fill and the handle.
    void SetValue(float v);
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    RectTransform* FillRect() const { return fillRect_.get(); }
    RectTransform* HandleRect() const { return handleRect_.get(); }

    static void Describe(Fields<Slider>& f);

protected:
    void OnCreated() override { Place(); }

private:
    void OnPointerDown(const PointerEvent& e) override { FollowPointer(e.position); }
    void OnDrag(const PointerEvent& e) override { FollowPointer(e.position); }
    void FollowPointer(Vec2 screen);
    void Place();

    float value_ = 0;
    bool interactable_ = true;
    Ref<RectTransform> fillRect_;
    Ref<RectTransform> handleRect_;
};

// [SECTION] InputField

/// A text box. Headless there is no keyboard: code and scripts set the text.
class InputField final : public UiBehaviour {
public:
    /// Called with the new text whenever it changes.
    Event<const std::string&> onValueChanged;

    const std::string& GetText() const { return text_; }
    /// Sets the text, shows it in the text component, hides the placeholder unless empty.
    void SetText(std::string utf8);
    /// The text as a decimal int ("-12", "+3"; blanks around it allowed), or nullopt.
    std::optional<int> IntValue() const;
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }

    static void Describe(Fields<InputField>& f);

protected:
    void OnCreated() override { Show(); }

private:
    void Show();

    std::string text_;
    bool interactable_ = true;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
};

}  // namespace hoist

HOIST_ENUM(hoist::ImageType, "Simple", "Filled")
HOIST_ENUM(hoist::FillMethod, "Horizontal", "Vertical", "Radial90", "Radial180", "Radial360")
HOIST_ENUM(hoist::TextAlignment, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
           "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight")
