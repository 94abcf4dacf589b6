// The settings panel from the game's SetPanel template: the two switches in the profile and in
// what is heard and felt, the entries of each channel, the privacy policy and user agreement
// pages (the about panel's, or the publisher's), and closing.

#include "ui/set_panel.h"

#include <functional>
#include <string>

#include "ads/native_ad_manger.h"
#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "platform/ui/ui_service.h"
#include "profile/audio_manager.h"
#include "profile/game_data.h"
#include "tests/flow/game_assets_fixture.h"

namespace hoist {
namespace {

// Each test calls Open for a running game with the settings panel up, presses buttons through the
// UI service, then compares the panel with what lies behind it: the stored prefs, the audio
// recorder and listener volume, the haptics requests, the SDK's call counts and the push-view hold
// count.
class SetPanelTest : public test::GameAssetsTest {
protected:
    /// A level scene with the services and a UI root holding the settings panel, on a store
    /// seeded by `seed`; opens the panel on the `channel` and runs its first frame.
    SetPanel& Open(Channel channel = Channel::CSJ, const std::function<void(Prefs&)>& seed = {}) {
        // The panel sits directly under UIRoot by the name SetPanel. The paths built in the
        // helpers below and the ShowHidePanel calls rely on that name, so renaming it here breaks
        // them all.
        Scene("Scene_1", R"({"objects": [{"template": "Prefab/common/GameServices", "keptOnce": true},
            {"name": "UIRoot", "components": [{"type": "Canvas"}, {"type": "UIManager"}],
             "children": [{"template": "Prefab/Panel/SetPanel", "name": "SetPanel"}]}]})");
        StartGame(R"(["Scene_1"])");
        // The seed has to run between these two steps: the prefs exist once the game is started,
        // and the scene's services must find the seeded values when they load.
        if (seed) seed(engine->prefs());
        // A fatal ASSERT needs a function that returns void, and this one returns a reference, so
        // a failed load is reported here and the run goes on.
        EXPECT_TRUE(engine->LoadSceneNow(0)) << ::testing::PrintToString(engine->SceneErrors());
        Frames(2);  // the services' first frames
        // The channel is set before the panel is shown, so that its entries are laid out for it.
        GlobalDate::gameChannel = channel;
        // Taken before the panel opens, so the hold that opening adds is not part of the baseline.
        pushHoldsBefore = NativeAdManger::Instance()->closePushPanel;
        UIManager::Instance()->ShowHidePanel("SetPanel", true, 3);
        Frames(1);
        return *At<SetPanel>("/UIRoot/SetPanel");
    }
    // The path is relative to the panel, for example "Frame/CloseBtn". A refused click is recorded
    // as a failure with its path but does not end the test. The frames afterwards let the click
    // arrive and take effect before the caller looks.
    void Click(const std::string& path) {
        EXPECT_EQ(engine->Service<UiService>().ClickByPath("/UIRoot/SetPanel/" + path), "") << path;
        Frames(2);
    }
    /// Opacity of a switch's image and whether its off-mark shows.
    std::pair<float, bool> Switch(const std::string& row) {
        // The row is "Sound" or "Vibration". On reads as {1, false} and off as {0, true}. The
        // off-mark is taken by position, so it must remain the first child of the switch.
        GameObject* s = engine->FindByPath("/UIRoot/SetPanel/Frame/" + row + "/Switch");
        return {s->GetComponent<Image>()->GetColor().a,
                s->transform().GetChild(0)->gameObject().GetComponent<Image>()->IsActiveAndEnabled()};
    }
    // Counts the plays recorded so far. Nothing here clears the recorder, so a later check in the
    // same test includes the earlier clicks.
    int Plays(const std::string& clip) {
        int n = 0;
        for (const AudioEvent& e : engine->Service<AudioService>().Recorder().Events())
            if (e.kind == AudioEventKind::Play && e.clipPath == "Prefab/MusicPrefab/" + clip) ++n;
        return n;
    }
    // An object under a hidden parent counts as not shown, even if it is active itself. The path
    // must exist, because the lookup is used without a null check.
    bool Shown(const std::string& path) { return engine->FindByPath("/UIRoot/SetPanel/" + path)->ActiveInHierarchy(); }

