// The ad facade on the SDK stand-in: rewarded videos, interstitials, banner, native ad and push
// view rules, the back key's exit panel, the toast, and the once-per-level analytics.
//
// Sections: [SECTION] Rewarded video, [SECTION] Interstitial,
//           [SECTION] Banner, native ad and push view, [SECTION] Exit panel, [SECTION] Toast,
//           [SECTION] Analytics, [SECTION] Life.

#include "ads/native_ad_manger.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ads/game_bridge.h"
#include "ads/sdk_event.h"
#include "platform/audio/audio.h"
#include "platform/host/host_messages.h"
#include "platform/engine/input_script.h"
#include "platform/host/publisher_sdk.h"
#include "platform/ui/ui.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/run_hoist.h"
#include "ui/ad_click_guard.h"
#include "ads/toast_text.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;
using CB = CallBackType;

// The real asset tree of the source checkout. The fixture copies what it needs from here into its
// scratch assets, so the tests run against the shipped facade template.
const fs::path kGameAssets = fs::path(HOIST_SOURCE_DIR) / "assets";
// These paths fit the scene written by Boot. In the shipped game the parent is /GameServices
// instead, as the headless run below uses.
constexpr const char* kFacade = "/Services/NativeAdManger";
constexpr const char* kExitPanel = "/Services/NativeAdManger/ExitPanel";
constexpr const char* kTips = "/Services/NativeAdManger/Tips";

// A panel that asks for rewarded videos through the facade's helper and counts its rewards.
class RewardProbe : public Component {
public:
    // Each probe has its own guard, so the click window applies per probe: two probes may ask in
    // the same frame, while one probe asking twice is refused.
    AdClickGuard guard;
    int grants = 0;
    CallBackType pendingWhileGranting = CallBackType::None;  ///< the bridge's kind inside the grant
    // The result says whether the guard accepted the click, not whether a video opened. A
    // placement that is not loaded still returns true.
    bool Ask(CallBackType kind = CallBackType::VedioGetSkin) {
        // The action is handed the owner instead of capturing it. The owner may be destroyed while
        // the video runs, and in that case the action is not called.
        return NativeAdManger::RequestReward(guard, *this, "skin_kwup", kind, [](RewardProbe& probe) {
            ++probe.grants;
            probe.pendingWhileGranting = GameBridge::Instance()->VedioBackType();
        });
    }
    static void Describe(Fields<RewardProbe>&) {}
};
HOIST_COMPONENT(RewardProbe)

// A boot scene with the profile, the bridge, the analytics hook and the facade made from the
// game's own template; a "Panel" object owns the test's event listeners.
class NativeAdMangerTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PublisherSdk::UseStandIn();
        fs::create_directories(assets / "Resources/Prefab/common");
        fs::copy_file(kGameAssets / "Resources/Prefab/common/NativeAdManger.json",
                      assets / "Resources/Prefab/common/NativeAdManger.json");
        // The debug panel is a child template of the facade.
        fs::create_directories(assets / "Resources/Prefab/Panel");
        fs::copy_file(kGameAssets / "Resources/Prefab/Panel/GMPanel.json", assets / "Resources/Prefab/Panel/GMPanel.json");
        fs::copy(kGameAssets / "Resources/UI", assets / "Resources/UI", fs::copy_options::recursive);
    }
    void TearDown() override {
        EngineTest::TearDown();
        PublisherSdk::UseStandIn();
    }

    // Makes the whole scene anew, so a test looping over cases calls it per case and must take its
    // references again. It runs one frame itself, which means that the first frame an input script
    // can still reach is frame 2.
    NativeAdManger& Boot(Channel channel = Channel::CSJ, GameState state = GameState::MENU) {
        Scene("Boot", R"({"objects": [
            {"name": "Services", "children": [
              {"name": "GameData", "components": [{"type": "GameData"}]},
              {"name": "GameBridge", "components": [{"type": "GameBridge", "sDK_Event": "/Services/SDK_Event"}]},
              {"name": "SDK_Event", "components": [{"type": "SDK_Event"}]},
              {"template": "Prefab/common/NativeAdManger", "name": "NativeAdManger"}]},
            {"name": "Panel"}]})");
        Start();
        EXPECT_TRUE(engine->LoadSceneNow(0));
        // The channel and the game state are static and survive an engine, so they are written on
        // each Boot. Otherwise the values of the previous case would decide the banner rules.
        GlobalDate::gameChannel = channel;
        GlobalDate::gameState = state;
        GameBridge::CallBackEvent.Add([this](CB type, std::string) { events.push_back(type); },
                                      engine->FindByPath("/Panel"));
        Frames(1);
        NativeAdManger* facade = NativeAdManger::Instance();
        EXPECT_NE(facade, nullptr);
        // Instance() can also create a facade when it finds none. This makes sure that the one
        // under test is the one placed by the scene.
        EXPECT_EQ(facade, engine->FindByPath(kFacade)->GetComponent<NativeAdManger>());
        return *facade;
    }
    // The state belongs to the current engine, so its call list starts empty after each Boot. That
    // is why the looping tests can expect absolute counts.
    SdkStandInState& Sdk() { return SdkStandIn::State(*engine); }
    // Without a name, calls of `op` are counted whatever their placement or level.
    int Count(const std::string& op, const std::string& name = {}) { return Sdk().Count(op, name); }
    GameObject* Obj(const std::string& path) { return engine->FindByPath(path); }
    /// Runs an input script's events on their frames from now on.
    void Script(const std::string& text) {
        std::vector<std::string> errors;
        script = InputScript::Parse(text, "ads.jsonl", errors);
        ASSERT_TRUE(script) << (errors.empty() ? "" : errors[0]);
        // The parsed script is a fixture member because this callback reads it on later frames,
        // long after the helper has returned. An event that cannot be applied, such as a click on
        // a missing object, fails the test instead of passing unnoticed.
        engine->beforeFrame = [this](Engine& e) {
            for (const auto& err : script->ApplyFrame(e, e.time().frameCount)) ADD_FAILURE() << err;
        };
    }
    /// Toasts on screen: the active copies beside the template.
    std::vector<GameObject*> Toasts() {
        std::vector<GameObject*> out;
        Transform& tips = Obj(kTips)->transform();
        for (int i = 0; i < tips.ChildCount(); ++i) {
            GameObject& child = tips.GetChild(i)->gameObject();
            // The hidden template is a child of the same parent and is skipped by the active
            // check. A faded toast can still be listed as a child while its destruction is
            // pending, so it is skipped too.
            if (child.ActiveSelf() && !child.IsDestroyPending()) out.push_back(&child);
        }
        return out;
    }
    static std::string ToastText(GameObject* toast) {
        return toast->transform().Find("tip_txt")->gameObject().GetComponent<Text>()->GetText();
    }
    // Turns seconds into frames at 60 per second, rounding to the nearest: 0.1 s gives 6 frames
    // and 0.6 s gives 36. The added half keeps a product that lands just under a whole number from
    // losing a frame.
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

    /// A new object carrying a reward probe.
    RewardProbe& Probe(const std::string& name) {
        return *engine->CreateObject(name)->AddComponent<RewardProbe>();
    }
    /// The host's pair of completion messages for a watched video.
    static void HostReportsWatched() {
        HostMessages::Deliver("GameBridge", "VedioComplete", "0");
        HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    }
    int Rewards(CB kind) const { return static_cast<int>(std::count(events.begin(), events.end(), kind)); }

    std::vector<CB> events;
    std::optional<InputScript> script;
};

