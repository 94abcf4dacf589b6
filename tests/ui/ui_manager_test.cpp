// The panel registry, the Chinese swap of the base panel, and the ad click guard.
//
// Sections: [SECTION] Registry, [SECTION] Chinese swap, [SECTION] Ad click guard.

#include "ui/ui_manager.h"

#include <string>
#include <vector>

#include "ads/game_bridge.h"
#include "platform/ui/ui.h"
#include "profile/global_date.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/asset_bytes.h"
#include "ui/ad_click_guard.h"

namespace hoist {
namespace {

using test::PngHeader;

// A panel that counts its showings and opens a (pretend) video from button 1 behind the guard.
class RegistryProbePanel : public UIBase {
public:
    // shown and hidden count calls of OnShown and OnHidden, so a test can tell a real change of
    // visibility from a request that changed nothing. opened counts the clicks the guard let
    // through, not the clicks made.
    int shown = 0, hidden = 0, opened = 0;
    AdClickGuard OnClickAdTime;
    void OnClickBtn(int btnIndex) {
        // The index is tested before the guard. The && stops there for another button, so such a
        // click neither uses up the window nor raises the toast.
        if (btnIndex == 1 && OnClickAdTime.TryClick()) ++opened;
    }
    // The scene text wires a button to this panel by the method name registered here. imageList,
    // textList and textContentList, which the swap tests set on this type, are not declared in it
    // and come in through DescribeBase.
    static void Describe(Fields<RegistryProbePanel>& f) {
        DescribeBase(f);
        f.Method("OnClickBtn", &RegistryProbePanel::OnClickBtn);
    }

protected:
    void OnShown() override { ++shown; }
    void OnHidden() override { ++hidden; }
};
HOIST_COMPONENT(RegistryProbePanel)

// UIRoot with the registry and a canvas group; panels as its children:
//   MainPanel  probe panel, active         SetPanel  probe panel, inactive
//   Plain      no UIBase, active           Shade     no UIBase, inactive
class UIManagerTest : public test::EngineTest {
protected:

    // Builds one child object as JSON text. The name and the component list are pasted in
    // unescaped, so components must be comma-separated JSON objects; an empty string gives an
    // empty array. The text ends in the object's closing brace, which LoadPanels relies on when it
    // adds children.
    static std::string Panel(const std::string& name, bool active, const std::string& components) {
        return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
               R"(, "components": [)" + components + "]}";
    }
    static constexpr const char* kProbe = R"({"type": "RegistryProbePanel"})";

