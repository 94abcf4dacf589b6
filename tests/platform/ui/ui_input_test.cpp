// Hit testing in draw order, clicks by path through the input script, and pointer events.

#include "platform/engine/input_script.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Added to each recorded call, so one string such as "btn 3@13" checks the method, its argument
// and the frame it ran in.
std::string Frame(Engine& e) { return "@" + std::to_string(e.time().frameCount); }

// The panel component buttons are bound to.
class UiClickProbe : public Component {
public:
    std::vector<std::string> calls;
    void OnClickBtn(int index) { calls.push_back("btn " + std::to_string(index) + Frame(engine())); }
    void OnToggle(bool on) { calls.push_back(std::string("toggle ") + (on ? "true" : "false") + Frame(engine())); }
    void OnPlain() { calls.push_back("plain" + Frame(engine())); }
    // Scenes bind buttons to these methods by name, so each string here must match a "method"
    // entry in the scene text. The three cover an int argument, a bool argument and none.
    static void Describe(Fields<UiClickProbe>& f) {
        f.Method("OnClickBtn", &UiClickProbe::OnClickBtn)
            .Method("OnToggle", &UiClickProbe::OnToggle)
            .Method("OnPlain", &UiClickProbe::OnPlain);
    }
};
HOIST_COMPONENT(UiClickProbe)

// The level's own pointer code, reading Input as it is.
class UiLevelInput : public Component {
public:
    std::vector<std::string> seen;
    // Polls the input once per frame. Press and release are tested separately, so a frame holding
    // both would record both. Coordinates are cut to whole pixels, and a release is noted without
    // its position.
    void OnFrame() override {
        Input& in = engine().input();
        Vec2 p = in.PointerPosition();
        if (in.PointerDown())
            seen.push_back("down " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + Frame(engine()));
        if (in.PointerUp()) seen.push_back("up" + Frame(engine()));
    }
};
HOIST_COMPONENT(UiLevelInput)

// Records every pointer event it gets.
class UiPointerProbe : public Component, public PointerDownHandler, public PointerUpHandler, public DragHandler {
public:
    std::vector<std::string> events;
    // Keeps the whole latest event, for checks on fields that the short strings leave out.
    PointerEvent last;
    void OnPointerDown(const PointerEvent& e) override { Note("down", e); }
    void OnPointerUp(const PointerEvent& e) override { Note("up", e); }
    void OnBeginDrag(const PointerEvent& e) override { Note("begin", e); }
    void OnDrag(const PointerEvent& e) override { Note("drag", e); }
    void OnEndDrag(const PointerEvent& e) override { Note("end", e); }

private:
    // Only x is written down, cut to a whole number, which is enough because the drags in these
    // tests run sideways.
    void Note(const char* what, const PointerEvent& e) {
        events.push_back(std::string(what) + " " + std::to_string(int(e.position.x)));
        last = e;
    }
};
HOIST_COMPONENT(UiPointerProbe)

// [SECTION] Hit testing

class UiHitTest : public test::EngineTest {
protected:
    // Plain pointers to objects the engine owns. They belong to one Build, and each case fetches a
    // new set.
    struct Tree {
        GameObject *back, *backChild, *front, *frontLabel, *group, *pop, *overlay, *toast;
    };
    // Makes an object with exactly one graphic, a Text or an Image. The offset is from the
    // parent's centre with y pointing up, so {0, 200} under the centred group lands at (540,
    // 1160).
    GameObject* Widget(const std::string& name, Transform* parent, Vec2 anchored, Vec2 size, bool text = false) {
        GameObject* o = CreateUiObject(*engine, name, parent);
        // The cast relies on CreateUiObject giving its objects a RectTransform.
        auto& rt = static_cast<RectTransform&>(o->transform());
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(anchored);
        if (text)
            o->AddComponent<Text>();
        else
            o->AddComponent<Image>();
        return o;
    }
    // Screen 1080 x 1920, so one canvas unit is one pixel and the centre is (540, 960).
    Tree Build() {
        // Starting again for every tree keeps one case's change from reaching the next.
        Start();
        Tree t{};
        GameObject* root = CreateUiObject(*engine, "UIRoot");
        root->AddComponent<Canvas>();
        Transform* r = &root->transform();
        t.back = Widget("Back", r, {0, 0}, {600, 600});                       // 240..840 x 660..1260
        t.backChild = Widget("BackChild", &t.back->transform(), {-200, 0}, {100, 100});  // around (340, 960)
        t.front = Widget("Front", r, {100, 0}, {200, 200});                   // 540..740 x 860..1060
        t.frontLabel = Widget("FrontLabel", &t.front->transform(), {0, 0}, {200, 200}, true);
        // The label is as large as Front and drawn after it, so it would take every hit meant for
        // Front if it caught the pointer.
        t.frontLabel->GetComponent<Text>()->SetRaycastTarget(false);
        // The group has no graphic of its own. It can affect a hit only through Pop, its child.
        t.group = CreateUiObject(*engine, "Group", r);
        t.group->AddComponent<CanvasGroup>();
        t.pop = Widget("Pop", &t.group->transform(), {0, 200}, {100, 100});   // around (540, 1160)
        GameObject* overlayRoot = CreateUiObject(*engine, "Overlay");
        t.overlay = overlayRoot;
        // Toast overlaps the upper rows of Back's area in y from 660 to 760, so the point (540,
        // 710) depends on the canvas order alone.
        overlayRoot->AddComponent<Canvas>()->sortingOrder = 1;
        t.toast = Widget("Toast", &overlayRoot->transform(), {0, -250}, {200, 100});  // 440..640 x 660..760
        return t;
    }
};