// [SECTION] Rewarded video

TEST_F(NativeAdMangerTest, RewardedVideoGrantsOnlyWhenWatched) {
    struct Case {
        const char* name;
        bool ready;
        std::optional<int> result;  // the code the video ends with (default: 0)
        int rewards;
        const char* toast;  // "" for none
    };
    static const Case kCases[] = {
        {"watched", true, std::nullopt, 1, ""},
        {"not loaded", false, std::nullopt, 0, "视频广告未加载完成，请稍后再试！"},
        {"closed early", true, AdResult::kFailed, 0, "视频广告未观看完整！"},
        {"lost on the way", true, AdResult::kNotReady, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        NativeAdManger& ads = Boot();
        Sdk().SetReady("pass_kwup", c.ready);
        if (c.result) Sdk().SetNextResult(*c.result);
        int rewards = 0;
        logs.Clear();
        ads.OpenAd("pass_kwup", [&] { ++rewards; });
        EXPECT_EQ(rewards, 0) << "the reward comes with the SDK's answer, not inside OpenAd";
        EXPECT_EQ(Count("Open", "pass_kwup"), c.ready ? 1 : 0);
        // The exposure line is logged for both outcomes, with the readiness appended to the
        // placement name. The ad_video_ready event below is sent only when the answer was yes.
        EXPECT_TRUE(logs.Contains(std::string("<color=#21FF16><b>广告曝光:: </b></color>pass_kwup") +
                                  (c.ready ? "True" : "False")));
        EXPECT_EQ(Sdk().CallsOf("SendEvent", "ad_video_ready").size(), c.ready ? 1u : 0u);
        Frames(2);
        EXPECT_EQ(rewards, c.rewards);
        if (*c.toast) {
            ASSERT_EQ(Toasts().size(), 1u);
            // The code and the log use the Chinese text as the key, and the translation happens
            // when the toast is drawn. So checks on the log look for Chinese even in an English
            // game.
            EXPECT_EQ(ToastText(Toasts()[0]), ToastInLanguage(c.toast, false)) << "an English game";
        } else {
            EXPECT_TRUE(Toasts().empty());
        }
    }
}

// Asking is itself reported: IsAdReady sends ad_video_ready for a placement that is ready and
// nothing for one that is not, so extra calls to it would change the analytics.
TEST_F(NativeAdMangerTest, ReadinessChecksReportTheReadyPlacement) {
    NativeAdManger& ads = Boot();
    Sdk().SetReady("gift_kwup", false);
    EXPECT_TRUE(ads.IsAdReady("buff_kwup"));
    EXPECT_FALSE(ads.IsAdReady("gift_kwup"));
    auto sent = Sdk().CallsOf("SendEvent", "ad_video_ready");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].attributes, (EventAttributes{{"ad_pos", "buff_kwup"}}));
}

