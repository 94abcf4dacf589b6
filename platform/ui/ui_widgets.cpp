/*
 * Implements the widgets' behaviour: inherited canvas group settings, image sprites, UTF-8
 * decoding, button calls, and slider and input field values. Group settings are not cached but
 * worked out by walking up the parents whenever drawing or input asks. A button's call list is
 * checked against the component registry while its JSON is read, its targets are filled in by a
 * deferred lookup, and Click runs those calls before the handlers added in code. Slider and input
 * field store a new value, update the parts that show it, and only then notify listeners.
 */
#include "platform/ui/ui_widgets.h"

#include <climits>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/ui/ui_service.h"

namespace hoist {

// [SECTION] CanvasGroup

void CanvasGroup::SetAlpha(float a) { alpha_ = Clamp01(a); }

namespace {
// Visits the groups on the object itself and on each ancestor up to the root, nearest first.
// Disabled, inactive and destroy-pending groups are passed over, so they have no effect on what
// lies below them.
template <class F>
void ForEachGroup(const GameObject& object, F f) {
    for (const Transform* t = &object.transform(); t; t = t->Parent())
        for (const auto& c : t->gameObject().Components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()))
                if (g->IsActiveAndEnabled() && !g->IsDestroyPending()) f(*g);
}
}  // namespace

// Alphas multiply: 0.5 on a panel and 0.8 on the object give 0.4. With no group the result is 1.
float CanvasGroup::AlphaAt(const GameObject& object) {
    float alpha = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= g.Alpha(); });
    return alpha;
}

// One group switched off anywhere above is enough; a nearer group that is on cannot undo it.
bool CanvasGroup::InteractableAt(const GameObject& object) {
    bool on = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { on = on && g.Interactable(); });
    return on;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& object) {
    bool on = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { on = on && g.BlocksRaycasts(); });
    return on;
}

void CanvasGroup::Describe(Fields<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::alpha_)
        .Field("interactable", &CanvasGroup::interactable_)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts_);
}

// [SECTION] Graphic

float Graphic::DrawAlpha() const { return color_.a * CanvasGroup::AlphaAt(gameObject()); }

// [SECTION] Image

bool Image::SetSprite(std::string_view reference) {
    // On failure the image keeps the sprite it had, and the log names the object.
    std::string error;
    const Sprite* sprite = engine().Service<UiService>().sprites().Load(reference, &error);
    if (!sprite) {
        log::Warning(gameObject().Path() + ": Image: " + error);
        return false;
    }
    sprite_.sprite = sprite;
    return true;
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!sprite_.sprite || !rt) return;
    // Stretched anchors would make the size depend on the parent as well, so the maximum is first
    // pulled onto the minimum; then sizeDelta alone sets the size.
    if (rt->AnchorMin() != rt->AnchorMax()) rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta(sprite_.sprite->size);
}

void Image::Describe(Fields<Image>& f) {
    f.Field("sprite", &Image::sprite_)
        .Field("color", &Image::color_)
        .Field("raycastTarget", &Image::raycastTarget_)
        .Field("imageType", &Image::type_)  // "type" names the component in files
        .Field("fillMethod", &Image::fillMethod_)
        .Field("fillOrigin", &Image::fillOrigin_)
        .Field("fillClockwise", &Image::fillClockwise_)
        .Field("fillAmount", &Image::fillAmount_);
    // Bound so that a button's onClick call in a file can name it; ReadCall accepts only methods
    // listed this way.
    f.Method("SetNativeSize", &Image::SetNativeSize);
}

// [SECTION] Text

