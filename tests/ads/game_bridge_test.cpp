// The ad callback bridge: host result strings into CallBackEvent, one reward per request.

#include "ads/game_bridge.h"

#include <vector>

#include "platform/host/host_messages.h"
#include "platform/engine/input_script.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

using CB = CallBackType;

// Each test boots one scene, opens a rewarded request through the bridge, delivers host strings
// and compares the recorded events. A rewarded video takes two counted messages to grant: "0" only
// counts, while "1" counts and also raises ClothADS and VedioClosed. `vedioJudgeNum` exposes that
// count, and the request id from BeginRewardedRequest decides whether a grant is still to be had.
class GameBridgeTest : public test::EngineTest {
protected:
    /// Boot scene with the profile and the bridge on one kept object; a listener records every event.
    GameBridge& Boot(Language language = Language::English, bool listen = true) {
        // The services object is named "Services", yet messages addressed to "GameBridge" arrive,
        // so the receiver name used in Deliver is not this object's name.
        Scene("Boot", R"({"objects": [{"name": "Services", "components": [{"type": "GameData"}, {"type": "GameBridge"}]},
                                      {"name": "Panel"}]})");
        Engine& e = Start();
        // Set between Start and the scene load, so that the language is in place before the bridge
        // component exists.
        e.device().language = language;
        EXPECT_TRUE(e.LoadSceneNow(0));
        panel = e.FindByPath("/Panel");
        // The event is static, so the subscription is tied to `panel`: when that object goes, the
        // listener goes with it. With `listen` false nobody is subscribed, which the bridge treats
        // differently from a subscriber that ignores the event.
        if (listen)
            GameBridge::CallBackEvent.Add([this](CB type, std::string) { events.push_back(type); }, panel);
        GameBridge* bridge = GameBridge::Instance();
        EXPECT_NE(bridge, nullptr);
        return *bridge;
    }
    /// The host's messages, as the phone sends them, handled on the next frame.
    void Host(std::initializer_list<const char*> texts, const char* method = "VedioComplete") {
        // All texts are queued before the single frame runs, so a pair such as {"0", "1"} is
        // handled within one frame, in this order.
        for (const char* text : texts) HostMessages::Deliver("GameBridge", method, text);
        Frames(1);
    }
    // The bridge grants by raising the requested kind as an event, so counting that kind counts
    // the grants made on this route. Grants paid by a claimed request do not show up here.
    int Grants(CB kind) const { return static_cast<int>(std::count(events.begin(), events.end(), kind)); }

    GameObject* panel = nullptr;
    std::vector<CB> events;
};

// "0" makes the count 1 and raises nothing. "1" raises ClothADS and VedioClosed, makes the count
// 2, and so the requested kind follows last.
TEST_F(GameBridgeTest, WatchedThenClosedRaisesClothAndClosedThenTheReward) {
    GameBridge& bridge = Boot();
    bridge.BeginRewardedRequest(CB::VedioGetSkin);
    Host({"0", "1"});
    EXPECT_EQ(events, (std::vector<CB>{CB::ClothADS, CB::VedioClosed, CB::VedioGetSkin}));
    EXPECT_FALSE(GameData::Instance()->IsCanPlayRVAds());  // the cool-down started
    EXPECT_EQ(bridge.VedioBackType(), CB::None);          // consumed by the grant
}

// With the order reversed the closing events come at once, at count 1, and the later "0" brings
// the count to 2 and raises the reward alone.
TEST_F(GameBridgeTest, ClosedThenWatchedGrantsOnTheSecondMessage) {
    GameBridge& bridge = Boot();
    bridge.BeginRewardedRequest(CB::VedioWWJGetPayNum);
    Host({"1"});
    EXPECT_EQ(events, (std::vector<CB>{CB::ClothADS, CB::VedioClosed}));
    Host({"0"});
    EXPECT_EQ(events, (std::vector<CB>{CB::ClothADS, CB::VedioClosed, CB::VedioWWJGetPayNum}));
}