TEST_F(UiHitTest, TopmostCatchingGraphicInDrawOrder) {
    struct Case {
        const char* what;
        Vec2 point;
        // Null leaves the tree as built.
        std::function<void(Tree&)> change;
        const char* expected;  // object name, "" for nothing
    };
    // Each point lies where the rule in question decides the answer. Front is 200 wide around x
    // 640 and ends at 740; scaled by 1.8 it reaches 640 + 180 = 820, so the point at x 800 hits it
    // only when scaled.
    const Case kCases[] = {
        {"only the background", {300, 700}, nullptr, "Back"},
        {"a child draws over its parent", {340, 960}, nullptr, "BackChild"},
        {"a later sibling draws over an earlier one", {600, 960}, nullptr, "Front"},
        {"a non-raycast text lets the pointer through", {640, 960}, nullptr, "Front"},
        {"a raycast text catches it", {640, 960},
         [](Tree& t) { t.frontLabel->GetComponent<Text>()->SetRaycastTarget(true); }, "FrontLabel"},
        {"an inactive object does not catch", {600, 960}, [](Tree& t) { t.front->SetActive(false); }, "Back"},
        {"a disabled image does not catch", {600, 960},
         [](Tree& t) { t.front->GetComponent<Image>()->SetEnabled(false); }, "Back"},
        {"a grouped image catches", {540, 1160}, nullptr, "Pop"},
        {"a group not blocking raycasts lets it through", {540, 1160},
         [](Tree& t) { t.group->GetComponent<CanvasGroup>()->SetBlocksRaycasts(false); }, "Back"},
        {"a non-interactable group still catches", {540, 1160},
         [](Tree& t) { t.group->GetComponent<CanvasGroup>()->SetInteractable(false); }, "Pop"},
        {"a fully faded group still catches", {540, 1160},
         [](Tree& t) { t.group->GetComponent<CanvasGroup>()->SetAlpha(0); }, "Pop"},
        {"a disabled group has no effect", {540, 1160},
         [](Tree& t) {
             // Both switches are turned: without the second the group would let the pointer
             // through to Back, so getting Pop shows that a disabled group is ignored.
             auto* g = t.group->GetComponent<CanvasGroup>();
             g->SetBlocksRaycasts(false);
             g->SetEnabled(false);
         },
         "Pop"},
        {"a canvas sorted higher is on top", {540, 710}, nullptr, "Toast"},
        {"a canvas sorted lower is below", {540, 710},
         [](Tree& t) { t.overlay->GetComponent<Canvas>()->sortingOrder = -1; }, "Back"},
        {"a scaled-up element catches beyond its own size", {800, 960},
         [](Tree& t) { t.front->transform().SetLocalScale(1.8f); }, "Front"},
        {"nothing there", {100, 100}, nullptr, ""},
    };
    for (const Case& c : kCases) {
        // The tree is rebuilt for each case, before its change is applied.
        Tree t = Build();
        if (c.change) c.change(t);
        Graphic* hit = engine->Service<UiService>().Raycast(c.point);
        // No hit becomes an empty name, so the case with nothing under the pointer is compared
        // like the others.
        EXPECT_EQ(hit ? hit->gameObject().Name() : std::string(), c.expected) << c.what;
    }
}

