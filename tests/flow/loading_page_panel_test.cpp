// The boot screen: the slider against the asynchronous load of the loading scene, and what it
// reports at start.

#include "flow/loading_page_panel.h"

#include <algorithm>
#include <functional>

#include "tests/flow/game_assets_fixture.h"

namespace hoist {
namespace {

// Runs the game's own boot scene, its panel entry altered where a test asks for it, in front of a
// one-object loading scene, and watches slider and load until the scene changes. StartBoot writes
// both scenes, starts the engine and loads scene 0 but runs no frames itself, so a test can still
// set the channel or clear the log before the panel's first frame.
class BootScreenTest : public test::GameAssetsTest {
protected:
    /// The game's boot scene, its LoadingPagePanel entry changed by `edit`, before a bare loading scene.
    void StartBoot(const std::function<void(nlohmann::json&)>& edit = {}) {
        nlohmann::json boot = GameScene("Boot");
        // Taken by reference, so that edit changes the document dumped below. Objects without
        // components are skipped, since indexing a missing key would insert a null entry.
        for (auto& object : boot["objects"])
            if (object.contains("components"))
                for (auto& component : object["components"])
                    if (component["type"] == "LoadingPagePanel" && edit) edit(component);
        Scene("Boot", boot.dump());
        Scene("Loading", R"({"objects": [{"name": "Loading"}]})");
        StartGame(R"(["Boot", "Loading"])");
        ASSERT_TRUE(engine->LoadSceneNow(0)) << ::testing::PrintToString(engine->SceneErrors());
    }
};

TEST_F(BootScreenTest, SliderNeverRunsAheadOfTheLoadAndTheSwitchWaitsForBoth) {
    struct Case {
        float factor;     // 0: as the game's boot scene has it
        bool heldByLoad;  // the slider is faster than the load, so the load sets its pace
        const char* why;
    };
    static const Case kCases[] = {
        {0, false, "the game's boot scene: the load is done long before the slider is full"},
        {100, true, "a slider faster than the load shows the load's progress"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        StartBoot([&](nlohmann::json& panel) {
            if (c.factor > 0) panel["m_LoadingTimeFactor"] = c.factor;
        });
        LoadingPagePanel* page = At<LoadingPagePanel>("/BootCanvas");
        Slider* slider = At<Slider>("/BootCanvas/Slider");
        // At only records a failure and returns null, so the test has to stop here before it uses
        // either pointer.
        ASSERT_TRUE(page && slider);
        struct Seen {
            float value = 0, progress = 0;
        } last, beforeLast;
        int frames = 0;
        bool loadWaitedForSlider = false;
        // The cap of 600 frames, ten seconds at 60 a second, ends the loop if the switch never
        // comes; the assertion after it tells the two endings apart.
        while (frames < 600) {
            Frames(1);
            ++frames;
            // Leave before page and slider are read again: they went with the boot scene.
            if (engine->ActiveScene().Name() != "Boot") break;
            ASSERT_TRUE(page->async_AsyncMessage) << "the load starts on the first frame";
            Seen now{slider->Value(), page->async_AsyncMessage->Progress()};
            // A load waiting to be let in stands at 0.9, so dividing by 0.9 stretches it to the
            // full range: progress 0.45 reads the curve at 0.5. The clamp covers values beyond
            // 0.9.
            const float loadShown = Clamp01(page->m_LoadingCurve.Evaluate(now.progress / 0.9f));
            EXPECT_LE(now.value, loadShown + 1e-5f) << "frame " << frames << ": ahead of the load";
            if (c.heldByLoad) { EXPECT_NEAR(now.value, loadShown, 1e-5f) << frames; }
            if (now.progress >= 0.9f && now.value < 1) loadWaitedForSlider = true;
            // The history moves on only in boot frames, so after the loop last is the frame before
            // the switch.
            beforeLast = last;
            last = now;
        }
        ASSERT_EQ(engine->ActiveScene().Name(), "Loading") << "after " << frames << " frames";
        // The frame before the switch: full slider and the load at 0.9; one frame earlier, not both.
        EXPECT_FLOAT_EQ(last.value, 1);
        EXPECT_GE(last.progress, 0.9f);
        EXPECT_FALSE(beforeLast.value >= 1 && beforeLast.progress >= 0.9f) << "the switch came a frame late";
        EXPECT_EQ(loadWaitedForSlider, !c.heldByLoad);
    }
}

TEST_F(BootScreenTest, ReportsTheLoadingScreenAndTheChannelAtStart) {
    struct Case {
        const char* name;
        Channel channel;
    };
    // The third name resembles the second yet gives CSJ: a near match does not count.
    static const Case kCases[] = {{"oppoml", Channel::OPPO}, {"huaweisd", Channel::HuaWei}, {"Huawei", Channel::CSJ}};
    for (const Case& c : kCases) {
        StartBoot();
        // The SDK state belongs to the engine StartBoot has just made, so the name is set after it
        // and before the first frame reads it.
        Sdk().SetChannel(c.name);
        logs.Clear();
        Frames(1);
        EXPECT_EQ(GlobalDate::gameChannel, c.channel) << c.name;
        EXPECT_TRUE(logs.Contains(std::string("渠道：") + c.name)) << c.name;
        EXPECT_EQ(Sdk().Count("SendEvent", "app_loading_show"), 1) << c.name;
        EXPECT_EQ(Sdk().Count("SendEvent", "app_home_show"), 0) << "the menu comes when the boot screen is gone";
    }
}

TEST_F(BootScreenTest, ADesignerSliderThatCannotFillStillLeaves) {
    StartBoot([](nlohmann::json& panel) {
        panel["m_LoadingCurve"] = nlohmann::json::parse("[[0, 0], [1, 0.8]]");
        panel.erase("m_LoadingTimeFactor");
    });
    Frames(1);
    EXPECT_TRUE(logs.Contains("/BootCanvas: LoadingPagePanel.m_LoadingTimeFactor is 0"));
    EXPECT_TRUE(logs.Contains("/BootCanvas: LoadingPagePanel.m_LoadingCurve ends at 0.8"));
    Frames(120);  // a second at the fallback speed, and a little more
    EXPECT_EQ(engine->ActiveScene().Name(), "Loading");
}

TEST_F(BootScreenTest, ShowsTheGamesTitleArtOverTheSlider) {
    StartBoot();
    Frames(1);
    Image* art = At<Image>("/BootCanvas/TitleArt");
    ASSERT_NE(art, nullptr);
    ASSERT_NE(art->GetSprite(), nullptr) << "the title art is in the sprite atlas";
    EXPECT_EQ(art->GetSprite()->name, "title_art");
    EXPECT_TRUE(art->IsActiveAndEnabled());
    Rect picture = art->rectTransform()->ScreenRect();
    Rect slider = At<Slider>("/BootCanvas/Slider")->rectTransform()->ScreenRect();
    // A rectangle's y is its lower edge and grows upward, so the art's lower edge must clear the
    // slider's top.
    EXPECT_GT(picture.y, slider.y + slider.height) << "the art stands above the slider";
}

}  // namespace

}  // namespace hoist