TEST_F(NativeAdMangerTest, ARewardIsGrantedOnceWhateverRouteComesFirst) {
    // The host's pair of messages first: the bridge grants through its event, the SDK's answer
    // afterwards finds the request granted.
    NativeAdManger& ads = Boot();
    int rewards = 0;
    ads.OpenAd("skin_kwup", [&] { ++rewards; }, CB::VedioGetSkin);
    // Messages and the SDK's answer are both due on the next frame, and the messages are handled
    // first. The pair closes the request, so the action given to OpenAd is not run.
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    HostMessages::Deliver("GameBridge", "VedioComplete", "1");
    Frames(3);
    EXPECT_EQ(events, (std::vector<CB>{CB::ClothADS, CB::VedioClosed, CB::VedioGetSkin}));
    EXPECT_EQ(rewards, 0);

    // The SDK's answer first: the action pays, the messages after it grant nothing.
    events.clear();
    ads.OpenAd("skin_kwup", [&] { ++rewards; }, CB::VedioGetSkin);
    // One frame lets the SDK's answer claim the request before the messages are delivered. The
    // closing events are still raised afterwards, because they report the video and not the
    // reward.
    Frames(1);
    EXPECT_EQ(rewards, 1);
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    HostMessages::Deliver("GameBridge", "VedioComplete", "1");
    Frames(2);
    EXPECT_EQ(events, (std::vector<CB>{CB::ClothADS, CB::VedioClosed}));
    EXPECT_EQ(rewards, 1);
}

// RequestReward joins the click guard, the bridge's request and the SDK's answer for a panel. The
// three parts below take the SDK's answer first, the host's messages first, and a request with no
// kind.
TEST_F(NativeAdMangerTest, ThePanelRewardHelperGrantsOncePerRequest) {
    Boot();
    GameBridge* bridge = GameBridge::Instance();
    RewardProbe& probe = Probe("Probe");

    // The SDK's answer grants, with the kind pending on the bridge, used up afterwards; the host's
    // messages and a second pair of them after it grant nothing.
    ASSERT_TRUE(probe.Ask());
    EXPECT_EQ(probe.grants, 0) << "the reward comes with the SDK's answer";
    Frames(1);
    EXPECT_EQ(probe.grants, 1);
    // The kind is pending only while the action runs, so code called from the action can read it.
    // Afterwards it is consumed and cannot be replayed.
    EXPECT_EQ(probe.pendingWhileGranting, CB::VedioGetSkin);
    EXPECT_EQ(bridge->VedioBackType(), CB::None);
    for (int pair = 0; pair < 2; ++pair) HostReportsWatched();
    Frames(2);
    EXPECT_EQ(probe.grants, 1);
    EXPECT_EQ(Rewards(CB::VedioGetSkin), 0);

    // The host's messages first: the kind reaches the panels through the bridge's event once,
    // and the SDK's answer after them runs no action.
    Seconds(2);  // past the click window
    ASSERT_TRUE(probe.Ask());
    HostReportsWatched();
    Frames(2);
    EXPECT_EQ(Rewards(CB::VedioGetSkin), 1);
    EXPECT_EQ(probe.grants, 1);

    // Without a kind only the SDK's answer can pay.
    Seconds(2);
    events.clear();
    // With no kind the host's pair has nothing to raise, and it must not use up the request
    // either: the SDK's answer still pays, taking the total from 1 to 2.
    ASSERT_TRUE(probe.Ask(CB::None));
    HostReportsWatched();
    Frames(2);
    EXPECT_EQ(probe.grants, 2);
    EXPECT_EQ(events, (std::vector<CB>{}));
}

TEST_F(NativeAdMangerTest, ThePanelRewardHelperPaysOnlyTheOwnerOfTheOpenRequest) {
    Boot();
    RewardProbe& first = Probe("First");
    RewardProbe& second = Probe("Second");
    // A request superseded by another panel's gets nothing when its answer comes late.
    ASSERT_TRUE(first.Ask());
    // Both videos open, but the second request replaces the first as the open one. The first
    // answer then fails to claim its id and only the second probe is paid.
    ASSERT_TRUE(second.Ask());
    Frames(2);
    EXPECT_EQ(Count("Open", "skin_kwup"), 2);
    EXPECT_EQ(first.grants, 0);
    EXPECT_EQ(second.grants, 1);

    // A panel that went while its video ran is not paid, and nothing breaks.
    logs.Clear();
    RewardProbe& gone = Probe("Gone");
    ASSERT_TRUE(gone.Ask());
    // Destroyed at once, while the answer is still on its way. `gone` must not be touched after
    // this line, which is why the check below sums the other two probes.
    engine->DestroyImmediate(engine->FindByPath("/Gone"));
    Frames(2);
    EXPECT_EQ(first.grants + second.grants, 1);
    EXPECT_FALSE(logs.Contains(LogLevel::Error, ""));
}

TEST_F(NativeAdMangerTest, ThePanelRewardHelperTakesTheClickThroughTheGuard) {
    Boot();
    RewardProbe& probe = Probe("Probe");
    ASSERT_TRUE(probe.Ask());
    // False means that the guard took the click away: no request is begun and no second video
    // opens, so the first request stays open and is still paid.
    EXPECT_FALSE(probe.Ask()) << "a second click within the window";
    EXPECT_TRUE(logs.Contains("toast: 操作过于频繁"));
    Frames(2);
    EXPECT_EQ(Count("Open", "skin_kwup"), 1);
    EXPECT_EQ(probe.grants, 1);

    // Not loaded: the facade's toast, no request, no reward.
    Seconds(2);
    Sdk().SetReady("skin_kwup", false);
    EXPECT_TRUE(probe.Ask());
    Frames(2);
    EXPECT_EQ(Count("Open", "skin_kwup"), 1);
    EXPECT_EQ(probe.grants, 1);
    EXPECT_TRUE(logs.Contains("toast: 视频广告未加载完成，请稍后再试！"));
}