TEST_F(UiHitTest, DrawListRunsBackToFrontWithGroupAlpha) {
    Tree t = Build();
    // The group's alpha multiplies the image's own: 0.5 * 0.5 = 0.25, checked at the end.
    t.group->GetComponent<CanvasGroup>()->SetAlpha(0.5f);
    t.pop->GetComponent<Image>()->SetAlpha(0.5f);
    // A turn and an uneven scale make Front's corners differ from any upright box, so corners
    // computed from position and size alone would fail below. The label, as a child, is turned and
    // scaled too.
    t.front->transform().SetLocalEulerAngles({0, 0, 30});
    t.front->transform().SetLocalScale({1.5f, 0.5f, 1});
    std::vector<std::string> order;
    // A value no alpha has, so the last check fails if Pop is not in the list.
    float popAlpha = -1;
    for (const UiDrawItem& item : engine->Service<UiService>().DrawList()) {
        order.push_back(item.graphic->gameObject().Name());
        if (item.graphic->gameObject().Name() == "Pop") popAlpha = item.alpha;
        auto expected = item.rect->WorldCorners();
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(Vec3::Distance(item.corners[i], expected[i]), 1e-2f) << order.back() << " corner " << i;
    }
    // A parent comes before its children, and a whole branch before the next sibling. The group
    // draws nothing and has no entry, FrontLabel is listed although it does not catch the pointer,
    // and the higher canvas comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"Back", "BackChild", "Front", "FrontLabel", "Pop", "Toast"}));
    EXPECT_FLOAT_EQ(popAlpha, 0.25f);
}

// [SECTION] Clicks by path

constexpr const char* kMenuScene = R"({"objects": [
  {"name": "UIRoot", "components": [{"type": "Canvas"}], "children": [
    {"name": "MainPanel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
     "components": [{"type": "UiClickProbe"}],
     "children": [
       {"name": "StartBtn", "rect": {"anchoredPosition": [0, -300], "size": [300, 120]},
        "components": [{"type": "Image"},
                       {"type": "Button", "onClick": {"target": "/UIRoot/MainPanel", "component": "UiClickProbe",
                                                      "method": "OnClickBtn", "arg": 3}}],
        "children": [{"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                      "components": [{"type": "Text", "text": "开始游戏"}]}]},
       {"name": "SoundBtn", "rect": {"anchoredPosition": [-300, 600]},
        "components": [{"type": "Image"},
                       {"type": "Button", "onClick": [
                          {"target": "/UIRoot/MainPanel", "component": "UiClickProbe", "method": "OnToggle", "arg": false},
                          {"target": "/UIRoot/MainPanel", "component": "UiClickProbe", "method": "OnPlain"}]}]},
       {"name": "Title", "rect": {"anchoredPosition": [0, 600], "size": [400, 100]}, "components": [{"type": "Image"}]},
       {"name": "HiddenBtn", "active": false, "rect": {"anchoredPosition": [300, 600]},
        "components": [{"type": "Image"}, {"type": "Button"}]},
       {"name": "LockedBtn", "rect": {"anchoredPosition": [300, 300]},
        "components": [{"type": "Image"}, {"type": "Button", "interactable": false}]},
       {"name": "CoveredBtn", "rect": {"anchoredPosition": [300, 0]}, "components": [{"type": "Image"}, {"type": "Button"}]},
       {"name": "Cover", "rect": {"anchoredPosition": [300, 0], "size": [300, 300]},
        "components": [{"type": "Image", "color": [0, 0, 0, 0.5]}]}
     ]}]},
  {"name": "Level", "components": [{"type": "UiLevelInput"}]}
]})";

// Loads the menu scene for each test and keeps its two recorders at hand: probe for what the
// buttons call, level for what the game's own input code sees.
class UiClickTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The scene has to exist before the start, whose settings name it; index 0 below is its
        // place in that list.
        Scene("Menu", kMenuScene);
        Engine& e = Start(R"({"scenes": ["Menu"]})");
        ASSERT_TRUE(e.LoadSceneNow(0)) << (e.SceneErrors().empty() ? "" : e.SceneErrors()[0]);
        probe = e.FindByPath("/UIRoot/MainPanel")->GetComponent<UiClickProbe>();
        level = e.FindByPath("/Level")->GetComponent<UiLevelInput>();
    }
    // Runs a script for `frames` frames; returns its errors.
    std::vector<std::string> Run(const std::string& text, int frames) {
        std::vector<std::string> errors;
        auto script = InputScript::Parse(text, "menu.jsonl", errors);
        EXPECT_TRUE(script) << (errors.empty() ? "" : errors[0]);
        // Without a script there is nothing to apply, and the hook below would use a null pointer.
        if (!script) return errors;
        // The script gets the current frame number before each frame, so its steps land on the
        // frames they name. Refusals found while running join the same list as parse errors.
        engine->beforeFrame = [&](Engine& e) {
            for (auto& err : script->ApplyFrame(e, e.time().frameCount)) errors.push_back(err);
        };
        Frames(frames);
        // The hook refers to script and errors, which end with this function, so it must be
        // removed before returning.
        engine->beforeFrame = nullptr;
        return errors;
    }
    UiClickProbe* probe = nullptr;
    UiLevelInput* level = nullptr;
};