    /// The shown rows stack inside the frame under its header, without overlapping, and the
    /// frame ends a short margin below the last one.
    void ExpectTheFrameFitsItsRows(const std::string& what) {
        auto* frame = RectTransform::Of(&engine->FindByPath("/UIRoot/SetPanel/Frame")->transform());
        auto* header = RectTransform::Of(frame->Find("Header"));
        // Edges are measured from the frame's centre with y pointing up: a frame 800 high runs
        // from 400 down to -400. The sums take rows and header to be anchored and pivoted at their
        // centres.
        const float top = frame->Height() / 2, bottom = -frame->Height() / 2;
        // The lowest edge used so far. It starts at the header's lower edge and moves down row by
        // row, so the frame's children must be listed from top to bottom.
        float above = header->AnchoredPosition().y - header->Height() / 2;
        EXPECT_LE(header->AnchoredPosition().y + header->Height() / 2, top + 60) << what << ": the header stays at the top";
        int rows = 0;
        for (int i = 0; i < frame->ChildCount(); ++i) {
            auto* row = RectTransform::Of(frame->GetChild(i));
            const std::string& name = row->gameObject().Name();
            // Rows hidden for this channel take no space, and the header and the close button are
            // not part of the stack.
            if (!row->gameObject().ActiveSelf() || name == "Header" || name == "CloseBtn") continue;
            ++rows;
            const float rowTop = row->AnchoredPosition().y + row->Height() / 2;
            const float rowBottom = row->AnchoredPosition().y - row->Height() / 2;
            EXPECT_LE(rowTop, above) << what << ": " << name << " overlaps the row above it";
            EXPECT_GE(rowBottom, bottom) << what << ": " << name << " hangs out of the frame";
            above = rowBottom;
        }
        // Sound, vibration, privacy and agreement are the rows the tests use without choosing a
        // special channel. The count also keeps the check from passing on an empty frame.
        EXPECT_GE(rows, 4) << what;
        // With the bottom at -400, a last row ending at -320 leaves 80 and passes, while one
        // ending at -280 leaves 120 and fails.
        EXPECT_LE(above - bottom, 100) << what << ": an empty band below the last row";
    }

    // The hold count is compared relative to this value, so the tests do not depend on it starting
    // at zero.
    int pushHoldsBefore = 0;
};

TEST_F(SetPanelTest, SwitchesGoToTheProfileAndToWhatIsHeardAndFelt) {
    SetPanel& panel = Open();
    Prefs& prefs = engine->prefs();
    AudioService& audio = engine->Service<AudioService>();
    HapticsService& haptics = engine->Service<HapticsService>();
    EXPECT_TRUE(panel.isCanPlayMusic && panel.isCanPlayVibrationBtn) << "a new profile has both on";
    EXPECT_EQ(Switch("Sound"), std::make_pair(1.0f, false));
    EXPECT_EQ(Switch("Vibration"), std::make_pair(1.0f, false));
    EXPECT_FLOAT_EQ(audio.ListenerVolume(), 1);

    Click("Frame/Sound/Switch");
    // The sound switch writes the first two flags together, and the third belongs to vibration.
    EXPECT_EQ(prefs.GetString("Music"), "False/False/True");
    EXPECT_FALSE(GameData::Instance()->IsCanPlaySounEffect());
    EXPECT_FALSE(GameData::Instance()->IsCanPlayBgm());
    EXPECT_EQ(Switch("Sound"), std::make_pair(0.0f, true));
    EXPECT_FLOAT_EQ(audio.ListenerVolume(), 0) << "everything is muted at once";
    EXPECT_EQ(Plays("ClickBtnUI"), 1) << "the click sounds before the switch goes off";
    // Called directly, without a click, to show that the effect is held back by the audio manager
    // and not by the panel.
    AudioManager::Instance()->PlaySoundEffect_Coomon(SoundEffects::CoinCollect, 1);
    EXPECT_EQ(Plays("CoinCollect"), 0) << "the audio manager follows the switch";

    Click("Frame/Sound/Switch");
    EXPECT_EQ(prefs.GetString("Music"), "True/True/True");
    EXPECT_EQ(Switch("Sound"), std::make_pair(1.0f, false));
    EXPECT_FLOAT_EQ(audio.ListenerVolume(), 1);

    Click("Frame/Vibration/Switch");
    EXPECT_EQ(prefs.GetString("Music"), "True/True/False");
    EXPECT_EQ(Switch("Vibration"), std::make_pair(0.0f, true));
    EXPECT_FLOAT_EQ(audio.ListenerVolume(), 1) << "vibration leaves the volume alone";
    // Drops whatever the earlier clicks requested, so the check below sees just the PlayShake
    // call.
    haptics.ClearRequests();
    AudioManager::Instance()->PlayShake(HapticTypes::LightImpact);
    EXPECT_TRUE(haptics.Requests().empty()) << "no vibration without reopening anything";
    // Three clicks were made: the first and third sounded, the second fell in the muted stretch,
    // which gives 2.
    EXPECT_EQ(Plays("ClickBtnUI"), 2) << "the click that switched the sound back on came while it was off";
}