TEST_F(NativeAdMangerTest, AWatchedVideoSetsTheVolumeFromTheSoundSwitch) {
    NativeAdManger& ads = Boot();
    GameData::Instance()->SetIsCanPlaySounEffect(false);
    // The volume starts at 1 with the sound switch off, so the 0 read afterwards can only come
    // from the video's end applying the switch.
    engine->Service<AudioService>().SetListenerVolume(1);
    ads.OpenAd("buff_kwup", [] {});
    Frames(1);
    EXPECT_EQ(engine->Service<AudioService>().ListenerVolume(), 0.0f);
}

TEST_F(NativeAdMangerTest, ASecondButtonPressWithinTheWindowShowsTheTooOftenToast) {
    Boot();
    AdClickGuard guard;
    EXPECT_TRUE(guard.TryClick());
    // One second is still inside the click window, while the two seconds waited in the tests above
    // are past it.
    Seconds(1.0);
    EXPECT_FALSE(guard.TryClick());
    ASSERT_EQ(Toasts().size(), 1u);
    EXPECT_EQ(ToastText(Toasts()[0]), "Too many taps, try again in a moment") << "an English game";
    EXPECT_TRUE(logs.Contains("toast: 操作过于频繁"));
}

// [SECTION] Interstitial

TEST_F(NativeAdMangerTest, ARequestWhileOneIsInProgressIsRefusedAndClearsTheFlag) {
    NativeAdManger& ads = Boot();
    GameData::Instance()->SetLevelID(7);
    std::vector<int> done;
    ads.OpenPlaqueAd("level_win", [&] { done.push_back(1); }, true);
    EXPECT_TRUE(ads.showPlaqueAd);
    EXPECT_TRUE(logs.Contains("<color=#21FF16><b>打开插屏:: </b></color>level_win  7"));
    ads.OpenPlaqueAd("level_fail", [&] { done.push_back(2); }, true);
    EXPECT_EQ(done, (std::vector<int>{2})) << "the refused caller goes on at once";
    EXPECT_FALSE(ads.showPlaqueAd);
    EXPECT_TRUE(logs.Contains("当前插屏，不显示"));
    ads.OpenPlaqueAd("level_fail", [&] { done.push_back(3); }, true);
    EXPECT_EQ(Count("Open", "level_win"), 1);
    EXPECT_EQ(Count("Open", "level_fail"), 1) << "the third request opens while the first is up";
    // The level id stored in the profile is what the SDK's level rule is asked with.
    EXPECT_EQ(Sdk().CallsOf("CanOpenInterstitial")[0].level, 7);

    Frames(1);
    // The refused caller ran inside OpenPlaqueAd. The two that opened are called when they close
    // on the next frame, in the order in which they opened: 2, then 1, then 3.
    EXPECT_EQ(done, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(logs.Count("关闭 插屏"), 2);
    EXPECT_FALSE(ads.showPlaqueAd);
}

// With stage control and a rule that says no, the caller goes on inside the call and nothing
// opens. Without stage control the rule is not applied, so the ad opens and the caller goes on a
// frame later. Either way the callback runs exactly once.
TEST_F(NativeAdMangerTest, TheLevelRuleGatesStageControlledInterstitialsOnly) {
    struct Case {
        bool stageControl;
        bool opens;
    };
    static const Case kCases[] = {{true, false}, {false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stageControl);
        NativeAdManger& ads = Boot();
        Sdk().SetInterstitialAllowed("exit_game", false);
        int done = 0;
        ads.OpenPlaqueAd("exit_game", [&] { ++done; }, c.stageControl);
        EXPECT_EQ(done, c.opens ? 0 : 1);
        EXPECT_EQ(Count("Open", "exit_game"), c.opens ? 1 : 0);
        Frames(1);
        EXPECT_EQ(done, 1);
    }
}

// Callers put the next game step in the callback, so it has to run even when the ad never appears.
// The closing log line is kept for ads that were really shown, and the flag is cleared so that the
// next request is not refused.
TEST_F(NativeAdMangerTest, AnInterstitialThatDoesNotComeStillLetsTheCallerGoOn) {
    NativeAdManger& ads = Boot();
    Sdk().SetReady("level_fail", false);
    int done = 0;
    ads.OpenPlaqueAd("level_fail", [&] { ++done; }, true);
    Frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(logs.Contains("关闭 插屏"));
    EXPECT_FALSE(ads.showPlaqueAd);
}

// [SECTION] Banner, native ad and push view

TEST_F(NativeAdMangerTest, PushViewIsShownAgainWhenTheLastHolderReleasesIt) {
    NativeAdManger& ads = Boot();
    ads.ClosePushView();
    ads.ClosePushView();
    EXPECT_EQ(Count("Close", "mini_video"), 1);
    ads.OpenPushView();
    EXPECT_EQ(Count("ShowWhenReady", "mini_video"), 0) << "one holder remains";
    ads.OpenPushView();
    ASSERT_EQ(Count("ShowWhenReady", "mini_video"), 1);
    EXPECT_EQ(ads.closePushPanel, 0);
    // The view is drawn by the SDK over the game, so it is given the on-screen rectangle of the
    // m_push placeholder.
    Rect drawn = Sdk().CallsOf("ShowWhenReady", "mini_video")[0].rect;
    Rect area = RectTransform::Of(&Obj(std::string(kFacade) + "/m_push")->transform())->ScreenRect();
    EXPECT_EQ(drawn.x, area.x);
    EXPECT_EQ(drawn.width, area.width);
    EXPECT_GT(drawn.width, 0);

    ads.OpenPushView();  // a release without a hold shows it too
    EXPECT_EQ(Count("ShowWhenReady", "mini_video"), 2);
    EXPECT_EQ(ads.closePushPanel, 0);
}

TEST_F(NativeAdMangerTest, BannerAndNativeAdFollowTheChannel) {
    struct Case {
        Channel channel;
        GameState state;
        int bannerOpensFromTwoCalls;
        int bannerClosesByNativeAd;
        int bannerOpensAfterNativeAd;
    };
    // On HuaWei the second OpenBanner is swallowed and the native ad leaves the banner alone. On
    // the other rows the native ad closes the banner, and it comes back in MENU and SHOP but not
    // in the PLAY row.
    static const Case kCases[] = {
        {Channel::HuaWei, GameState::MENU, 1, 0, 0},
        {Channel::VIVO, GameState::MENU, 2, 1, 1},
        {Channel::VIVO, GameState::SHOP, 2, 1, 1},
        {Channel::OPPO, GameState::PLAY, 2, 1, 0},
    };
    for (const Case& c : kCases) {
        // Puts channel and state into one number for the failure message, since VIVO occurs twice.
        SCOPED_TRACE(static_cast<int>(c.channel) * 10 + static_cast<int>(c.state));
        NativeAdManger& ads = Boot(c.channel, c.state);
        ads.OpenBanner();
        ads.OpenBanner();
        EXPECT_EQ(Count("Open", "banner"), c.bannerOpensFromTwoCalls);
        EXPECT_TRUE(GlobalDate::isOpenBanner);

        ads.OpenNativeAd(2.0f);
        EXPECT_EQ(Count("ShowWhenReady", "load_msg"), 0) << "not before the end of the frame";
        Frames(1);
        EXPECT_EQ(Count("ShowWhenReady", "load_msg"), 1);
        EXPECT_TRUE(ads.isOpenYs);
        EXPECT_EQ(Count("Close", "banner"), c.bannerClosesByNativeAd);

        ads.CloseNativeAd();
        EXPECT_FALSE(ads.isOpenYs);
        EXPECT_EQ(Count("Close", "load_msg"), 1);
        // The count runs on from the two calls at the top, so for VIVO it is 2 + 1 = 3, and for
        // OPPO during play it stays at 2.
        EXPECT_EQ(Count("Open", "banner"), c.bannerOpensFromTwoCalls + c.bannerOpensAfterNativeAd);
    }
}

// The banner is given up only for a native ad that is really drawn. With none ready, closing the
// banner would leave an empty place on the screen.
TEST_F(NativeAdMangerTest, ANativeAdThatIsNotReadyIsNotDrawn) {
    NativeAdManger& ads = Boot(Channel::VIVO);
    Sdk().SetReady("load_msg", false);
    ads.OpenNativeAdDealy();
    Frames(1);
    EXPECT_EQ(Count("ShowWhenReady", "load_msg"), 0);
    EXPECT_FALSE(ads.isOpenYs);
    EXPECT_EQ(Count("Close", "banner"), 0);
}

// [SECTION] Exit panel

TEST_F(NativeAdMangerTest, BackKeyOnTheMenuPausesAndClosingRestores) {
    NativeAdManger& ads = Boot();
    ads.OpenBanner();
    // Boot has already run frame 1, so the two frames below reach frame 3 and the next two reach
    // frame 5.
    Script(R"({"frame": 3, "back": true})"
           "\n"
           R"({"frame": 5, "back": true})"
           "\n"
           R"({"frame": 8, "click": "/Services/NativeAdManger/ExitPanel/Frame/StayBtn"})");
    Frames(2);  // frame 3
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    EXPECT_TRUE(Obj(kExitPanel)->ActiveSelf());
    EXPECT_TRUE(logs.Contains("---Not SupportExit"));
    // Opening the panel takes one hold on the push view and closing it releases that hold. The
    // pair must stay balanced, or the view would remain hidden after the panel has gone.
    EXPECT_EQ(ads.closePushPanel, 1);
    EXPECT_EQ(Count("Close", "mini_video"), 1);
    EXPECT_EQ(Count("Open", "exit_game"), 1);
    EXPECT_EQ(Count("ShowWhenReady", "load_msg"), 1) << "the native ad comes at the end of the frame";
    EXPECT_EQ(Count("Close", "banner"), 1);

    Frames(2);  // frame 5: the panel is up already
    // A second back key must not open the panel again: it would take a second hold and would save
    // the paused speed 0 as the speed to return to.
    EXPECT_EQ(logs.Count("---Not SupportExit"), 1);
    EXPECT_EQ(Count("Open", "exit_game"), 1);

    Frames(4);  // the click on "continue" lands on frame 9
    EXPECT_EQ(engine->time().timeScale, 1.0f);
    EXPECT_FALSE(Obj(kExitPanel)->ActiveSelf());
    // -1 marks that no speed is saved. 0 could not serve as the mark, being a real value of
    // timeScale.
    EXPECT_EQ(ads.m_timeScale, -1.0f);
    EXPECT_EQ(ads.closePushPanel, 0);
    EXPECT_EQ(Count("ShowWhenReady", "mini_video"), 1);
    EXPECT_EQ(Count("Close", "load_msg"), 1);
    EXPECT_EQ(Count("Open", "banner"), 2) << "back on the menu the banner returns";
    EXPECT_FALSE(engine->QuitRequested());
}

TEST_F(NativeAdMangerTest, BackKeyDuringPlayLeavesThePushViewAlone) {
    NativeAdManger& ads = Boot(Channel::CSJ, GameState::PLAY);
    // Half speed tells restoring apart from resetting: a close that simply wrote 1 would fail the
    // check below.
    engine->time().timeScale = 0.5f;
    Script(R"({"frame": 2, "back": true})");
    Frames(1);
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    EXPECT_EQ(ads.closePushPanel, 0);
    ads.OnCloseExit();
    EXPECT_EQ(engine->time().timeScale, 0.5f) << "the speed from before the pause";
    // No hold was taken during play, so closing must not release one either. A release at count 0
    // would show the view in the middle of a level.
    EXPECT_EQ(Count("ShowWhenReady", "mini_video"), 0);
}

// When the SDK supports its own exit dialog, the facade only opens that. Its own panel stays
// hidden and time is not stopped, so there is nothing to restore later.
TEST_F(NativeAdMangerTest, TheSdksOwnExitDialogTakesTheBackKey) {
    Boot();
    Script(R"({"frame": 2, "sdk": {"exitDialog": true}})"
           "\n"
           R"({"frame": 2, "back": true})");
    Frames(1);
    EXPECT_TRUE(logs.Contains("---IsSupportExit"));
    EXPECT_EQ(Count("OpenExitDialog"), 1);
    EXPECT_FALSE(Obj(kExitPanel)->ActiveSelf());
    EXPECT_EQ(engine->time().timeScale, 1.0f);
}

TEST_F(NativeAdMangerTest, QuitButtonEndsTheRunWithStatusZero) {
    Boot();
    Script(R"({"frame": 2, "back": true})"
           "\n"
           R"({"frame": 4, "click": "/Services/NativeAdManger/ExitPanel/Frame/QuitBtn"})");
    // Frame 4 is where the click starts, and as in the menu test it takes effect one frame later,
    // so quitting is not yet requested here.
    Frames(3);
    EXPECT_FALSE(engine->QuitRequested());
    Frames(2);
    ASSERT_TRUE(engine->QuitRequested());
    // QuitRequested holds the exit status once quitting is asked for, so having a value and having
    // the value 0 are two separate checks.
    EXPECT_EQ(*engine->QuitRequested(), 0);
}

// Runs the real program with the shipped services. The click scheduled for frame 25 takes effect
// on frame 26, so the exit line reports 26 frames out of the 400 allowed.
TEST_F(NativeAdMangerTest, TheHeadlessRunStopsWhenThePlayerQuits) {
    fs::path dir = test::MakeScratchDir("quit");
    test::WriteFile(dir / "quit.jsonl",
                    "{\"frame\": 20, \"back\": true}\n"
                    "{\"frame\": 25, \"click\": \"/GameServices/NativeAdManger/ExitPanel/Frame/QuitBtn\"}\n");
    auto run = test::RunHoist("--headless --scene Scene_1 --lang en --frames 400 --data-dir " + (dir / "data").string() +
                              " --input " + (dir / "quit.jsonl").string());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::string exitLine = test::ExitLine(run.out);
    ASSERT_FALSE(exitLine.empty()) << run.out;
    EXPECT_NE(exitLine.find("\"frames\":26"), std::string::npos) << exitLine;
}

// [SECTION] Toast

TEST_F(NativeAdMangerTest, TheSameTextWithinAThirdOfASecondShowsOneToast) {
    NativeAdManger& ads = Boot();
    ads.PopTip("视频广告未观看完整！");
    ads.PopTip("视频广告未观看完整！");
    EXPECT_EQ(Toasts().size(), 1u);
    ads.PopTip("操作过于频繁");
    EXPECT_EQ(Toasts().size(), 2u) << "another text is another toast";
    Seconds(0.1);
    ads.PopTip("操作过于频繁");
    EXPECT_EQ(Toasts().size(), 2u);
    // The window runs from the last toast shown, not from the last refused call. Here 0.4 s have
    // passed since the toast, but only 0.3 s since the refused one, which would still be too soon
    // if a refusal restarted the window.
    Seconds(0.3);
    ads.PopTip("操作过于频繁");
    EXPECT_EQ(Toasts().size(), 3u) << "0.4 s later it shows again";
    // Three calls were made with this text and one was refused. A refused toast is not logged
    // either.
    EXPECT_EQ(logs.Count("toast: 操作过于频繁"), 2);
    EXPECT_FALSE(Obj(std::string(kTips) + "/p_tip")->ActiveSelf()) << "the template stays hidden";
}

TEST_F(NativeAdMangerTest, AToastRisesFadesAndGoesOnRealTimeWhilePaused) {
    NativeAdManger& ads = Boot();
    // With time stopped, anything driven by scaled time would stay at its start. The exit panel
    // pauses the game this way, and toasts still have to come and go over it.
    engine->time().timeScale = 0;
    ads.PopTip("暂停中");
    ASSERT_EQ(Toasts().size(), 1u);
    GameObject* toast = Toasts()[0];
    auto* rect = RectTransform::Of(&toast->transform());
    Image* image = toast->GetComponent<Image>();
    float alpha = image->Alpha();
    Seconds(0.6);
    // The first stage has ended by 0.6 s: the toast has risen to 150 at full opacity. At 1.2 s it
    // is between 150 and 350 and partly faded, and by 1.7 s it has been removed.
    EXPECT_NEAR(rect->AnchoredPosition().y, 150, 0.01);
    EXPECT_FLOAT_EQ(image->Alpha(), alpha);
    Seconds(0.6);  // 1.2 s: rising on and fading
    EXPECT_GT(rect->AnchoredPosition().y, 150);
    EXPECT_LT(rect->AnchoredPosition().y, 350);
    EXPECT_LT(image->Alpha(), alpha);
    EXPECT_GT(image->Alpha(), 0.3f);
    Seconds(0.5);  // 1.7 s: gone
    // The toast object is gone by now, so the pointers taken above must not be used from here on.
    EXPECT_TRUE(Toasts().empty());
}

// [SECTION] Analytics

TEST_F(NativeAdMangerTest, StartingALevelIsReportedOnceInRisingOrder) {
    NativeAdManger& ads = Boot();
    ads.StartGameInfoTj(1);
    auto sent = Sdk().CallsOf("SendEvent", "self_Start");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].attributes, (EventAttributes{{"level", "1"}, {"start", "1"}}));
    ASSERT_EQ(Count("LevelStarted", "1"), 1);
    EXPECT_TRUE(logs.Contains("<color=#00C1FF><b>StartGameInfoTj 统计：</b></color>\n <color=#00C1FF><b>level:</b></color>1"));
    EXPECT_TRUE(logs.Contains("<color=#00C1FF><b>进入关卡: L_</b></color>1"));
    EXPECT_EQ(engine->prefs().GetInt("levelEnter"), 1);

    ads.StartGameInfoTj(1);
    EXPECT_EQ(Count("SendEvent", "self_Start"), 2) << "the start event itself goes every time";
    EXPECT_EQ(Count("LevelStarted"), 1);
    EXPECT_TRUE(logs.Contains("<color=#00C1FF><b>重复进入关卡 不统计： </b></color>1"));
    // The level report comes after the start event.
    const auto& calls = Sdk().Calls();
    // Gives the index of the first call of a kind. The counts checked above prove that both kinds
    // are present, so the -1 for a missing one does not come into the comparison.
    auto at = [&](const char* op) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].op == op) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("SendEvent"), at("LevelStarted"));
}