TEST_F(UiClickTest, ClickByPathReachesTheBoundMethodWithItsArgument) {
    int listened = 0;
    // A listener added in code joins the call bound in the scene, and one click must reach both.
    engine->FindByPath("/UIRoot/MainPanel/StartBtn")->GetComponent<Button>()->onClick.Add([&] { ++listened; });
    // The second click is pressed at frame 20 and released at 21, so 25 frames leave room for both
    // to finish.
    auto errors = Run(R"({"frame": 12, "click": "/UIRoot/MainPanel/StartBtn"}
{"frame": 20, "click": "/UIRoot/MainPanel/SoundBtn"})",
                      25);
    // The message is built only when the check fails, which means errors[0] is read only when it
    // exists.
    EXPECT_TRUE(errors.empty()) << errors[0];
    // Pressed at frame 12, released (and so clicked) at frame 13; bound calls run in order.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"btn 3@13", "toggle false@21", "plain@21"}));
    EXPECT_EQ(listened, 1);
    // The level's own input saw the same press and release, at the button centres.
    EXPECT_EQ(level->seen, (std::vector<std::string>{"down 540,660@12", "up@13", "down 240,1560@20", "up@21"}));
}

TEST_F(UiClickTest, ClickIsRefusedNamingThePath) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // One case for each reason to refuse. Cover is half transparent but still catches the pointer,
    // and it lies over CoveredBtn's centre at 540 + 300 = 840.
    static const Case kCases[] = {
        {"/UIRoot/MainPanel/NoSuchBtn", "no object at /UIRoot/MainPanel/NoSuchBtn"},
        {"/UIRoot/MainPanel/HiddenBtn", "/UIRoot/MainPanel/HiddenBtn is inactive"},
        {"/UIRoot/MainPanel/Title", "/UIRoot/MainPanel/Title is not clickable: it has no Button"},
        {"/UIRoot/MainPanel/LockedBtn", "/UIRoot/MainPanel/LockedBtn is not clickable: its Button is not interactable"},
        {"/UIRoot/MainPanel/CoveredBtn",
         "/UIRoot/MainPanel/CoveredBtn is not clickable: /UIRoot/MainPanel/Cover covers it at its centre (840.0, 960.0)"},
    };
    // The frame count carries on between runs, so each script must name the next frame to come: 1,
    // 3, 5 and so on.
    int frame = 1;
    for (const Case& c : kCases) {
        // The second frame would show the release if a refused click had been pressed after all.
        auto errors = Run("{\"frame\": " + std::to_string(frame) + ", \"click\": \"" + c.path + "\"}", 2);
        frame += 2;
        ASSERT_EQ(errors.size(), 1u) << c.path;
        EXPECT_NE(errors[0].find("menu.jsonl:1: click: "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    }
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_TRUE(level->seen.empty()) << "a refused click presses nothing";

    std::vector<std::string> errors;
    // A bare name without a leading slash is turned down while parsing, before any frame runs.
    EXPECT_FALSE(InputScript::Parse(R"({"frame": 1, "click": "StartBtn"})", "menu.jsonl", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("expected an object path"), std::string::npos) << errors[0];
}

TEST_F(UiClickTest, AClickNeedsPressAndReleaseOnTheSameButton) {
    struct Case {
        const char* what;
        Vec2 down, up;
        int clicks;
    };
    // StartBtn covers 390..690 x 600..720, so (600, 680) and (400, 620) are inside it and (540,
    // 900) is not. Its label fills the same area, so a press there has to find its way up to the
    // button. The last case must click neither button.
    static const Case kCases[] = {
        {"press and release on it", {540, 660}, {600, 680}, 1},
        {"press on the label, release on the button", {540, 660}, {400, 620}, 1},
        {"press on it, release off it", {540, 660}, {540, 900}, 0},
        {"press off it, release on it", {540, 900}, {540, 660}, 0},
        {"press on it, release on another button", {540, 660}, {240, 1560}, 0},
    };
    for (const Case& c : kCases) {
        // The scene is shared by all the cases, so earlier calls are removed before counting.
        probe->calls.clear();
        engine->input().FeedPointerDown(c.down);
        Frames(1);
        // Press, move and release each get a frame of their own, so the press is handled before
        // the pointer goes elsewhere.
        engine->input().FeedPointerMove(c.up);
        Frames(1);
        engine->input().FeedPointerUp(c.up);
        Frames(1);
        EXPECT_EQ(static_cast<int>(probe->calls.size()), c.clicks) << c.what;
    }
}

// [SECTION] Pointer events

class UiPointerTest : public test::EngineTest {};

TEST_F(UiPointerTest, DraggingAStripUnderAButtonCancelsTheClick) {
    Engine& e = Start();
    GameObject* root = CreateUiObject(e, "UIRoot");
    root->AddComponent<Canvas>();
    GameObject* strip = CreateUiObject(e, "Strip", &root->transform());
    // The strip is as wide as the screen, so the whole drag stays on it.
    static_cast<RectTransform&>(strip->transform()).SetSizeDelta({1080, 300});
    strip->AddComponent<Image>();
    auto* probe = strip->AddComponent<UiPointerProbe>();
    // The item keeps the default size, 100 x 100 around (540, 960), so it reaches to x 590. The
    // release at 580 is still over the button: it is the drag that cancels the click, not leaving
    // the button.
    GameObject* item = CreateUiObject(e, "Item", &strip->transform());
    item->AddComponent<Image>();
    auto* button = item->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });

    // 540 -> 545 (under the drag threshold) -> 560 -> 580, then released.
    e.input().FeedPointerDown({540, 960});
    Frames(1);
    // Until the pointer has moved far enough, the button holds the press as it would for a click.
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(e.Service<UiService>().PressedObject(), item);
    // One frame per move. The step to 545 gives no event, while the one to 560 gives both the
    // begin and the first drag, at the same position.
    for (float x : {545.0f, 560.0f, 580.0f}) {
        e.input().FeedPointerMove({x, 960});
        Frames(1);
    }
    e.input().FeedPointerUp({580, 960});
    Frames(1);

    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsPressed()) << "the drag ended the button's press";
    // The strip is no press target (the button is), so it sees only the drag.
    EXPECT_EQ(probe->events, (std::vector<std::string>{"begin 560", "drag 560", "drag 580", "end 580"}));
    // The press position stays where the finger went down, not where the drag was recognised.
    EXPECT_EQ(probe->last.pressPosition, (Vec2{540, 960}));
    EXPECT_EQ(probe->last.worldPosition, (Vec3{580, 960, 0}));
    // The release must also clear the dragged object, or later moves would still go to the strip.
    EXPECT_EQ(e.Service<UiService>().DraggedObject(), nullptr);
}