    /// Loads Scene_1 with the UI root (manager fields `managerFields`, children `panels`) and a
    /// bridge when `bridge`; runs no frame.
    Engine& Load(const std::string& panels, const std::string& managerFields = "", bool bridge = false,
                 Language language = Language::English) {
        std::string manager = R"({"type": "UIManager")" + (managerFields.empty() ? "" : ", " + managerFields) + "}";
        std::string objects = R"({"name": "UIRoot", "components": [{"type": "Canvas"}, {"type": "CanvasGroup"}, )" +
                              manager + R"(], "children": [)" + panels + "]}";
        if (bridge) objects += R"(, {"name": "Services", "components": [{"type": "GameBridge"}]})";
        Scene("Scene_1", R"({"objects": [)" + objects + "]}");
        Scene("Scene_2", R"({"objects": [{"name": "Empty"}]})");
        Engine& e = Start(R"({"scenes": ["Scene_1", "Scene_2"]})");
        // The language is set after the engine starts but before the scene loads, so the panels
        // are created, and run their first frame, under the chosen language.
        e.device().language = language;
        EXPECT_TRUE(e.LoadSceneNow(0)) << (e.SceneErrors().empty() ? "" : e.SceneErrors()[0]);
        return e;
    }
    // The four children are the pairs of with or without a probe and active or inactive. The size
    // checks on mPanleDic expect 2 because just two of them carry a UIBase; a further probe panel
    // here would change that number.
    Engine& LoadStandard() {
        return Load(Panel("MainPanel", true, kProbe) + ", " + Panel("SetPanel", false, kProbe) + ", " +
                    Panel("Plain", true, "") + ", " + Panel("Shade", false, ""));
    }
    GameObject* Obj(const std::string& path) { return engine->FindByPath(path); }
    UIManager& Registry() {
        UIManager* m = UIManager::Instance();
        EXPECT_NE(m, nullptr);
        return *m;
    }
};

// [SECTION] Registry

TEST_F(UIManagerTest, CreationRegistersOnlyChildrenWithABasePanel) {
    LoadStandard();
    UIManager& ui = Registry();
    EXPECT_EQ(ui.FindPanel("MainPanel"), Obj("/UIRoot/MainPanel"));
    EXPECT_EQ(ui.FindPanel("SetPanel"), Obj("/UIRoot/SetPanel")) << "inactive panels are registered too";
    EXPECT_EQ(ui.mPanleDic.size(), 2u);

    EXPECT_TRUE(ui.panelHaveShow("MainPanel"));
    EXPECT_FALSE(ui.panelHaveShow("SetPanel"));
    // Active, but never shown through the registry and without a UIBase: not a panel yet.
    EXPECT_FALSE(ui.panelHaveShow("Plain"));
    EXPECT_FALSE(ui.panelHaveShow("Nowhere"));
    EXPECT_EQ(ui.mPanleDic.size(), 2u) << "the query never registers";

    // The panel's own flag counts, not its parents'.
    Obj("/UIRoot")->SetActive(false);
    EXPECT_TRUE(ui.panelHaveShow("MainPanel"));
}

TEST_F(UIManagerTest, ShowHidePanelModes) {
    struct Case {
        const char* panel;
        bool show;
        int mode;
        bool activeAfter;
        const char* why;
    };
    // The mode matters for a hide alone: 1 and 2 leave the panel as it was, 0 and 3 hide it. In
    // the last row Shade is already inactive and stays so, and the proof that the call did
    // something is that FindPanel now returns it.
    static const Case kCases[] = {
        {"MainPanel", false, 3, false, "mode 3 hides"},
        {"MainPanel", false, 1, true, "mode 1 is reserved: a hide leaves the panel shown"},
        {"MainPanel", false, 2, true, "mode 2 is reserved too"},
        {"MainPanel", false, 0, false, "any other mode hides"},
        {"SetPanel", true, 3, true, "show"},
        {"SetPanel", true, 1, true, "a show ignores the mode"},
        {"Plain", false, 3, false, "an unregistered child is registered by a hide and hidden"},
        {"Shade", true, 3, true, "an unregistered child is registered by a show and shown"},
        {"Shade", false, 2, false, "an unregistered child is registered even when the reserved mode keeps it"},
    };
    for (const Case& c : kCases) {
        LoadStandard();
        UIManager& ui = Registry();
        GameObject* panel = Obj(std::string("/UIRoot/") + c.panel);
        ui.ShowHidePanel(c.panel, c.show, c.mode);
        EXPECT_EQ(panel->ActiveSelf(), c.activeAfter) << c.why;
        EXPECT_EQ(ui.FindPanel(c.panel), panel) << c.why;
        EXPECT_EQ(ui.panelHaveShow(c.panel), c.activeAfter) << c.why;
    }
}

TEST_F(UIManagerTest, UnknownPanelLogsOneLineWithoutTheName) {
    LoadStandard();
    UIManager& ui = Registry();
    // The load may have logged lines of its own. They are dropped here because the loop below
    // compares every captured line with the expected text, not just those that mention a panel.
    logs.Clear();
    ui.ShowHidePanel("OverPanel", true, 3);
    ui.ShowHidePanel("OverPanel", false, 3);
    ASSERT_EQ(logs.Count("PANEL CanNot"), 2);
    for (const LogLine& line : logs.Lines()) EXPECT_EQ(line.text, "PANEL CanNot  Found:");
    EXPECT_EQ(ui.FindPanel("OverPanel"), nullptr);
    // A failed lookup must leave no entry behind; looking the name up with a map's operator[]
    // would add an empty one and make this 3.
    EXPECT_EQ(ui.mPanleDic.size(), 2u);
}

TEST_F(UIManagerTest, ShowingAShownPanelRunsNoShowLogicAgain) {
    LoadStandard();
    UIManager& ui = Registry();
    auto* main = Obj("/UIRoot/MainPanel")->GetComponent<RegistryProbePanel>();
    auto* set = Obj("/UIRoot/SetPanel")->GetComponent<RegistryProbePanel>();
    // MainPanel is active in the scene, so its OnShown has already run once during the load,
    // before a frame has run. The counts below are measured from this start and not from 0.
    ASSERT_EQ(main->shown, 1);
    ASSERT_EQ(set->hidden, 0);

    ui.ShowHidePanel("MainPanel", true, 3);
    ui.ShowHidePanel("SetPanel", false, 3);
    EXPECT_EQ(main->shown, 1);
    EXPECT_EQ(set->hidden, 0);

    ui.ShowHidePanel("SetPanel", true, 3);
    ui.ShowHidePanel("SetPanel", true, 3);
    EXPECT_EQ(set->shown, 1);
}

TEST_F(UIManagerTest, TwoPanelsOfOneNameAreALayoutError) {
    Load(Panel("MainPanel", true, kProbe) + ", " + Panel("MainPanel", false, kProbe));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "two panels are named 'MainPanel'"));
    // Both panels have the path /UIRoot/MainPanel, so a lookup by path could not tell them apart.
    // The expected one is taken by its place among the children.
    EXPECT_EQ(Registry().FindPanel("MainPanel"), &engine->FindByPath("/UIRoot")->transform().GetChild(0)->gameObject())
        << "the first one is used";
}