// A failure is not half of a pair: the count stays 0 and the video cool-down does not start, so
// the player may ask again at once.
TEST_F(GameBridgeTest, FailedVideoRaisesClothAndFailedOnly) {
    GameBridge& bridge = Boot();
    bridge.BeginRewardedRequest(CB::VedioGetCoinSuccess);
    Host({"2"});
    EXPECT_EQ(events, (std::vector<CB>{CB::ClothADS, CB::VedioPlayFailed}));
    EXPECT_EQ(bridge.vedioJudgeNum, 0);
    EXPECT_TRUE(GameData::Instance()->IsCanPlayRVAds());
}

// Result strings are compared whole, not read as numbers: "00" and "0 " are not "0". The
// interstitial method has its own set of codes, in which "0" means nothing.
TEST_F(GameBridgeTest, UnknownResultStringsAreIgnored) {
    GameBridge& bridge = Boot();
    bridge.BeginRewardedRequest(CB::VedioGetSkin);
    Host({"3", "", "00", "0 "});
    Host({"0", "9"}, "InserComplete");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(bridge.vedioJudgeNum, 0);
}

// Messages that find no subscriber are dropped before any counting or cool-down, for both ad
// kinds. The request stays open because nothing has consumed its kind.
TEST_F(GameBridgeTest, WithoutSubscribersMessagesAreDroppedAndNothingMoves) {
    GameBridge& bridge = Boot(Language::English, /*listen=*/false);
    bridge.BeginRewardedRequest(CB::VedioGetSkin);
    Host({"0", "1"});
    Host({"1"}, "InserComplete");
    EXPECT_EQ(bridge.vedioJudgeNum, 0);
    EXPECT_TRUE(GameData::Instance()->IsCanPlayRVAds());
    EXPECT_TRUE(GameData::Instance()->IsCanPlayInserAds());
    EXPECT_EQ(bridge.VedioBackType(), CB::VedioGetSkin);  // still open for a later pair
}

TEST_F(GameBridgeTest, AListenerDiesWithItsOwner) {
    GameBridge& bridge = Boot();
    engine->DestroyImmediate(panel);
    bridge.BeginRewardedRequest(CB::VedioGetSkin);
    Host({"0"});
    EXPECT_EQ(bridge.vedioJudgeNum, 0);  // nobody listens any more: not even counted
}

// The count has to be back at 0 when the next request begins. If one message were carried over,
// the first message of the next video would complete a pair and the remaining one would spill into
// the video after it.
TEST_F(GameBridgeTest, EverySecondVideoOfARunGrantsOnce) {
    GameBridge& bridge = Boot();
    bridge.BeginRewardedRequest(CB::VedioGetSkin);
    Host({"0", "1"});
    bridge.BeginRewardedRequest(CB::Vedio_House);
    EXPECT_EQ(bridge.vedioJudgeNum, 0);
    Host({"1", "0"});
    bridge.BeginRewardedRequest(CB::VedioBuildBtn);
    Host({"0", "1"});
    EXPECT_EQ(Grants(CB::VedioGetSkin), 1);
    EXPECT_EQ(Grants(CB::Vedio_House), 1);
    EXPECT_EQ(Grants(CB::VedioBuildBtn), 1);
}