TEST_F(SetPanelTest, TheSwitchesShowTheStoredProfile) {
    // The first flag is stored on and the second off, which shows that the first alone does not
    // turn the sound switch on.
    SetPanel& panel = Open(Channel::CSJ, [](Prefs& p) { p.SetString("Music", "True/False/False"); });
    EXPECT_FALSE(panel.isCanPlayMusic) << "the sound switch shows the effects flag";
    EXPECT_FALSE(panel.isCanPlayVibrationBtn);
    EXPECT_EQ(Switch("Sound"), std::make_pair(0.0f, true));
    EXPECT_FLOAT_EQ(engine->Service<AudioService>().ListenerVolume(), 0);
}

TEST_F(SetPanelTest, TheChannelDecidesTheFeedbackAndServiceEntries) {
    struct Case {
        Channel channel;
        bool feedback, service;
    };
    // The cases cover either entry alone and neither, so the frame is measured with and without an
    // extra row.
    static const Case kCases[] = {{Channel::VIVO, true, false},
                                  {Channel::OPPO, false, true},
                                  {Channel::HuaWei, false, false},
                                  {Channel::CSJ, false, false}};
    for (const Case& c : kCases) {
        // Open builds the scene and starts the game again for each channel, so no case inherits
        // the previous one's layout.
        Open(c.channel);
        EXPECT_EQ(Shown("Frame/FeedbackBtn"), c.feedback) << EnumName(c.channel);
        EXPECT_EQ(Shown("Frame/ServiceEntry"), c.service) << EnumName(c.channel);
        ExpectTheFrameFitsItsRows(EnumName(c.channel));
    }
}

