// The desktop stand-in of the publisher SDK: its default answers, its record of calls, and the
// input-script kind that steers it.

#include "platform/host/publisher_sdk.h"

#include <string>
#include <vector>

#include "platform/engine/input_script.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

class PublisherSdkTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PublisherSdk::UseStandIn();
    }
    void TearDown() override {
        // Undoes a SetCurrent made by the test, which would otherwise carry over into the next
        // one.
        PublisherSdk::UseStandIn();
        EngineTest::TearDown();
    }
    /// Runs an input script's events on their frames from now on.
    void Script(const std::string& text) {
        std::vector<std::string> errors;
        script = InputScript::Parse(text, "sdk.jsonl", errors);
        ASSERT_TRUE(script) << (errors.empty() ? "" : errors[0]);
        // The hook runs on later frames, after this helper has returned, so it reads the script
        // from a member and not from a local.
        engine->beforeFrame = [this](Engine& e) {
            for (const auto& err : script->ApplyFrame(e, e.time().frameCount)) ADD_FAILURE() << err;
        };
    }
    // Looked up on each call, because Start replaces the engine and a kept reference would belong
    // to the old one.
    SdkStandInState& State() { return SdkStandIn::State(*engine); }

    std::optional<InputScript> script;
};

TEST_F(PublisherSdkTest, DefaultsAreReadyAllowedAndNoOwnExitDialog) {
    Start();
    PublisherSdk* sdk = PublisherSdk::Current();
    ASSERT_EQ(sdk, &SdkStandIn::Get());
    EXPECT_TRUE(sdk->IsReady("pass_kwup"));
    EXPECT_TRUE(sdk->IsReady("anything"));
    EXPECT_TRUE(sdk->CanOpenInterstitial("level_win", 3));
    EXPECT_FALSE(sdk->HasOwnExitDialog());
    EXPECT_FALSE(sdk->HasOwnPages());
    EXPECT_EQ(sdk->ChannelName(), "csj");
}

TEST_F(PublisherSdkTest, ChannelComesFromTheEngineOptions) {
    // The engine is built by hand here because the channel goes in through its options. The
    // project file is written first, into the folder those options name.
    test::WriteFile(assets / "project.json", R"({"scenes": ["Boot"]})");
    EngineOptions options;
    options.assetsDir = assets;
    options.inMemoryPrefs = true;
    options.channel = "oppoml";
    engine = std::make_unique<Engine>(options);
    EXPECT_EQ(PublisherSdk::Current()->ChannelName(), "oppoml");
    // A channel set on the state overrides the one from the options.
    State().SetChannel("vivo");
    EXPECT_EQ(PublisherSdk::Current()->ChannelName(), "vivo");
}

TEST_F(PublisherSdkTest, AnOpenedAdEndsWithSuccessOnTheNextFrame) {
    Start();
    std::vector<std::pair<int, std::string>> results;
    PublisherSdk::Current()->Open("pass_kwup", [&](int code, const AdParams& p) { results.push_back({code, p.placement}); });
    EXPECT_TRUE(results.empty()) << "never inside Open";
    Frames(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (std::pair<int, std::string>{AdResult::kSuccess, "pass_kwup"}));
    // Further frames show that the result is delivered once and not repeated.
    Frames(3);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(State().PendingResults(), 0);
}

TEST_F(PublisherSdkTest, RecordsEveryCallWithItsKindInOrder) {
    Start();
    // Moves off frame 0, so the frame stored with a call is a real value and not just a zero.
    Frames(2);
    PublisherSdk* sdk = PublisherSdk::Current();
    sdk->IsReady("buff_kwup");
    sdk->Open("banner");
    sdk->ShowWhenReady("load_msg", Rect{10, 20, 300, 400});
    sdk->CanOpenInterstitial("exit_game", 12);
    sdk->Close("mini_video");
    sdk->SendEvent("ad_video_ready", {{"ad_pos", "buff_kwup"}});
    // Recorded under the same operation as SendEvent, with the label turned into an attribute
    // named "label".
    sdk->SendEventLabel("Unlockskin", "3");
    sdk->LevelFinished("5", "");
    sdk->ShowPrivacyPolicy();
    sdk->ShowUserAgreement();
    sdk->ShowMoreGames();
    sdk->HasOwnExitDialog();
    sdk->OpenExitDialog();
    sdk->ChannelName();
    sdk->SendEvent("plain");
    sdk->LevelStarted("6");
    sdk->LevelFailed("6", "tilt");

    struct Expect {
        const char* op;
        const char* name;
        const char* kind;
    };
    // One row per call above, in the same order, since the two lists are compared by index. The
    // kind follows from the placement name and is empty for calls that name no placement.
    static const Expect kExpected[] = {
        {"IsReady", "buff_kwup", "rewarded"},    {"Open", "banner", "banner"},
        {"ShowWhenReady", "load_msg", "native"}, {"CanOpenInterstitial", "exit_game", "interstitial"},
        {"Close", "mini_video", "push"},         {"SendEvent", "ad_video_ready", ""},
        {"SendEvent", "Unlockskin", ""},         {"LevelFinished", "5", ""},
        {"ShowPrivacyPolicy", "", ""},           {"ShowUserAgreement", "", ""},
        {"ShowMoreGames", "", ""},               {"HasOwnExitDialog", "", ""},
        {"OpenExitDialog", "", ""},              {"ChannelName", "", ""},
        {"SendEvent", "plain", ""},              {"LevelStarted", "6", ""},
        {"LevelFailed", "6", ""},
    };
    const auto& calls = State().Calls();
    ASSERT_EQ(calls.size(), std::size(kExpected));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].op, kExpected[i].op);
        EXPECT_EQ(calls[i].name, kExpected[i].name);
        EXPECT_EQ(calls[i].kind, kExpected[i].kind);
        EXPECT_EQ(calls[i].frame, 2);
    }
    EXPECT_FALSE(calls[1].withCallback);
    EXPECT_EQ(calls[2].rect.width, 300);
    EXPECT_EQ(calls[3].level, 12);
    EXPECT_EQ(calls[5].attributes, (EventAttributes{{"ad_pos", "buff_kwup"}}));
    EXPECT_EQ(calls[6].attributes, (EventAttributes{{"label", "3"}}));
    // An empty reason is still recorded as an attribute, while the start of a level records no
    // attributes at all.
    EXPECT_EQ(calls[7].attributes, (EventAttributes{{"reason", ""}}));
    EXPECT_TRUE(calls[14].attributes.empty());
    EXPECT_TRUE(calls[15].attributes.empty());
    EXPECT_EQ(calls[16].attributes, (EventAttributes{{"reason", "tilt"}}));
    // Without a name, Count adds up the operation over all names: ad_video_ready, Unlockskin and
    // plain make 3.
    EXPECT_EQ(State().Count("SendEvent"), 3);
    EXPECT_EQ(State().Count("SendEvent", "Unlockskin"), 1);
}