// A reward can arrive by two routes: the success callback, which must claim the request id, or the
// host's pair, which grants through the event. Whichever comes first closes the request, and the
// other then finds nothing to grant.
TEST_F(GameBridgeTest, OneVideoNeverGrantsTwice) {
    struct Case {
        const char* name;
        bool sdkFirst;             // the facade's success callback comes before the host's pair
        bool sdkAfter;             // ... or after it
        std::vector<const char*> messages;
    };
    static const Case kCases[] = {
        {"sdk callback, then the pair", true, false, {"0", "1"}},
        {"the pair, then a late sdk callback", false, true, {"0", "1"}},
        {"a repeated pair", false, false, {"0", "1", "0", "1"}},
        {"sdk callback twice around the pair", true, true, {"1", "0"}},
    };
    for (const Case& c : kCases) {
        // `events` belongs to the fixture and outlives each Boot, so grants of the previous case
        // would otherwise be counted again.
        events.clear();
        GameBridge& bridge = Boot();
        int grantsByHandler = 0;
        // A panel's reward action: set the kind, grant, consume (the granting handler's duty).
        auto rewardAction = [&] {
            // The kind is set again here although the request carried it, as a handler on this
            // route does. It has to be consumed afterwards, or the kind would stay pending on the
            // bridge.
            bridge.SetVedioBackType(CB::VedioGetSkin);
            ++grantsByHandler;
            bridge.ConsumeVedioBackType();
        };
        // The id is kept so that a late callback can be told from the open request. In "the pair,
        // then a late sdk callback" the pair has closed this id, so the claim returns false and
        // `grantsByHandler` stays 0.
        int request = bridge.BeginRewardedRequest(CB::VedioGetSkin);
        if (c.sdkFirst && bridge.ClaimRewardedGrant(request)) rewardAction();
        for (const char* m : c.messages) HostMessages::Deliver("GameBridge", "VedioComplete", m);
        Frames(1);
        if (c.sdkAfter && bridge.ClaimRewardedGrant(request)) rewardAction();
        // Both routes are summed, since a case may pay through either: with the callback first it
        // is 1 + 0, with the pair first 0 + 1. A sum of 2 would be a double reward, 0 a lost one.
        EXPECT_EQ(grantsByHandler + Grants(CB::VedioGetSkin), 1) << c.name;
        EXPECT_EQ(bridge.OpenRewardedRequest(), 0) << c.name;
    }
}

TEST_F(GameBridgeTest, OnlyTheOpenRequestCanBeClaimed) {
    GameBridge& bridge = Boot();
    // Zero is what OpenRewardedRequest returns when no request is open, so it must not be
    // claimable as an id.
    EXPECT_FALSE(bridge.ClaimRewardedGrant(0));
    int first = bridge.BeginRewardedRequest(CB::VedioGetSkin);
    int second = bridge.BeginRewardedRequest(CB::VedioSkipFailedPanel);
    EXPECT_NE(first, second);
    EXPECT_EQ(bridge.OpenRewardedRequest(), second);
    EXPECT_FALSE(bridge.ClaimRewardedGrant(first));  // superseded
    EXPECT_TRUE(bridge.ClaimRewardedGrant(second));
    EXPECT_FALSE(bridge.ClaimRewardedGrant(second));
    // An id that has not been handed out yet is refused as well, even though it is the next number
    // after a real one.
    EXPECT_FALSE(bridge.ClaimRewardedGrant(second + 1));
}

// The kind and the open request are separate state. SetVedioBackType changes only the kind, so a
// pair of messages without a request has nothing to grant.
TEST_F(GameBridgeTest, AKindSetWithoutAVideoIsNeverReplayedByStrayMessages) {
    GameBridge& bridge = Boot();
    // A button that sets the kind with no video (result panel, claw machine, building).
    bridge.SetVedioBackType(CB::VedioGetCoinSuccess);
    Host({"0", "1"});
    EXPECT_EQ(Grants(CB::VedioGetCoinSuccess), 0);
    // After a granted video, a late pair replays nothing either.
    bridge.BeginRewardedRequest(CB::VedioGetSkin);
    Host({"0", "1"});
    bridge.SetVedioBackType(CB::VedioGetSkin);
    Host({"0", "1"});
    EXPECT_EQ(Grants(CB::VedioGetSkin), 1);
}

// "1" raises InserCallBack before ClothADS and starts the cool-down. "2" raises InserCallBack
// alone and leaves the player free to see another. The two events come in a fixed order, which the
// vector comparison checks.
TEST_F(GameBridgeTest, InterstitialResults) {
    struct Case {
        const char* info;
        std::vector<CB> raised;
        bool cooldown;
    };
    static const Case kCases[] = {
        {"1", {CB::InserCallBack, CB::ClothADS}, true},
        {"2", {CB::InserCallBack}, false},
        {"0", {}, false},
    };
    for (const Case& c : kCases) {
        events.clear();
        Boot();
        Host({c.info}, "InserComplete");
        EXPECT_EQ(events, c.raised) << c.info;
        EXPECT_EQ(GameData::Instance()->IsCanPlayInserAds(), !c.cooldown) << c.info;
    }
}