// Without pages of the SDK's own (the stand-in's), each button opens its page of the about
// panel over the settings, and its OK goes back to them.
TEST_F(SetPanelTest, ThePrivacyPolicyAndTheUserAgreementOpenTheAboutPanelsPages) {
    struct Case {
        const char* button;
        SthPanel::Page page;
        const char* title;
        const char* line;
    };
    static const Case kCases[] = {
        {"Frame/PrivacyBtn", SthPanel::Page::PrivacyPolicy, "Privacy Policy", "SetPanel: the privacy policy opens in the about panel"},
        {"Frame/AgreementBtn", SthPanel::Page::UserAgreement, "User Agreement", "SetPanel: the user agreement opens in the about panel"},
    };
    Open();
    // The panel is opened once for both cases, so the second also shows that the about panel can
    // be reused after its OK and switches to the other page.
    SthPanel& about = *At<SthPanel>("/UIRoot/SetPanel/SthPanel");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.button);
        // Without this, a line logged in an earlier case could satisfy the check below.
        logs.Clear();
        Click(c.button);
        EXPECT_TRUE(Shown("SthPanel/PageFrame"));
        EXPECT_FALSE(Shown("SthPanel/Frame")) << "the page, not the name and version";
        EXPECT_EQ(about.ShownPage(), c.page);
        EXPECT_EQ(engine->FindByPath("/UIRoot/SetPanel/SthPanel/PageFrame/Header/Title")->GetComponent<Text>()->GetText(), c.title);
        // Asks for a text of real length without tying the test to its wording.
        EXPECT_GT(engine->FindByPath("/UIRoot/SetPanel/SthPanel/PageFrame/Body")->GetComponent<Text>()->GetText().size(), 200u);
        EXPECT_TRUE(logs.Contains(c.line));
        Click("SthPanel/PageFrame/OkBtn");
        EXPECT_FALSE(Shown("SthPanel"));
        EXPECT_TRUE(Shown("Frame")) << "back on the settings";
    }
    EXPECT_EQ(Sdk().Count("ShowPrivacyPolicy") + Sdk().Count("ShowUserAgreement"), 0);
    // Two button presses, two questions: the SDK is asked at each press.
    EXPECT_EQ(Sdk().Count("HasOwnPages"), 2);
}

TEST_F(SetPanelTest, AnSdkWithPagesOfItsOwnShowsThem) {
    Open();
    // Set after the panel is already open, which works because the choice is made at the press and
    // not when the panel opens.
    Sdk().SetOwnPages(true);
    logs.Clear();
    Click("Frame/PrivacyBtn");
    Click("Frame/AgreementBtn");
    EXPECT_EQ(Sdk().Count("ShowPrivacyPolicy"), 1);
    EXPECT_EQ(Sdk().Count("ShowUserAgreement"), 1);
    EXPECT_FALSE(Shown("SthPanel"));
    EXPECT_TRUE(logs.Contains("SetPanel: the privacy policy opens on the publisher's page"));
    EXPECT_TRUE(logs.Contains("SetPanel: the user agreement opens on the publisher's page"));
}

TEST_F(SetPanelTest, TheFeedbackForm) {
    // The channel table above shows the feedback button on this channel, while the default one
    // hides it and the click would have nothing to press.
    Open(Channel::VIVO);

    EXPECT_FALSE(Shown("FeedbackPanel"));
    Click("Frame/FeedbackBtn");
    EXPECT_TRUE(Shown("FeedbackPanel"));
    Click("FeedbackPanel/Frame/SendBtn");
    EXPECT_FALSE(Shown("FeedbackPanel"));
    EXPECT_TRUE(Shown("Frame")) << "the settings stay open";
}

TEST_F(SetPanelTest, ClosingReleasesThePushViewHoldOfTheShowing) {
    Open();
    NativeAdManger& ads = *NativeAdManger::Instance();
    // The count goes from baseline to baseline + 1 on opening and back on closing. A hold left
    // behind would carry over into later showings.
    EXPECT_EQ(ads.closePushPanel, pushHoldsBefore + 1);
    EXPECT_TRUE(ads.isOpenYs) << "a native ad shows while the panel is open";

    Click("Frame/CloseBtn");
    EXPECT_FALSE(UIManager::Instance()->panelHaveShow("SetPanel"));
    EXPECT_EQ(ads.closePushPanel, pushHoldsBefore);
    EXPECT_FALSE(ads.isOpenYs);

    // Open and close again: one hold each time, never two.
    UIManager::Instance()->ShowHidePanel("SetPanel", true, 3);
    Frames(1);
    // A hold leaked by the first round, or one taken twice on reopening, would show here as
    // baseline + 2.
    EXPECT_EQ(ads.closePushPanel, pushHoldsBefore + 1);
    Click("Frame/CloseBtn");
    EXPECT_EQ(ads.closePushPanel, pushHoldsBefore);
}

}  // namespace
}  // namespace hoist