TEST_F(UIManagerTest, ShowHideUITogglesOnlyFullAndNoOpacity) {
    static const std::pair<float, float> kCases[] = {{0, 1}, {1, 0}, {0.5f, 0.5f}};
    LoadStandard();
    UIManager& ui = Registry();
    auto* group = Obj("/UIRoot")->GetComponent<CanvasGroup>();
    // The scene text sets no _canvasGroup on the manager; the test assigns the one on UIRoot, and
    // later clears it to reach the case without a group.
    ui._canvasGroup = Ref<CanvasGroup>(group);
    for (auto [before, after] : kCases) {
        group->SetAlpha(before);
        ui.ShowHideUI();
        EXPECT_EQ(group->Alpha(), after) << before;
    }
    ui._canvasGroup.Reset();
    ui.ShowHideUI();  // no group: nothing to do, no crash
}

TEST_F(UIManagerTest, KeptRootServesTheNextScene) {
    for (bool keep : {true, false}) {
        Load(Panel("MainPanel", true, kProbe), keep ? R"("isKeeppingExist": true)" : "");
        engine->LoadScene("Scene_2");
        Frames(2);
        EXPECT_EQ(Obj("/Empty") != nullptr, true);
        EXPECT_EQ(Obj("/UIRoot") != nullptr, keep);
        EXPECT_EQ(UIManager::Instance() != nullptr, keep);
        if (keep) {
            // The kept manager must still map the name to the live panel after the scene change,
            // so the hide goes through the registry and not through the object.
            UIManager::Instance()->ShowHidePanel("MainPanel", false, 3);
            EXPECT_FALSE(Obj("/UIRoot/MainPanel")->ActiveSelf());
        }
    }
}

// [SECTION] Chinese swap

