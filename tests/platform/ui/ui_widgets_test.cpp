// Images and sprites, fill amounts, texts, sliders, input fields, and scene-file errors of
// UI fields.

#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/asset_bytes.h"

namespace hoist {
namespace {

using test::PngHeader;

// A panel component with bound methods, for onClick bindings.
class UiBindProbe : public Component {
public:
    // The bodies can stay empty: the scenes that bind these methods are meant to fail to load, so
    // only the names and parameter lists matter, and they show up in the expected error texts.
    void OnClickBtn(int) {}
    void OnPlain() {}
    // The unknown-method case expects these names in this order in its "(bound: ..." message. That
    // text stops after OnPlain without a closing bracket, so a name listed after OnPlain would
    // still match, but one listed before it would not.
    static void Describe(Fields<UiBindProbe>& f) {
        f.Method("OnClickBtn", &UiBindProbe::OnClickBtn).Method("OnPlain", &UiBindProbe::OnPlain);
    }
};
HOIST_COMPONENT(UiBindProbe)

class UiWidgetTest : public test::EngineTest {
protected:
    // Dereferences engine, so a test must call Start() first.
    GameObject* MakeCanvas() {
        GameObject* root = CreateUiObject(*engine, "UIRoot");
        root->AddComponent<hoist::Canvas>();
        return root;
    }
};

// Follows one image through two sprites, a plain PNG path and then an atlas entry, checking the
// rect after each and then that failed lookups change nothing.
TEST_F(UiWidgetTest, SetNativeSizeTakesThePngSize) {
    // The four numbers all differ, so a swapped width and height or the wrong file would show in
    // the resulting rect size.
    test::WriteFile(assets / "Resources/UI/btn_start.png", PngHeader(37, 23));
    test::WriteFile(assets / "Resources/UI/zh/btn_start.png", PngHeader(41, 29));
    // The atlas key, not the file name, is what a sprite is looked up by: both PNGs are called
    // btn_start, and only the key carries "_zh".
    Template("UI/atlas_local", R"({"sprites": {"btn_start_zh": "UI/zh/btn_start"}})");
    Start();
    GameObject* root = MakeCanvas();
    GameObject* o = CreateUiObject(*engine, "Btn", &root->transform());
    auto& rt = static_cast<RectTransform&>(o->transform());
    rt.SetAnchorMin({0, 0});  // stretched: native size brings the anchors together first
    rt.SetAnchorMax({1, 1});
    auto* image = o->AddComponent<Image>();

    // An ASSERT because GetSprite() is dereferenced further down.
    ASSERT_TRUE(image->SetSprite("UI/btn_start"));
    image->SetNativeSize();
    EXPECT_EQ(rt.Size(), (Vec2{37, 23}));
    EXPECT_EQ(rt.AnchorMax(), rt.AnchorMin());
    EXPECT_EQ(image->GetSprite()->name, "btn_start");

    // The Chinese variant, by the "_zh" name in an atlas.
    auto& sprites = engine->Service<UiService>().sprites();
    const SpriteAtlas* atlas = sprites.LoadAtlas("UI/atlas_local");
    ASSERT_TRUE(atlas);
    // The name is built from the sprite now shown: "btn_start" + "_zh" gives the atlas key
    // "btn_start_zh".
    const Sprite* zh = atlas->GetSprite(image->GetSprite()->name + "_zh");
    ASSERT_TRUE(zh);
    image->SetSprite(zh);
    image->SetNativeSize();
    EXPECT_EQ(rt.Size(), (Vec2{41, 29}));
    EXPECT_EQ(zh->Reference(), "UI/atlas_local:btn_start_zh");
    // Compares pointers, not contents: loading by "atlas:name" must hand back the very object the
    // atlas lookup gave.
    EXPECT_EQ(sprites.Load("UI/atlas_local:btn_start_zh"), zh) << "loaded once, found again by reference";

    // A miss on the atlas itself is just null, while the same miss through Load also fills in an
    // error that lists the names the atlas does have.
    EXPECT_EQ(atlas->GetSprite("title_zh"), nullptr);
    std::string error;
    EXPECT_EQ(sprites.Load("UI/atlas_local:title_zh", &error), nullptr);
    EXPECT_NE(error.find("has no sprite 'title_zh' (has: btn_start_zh)"), std::string::npos) << error;
    EXPECT_FALSE(image->SetSprite("UI/missing"));
    EXPECT_EQ(image->GetSprite(), zh) << "a missing sprite leaves the image as it was";
}

TEST_F(UiWidgetTest, FillAmountStaysWithinZeroAndOne) {
    // The out-of-range 2.5 comes in through the scene file here, which does not go through the
    // explicit SetFillAmount calls tested below.
    Scene("Boot", R"({"objects": [{"name": "UIRoot", "components": [{"type": "Canvas"}], "children": [
        {"name": "Bar", "components": [{"type": "Image", "imageType": "Filled", "fillMethod": "Radial360",
                                        "fillAmount": 2.5}]}]}]})");
    Engine& e = Start(R"({"scenes": ["Boot"]})");
    ASSERT_TRUE(e.LoadSceneNow(0)) << (e.SceneErrors().empty() ? "" : e.SceneErrors()[0]);
    auto* image = e.FindByPath("/UIRoot/Bar")->GetComponent<Image>();
    EXPECT_EQ(image->FillAmount(), 1.0f) << "a designer value past 1 reads as full";
    EXPECT_EQ(image->Type(), ImageType::Filled);
    EXPECT_EQ(image->GetFillMethod(), FillMethod::Radial360);

    // Both ends and a value beyond each: -0.5 reads back as 0 and 1.7 as 1, while 0.25 passes
    // unchanged. Exact comparison works because 0, 0.25 and 1 have exact float values.
    static const std::pair<float, float> kCases[] = {{-0.5f, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {1.7f, 1}};
    for (auto [set, expected] : kCases) {
        image->SetFillAmount(set);
        EXPECT_EQ(image->FillAmount(), expected) << set;
    }
}