TEST_F(UiPointerTest, ThreeDObjectsGetEventsThroughTheWorldRaycaster) {
    Engine& e = Start();
    GameObject* root = CreateUiObject(e, "UIRoot");
    root->AddComponent<Canvas>();
    GameObject* panel = CreateUiObject(e, "Panel", &root->transform());
    panel->AddComponent<Image>();  // 100 x 100 around the centre
    GameObject* house = e.CreateObject("House");
    GameObject* door = e.CreateObject("Door", &house->transform());
    // The probe is on the house while the ray hits the door, so events arrive only if they pass
    // from the hit object up to its parent.
    auto* probe = house->AddComponent<UiPointerProbe>();
    // It reports the door at every point, so anything that keeps events from the house must come
    // from the UI.
    e.Service<UiService>().SetWorldRaycaster([&](Vec2 screen) -> std::optional<WorldHit> {
        return WorldHit{door, {screen.x / 100, 0, 5}, nullptr};  // the door fills the screen
    });

    e.input().FeedPointerDown({540, 960});  // the panel is in front
    Frames(1);
    e.input().FeedPointerUp({540, 960});
    Frames(1);
    // The point is inside the panel's 490..590 x 910..1010. The panel has no handler, yet it still
    // hides the door behind it.
    EXPECT_TRUE(probe->events.empty());

    e.input().FeedPointerDown({200, 300});  // the door's parent handles it
    Frames(1);
    e.input().FeedPointerUp({200, 300});
    Frames(1);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"down 200", "up 200"}));
    // The event names the object the ray hit, not the parent that handles it.
    EXPECT_EQ(probe->last.hit, door);
    // The raycaster's own point is passed on: 200 / 100 = 2 for x, with 0 and 5 as given.
    EXPECT_EQ(probe->last.worldPosition, (Vec3{2, 0, 5}));
}

}  // namespace
}  // namespace hoist