class UIBaseSwapTest : public UIManagerTest {
protected:
    // The picture sizes 37x23, 64x16 and 41x29 differ from one another and from the laid-out
    // 200x80 and 300x60, so a size read later shows where it came from. The atlas lists
    // btn_start_zh alone, which leaves title without a Chinese variant.
    void SetUp() override {
        UIManagerTest::SetUp();
        test::WriteFile(assets / "Resources/UI/btn_start.png", PngHeader(37, 23));
        test::WriteFile(assets / "Resources/UI/title.png", PngHeader(64, 16));
        test::WriteFile(assets / "Resources/UI/zh/btn_start.png", PngHeader(41, 29));
        Template("UI/atlas_local", R"({"sprites": {"btn_start_zh": "UI/zh/btn_start"}})");
    }
    /// A main panel with two images (one with a "_zh" variant) and the given texts and strings,
    /// and an inactive settings panel with one image and one text.
    Engine& LoadPanels(bool chinese, bool atlas, const std::string& texts, const std::string& strings) {
        std::string main = R"({"type": "RegistryProbePanel", "imageList": ["/UIRoot/MainPanel/Start", "/UIRoot/MainPanel/Title"],
                              "textList": [)" + texts + R"(], "textContentList": [)" + strings + "]}";
        std::string set = R"({"type": "RegistryProbePanel", "imageList": ["/UIRoot/SetPanel/Start"],
                             "textList": ["/UIRoot/SetPanel/T0"], "textContentList": ["设置"]})";
        // Drops the last character and writes the children before a new closing brace, so the text
        // passed in must end with the object's own brace and nothing after it, as Panel's result
        // does.
        auto withChildren = [](std::string panel, const std::string& children) {
            panel.pop_back();  // the closing brace of the panel object
            return panel + R"(, "children": [)" + children + "]}";
        };
        const std::string images =
            R"({"name": "Start", "rect": {"size": [200, 80]}, "components": [{"type": "Image", "sprite": "UI/btn_start"}]},
               {"name": "Title", "rect": {"size": [300, 60]}, "components": [{"type": "Image", "sprite": "UI/title"}]})";
        auto text = [](const char* name) {
            return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "Text", "text": "Start"}]})";
        };
        std::string panels =
            withChildren(Panel("MainPanel", true, main), images + ", " + text("T0") + ", " + text("T1") + ", " + text("T2")) +
            ", " +
            withChildren(Panel("SetPanel", false, set),
                         R"({"name": "Start", "rect": {"size": [200, 80]}, "components": [{"type": "Image", "sprite": "UI/btn_start"}]}, )" +
                             text("T0"));
        return Load(panels, atlas ? R"("atlas_local": "UI/atlas_local")" : "", true,
                    chinese ? Language::Chinese : Language::English);
    }
    const Sprite* SpriteAt(const std::string& path) { return Obj(path)->GetComponent<Image>()->GetSprite(); }
    Vec2 SizeAt(const std::string& path) { return static_cast<RectTransform&>(Obj(path)->transform()).Size(); }
    std::string TextAt(const std::string& path) { return Obj(path)->GetComponent<Text>()->GetText(); }
};

TEST_F(UIBaseSwapTest, ChineseTextsInChineseAndSpritesOnlyWithAnAtlas) {
    // The pictures need the UI root's atlas; the texts swap in any Chinese game.
    struct Case {
        bool chinese, atlas, swapped, textsSwapped;
    };
    static const Case kCases[] = {
        {true, true, true, true}, {false, true, false, false}, {true, false, false, true}, {false, false, false, false}};
    const std::string texts = R"("/UIRoot/MainPanel/T0", "/UIRoot/MainPanel/T1")";
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.chinese ? "Chinese" : "English") + (c.atlas ? ", atlas" : ", no atlas"));
        LoadPanels(c.chinese, c.atlas, texts, R"("开始", "标题")");
        EXPECT_EQ(SpriteAt("/UIRoot/MainPanel/Start")->name, "btn_start") << "nothing before the first frame";
        Frames(1);

        EXPECT_EQ(SpriteAt("/UIRoot/MainPanel/Start")->name, c.swapped ? "btn_start_zh" : "btn_start");
        // A swapped picture also takes the size of its new sprite, 41x29; otherwise the laid-out
        // 200x80 stays, even though btn_start itself is 37x23.
        EXPECT_EQ(SizeAt("/UIRoot/MainPanel/Start"), c.swapped ? (Vec2{41, 29}) : (Vec2{200, 80}));
        // No "title_zh" in the atlas: the laid-out sprite and size stay.
        EXPECT_EQ(SpriteAt("/UIRoot/MainPanel/Title")->name, "title");
        EXPECT_EQ(SizeAt("/UIRoot/MainPanel/Title"), (Vec2{300, 60}));
        EXPECT_EQ(TextAt("/UIRoot/MainPanel/T0"), c.textsSwapped ? "开始" : "Start");
        EXPECT_EQ(TextAt("/UIRoot/MainPanel/T1"), c.textsSwapped ? "标题" : "Start");
        EXPECT_EQ(TextAt("/UIRoot/MainPanel/T2"), "Start") << "not in textList";

        // A panel that starts hidden swaps on its first frame after being shown.
        EXPECT_EQ(TextAt("/UIRoot/SetPanel/T0"), "Start");
        UIManager::Instance()->ShowHidePanel("SetPanel", true, 3);
        Frames(1);
        EXPECT_EQ(TextAt("/UIRoot/SetPanel/T0"), c.textsSwapped ? "设置" : "Start");
        EXPECT_EQ(SpriteAt("/UIRoot/SetPanel/Start")->name, c.swapped ? "btn_start_zh" : "btn_start");
        EXPECT_FALSE(logs.Contains(LogLevel::Error, "textList")) << "lists of equal length";
    }
}