// Covers the slider first, from the scene, from code and from a pointer, then the input field's
// number parsing.
TEST_F(UiWidgetTest, SliderAndInputField) {
    // The bar is 400 units across the middle of a 1080-wide screen: 340..740.
    Scene("Boot", R"({"objects": [{"name": "UIRoot", "components": [{"type": "Canvas"}], "children": [
        {"name": "Bar", "rect": {"size": [400, 40]},
         "components": [{"type": "Image"}, {"type": "Slider", "value": 0.3, "fillRect": "/UIRoot/Bar/Fill"}],
         "children": [{"name": "Fill", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                       "components": [{"type": "Image"}]}]},
        {"name": "Level", "components": [{"type": "InputField", "text": " 12 ", "textComponent": "/UIRoot/Level/Text"}],
         "children": [{"name": "Text", "components": [{"type": "Text"}]}]}]}]})");
    Engine& e = Start(R"({"scenes": ["Boot"]})");
    ASSERT_TRUE(e.LoadSceneNow(0)) << (e.SceneErrors().empty() ? "" : e.SceneErrors()[0]);
    auto* slider = e.FindByPath("/UIRoot/Bar")->GetComponent<Slider>();
    auto* fillRect = slider->FillRect();
    ASSERT_TRUE(fillRect);
    // The fill starts out stretched over the whole bar in the scene, so a width of 120 shows that
    // the slider has resized it from its loaded value, before any SetValue call.
    EXPECT_NEAR(fillRect->ScreenRect().width, 120, 0.01) << "0.3 of 400";
    std::vector<float> changes;
    // The listener holds the local vector by reference, so the slider must not change value after
    // this test's body has ended.
    slider->onValueChanged.Add([&](float v) { changes.push_back(v); });
    // 1.4 is held to 1.0 and the listener gets the held value, not the one passed in. That makes
    // the next call, with 1.0, a repeat.
    slider->SetValue(1.4f);
    slider->SetValue(1.0f);  // no change: no call
    EXPECT_EQ(changes, (std::vector<float>{1.0f}));
    EXPECT_NEAR(fillRect->ScreenRect().width, 400, 0.01);

    // The bar starts at x = 340, so 440 is 100 units in, and 100 / 400 = 0.25. Press and release
    // each get a frame of their own, and the value is read after the release, so letting go must
    // not move it.
    e.input().FeedPointerDown({440, 960});  // a quarter of the way along
    Frames(1);
    e.input().FeedPointerUp({440, 960});
    Frames(1);
    EXPECT_NEAR(slider->Value(), 0.25f, 1e-4);

    auto* field = e.FindByPath("/UIRoot/Level")->GetComponent<InputField>();
    // Spaces around the number are ignored when it is read as an int, yet the text shown keeps
    // them, as the next check demands.
    EXPECT_EQ(field->IntValue(), 12);
    EXPECT_EQ(e.FindByPath("/UIRoot/Level/Text")->GetComponent<Text>()->GetText(), " 12 ");
    // A sign is accepted in front. Empty text, trailing letters and a number too large for a
    // 32-bit int give no value at all, rather than 0, a partial 12 or a wrapped result.
    static const std::pair<const char*, std::optional<int>> kInts[] = {
        {"-7", -7}, {"+3", 3}, {"", std::nullopt}, {"12a", std::nullopt}, {"99999999999", std::nullopt}};
    for (auto [text, expected] : kInts) {
        field->SetText(text);
        EXPECT_EQ(field->IntValue(), expected) << text;
    }
}