// The last argument is the result, 1 for a win and 0 for a failure. Level reports go by the stored
// marks: after the first failure and the win, levelFail and levelFinish are both 5, so further
// results for level 5 or for level 3 add nothing.
TEST_F(NativeAdMangerTest, AFinishedLevelsFailuresAreNoLongerReported) {
    NativeAdManger& ads = Boot();
    ads.GameInfoTj(5, 0, 0);
    ads.GameInfoTj(5, 0, 0);
    EXPECT_EQ(Count("LevelFailed", "5"), 1);
    EXPECT_TRUE(logs.Contains("<color=#00C1FF><b>重复关卡失败 不统计：</b></color>5"));
    ads.GameInfoTj(5, 0, 1);
    EXPECT_EQ(Count("LevelFinished", "5"), 1);
    EXPECT_EQ(Sdk().CallsOf("LevelFinished")[0].attributes, (EventAttributes{{"reason", ""}}));
    EXPECT_EQ(engine->prefs().GetInt("levelFinish"), 5);
    EXPECT_EQ(engine->prefs().GetInt("levelFail"), 5);
    ads.GameInfoTj(5, 0, 0);
    ads.GameInfoTj(5, 0, 1);
    ads.GameInfoTj(3, 0, 0);  // replaying an older level
    EXPECT_EQ(Count("LevelFailed"), 1);
    EXPECT_EQ(Count("LevelFinished"), 1);
    EXPECT_TRUE(logs.Contains("<color=#00C1FF><b>重复完成关卡 不统计：</b></color>5"));
    EXPECT_TRUE(logs.Contains("<color=#00C1FF><b>完成关卡: L_</b></color>5"));
    EXPECT_TRUE(logs.Contains("<color=#00C1FF><b>失败关卡: L_</b></color>5"));

    auto inGame = Sdk().CallsOf("SendEvent", "self_InGame");
    // The in-game event is not filtered by the marks: all six calls send one. Index 2 is the first
    // win, the third call.
    ASSERT_EQ(inGame.size(), 6u);
    EXPECT_EQ(inGame[2].attributes, (EventAttributes{{"level", "5"}, {"again", "0"}, {"result", "1"}}));
    EXPECT_TRUE(logs.Contains("<color=#00C1FF><b>GameInfoTj 统计：</b></color>\n <color=#00C1FF><b>level:</b></color>5"
                              "\n <color=#00C1FF><b>_result:</b></color>1\n <color=#00C1FF><b>again:</b></color>0"));
}