TEST_F(UIBaseSwapTest, UnequalTextListsSwapTheCommonIndicesAndReportTheLayout) {
    struct Case {
        const char* texts;
        const char* strings;
        std::vector<std::string> expected;  // T0, T1, T2 after the swap
    };
    // The swap covers the shorter length. Three texts with two strings change T0 and T1 and leave
    // T2; one text with three strings changes T0, and the two spare strings go nowhere.
    const Case kCases[] = {
        {R"("/UIRoot/MainPanel/T0", "/UIRoot/MainPanel/T1", "/UIRoot/MainPanel/T2")", R"("开始", "标题")",
         {"开始", "标题", "Start"}},
        {R"("/UIRoot/MainPanel/T0")", R"("开始", "标题", "多余")", {"开始", "Start", "Start"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.texts);
        LoadPanels(true, true, c.texts, c.strings);
        logs.Clear();
        Frames(1);
        EXPECT_EQ(TextAt("/UIRoot/MainPanel/T0"), c.expected[0]);
        EXPECT_EQ(TextAt("/UIRoot/MainPanel/T1"), c.expected[1]);
        EXPECT_EQ(TextAt("/UIRoot/MainPanel/T2"), c.expected[2]);
        EXPECT_TRUE(logs.Contains(LogLevel::Error, "/UIRoot/MainPanel: RegistryProbePanel: textList has"));
    }
}

// [SECTION] Ad click guard

// Two panels with a video button each, clicked as the player would.
class AdClickGuardTest : public UIManagerTest {
protected:
    // The button calls OnClickBtn with 1, the index that goes through the guard, on the panel it
    // is a child of. A click therefore takes the path from Button to the registered method, not a
    // direct call.
    void LoadTwoPanels() {
        auto panel = [](const std::string& name) {
            return R"({"name": ")" + name + R"(", "components": [{"type": "RegistryProbePanel"}], "children": [
                {"name": "VideoBtn", "components": [{"type": "Image"}, {"type": "Button", "onClick":
                  {"target": "/UIRoot/)" + name + R"(", "component": "RegistryProbePanel", "method": "OnClickBtn", "arg": 1}}]}]})";
        };
        Load(panel("OverPanel") + ", " + panel("SkinPanel"));
    }
    void Click(const std::string& panel) { Obj("/UIRoot/" + panel + "/VideoBtn")->GetComponent<Button>()->Click(); }
    int Opened(const std::string& panel) { return Obj("/UIRoot/" + panel)->GetComponent<RegistryProbePanel>()->opened; }
    // Turns seconds into frames at 60 a second. The 0.5 rounds to the nearest frame, since a
    // product just under a whole number would lose one in the cast: 1.4 s gives 84 frames.
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
};

