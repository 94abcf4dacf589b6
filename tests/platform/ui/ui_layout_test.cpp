// Canvas scaling, rect layout and the screen <-> canvas <-> world conversions.

#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

void ExpectRect(const Rect& r, float x, float y, float w, float h, const std::string& what) {
    constexpr float kTol = 0.01f;
    EXPECT_NEAR(r.x, x, kTol) << what;
    EXPECT_NEAR(r.y, y, kTol) << what;
    EXPECT_NEAR(r.width, w, kTol) << what;
    EXPECT_NEAR(r.height, h, kTol) << what;
}

class UiLayoutTest : public test::EngineTest {
protected:
    // A canvas on a screen of the given pixel size.
    Canvas& MakeCanvas(int width, int height) {
        Engine& e = engine ? *engine : Start();
        e.device().screenWidth = width;
        e.device().screenHeight = height;
        GameObject* root = CreateUiObject(e, "UIRoot");
        return *root->AddComponent<Canvas>();
    }
    RectTransform& Child(Transform& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                         Vec2 anchored, Vec2 sizeDelta) {
        auto& rt = static_cast<RectTransform&>(CreateUiObject(*engine, name, &parent)->transform());
        rt.SetAnchorMin(anchorMin);
        rt.SetAnchorMax(anchorMax);
        rt.SetPivot(pivot);
        rt.SetSizeDelta(sizeDelta);
        rt.SetAnchoredPosition(anchored);
        return rt;
    }
};

TEST_F(UiLayoutTest, CanvasKeepsWidthOnTallScreensAndHeightOtherwise) {
    struct Case {
        int w, h;
        float scale;         // screen pixels per canvas unit
        float unitsW, unitsH;
    };
    static const Case kCases[] = {
        {1080, 1920, 1.0f, 1080, 1920},          // 9:16, the reference
        {1080, 2340, 1.0f, 1080, 2340},          // 9:19.5: width kept, more units up
        {1536, 2048, 2048 / 1920.0f, 1440, 1920},  // 3:4: height kept, more units across
        {720, 1280, 720 / 1080.0f, 1080, 1920},  // 9:16 at a lower resolution
    };
    for (const Case& c : kCases) {
        std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        engine.reset();
        Canvas& canvas = MakeCanvas(c.w, c.h);
        EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-5) << what;
        EXPECT_NEAR(canvas.Size().x, c.unitsW, 0.01) << what;
        EXPECT_NEAR(canvas.Size().y, c.unitsH, 0.01) << what;
        auto& root = *canvas.rectTransform();
        ExpectRect(root.ScreenRect(), 0, 0, c.w, c.h, what + " canvas covers the screen");

        // A 200 x 100 bar hanging 50 units below the top edge, centred, and a 100-unit
        // square in the bottom-right corner.
        auto& bar = Child(root, "Bar", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -50}, {200, 100});
        auto& corner = Child(root, "Corner", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {100, 100});
        float s = c.scale;
        ExpectRect(bar.ScreenRect(), c.w / 2.0f - 100 * s, c.h - 150 * s, 200 * s, 100 * s, what + " bar");
        ExpectRect(corner.ScreenRect(), c.w - 100 * s, 0, 100 * s, 100 * s, what + " corner");
        ExpectRect(bar.CanvasRect(), c.unitsW / 2 - 100, c.unitsH - 150, 200, 100, what + " bar in canvas units");
        Vec2 mid = canvas.ScreenToCanvas({c.w / 2.0f, c.h / 2.0f});
        EXPECT_NEAR(mid.x, c.unitsW / 2, 0.01) << what;
        EXPECT_NEAR(mid.y, c.unitsH / 2, 0.01) << what;
    }
}