TEST_F(NativeAdMangerTest, LoadingAndMenuEventsCountTheMenuShowings) {
    NativeAdManger& ads = Boot();
    ads.ShowLoadingTj();
    ads.ShowgameMenu();
    ads.ShowgameMenu();
    EXPECT_EQ(Count("SendEvent", "app_loading_show"), 1);
    EXPECT_EQ(Count("SendEvent", "app_home_show"), 2);
    // The number of menu showings is kept in the preferences as well as sent, so it can go on
    // counting across runs.
    EXPECT_EQ(engine->prefs().GetInt("ShowgameMenu"), 2);
}

TEST_F(NativeAdMangerTest, TheCountersReadAndWriteTheStore) {
    NativeAdManger& ads = Boot();
    engine->prefs().SetInt("levelEnter", 9);
    EXPECT_EQ(ads.GetTjEnterLevel(), 9);
    ads.SetTjFinishLevel(4);
    ads.SetTjFailLevel(6);
    EXPECT_EQ(engine->prefs().GetInt("levelFinish"), 4);
    EXPECT_EQ(ads.GetTjFailLevel(), 6);
    // The level must be strictly above the stored mark: with 9 stored, 9 is not reported and 10
    // is.
    ads.LevelEnterStat(9);
    EXPECT_EQ(Count("LevelStarted"), 0);
    ads.LevelEnterStat(10);
    EXPECT_EQ(Count("LevelStarted", "10"), 1);
}