TEST_F(PublisherSdkTest, AScriptMakesPlacementsUnreadyAndTheNextAdEndWithItsCode) {
    Start();
    Script(R"({"frame": 2, "sdk": {"ready": {"pass_kwup": false}, "result": 1}})"
           "\n"
           R"({"frame": 4, "sdk": {"ready": {"pass_kwup": true}, "interstitial": {"level_win": false}, "exitDialog": true, "pages": true, "channel": "huaweisd"}})");
    PublisherSdk* sdk = PublisherSdk::Current();
    std::vector<int> codes;
    auto record = [&](int code, const AdParams&) { codes.push_back(code); };
    // Frame 2 has applied the first script line, so one placement is unready and result 1 waits
    // for the next ad.
    Frames(2);
    EXPECT_FALSE(sdk->IsReady("pass_kwup"));
    EXPECT_TRUE(sdk->IsReady("buff_kwup"));
    sdk->Open("buff_kwup", record);  // takes the scripted code, once
    Frames(1);
    sdk->Open("buff_kwup", record);  // back to the default
    // Readiness is settled when the ad is opened. Frame 4 makes this placement ready before the
    // result is delivered, yet the result is still kNotReady.
    sdk->Open("pass_kwup", record);  // not ready
    Frames(1);
    EXPECT_EQ(codes, (std::vector<int>{AdResult::kFailed, AdResult::kSuccess, AdResult::kNotReady}));
    EXPECT_TRUE(sdk->IsReady("pass_kwup"));
    EXPECT_FALSE(sdk->CanOpenInterstitial("level_win", 1));
    // The script named level_win alone, so other interstitials keep the default answer.
    EXPECT_TRUE(sdk->CanOpenInterstitial("level_fail", 1));
    EXPECT_TRUE(sdk->HasOwnExitDialog());
    EXPECT_TRUE(sdk->HasOwnPages());
    EXPECT_EQ(sdk->ChannelName(), "huaweisd");
}

TEST_F(PublisherSdkTest, BadScriptLinesNameWhatIsWrong) {
    struct Case {
        const char* line;
        const char* error;
    };
    // In turn: a value that is no object, a misspelt key, a number in place of a boolean, a result
    // code outside the accepted ones and a channel that is no text.
    static const Case kCases[] = {
        {R"({"frame": 1, "sdk": 3})", "expected an object"},
        {R"({"frame": 1, "sdk": {"redy": {}}})", "unknown key \"redy\""},
        {R"({"frame": 1, "sdk": {"ready": {"pass_kwup": 0}}})", "\"pass_kwup\" must be true or false"},
        {R"({"frame": 1, "sdk": {"result": 2}})", "\"result\" must be -1"},
        {R"({"frame": 1, "sdk": {"channel": 5}})", "\"channel\" must be a text"},
    };
    for (const Case& c : kCases) {
        std::vector<std::string> errors;
        EXPECT_FALSE(InputScript::Parse(c.line, "bad.jsonl", errors)) << c.line;
        ASSERT_FALSE(errors.empty()) << c.line;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("bad.jsonl"), std::string::npos) << errors[0];
    }
}

TEST_F(PublisherSdkTest, EachEngineHasItsOwnRecordAndScript) {
    Start();
    SdkStandIn::State(*engine).SetReady("pass_kwup", false);
    PublisherSdk::Current()->Open("banner");
    // This second engine must see neither the unready placement nor the recorded Open of the
    // first.
    Start();
    EXPECT_TRUE(State().Calls().empty());
    EXPECT_TRUE(PublisherSdk::Current()->IsReady("pass_kwup"));
}

TEST_F(PublisherSdkTest, ResultsPendingWhenTheEngineEndsAreDropped) {
    Start();
    int calls = 0;
    PublisherSdk::Current()->Open("pass_kwup", [&](int, const AdParams&) { ++calls; });
    // The engine goes before any frame could deliver the result. The count staying 0 shows that
    // tearing it down does not call the callback either.
    engine.reset();
    EXPECT_EQ(calls, 0);
}

TEST_F(PublisherSdkTest, AnInstalledSdkReplacesTheStandInUntilReset) {
    Start();
    // Null may be installed and Current then returns it, so a caller of Current can meet null.
    PublisherSdk::SetCurrent(nullptr);
    EXPECT_EQ(PublisherSdk::Current(), nullptr);
    PublisherSdk::UseStandIn();
    EXPECT_EQ(PublisherSdk::Current(), &SdkStandIn::Get());
}

}  // namespace
}  // namespace hoist