TEST_F(UiLayoutTest, AnchorsAndPivotPlaceTheRect) {
    Canvas& canvas = MakeCanvas(1080, 1920);
    auto& root = *canvas.rectTransform();
    // A 400 x 200 panel whose bottom-left corner sits at canvas (100, 300).
    auto& panel = Child(root, "Panel", {0, 0}, {0, 0}, {0, 0}, {100, 300}, {400, 200});
    ExpectRect(panel.ScreenRect(), 100, 300, 400, 200, "panel");

    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
        Rect expected;  // screen pixels
    };
    static const Case kCases[] = {
        {"stretched with a 10-unit margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {110, 310, 380, 180}},
        {"top-right corner, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 40}, {445, 455, 50, 40}},
        {"centre, pivot bottom-left", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {60, 30}, {300, 400, 60, 30}},
        {"left half, full height", {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0}, {100, 300, 200, 200}},
        {"bottom strip, offset up", {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {0, 30}, {100, 320, 400, 30}},
    };
    for (const Case& c : kCases) {
        auto& rt = Child(panel, c.name, c.anchorMin, c.anchorMax, c.pivot, c.anchored, c.sizeDelta);
        ExpectRect(rt.ScreenRect(), c.expected.x, c.expected.y, c.expected.width, c.expected.height, c.name);
        EXPECT_EQ(rt.AnchoredPosition(), c.anchored) << c.name;
    }
}

TEST_F(UiLayoutTest, ResizingAParentKeepsChildrenAnchored) {
    Canvas& canvas = MakeCanvas(1080, 1920);
    auto& panel = Child(*canvas.rectTransform(), "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    auto& close = Child(panel, "Close", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 40});
    auto& label = Child(close, "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});

    panel.SetSizeDelta({600, 300});
    // The panel grew about its centre (540, 960); the close button stays 10 units in from
    // its top-right corner and the label still fills the button.
    ExpectRect(panel.ScreenRect(), 240, 810, 600, 300, "panel");
    ExpectRect(close.ScreenRect(), 790, 1060, 40, 40, "close");
    ExpectRect(label.ScreenRect(), 790, 1060, 40, 40, "label");

    panel.SetPivot({0, 0});  // keeps its anchoredPosition: the rect moves up and right by half
    ExpectRect(panel.ScreenRect(), 540, 960, 600, 300, "panel after pivot change");
    ExpectRect(close.ScreenRect(), 1090, 1210, 40, 40, "close after pivot change");

    // A new screen size reaches the canvas on the next frame; the panel stays centred.
    engine->device().screenWidth = 1080;
    engine->device().screenHeight = 2340;
    panel.SetPivot({0.5f, 0.5f});
    Frames(1);
    ExpectRect(panel.ScreenRect(), 240, 1020, 600, 300, "panel on a taller screen");
}

TEST_F(UiLayoutTest, TemplateCopiesKeepTheirAnchoredPosition) {
    // A badge laid out for the top-left corner of whatever it is put in.
    Template("Prefab/Badge", R"({"root": {"name": "Badge", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1],
        "pivot": [0, 1], "anchoredPosition": [10, -10], "size": [50, 50]},
        "components": [{"type": "Image"}]}})");
    Canvas& canvas = MakeCanvas(1080, 1920);
    auto& panel = Child(*canvas.rectTransform(), "Panel", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200});
    GameObject* proto = engine->LoadTemplate("Prefab/Badge");
    ASSERT_TRUE(proto);
    GameObject* badge = engine->Instantiate(*proto, &panel);
    auto* rt = dynamic_cast<RectTransform*>(&badge->transform());
    ASSERT_TRUE(rt) << "a copy of a rect keeps a RectTransform";
    EXPECT_EQ(rt->AnchoredPosition(), (Vec2{10, -10}));
    ExpectRect(rt->ScreenRect(), 110, 240, 50, 50, "badge in the panel's top-left corner");

    // Moving it elsewhere keeping its local layout re-anchors it; keeping the world place does not.
    auto& other = Child(*canvas.rectTransform(), "Other", {0, 0}, {0, 0}, {0, 0}, {600, 600}, {100, 100});
    rt->SetParent(&other, false);
    ExpectRect(rt->ScreenRect(), 610, 640, 50, 50, "badge in the other panel's corner");
    rt->SetParent(&panel, true);
    ExpectRect(rt->ScreenRect(), 610, 640, 50, 50, "badge left where it was");
}