// [SECTION] Life

TEST_F(NativeAdMangerTest, TheFacadeIsTheGamesToastWhileItLives) {
    Boot();
    ASSERT_TRUE(AdClickGuard::popTip);
    AdClickGuard::PopTip("from a panel");
    ASSERT_EQ(Toasts().size(), 1u);
    EXPECT_EQ(ToastText(Toasts()[0]), "from a panel");
    engine.reset();
    EXPECT_FALSE(AdClickGuard::popTip);
}

TEST_F(NativeAdMangerTest, ItSurvivesSceneLoadsAndASecondOneRemovesItself) {
    Scene("Loading", R"({"objects": [{"template": "Prefab/common/NativeAdManger", "name": "Copy"}]})");
    NativeAdManger& ads = Boot();
    engine->LoadScene(1);
    Frames(2);
    EXPECT_EQ(NativeAdManger::Instance(), &ads);
    // Unlike the bridge's copy, the second facade takes its whole object with it, so its panels
    // and toast parent do not remain in the scene.
    EXPECT_EQ(Obj("/Copy"), nullptr);
    ads.PopTip("still here");
    EXPECT_EQ(Toasts().size(), 1u);
}

// A scene started on its own may have no facade. Instance() then builds one from the template, and
// it has to outlive the next scene load just as a placed one does.
TEST_F(NativeAdMangerTest, InstanceMakesOneFromItsTemplateWhenNoSceneHasOne) {
    Scene("Boot", R"({"objects": [{"name": "Empty"}]})");
    Start();
    ASSERT_TRUE(engine->LoadSceneNow(0));
    NativeAdManger* ads = NativeAdManger::Instance();
    ASSERT_NE(ads, nullptr);
    // These references are filled in by the template. A facade made as a bare component would have
    // neither.
    EXPECT_TRUE(ads->exitPanel);
    EXPECT_TRUE(ads->p_tip);
    engine->LoadScene(1);
    Frames(2);
    EXPECT_EQ(NativeAdManger::Instance(), ads);
}

