// The multi-coin reward on the result panel: the multiplier under the pointer, the coin burst
// that credits exactly the reward, the click guards, one reward per showing, and the bonus level
// it schedules.

#include "ui/special_multi_coin.h"

#include "platform/anim/animator.h"
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include "tests/ui/result_panel_fixture.h"

namespace hoist::test {
namespace {

constexpr const char* kVideo = "/UIRoot/OverPanel/Success/MultiCoin/VideoBtn";
constexpr const char* kNoVideo = "/UIRoot/OverPanel/Success/MultiCoin/NoVideoBtn";
constexpr const char* kPin = "/UIRoot/OverPanel/Success/MultiCoin/PinParent";

class SpecialMultiCoinTest : public ResultPanelTest {
protected:
    /// A won level with the block in and its base reward offered.
    void WinAndWait(const Profile& profile = {}) {
        Start(profile);
        Load("Scene_1");
        Data().toolNum = 0;  // no tool steps: the block comes after the row
        WinByState();
        WaitForBlock();
    }
    /// Holds the pointer at `degrees` (the swing stopped) and lets the block read it.
    void PointAt(float degrees) {
        Obj(kPin)->GetComponent<Animator>()->SetEnabled(false);
        Obj(kPin)->transform().SetLocalEulerAngles({0, 0, degrees});
        Frames(1);
    }
    /// Coin clones of the burst still on screen.
    int FlyingCoins() {
        int n = 0;
        Transform& block = Obj(kBlock)->transform();
        for (int i = 0; i < block.ChildCount(); ++i)
            if (block.GetChild(i)->gameObject().Name().rfind("FlyCoin", 0) == 0 &&
                block.GetChild(i)->gameObject().ActiveSelf())
                ++n;
        return n;
    }
};

// [SECTION] Pointer and rewards

TEST_F(SpecialMultiCoinTest, TheVideoPaysTheBaseTimesTheMultiplierUnderThePointer) {
    struct Case {
        float degrees;
        int multi;
    };
    // The bands: above 32 x2, above 20 x3, above 6.6 x4, else x5; the angle folds into 0..180.
    static const Case kCases[] = {{0, 5}, {200, 2}, {20, 4}, {20.5f, 3}, {-25, 3}, {6.5f, 5}, {340, 4}, {45, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE("pointer at " + std::to_string(c.degrees));
        WinAndWait();
        PointAt(c.degrees);
        EXPECT_EQ(Block().currentMutiNum, c.multi);
        EXPECT_EQ(Obj(std::string(kVideo) + "/Num")->GetComponent<Text>()->GetText(), std::to_string(500 * c.multi));
        Click(kVideo);
        Frames(2);  // the stand-in's video ends with success
        EXPECT_FALSE(Block().isCanCollectCoin);
        EXPECT_FALSE(Active(kNoVideo)) << "the base reward goes once the video paid";
        Seconds(1.1f);
        EXPECT_EQ(Data().coinAllNum, 50 + 500 * c.multi);
    }
}

// The number on the watch button when the finger comes down is the one paid, wherever the
// pointer would have swung while the press and the video ran: over one full swing of the
// pointer, a press on every frame of it (the block shown anew for each press, the pointer going
// on from where it stopped). The number shown always belongs to the pointer drawn with it.
TEST_F(SpecialMultiCoinTest, TheVideoPaysTheNumberOnTheButtonWhenThePressBegan) {
    WinAndWait();
    Block().overPanel.Reset();  // the block stays: no next level between the presses
    Text& shown = *Obj(std::string(kVideo) + "/Num")->GetComponent<Text>();
    Transform& pin = Obj(kPin)->transform();
    std::vector<float> pressedAt;
    std::set<int> multipliers;
    constexpr int kSwingFrames = 120;  // the pointer's swing: -60 to 60 and back in 2 s
    for (int press = 0; press < kSwingFrames; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        // What the player sees as the finger comes down: the last frame drawn.
        const float angle = pin.LocalEulerAngles().z;
        const std::string seen = shown.GetText();
        const int multi = SpecialMultiCoin::MultiplierForAngle(angle);
        ASSERT_EQ(seen, std::to_string(500 * multi)) << "the number belongs to the pointer drawn, at " << angle;
        pressedAt.push_back(angle > 180 ? angle - 360 : angle);
        multipliers.insert(multi);
        ASSERT_EQ(engine->Service<UiService>().ClickByPath(kVideo), "");
        Frames(1);  // the press
        EXPECT_EQ(shown.GetText(), seen) << "the press frame shows what was pressed";
        Frames(3);  // the release, and the stand-in's video ends with success
        ASSERT_FALSE(Block().isCanCollectCoin);
        EXPECT_EQ(Block().getDiaNum, 500 * multi) << "paid what the button read at the press, pointer at " << angle;
        // Shown anew. 97 frames of swing from one press to the next (past the video button's
        // 1.5 s guard) reach every frame of the 120 of a swing.
        Obj(kBlock)->SetActive(false);
        Obj(kBlock)->SetActive(true);
        Block().StartShowPanel();
        Frames(97);
    }
    EXPECT_EQ(multipliers, (std::set<int>{2, 3, 4, 5}));
    std::sort(pressedAt.begin(), pressedAt.end());
    EXPECT_LT(pressedAt.front(), -59);
    EXPECT_GT(pressedAt.back(), 59);
    float widest = 0;
    for (std::size_t i = 1; i < pressedAt.size(); ++i) widest = std::max(widest, pressedAt[i] - pressedAt[i - 1]);
    EXPECT_LT(widest, 4.0f) << "the presses fall on every frame of the swing";
}

TEST_F(SpecialMultiCoinTest, APressThatSlidesOffTheWatchButtonAsksForNothing) {
    WinAndWait();
    auto* rect = dynamic_cast<RectTransform*>(&Obj(kVideo)->transform());
    Input& in = engine->input();
    in.FeedPointerDown(rect->ScreenCenter());
    Frames(1);
    EXPECT_FALSE(Obj(kPin)->GetComponent<Animator>()->Enabled()) << "the press holds the pointer";
    in.FeedPointerMove({100, 100});
    Frames(1);
    in.FeedPointerUp({100, 100});
    Frames(2);
    EXPECT_EQ(Sdk().Count("Open", "buff_kwup"), 0);
    EXPECT_TRUE(Obj(kPin)->GetComponent<Animator>()->Enabled()) << "and lets it swing on";
    EXPECT_TRUE(Block().isNeedUpdateVideoCoinText);
    EXPECT_TRUE(Block().isCanCollectCoin);
}

TEST_F(SpecialMultiCoinTest, TheBurstCreditsExactlyTheRewardCoinByCoin) {
    struct Case {
        int reward;
        int clones;  // the 16th carries the rest and is left out when the rest is 0
    };
    static const Case kCases[] = {{500, 16}, {2500, 16}, {10, 16}, {15, 15}, {0, 15}, {1000000, 16}};
    for (const Case& c : kCases) {
        SCOPED_TRACE("reward " + std::to_string(c.reward));
        WinAndWait();
        Block().baseCoinNUm = c.reward;
        Seconds(2.2f);
        Click(kNoVideo);
        EXPECT_EQ(FlyingCoins(), c.clones);
        EXPECT_EQ(Data().coinAllNum, 50) << "nothing is credited before the coins arrive";
        EXPECT_EQ(Block().PendingBurstCoins(), c.reward);
        Seconds(1.0f);
        EXPECT_EQ(Data().coinAllNum, 50 + c.reward);
        EXPECT_EQ(Block().PendingBurstCoins(), 0);
        EXPECT_EQ(engine->prefs().GetString(StringManager::GameMainData), "2/" + std::to_string(50 + c.reward) + "/1");
    }
    EXPECT_EQ(CoinBurst::Share(2500, 0), 166);
    EXPECT_EQ(CoinBurst::Share(2500, 15), 10);
    EXPECT_EQ(CoinBurst::Share(500, 14), 33);
    EXPECT_EQ(CoinBurst::Share(500, 15), 5);
}

TEST_F(SpecialMultiCoinTest, TheBaseRewardRefusesAClickWithinTwoSecondsOfTheLastAccepted) {
    WinAndWait();
    Seconds(2.2f);
    Sdk().SetNextResult(1);  // the video is closed early: no reward
    Click(kVideo);
    Frames(2);
    EXPECT_TRUE(Block().isCanCollectCoin);

    Seconds(1.5f);  // past the video button's 1.5 s, inside the fixed 2 s
    logs.Clear();
    Click(kNoVideo);
    EXPECT_TRUE(logs.Contains("toast: 操作过于频繁"));
    EXPECT_TRUE(Block().isCanCollectCoin);
    Seconds(1.0f);
    EXPECT_EQ(Data().coinAllNum, 50);

    Click(kNoVideo);
    EXPECT_FALSE(Block().isCanCollectCoin);
    Seconds(1.0f);
    EXPECT_EQ(Data().coinAllNum, 550);
}

TEST_F(SpecialMultiCoinTest, OneRewardPerShowingAndAClosedVideoLetsThePointerSwingOn) {
    WinAndWait();
    GameBridge::CallBackEvent.Invoke(CallBackType::VedioClosed, "");
    EXPECT_TRUE(Block().isNeedUpdateVideoCoinText);
    EXPECT_TRUE(Obj(kPin)->GetComponent<Animator>()->Enabled());

    Seconds(2.2f);
    Click(kNoVideo);
    EXPECT_FALSE(Obj(kPin)->GetComponent<Animator>()->Enabled()) << "the pointer stops with the reward";
    // A video reward and a close arriving after the base reward change nothing.
    logs.Clear();
    GameBridge::CallBackEvent.Invoke(CallBackType::VedioGetCoinSuccess, "");
    GameBridge::CallBackEvent.Invoke(CallBackType::VedioClosed, "");
    EXPECT_TRUE(logs.Contains("multi-coin reward ignored"));
    EXPECT_FALSE(Block().isNeedUpdateVideoCoinText);
    EXPECT_FALSE(Obj(kPin)->GetComponent<Animator>()->Enabled());
    Seconds(1.1f);
    EXPECT_EQ(Data().coinAllNum, 550);
}

TEST_F(SpecialMultiCoinTest, WithoutTheVideoOnlyTheBaseRewardIsOffered) {
    Start();
    Load("Scene_1");
    Sdk().SetReady("buff_kwup", false);
    Data().toolNum = 0;
    WinByState();
    WaitForBlock();
    EXPECT_FALSE(Active(kVideo));
    EXPECT_FALSE(Active(kPin));
    EXPECT_TRUE(Active(kNoVideo));
}

// [SECTION] Bonus scheduling

TEST_F(SpecialMultiCoinTest, BonusLevelsFollowTheEndsOfTheProgressRows) {
    struct Case {
        int sorderIndex;
        int won;
        int bonusId;  // 0: none written
        bool state;
    };
    static const Case kCases[] = {
        // Default numbers, A/B index 0.
        {0, 2, 0, false}, {0, 3, 1, false}, {0, 5, 0, false}, {0, 6, 2, true},  {0, 7, 0, false},
        {0, 9, 3, true},  {0, 12, 4, true}, {0, 15, 5, true}, {0, 16, 0, false}, {0, 20, 6, true},
        {0, 24, 7, true}, {0, 28, 8, true},
        // The same numbers with A/B index 1 keep the first bonus level.
        {1, 3, 1, true},
    };
    Start();
    Load("Scene_1");
    UseDefaultPacing();
    SpecialMultiCoin& block = Block();
    const std::array<int, 8> p = Data().PacingNumbers();
    block.SetSomeToolAwardSorderData(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    for (const Case& c : kCases) {
        Data().SetBonusLevelId(0);
        Data().SetCurrentIsInBonusState(false);
        block.ScheduleBonusLevel(Data(), c.won, c.sorderIndex);
        EXPECT_EQ(Data().bonusLevelId, c.bonusId) << "won " << c.won;
        EXPECT_EQ(Data().currentIsInBonusState, c.state) << "won " << c.won;
    }
    // The A/B index 1 numbers (4, 2, 4, 4, 2, 16, 4, 2): after levels 6, 10, 14 ... 30.
    block.SetSomeToolAwardSorderData(4, 2, 4, 4, 2, 16, 4, 2);
    for (int won = 1; won <= 31; ++won) {
        Data().SetBonusLevelId(0);
        block.ScheduleBonusLevel(Data(), won, 1);
        const bool due = won >= 6 && (won - 6) % 4 == 0;
        EXPECT_EQ(Data().bonusLevelId, due ? (won - 2) / 4 : 0) << "won " << won;
    }
}

TEST_F(SpecialMultiCoinTest, WinningTheLastLevelOfARowLeadsIntoItsBonusLevel) {
    // Default numbers and A/B index 0: level 6 won, bonus level 2 next.
    Start(Profile{.levelId = 6});
    Load("Scene_1");
    PlayerConfigManager::Instance()->playerConfig.level_optimized = 0;
    UseDefaultPacing();
    Data().toolNum = 0;
    WinByState();
    WaitForBlock();
    Seconds(2.2f);
    Click(kNoVideo);
    const std::string bonus = BonusScene(2);
    ASSERT_TRUE(RunUntil([&] { return SceneName() == bonus; }, 4)) << bonus;
    EXPECT_EQ(Data().bonusLevelId, 2);
    EXPECT_EQ(engine->prefs().GetInt(StringManager::BonusState), 1);
    EXPECT_EQ(Data().levelId, 7);
}

}  // namespace
}  // namespace hoist::test