std::u32string Text::Codepoints() const {
    // Decoding does not fail: a malformed sequence yields U+FFFD for its first byte, and reading
    // resumes at the very next byte.
    std::u32string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
    std::size_t n = text_.size(), i = 0;
    while (i < n) {
        unsigned char b = s[i];
        // The lead byte's high bits give the number of continuation bytes: 0xE4 >> 4 is 0xE, so
        // two follow. A stray continuation byte or 0xF8 and above gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        // The length test keeps s[i + k] below inside the text. A sequence cut off at the end,
        // such as E4 BD, becomes two U+FFFD, one per byte.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For E4 BD A0 it is 0x0F, so cp runs 0x4,
        // 0x13D, 0x4F60.
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cont = s[i + k];
            if ((cont & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin is indexed by the count of continuation bytes: C0 AF decodes to 0x2F, below the
        // 0x80 that a two-byte form must reach, and is rejected.
        if (ok && (cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

void Text::Describe(Fields<Text>& f) {
    f.Field("text", &Text::text_)
        .Field("fontSize", &Text::fontSize_)
        .Field("color", &Text::color_)
        .Field("alignment", &Text::alignment_)
        .Field("raycastTarget", &Text::raycastTarget_);
}

// [SECTION] Button

namespace {

const char* ArgKindName(MethodInfo::Arg a) {
    switch (a) {
        case MethodInfo::Arg::None: return "no argument";
        case MethodInfo::Arg::Int: return "an int";
        case MethodInfo::Arg::Bool: return "a bool";
        case MethodInfo::Arg::Float: return "a number";
        case MethodInfo::Arg::String: return "a string";
    }
    return "?";
}

// Checks everything that can be known without the scene: keys, component type, method and
// argument. Only the target object waits for the deferred lookup at the end, until which
// call.target stays empty.
bool ReadCall(const Json& j, UiCall& call, const FieldContext& c) {
    if (!j.is_object())
        return c.Error("expected a call {\"target\": \"/Path\", \"component\": \"Type\", \"method\": \"Name\", "
                       "\"arg\": ...}"),
               false;
    // Unknown and missing keys are collected, so one read reports them all; the checks after that
    // stop at the first error.
    bool ok = true;
    for (auto& [key, value] : j.items())
        if (key != "target" && key != "component" && key != "method" && key != "arg") {
            c.Error("unknown key '" + key + "' in a call (known: target, component, method, arg)");
            ok = false;
        }
    for (const char* key : {"target", "component", "method"})
        if (!j.contains(key) || !j[key].is_string()) {
            c.Error(std::string("a call needs \"") + key + "\" (a string)");
            ok = false;
        }
    if (!ok) return false;
    std::string path = j["target"].get<std::string>();
    std::string type = j["component"].get<std::string>();
    std::string method = j["method"].get<std::string>();
    if (path.empty() || path[0] != '/') return c.Error("\"target\" must be an object path such as \"/UIRoot/MainPanel\""), false;
    const ComponentInfo* info = ComponentRegistry::Get().Find(type);
    if (!info) return c.Error("unknown component '" + type + "'"), false;
    const MethodInfo* m = info->FindMethod(method);
    if (!m) {
        std::string known;
        for (const auto& mi : info->methods) known += (known.empty() ? "" : ", ") + mi.name;
        c.Error(type + " has no bound method '" + method + "' (" +
                (known.empty() ? std::string("it binds none") : "bound: " + known) +
                "; bind it with Fields::Method in " + type + "::Describe)");
        return false;
    }
    // An "arg" of null counts as missing, so it is accepted for a method without argument and
    // refused for the others.
    const Json* arg = j.contains("arg") && !j["arg"].is_null() ? &j["arg"] : nullptr;
    auto wrong = [&] {
        c.Error(type + "." + method + " takes " + ArgKindName(m->arg) + "; \"arg\" is " +
                (arg ? arg->dump() : std::string("missing")));
        return false;
    };
    switch (m->arg) {
        case MethodInfo::Arg::None:
            if (arg) return wrong();
            call.arg = std::monostate{};
            break;
        case MethodInfo::Arg::Int: {
            // A number written 2.0 is refused here, since JSON reads it as a float. The value is
            // fetched as long long so that 3000000000 fails the range test below instead of being
            // cut to an int.
            if (!arg || !arg->is_number_integer()) return wrong();
            long long v = arg->get<long long>();
            if (v < INT_MIN || v > INT_MAX) return wrong();
            call.arg = static_cast<int>(v);
            break;
        }
        case MethodInfo::Arg::Bool:
            if (!arg || !arg->is_boolean()) return wrong();
            call.arg = arg->get<bool>();
            break;
        case MethodInfo::Arg::Float:
            // Whole numbers pass too, so 1 need not be written 1.0.
            if (!arg || !arg->is_number()) return wrong();
            call.arg = arg->get<float>();
            break;
        case MethodInfo::Arg::String:
            if (!arg || !arg->is_string()) return wrong();
            call.arg = arg->get<std::string>();
            break;
    }
    call.method = method;
    // The lookup writes through this pointer later, so the UiCall must stay at its address until
    // then. The component is matched by its registered info, and the first match on the object
    // wins; a returned text reports failure, an empty one success.
    Ref<Component>* target = &call.target;
    c.deferRef(path, [target, info](GameObject* found) -> std::string {
        for (const auto& comp : found->Components())
            if (comp->Info() == info) {
                *target = Ref<Component>(comp.get());
                return {};
            }
        return "has no " + info->name + " component";
    });
    return true;
}

}  // namespace

bool FieldCodec<UiCallList>::Read(const Json& j, UiCallList& v, const FieldContext& c) {
    v.calls.clear();
    if (j.is_null()) return true;
    if (!j.is_object() && !j.is_array())
        return c.Error("expected a call {\"target\": \"/Path\", \"component\": \"Type\", \"method\": \"Name\", "
                       "\"arg\": ...} or a list of them"),
               false;
    // A single call is handled as a list of one, so both forms share the loop below.
    std::vector<const Json*> items;
    if (j.is_object())
        items.push_back(&j);
    else
        for (const Json& e : j) items.push_back(&e);
    // Sized first: deferred references keep pointers into the elements.
    v.calls.resize(items.size());
    bool ok = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Each element gets its own copy of the context, so an error in the second call of
        // "onClick" is reported for "onClick[1]".
        FieldContext item = c;
        if (j.is_array()) {
            item.field += '[';
            item.field += std::to_string(i);
            item.field += ']';
        }
        // ReadCall stands left of && so that it still runs after an earlier failure and every bad
        // call gets reported.
        ok = ReadCall(*items[i], v.calls[i], item) && ok;
    }
    return ok;
}

// Targets that were cloned along with the button are switched to their copies; a target outside
// the cloned objects stays shared with the source. Targets already gone are left as they are.
void FieldCodec<UiCallList>::Copy(const UiCallList& src, UiCallList& dst, const CloneMap& map) {
    dst.calls = src.calls;
    for (auto& call : dst.calls)
        if (Object* copy = call.target ? map.Find(call.target.get()) : nullptr)
            call.target = Ref<Component>(static_cast<Component*>(copy));
}

bool Button::IsInteractable() const {
    return interactable_ && IsActiveAndEnabled() && CanvasGroup::InteractableAt(gameObject());
}

// Joins the same list as calls read from files and runs in order after them. Name and argument are
// not checked here; Click logs any error InvokeMethod returns.
void Button::AddBoundCall(Component& target, std::string method, MethodArg arg) {
    calls_.calls.push_back({Ref<Component>(&target), std::move(method), std::move(arg)});
}

void Button::Click() {
    if (!IsInteractable()) return;
    // Lets the end of Click see whether a handler destroyed the button. The log prefix is built
    // now for the same reason: the path may be out of reach later.
    Ref<Button> self(this);
    std::string where = gameObject().Path() + ": Button.onClick: ";
    auto calls = calls_.calls;  // a handler may rebind or destroy this button
    for (const UiCall& call : calls) {
        // A lost target or a failed call is logged and skipped; the remaining calls still run.
        if (!call.target) {
            log::Error(where + "the target of " + call.method + " is gone");
            continue;
        }
        std::string error = InvokeMethod(*call.target, call.method, call.arg);
        if (!error.empty()) log::Error(where + error);
    }
    // Members may be touched again only if the button outlived its bound calls.
    if (self) onClick.Invoke();
}

void Button::Describe(Fields<Button>& f) {
    f.Field("interactable", &Button::interactable_).Field("onClick", &Button::calls_);
    f.Method("Click", &Button::Click);
}

// [SECTION] Slider

void Slider::SetValue(float v) {
    v = Clamp01(v);
    // Compared after clamping: at value 1, SetValue(1.5) moves nothing and notifies nobody.
    bool changed = v != value_;
    value_ = v;
    Place();
    if (changed) onValueChanged.Invoke(value_);
}

void Slider::Place() {
    // Clamped again because the "value" field writes value_ directly, without going through
    // SetValue.
    value_ = Clamp01(value_);
    if (RectTransform* fill = fillRect_.get()) {
        // Only the x anchors move; y keeps its layout. At 0.25 the fill spans the left quarter of
        // its parent and both handle anchors sit at 0.25.
        fill->SetAnchorMin({0, fill->AnchorMin().y});
        fill->SetAnchorMax({value_, fill->AnchorMax().y});
    }
    if (RectTransform* handle = handleRect_.get()) {
        handle->SetAnchorMin({value_, handle->AnchorMin().y});
        handle->SetAnchorMax({value_, handle->AnchorMax().y});
    }
}

void Slider::FollowPointer(Vec2 screen) {
    if (!interactable_ || !CanvasGroup::InteractableAt(gameObject())) return;
    // The fill's parent is the bar's track; without a fill the slider's own rect is.
    RectTransform* area = fillRect_ && fillRect_->ParentRect() ? fillRect_->ParentRect() : rectTransform();
    if (!area) return;
    auto local = area->ScreenToLocal(screen);
    Rect r = area->LocalRect();
    // Covers a point that has no local position, and a track without width, which would divide by
    // zero.
    if (!local || r.width <= 0) return;
    // The fraction along the track: with r.x = -100 and width 200, local x 50 gives 0.75. Past
    // either end, SetValue clamps, so a drag holds at 0 or 1.
    SetValue((local->x - r.x) / r.width);
}

void Slider::Describe(Fields<Slider>& f) {
    f.Field("value", &Slider::value_)
        .Field("interactable", &Slider::interactable_)
        .Field("fillRect", &Slider::fillRect_)
        .Field("handleRect", &Slider::handleRect_);
}

// [SECTION] InputField

void InputField::SetText(std::string utf8) {
    // Also ends the recursion when an onValueChanged handler sets the same text again.
    if (utf8 == text_) return;
    text_ = std::move(utf8);
    Show();
    onValueChanged.Invoke(text_);
}

void InputField::Show() {
    if (Text* t = textComponent_.get()) t->SetText(text_);
    // The placeholder shows only while the text is empty. Either part may be unset.
    if (Graphic* p = placeholder_.get()) p->SetEnabled(text_.empty());
}

std::optional<int> InputField::IntValue() const {
    // Spaces and tabs around the number are dropped: " 42 " has first 1 and last 2, so two
    // characters go to ParseInt. Blank text gives nullopt.
    auto first = text_.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    auto last = text_.find_last_not_of(" \t");
    return ParseInt(std::string_view(text_).substr(first, last - first + 1));
}

// "text" is bound to the member, not to SetText, so reading it from a file does not by itself call
// Show or onValueChanged.
void InputField::Describe(Fields<InputField>& f) {
    f.Field("text", &InputField::text_)
        .Field("interactable", &InputField::interactable_)
        .Field("textComponent", &InputField::textComponent_)
        .Field("placeholder", &InputField::placeholder_);
}

HOIST_COMPONENT(CanvasGroup)
HOIST_COMPONENT(Image)
HOIST_COMPONENT(Text)
HOIST_COMPONENT(Button)
HOIST_COMPONENT(Slider)
HOIST_COMPONENT(InputField)

}  // namespace hoist
