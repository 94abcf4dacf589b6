// What the UI components add to the presentation part of the state hash (state_hash.h):
// what is drawn and whether it takes the pointer.

#include "platform/engine/state_hash.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {
namespace {

// Shared by the Image and Text entries below, so both report these two fields first and under the
// same names.
void GraphicFields(const Graphic& g, StateFields& out) {
    out.Add("color", g.GetColor());
    out.Add("raycastTarget", g.RaycastTarget());
}

// The registration is a side effect of initialising this constant, as with the others below.
const bool kRectStateFields = AddStateFields<RectTransform>(StatePart::Presentation, [](const RectTransform& r, StateFields& out) {
    out.Add("anchorMin", r.AnchorMin());
    out.Add("anchorMax", r.AnchorMax());
    out.Add("pivot", r.Pivot());
    out.Add("sizeDelta", r.SizeDelta());
});
const bool kCanvasStateFields = AddStateFields<Canvas>(StatePart::Presentation, [](const Canvas& c, StateFields& out) {
    out.Add("sortingOrder", c.sortingOrder);
});
// Adds the group's own alpha, not the product over its parents that AlphaAt computes; groups
// further up add theirs.
const bool kCanvasGroupStateFields =
    AddStateFields<CanvasGroup>(StatePart::Presentation, [](const CanvasGroup& g, StateFields& out) {
        out.Add("alpha", g.Alpha());
        out.Add("interactable", g.Interactable());
        out.Add("blocksRaycasts", g.BlocksRaycasts());
    });
const bool kImageStateFields = AddStateFields<Image>(StatePart::Presentation, [](const Image& i, StateFields& out) {
    GraphicFields(i, out);
    const Sprite* sprite = i.GetSprite();
    // An image without a sprite adds empty strings instead of leaving the fields out. The name is
    // added beside the texture because two atlas entries may share one PNG.
    out.Add("sprite", sprite ? std::string_view(sprite->texture) : std::string_view());
    out.Add("spriteName", sprite ? std::string_view(sprite->name) : std::string_view());
    out.Add("type", static_cast<int>(i.Type()));
    out.Add("fillAmount", i.FillAmount());
});
const bool kTextStateFields = AddStateFields<Text>(StatePart::Presentation, [](const Text& t, StateFields& out) {
    GraphicFields(t, out);
    out.Add("text", t.GetText());
    out.Add("fontSize", t.FontSize());
});
// Asks Interactable(), not IsInteractable(), which would also fold in the active state and the
// canvas groups above.
const bool kButtonStateFields = AddStateFields<Button>(StatePart::Presentation, [](const Button& b, StateFields& out) {
    out.Add("interactable", b.Interactable());
    out.Add("pressed", b.IsPressed());
});
// Fill and handle need no fields here: Place() writes the value into their anchors, which the
// RectTransform entry adds.
const bool kSliderStateFields = AddStateFields<Slider>(StatePart::Presentation, [](const Slider& s, StateFields& out) {
    out.Add("value", s.Value());
    out.Add("interactable", s.Interactable());
});

}  // namespace
}  // namespace hoist