TEST_F(GameBridgeTest, LanguageFlagComesFromTheDevice) {
    GameBridge& zh = Boot(Language::Chinese);
    EXPECT_TRUE(zh.IsChineseLanguage);
    EXPECT_EQ(zh.GetLanguage(), "zh");
    GameBridge& en = Boot(Language::English);
    EXPECT_FALSE(en.IsChineseLanguage);
    EXPECT_EQ(en.GetLanguage(), "en");
}

// The comparison is case-sensitive: "FR" is in the region and "fr" is not. An empty code counts as
// outside it.
TEST_F(GameBridgeTest, ConsentRegionCodesAreMatchedExactly) {
    GameBridge& bridge = Boot();
    EXPECT_EQ(bridge.GDPR_array.size(), 27u);
    struct Case {
        const char* code;
        bool inRegion;
    };
    static const Case kCases[] = {{"FR", true}, {"AT", true}, {"Se", true}, {"SE", false}, {"fr", false}, {"US", false}, {"", false}};
    for (const Case& c : kCases) EXPECT_EQ(bridge.JugdeIsGDPRUser(c.code), c.inRegion) << c.code;
}

// A second bridge logs a message and leaves Instance() pointing at the first, so references taken
// before the scene change stay valid. If both answered, each message would count twice.
TEST_F(GameBridgeTest, TheBridgeSurvivesSceneLoadsAndASecondOneStaysSilent) {
    Scene("Loading", R"({"objects": [{"name": "Copy", "components": [{"type": "GameBridge"}]}]})");
    GameBridge& bridge = Boot();
    engine->LoadScene(1);
    Frames(1);
    EXPECT_EQ(GameBridge::Instance(), &bridge);
    EXPECT_TRUE(logs.Contains("instance is aleady exist"));
    // The boot scene's listener went with its scene; a panel of the new scene listens.
    GameBridge::CallBackEvent.Add([this](CB type, std::string) { events.push_back(type); }, engine->FindByPath("/Copy"));
    bridge.BeginRewardedRequest(CB::VedioGetSkin);
    Host({"0", "1"});
    EXPECT_EQ(Grants(CB::VedioGetSkin), 1);  // one bridge answered, not two
}

// Both the receiver and the method must match. "VideoComplete" is not the method name the bridge
// answers to, and this scene has no receiver for the second message, so each adds one log line and
// neither moves the count.
TEST_F(GameBridgeTest, UnknownHostMethodIsLoggedAndIgnored) {
    GameBridge& bridge = Boot();
    bridge.BeginRewardedRequest(CB::VedioGetSkin);
    HostMessages::Deliver("GameBridge", "VideoComplete", "0");
    HostMessages::Deliver("NativeAdManger", "VedioComplete", "0");
    Frames(1);
    EXPECT_EQ(logs.Count("host message ignored"), 2);
    EXPECT_EQ(bridge.vedioJudgeNum, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(GameBridgeTest, AnInputScriptDrivesAWholeRewardedVideo) {
    GameBridge& bridge = Boot();
    std::vector<std::string> errors;
    auto script = InputScript::Parse(
        "{\"frame\": 3, \"host\": [\"GameBridge\", \"VedioComplete\", \"0\"]}\n"
        "{\"frame\": 5, \"host\": [\"GameBridge\", \"VedioComplete\", \"1\"]}\n",
        "video.jsonl", errors);
    ASSERT_TRUE(script);
    // Events are fed in before the frame runs, so a message scheduled for frame 5 is handled
    // within frame 5.
    engine->beforeFrame = [&](Engine& e) { script->ApplyFrame(e, e.time().frameCount); };
    bridge.BeginRewardedRequest(CB::VedioSkipMainPanel);
    // Boot runs no frames here, so this ends at frame 4: only the frame 3 message has come and the
    // count is 1. The next frame brings the second message and the grant.
    Frames(4);
    EXPECT_EQ(bridge.vedioJudgeNum, 1);
    EXPECT_TRUE(events.empty());
    Frames(1);
    EXPECT_EQ(events, (std::vector<CB>{CB::ClothADS, CB::VedioClosed, CB::VedioSkipMainPanel}));
}

}  // namespace
}  // namespace hoist