TEST_F(UiWidgetTest, TextCountsChineseAndLatinLetters) {
    Start();
    GameObject* o = CreateUiObject(*engine, "Title");
    auto* text = o->AddComponent<Text>();
    text->SetText("关卡 12");
    // Five code points, although each Chinese letter takes three bytes in UTF-8; counting bytes
    // would give nine.
    EXPECT_EQ(text->Codepoints(), (std::u32string{U'关', U'卡', U' ', U'1', U'2'}));
    // The literal is split because a hex escape takes in as many hex digits as follow, and 'b' is
    // one: "\x85b" would be read as a single escape. Every undecodable byte becomes its own
    // U+FFFD, two for the cut-off letter and one for 0xFF, and the 'b' between them must survive.
    text->SetText(std::string("a\xE5\x85") + "b\xFF");  // a cut-off three-byte letter and a stray byte
    EXPECT_EQ(text->Codepoints(), (std::u32string{U'a', 0xFFFD, 0xFFFD, U'b', 0xFFFD}));
    // Zero is raised to the smallest size, 1, rather than kept.
    text->SetFontSize(0);
    EXPECT_EQ(text->FontSize(), 1);
}

TEST_F(UiWidgetTest, SceneFileErrorsNameFileObjectAndField) {
    // The Image placed in front of each case's component uses this sprite, so the file must exist
    // or that Image would add an error of its own.
    test::WriteFile(assets / "Resources/UI/btn.png", PngHeader(8, 8));
    struct Case {
        const char* what;
        const char* button;  // the StartBtn's Button fields, or other components
        const char* expected;
    };
    // The misspelt names are the input under test and reappear in the expected texts, so
    // correcting one breaks its case. Expected texts are substrings: some include the file and
    // object path, others only the tail. An onClick given as a list adds its index to the field
    // name, as in "onClick[0]".
    static const Case kCases[] = {
        {"unknown method",
         R"({"type": "Button", "onClick": {"target": "/UIRoot/Panel", "component": "UiBindProbe", "method": "OnClikBtn", "arg": 1}})",
         "Scenes/Scene_1.json: /UIRoot/Panel/StartBtn: Button.onClick: UiBindProbe has no bound method 'OnClikBtn' "
         "(bound: OnClickBtn, OnPlain"},
        {"bool to an int method",
         R"({"type": "Button", "onClick": {"target": "/UIRoot/Panel", "component": "UiBindProbe", "method": "OnClickBtn", "arg": true}})",
         "Scenes/Scene_1.json: /UIRoot/Panel/StartBtn: Button.onClick: UiBindProbe.OnClickBtn takes an int; \"arg\" is true"},
        {"int method without its argument",
         R"({"type": "Button", "onClick": {"target": "/UIRoot/Panel", "component": "UiBindProbe", "method": "OnClickBtn"}})",
         "Button.onClick: UiBindProbe.OnClickBtn takes an int; \"arg\" is missing"},
        {"argument to a method without one",
         R"({"type": "Button", "onClick": [{"target": "/UIRoot/Panel", "component": "UiBindProbe", "method": "OnPlain", "arg": 2}]})",
         "/UIRoot/Panel/StartBtn: Button.onClick[0]: UiBindProbe.OnPlain takes no argument; \"arg\" is 2"},
        {"unknown component",
         R"({"type": "Button", "onClick": {"target": "/UIRoot/Panel", "component": "MainPanl", "method": "OnPlain"}})",
         "Button.onClick: unknown component 'MainPanl'"},
        {"target without the component",
         R"({"type": "Button", "onClick": {"target": "/UIRoot", "component": "UiBindProbe", "method": "OnPlain"}})",
         "Button.onClick: '/UIRoot' has no UiBindProbe component"},
        {"dangling target",
         R"({"type": "Button", "onClick": {"target": "/UIRoot/Gone", "component": "UiBindProbe", "method": "OnPlain"}})",
         "Button.onClick: dangling reference '/UIRoot/Gone'"},
        {"missing sprite", R"({"type": "Image", "sprite": "UI/btnn"})",
         "/UIRoot/Panel/StartBtn: Image.sprite: no sprite: no PNG at Resources/UI/btnn.png"},
        {"missing atlas", R"({"type": "Image", "sprite": "UI/atlas:btn"})",
         "Image.sprite: atlas 'UI/atlas': no file Resources/UI/atlas.json"},
        {"unknown fill method", R"({"type": "Image", "fillMethod": "Diagonal"})",
         "Image.fillMethod: unknown value 'Diagonal'"},
    };
    for (const Case& c : kCases) {
        // The case's component is spliced in as the last entry of StartBtn's component list. The
        // closing "]}" pairs then end, in turn, StartBtn, Panel, UIRoot and the scene.
        Scene("Scene_1", std::string(R"({"objects": [{"name": "UIRoot", "components": [{"type": "Canvas"}], "children": [
            {"name": "Panel", "components": [{"type": "UiBindProbe"}], "children": [
              {"name": "StartBtn", "components": [{"type": "Image", "sprite": "UI/btn"}, )") +
                              c.button + "]}]}]}]}");
        Engine& e = Start(R"({"scenes": ["Scene_1"]})");
        EXPECT_FALSE(e.LoadSceneNow(0)) << c.what;
        bool found = false;
        // Looks through all the error lines, since the expected one need not come first; on a miss
        // only the first line is printed.
        for (const auto& line : e.SceneErrors()) found = found || line.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << c.what << "; got: " << (e.SceneErrors().empty() ? "nothing" : e.SceneErrors()[0]);
    }

    // The rect key is checked too.
    Scene("Scene_1", R"({"objects": [{"name": "UIRoot", "components": [{"type": "Canvas"}], "children": [
        {"name": "Bar", "rect": {"sise": [1, 2], "pivot": [0.5]}}]}]})");
    Engine& e = Start(R"({"scenes": ["Scene_1"]})");
    EXPECT_FALSE(e.LoadSceneNow(0));
    std::string all;
    // Joined into one text because a single load must report both mistakes, the unknown key "sise"
    // and the pivot with one number instead of two; stopping at the first would fail one of the
    // checks.
    for (const auto& line : e.SceneErrors()) all += line + "\n";
    EXPECT_NE(all.find("Scenes/Scene_1.json: /UIRoot/Bar: rect.sise: unknown key"), std::string::npos) << all;
    EXPECT_NE(all.find("Scenes/Scene_1.json: /UIRoot/Bar: rect.pivot: "), std::string::npos) << all;
}

}  // namespace
}  // namespace hoist