TEST_F(UiLayoutTest, StretchedTemplateRootLaysItsChildrenOutInTheNewParent) {
    // A full-screen panel: laid out with no parent its rect is empty; copied under the canvas it
    // covers the screen, and a bar anchored to its top must sit at the screen's top.
    Template("Prefab/Panel", R"({"root": {"name": "Panel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1],
        "size": [0, 0]}, "children": [{"name": "Bar", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
        "anchoredPosition": [0, -80], "size": [400, 100]}, "children": [{"name": "Tip",
        "rect": {"anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-10, 10], "size": [20, 20]}}]}]}})");
    Canvas& canvas = MakeCanvas(1080, 1920);
    GameObject* proto = engine->LoadTemplate("Prefab/Panel");
    ASSERT_TRUE(proto);
    GameObject* panel = engine->Instantiate(*proto, canvas.rectTransform());
    auto* bar = RectTransform::Of(panel->transform().Find("Bar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->AnchoredPosition(), (Vec2{0, -80}));
    ExpectRect(bar->ScreenRect(), 340, 1790, 400, 100, "bar at the top of the screen");
    ExpectRect(RectTransform::Of(bar->Find("Tip"))->ScreenRect(), 720, 1790, 20, 20, "tip in the bar's corner");
}

TEST_F(UiLayoutTest, InstallingARectKeepsPoseParentAndChildren) {
    Engine& e = Start();
    GameObject* parent = e.CreateObject("Parent");
    GameObject* o = e.CreateObject("Panel", &parent->transform());
    GameObject* child = e.CreateObject("Child", &o->transform());
    o->transform().SetLocalPosition({10, 20, 30});
    o->transform().SetLocalScale(2);
    Ref<Transform> old(&o->transform());

    RectTransform& rt = RectTransform::Install(*o);
    EXPECT_FALSE(old) << "the plain transform is gone";
    EXPECT_EQ(&o->transform(), &rt);
    EXPECT_EQ(rt.LocalPosition(), (Vec3{10, 20, 30}));
    EXPECT_EQ(rt.LocalScale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(rt.Parent(), &parent->transform());
    ASSERT_EQ(rt.ChildCount(), 1);
    EXPECT_EQ(child->transform().Parent(), &rt);
    EXPECT_EQ(child->transform().Position(), (Vec3{10, 20, 30}));
    EXPECT_EQ(&RectTransform::Install(*o), &rt) << "installing twice keeps the first";
}

TEST_F(UiLayoutTest, ScreenPointsMapOntoTurnedAndScaledRects) {
    Canvas& canvas = MakeCanvas(1080, 1920);
    auto& rt = Child(*canvas.rectTransform(), "Dial", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 20});
    rt.SetLocalEulerAngles({0, 0, 90});  // about forward by +90: local right points up the screen
    rt.SetLocalScale(2);

    auto local = rt.ScreenToLocal({540, 960 + 60});
    ASSERT_TRUE(local);
    EXPECT_NEAR(local->x, 30, 1e-3);
    EXPECT_NEAR(local->y, 0, 1e-3);
    EXPECT_TRUE(rt.ContainsScreenPoint({540, 960 + 99}));   // 100 long, doubled, now vertical
    EXPECT_FALSE(rt.ContainsScreenPoint({540 + 30, 960}));  // 20 thick, doubled: 20 px either side
    ExpectRect(rt.ScreenRect(), 520, 860, 40, 200, "turned dial");

    auto world = rt.ScreenToWorld({700, 1000});
    ASSERT_TRUE(world);  // a canvas's world is its screen, in pixels
    EXPECT_NEAR(world->x, 700, 1e-3);
    EXPECT_NEAR(world->y, 1000, 1e-3);
    EXPECT_NEAR(world->z, 0, 1e-3);

    rt.SetLocalEulerAngles({0, 90, 0});  // edge-on to the screen
    EXPECT_FALSE(rt.ScreenToLocal({540, 960}));
    EXPECT_FALSE(rt.ContainsScreenPoint({540, 960}));
}

}  // namespace
}  // namespace hoist