TEST_F(AdClickGuardTest, OneClickPerWindowPerPanel) {
    LoadTwoPanels();
    Click("OverPanel");  // the very first click: no earlier one to measure from
    EXPECT_EQ(Opened("OverPanel"), 1);

    Seconds(1.4);
    logs.Clear();
    Click("OverPanel");
    EXPECT_EQ(Opened("OverPanel"), 1) << "1.4 s after the last accepted click";
    EXPECT_TRUE(logs.Contains("toast: 操作过于频繁"));
    Click("SkinPanel");
    EXPECT_EQ(Opened("SkinPanel"), 1) << "the other panel has its own stamp";

    Seconds(0.2);  // 1.6 s after the first accepted click; the refused one set no stamp
    Click("OverPanel");
    EXPECT_EQ(Opened("OverPanel"), 2);
    Click("SkinPanel");
    EXPECT_EQ(Opened("SkinPanel"), 1) << "0.2 s after its own click";
}

TEST_F(AdClickGuardTest, RealTimeCountsWhileTheGameIsPaused) {
    LoadTwoPanels();
    // With the time scale at 0 the scaled clock stands still while frames still pass real time.
    // The later clicks come 1.0 s and 1.6 s after the first, on either side of the 1.5 s window.
    engine->time().timeScale = 0;  // the exit panel is open
    Frames(1);
    Click("OverPanel");
    Seconds(1.0);
    Click("OverPanel");
    EXPECT_EQ(Opened("OverPanel"), 1);
    Seconds(0.6);
    Click("OverPanel");
    EXPECT_EQ(Opened("OverPanel"), 2) << "the window is measured in real seconds";
}

TEST(AdClickGuardClock, WindowsAndClockReadings) {
    struct Case {
        const char* what;
        float fixedWindow;  // 0: GlobalDate::onclickAdTime
        std::vector<double> clicks;
        std::vector<bool> accepted;
    };
    // The end of the window belongs to the next click: 11.5 is 1.5 s after 10 and passes, 12.9 is
    // 1.4 s after 11.5 and does not. A reading below the stamp, 3 after 100, passes and becomes
    // the new stamp, so 3.5 is refused and 4.6 passes.
    const Case kCases[] = {
        {"first click at clock 0", 0, {0}, {true}},
        {"inside and at the end of 1.5 s", 0, {10, 11.4, 11.5, 12.9, 13.0}, {true, false, true, false, true}},
        {"clock restarted below the stamp", 0, {100, 3, 3.5, 4.6}, {true, true, false, true}},
        {"fixed 2 s", 2, {5, 6.9, 7.0}, {true, false, true}},
    };
    // onclickAdTime is static and shared by the guards built without a window, so it is put back
    // to its default before the cases rely on 1.5 s.
    GlobalDate::Reset();
    for (const Case& c : kCases) {
        AdClickGuard guard = c.fixedWindow > 0 ? AdClickGuard(c.fixedWindow) : AdClickGuard();
        // A new guard has to know that it has no stamp, and not just hold 0: otherwise the first
        // case, a click at clock 0, would look like a second click after 0 s.
        EXPECT_FALSE(guard.HasClicked());
        for (std::size_t i = 0; i < c.clicks.size(); ++i)
            EXPECT_EQ(guard.TryClick(c.clicks[i]), c.accepted[i]) << c.what << ", click at " << c.clicks[i];
    }

    // The shared window is read at each click.
    AdClickGuard guard;
    ASSERT_TRUE(guard.TryClick(0));
    // Shortened after the click was stamped: 0.6 s passes a window of 0.5 s but would fail the
    // default 1.5 s, so the guard cannot have kept the value it was built under.
    GlobalDate::onclickAdTime = 0.5f;
    EXPECT_TRUE(guard.TryClick(0.6));
    GlobalDate::Reset();
}

TEST(AdClickGuardClock, ToastGoesThroughTheInstalledSeam) {
    std::vector<std::string> toasts;
    // popTip is static and the lambda holds a reference to the local toasts, so it has to be
    // cleared before this function returns.
    AdClickGuard::popTip = [&](std::string text) { toasts.push_back(std::move(text)); };
    LogCapture logs;
    AdClickGuard guard;
    guard.TryClick(1);
    guard.TryClick(2);
    AdClickGuard::popTip = nullptr;
    EXPECT_EQ(toasts, (std::vector<std::string>{"操作过于频繁"}));
    EXPECT_FALSE(logs.Contains("toast:"));
}

}  // namespace
}  // namespace hoist
