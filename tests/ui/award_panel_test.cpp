// The reward panel after a won bonus level, and the about panel.

#include "ui/award_panel.h"

#include "platform/anim/animator.h"
#include "tests/ui/result_panel_fixture.h"
#include "ui/sth_panel.h"

namespace hoist::test {
namespace {

// Drives the reward panel of a bonus level by a real win, by a direct call on its reward block or
// by showing it outright, and checks the pay and the scene that follows. These tests set the
// profile with Start before Load brings up the scene. On the way out the bonus state clears while
// the bonus scene is still up, and the normal level loads after it. The last test builds the about
// panel from its template and checks when its texts are set.
constexpr const char* kAward = "/UIRoot/AwardPanel";
constexpr const char* kAwardBlock = "/UIRoot/AwardPanel/MultiCoin";

class AwardPanelTest : public ResultPanelTest {
protected:
    float ScaleOf(const std::string& path) { return Obj(path)->transform().LocalScale().x; }
};

TEST_F(AwardPanelTest, AWonBonusReplayPaysOnTheRewardPanelAndReturnsToTheNormalLevels) {
    Start(Profile{.levelId = 3, .bonusLevelId = 1, .bonusState = true});
    Load("Bonus_1");
    Play("Bonus_1", "win");
    ASSERT_TRUE(RunUntil([&] { return Active(kAward); }, 30)) << "the bonus win never opened the reward panel";
    EXPECT_FALSE(Active(kOver));
    EXPECT_EQ(Data().levelId, 3) << "a bonus level leaves the level number alone";

    // Title at 0.1 s, light and box at 0.3 s, the reward block 0.5 s after the showing.
    EXPECT_FLOAT_EQ(ScaleOf("/UIRoot/AwardPanel/Title"), 0);
    // 0.45 s lies past the title's start at 0.1 s but before the block's at 0.5 s; 0.3 s more
    // makes 0.75 s, by when box and block must be at full size.
    Seconds(0.45f);
    EXPECT_FLOAT_EQ(ScaleOf("/UIRoot/AwardPanel/Title"), 1);
    EXPECT_FLOAT_EQ(ScaleOf(std::string(kAwardBlock) + "/VideoBtn"), 0) << "the block has not started yet";
    Seconds(0.3f);
    EXPECT_FLOAT_EQ(ScaleOf("/UIRoot/AwardPanel/Box"), 1);
    EXPECT_FLOAT_EQ(ScaleOf(std::string(kAwardBlock) + "/VideoBtn"), 1);

    Seconds(2.2f);
    Click(std::string(kAwardBlock) + "/NoVideoBtn");
    // Waits on the flag rather than on the scene, to stop between the two steps: if the load came
    // first, the name check below would fail.
    ASSERT_TRUE(RunUntil([&] { return !Data().currentIsInBonusState; }, 3));
    EXPECT_EQ(SceneName(), "Bonus_1") << "the bonus state is cleared before the next level loads";
    const std::string next = LevelScene(3);
    ASSERT_TRUE(RunUntil([&] { return SceneName() == next; }, 2)) << next;
    EXPECT_EQ(Data().coinAllNum, 50 + 500);
    EXPECT_EQ(engine->prefs().GetInt(StringManager::BonusState), 0);
    EXPECT_FALSE(Obj(kAward)->ActiveSelf());
    EXPECT_EQ(Data().bonusLevelId, 1);
}

TEST_F(AwardPanelTest, LeavingABonusLevelBringsTheHomeOfferThatWaitedForTheNextLevel) {
    // The result panel held the offer back over the bonus level's menu; it comes on the way out.
    struct Case {
        int levelId;
        bool offered;
    };
    // 7 and 12 lie five apart, yet 2, one such step below 7, must bring no offer.
    static const Case kCases[] = {{7, true}, {12, true}, {8, false}, {2, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE("levelId " + std::to_string(c.levelId));
        Start(Profile{.levelId = c.levelId, .bonusState = true});
        Load("Bonus_1");
        GameObject* home = Obj("/UIRoot/UnlockHomePanel");
        ASSERT_TRUE(home);
        ASSERT_FALSE(home->ActiveSelf());
        // Called directly, with no win played before it; the offer must be up when the call
        // returns, as no frame runs before the check.
        Obj(kAwardBlock)->GetComponent<SpecialMultiCoin>()->HidePanelAndChangeLevelScene();
        EXPECT_EQ(home->ActiveSelf(), c.offered);
        home->SetActive(false);
        Frames(2);
        EXPECT_EQ(SceneName(), LevelScene(c.levelId));
    }
}

TEST_F(AwardPanelTest, TheBonusVideoPaysTheMultipliedReward) {
    Start(Profile{.levelId = 3, .bonusState = true});
    Load("Bonus_1");
    UIManager::Instance()->ShowHidePanel("AwardPanel", true, 3);
    Seconds(0.8f);
    GameObject* pin = Obj(std::string(kAwardBlock) + "/PinParent");
    // The animator is stopped first so that it cannot turn the pin away from the angle set next.
    pin->GetComponent<Animator>()->SetEnabled(false);
    pin->transform().SetLocalEulerAngles({0, 0, 0});  // the centre pays x5
    Frames(1);
    auto* block = Obj(kAwardBlock)->GetComponent<SpecialMultiCoin>();
    Click(std::string(kAwardBlock) + "/VideoBtn");
    Frames(2);
    EXPECT_FALSE(block->isCanCollectCoin);
    const std::string next = LevelScene(3);
    ASSERT_TRUE(RunUntil([&] { return SceneName() == next; }, 3)) << next;
    // 500 times the centre's 5 is 2500, on top of the 50 coins held at the start.
    EXPECT_EQ(Data().coinAllNum, 50 + 2500);
    EXPECT_FALSE(Data().currentIsInBonusState);
}

TEST_F(AwardPanelTest, TheAboutPanelShowsNameAndVersionAndKeepsThemWhenReopened) {
    Start();
    Load("Scene_1");
    GameObject* about = engine->Instantiate(*engine->LoadTemplate("Prefab/Panel/SthPanel"), &Obj("/UIRoot")->transform());
    about->SetActive(true);
    Frames(2);
    auto text = [&](const char* child) {
        return about->transform().Find("Frame")->Find(child)->gameObject().GetComponent<Text>()->GetText();
    };
    EXPECT_EQ(text("Name"), engine->device().productName);
    EXPECT_EQ(text("Version"), engine->device().version);

    Click("/UIRoot/SthPanel/Frame/OkBtn");
    EXPECT_FALSE(about->ActiveSelf());
    // A marker written while the panel is hidden; a showing that set the texts again would put the
    // product name back over it.
    about->transform().Find("Frame")->Find("Name")->gameObject().GetComponent<Text>()->SetText("changed");
    about->SetActive(true);
    Frames(2);
    EXPECT_EQ(text("Name"), "changed") << "the texts are set once, on the first showing";
}

}  // namespace
}  // namespace hoist::test