TEST_F(NativeAdMangerTest, TheShippedServicesCarryTheFacadeAndTheAnalyticsHook) {
    test::WriteFile(assets / "project.json", R"({"scenes": ["Boot"]})");
    EngineOptions options;
    // Points at the shipped assets instead of the scratch copy, so broken references in the real
    // template are caught. The preferences are kept in memory so that no stored values are read or
    // left behind.
    options.assetsDir = kGameAssets;
    options.inMemoryPrefs = true;
    engine = std::make_unique<Engine>(options);
    GameObject* services = engine->LoadTemplate("Prefab/common/GameServices");
    ASSERT_NE(services, nullptr);
    Transform* facadeObject = services->transform().Find("NativeAdManger");
    ASSERT_NE(facadeObject, nullptr);
    auto* facade = facadeObject->gameObject().GetComponent<NativeAdManger>();
    ASSERT_NE(facade, nullptr);
    // The facade's code reaches its parts through these references and not by name, so a renamed
    // or moved object in the template shows up here.
    EXPECT_TRUE(facade->ysPlane && facade->m_push && facade->exitPanel && facade->p_tip && facade->tip_txt);
    // Both must be shipped inactive: the exit panel would otherwise be up from the start, and the
    // toast template would be visible as a toast.
    EXPECT_FALSE(facade->exitPanel->ActiveSelf());
    EXPECT_FALSE(facade->p_tip->ActiveSelf());
    auto* bridge = services->transform().Find("GameBridge")->gameObject().GetComponent<GameBridge>();
    ASSERT_NE(bridge, nullptr);
    EXPECT_TRUE(bridge->sDK_Event);
    EXPECT_FALSE(logs.Contains(LogLevel::Error, "NativeAdManger"));
}

}  // namespace
}  // namespace hoist
