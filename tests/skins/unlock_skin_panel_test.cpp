// The skin offer before level 13 (and 3, 8, ...): the decline button's late unfolding, the
// reward that gives and equips the skin on the level's desk, and both ways into the level.

#include "skins/unlock_skin_panel.h"

#include "ads/ad_placements.h"
#include "level/option_floor.h"
#include "tests/ui/main_panel_fixture.h"

namespace hoist {
namespace {

// Each test opens the skin offer on level 13 through the real start button, then leaves it by one
// of its two buttons and checks what changed: the game state, the worn skin, the saved preferences
// and the recorded SDK calls. OpenOffer has to run first, because it fills the popup pointer the
// tests read the offered skin from.
class UnlockSkinPanelTest : public test::MainPanelLevelTest {
protected:
    static constexpr const char* kPopup = "/UIRoot/UnlockSkinPanel";

    /// Level 13 with the offer's video ready: the start button opens the popup.
    void OpenOffer() {
        LoadLevel("Scene_1", {.level = 13});
        Seconds(0.5f);
        StartLevelByButton();
        // A failed ASSERT here returns from OpenOffer only, not from the calling test, so popup
        // then keeps its earlier value, null on a first call.
        ASSERT_TRUE(PanelShown("UnlockSkinPanel"));
        popup = Obj(kPopup)->GetComponent<UnlockSkinPanel>();
    }
    // The horizontal scale stands for the unfolding: 0 is folded away, 1 is full width.
    float LoseWidth() { return Obj(std::string(kPopup) + "/Frame/LoseBtn")->transform().LocalScale().x; }

    UnlockSkinPanel* popup = nullptr;
};

TEST_F(UnlockSkinPanelTest, DeclineButtonUnfoldsAfterTwoSecondsAlsoWhenPaused) {
    for (float timeScale : {1.0f, 0.0f}) {
        SCOPED_TRACE(timeScale);
        Project();
        OpenOffer();
        // The second pass freezes scaled time at 0, so the button can unfold there only if its
        // delay and growth run on unscaled time.
        engine->time().timeScale = timeScale;
        EXPECT_EQ(LoseWidth(), 0.0f);
        // The button is active from the start and hidden by its zero width alone.
        EXPECT_TRUE(Active(std::string(kPopup) + "/Frame/LoseBtn"));
        Seconds(1.9f);
        EXPECT_EQ(LoseWidth(), 0.0f);
        // This brings the total to 1.9 + 0.3 = 2.2 s, past the two-second delay and the short
        // growth after it.
        Seconds(0.3f);
        EXPECT_NEAR(LoseWidth(), 1.0f, 1e-4);
    }
}

TEST_F(UnlockSkinPanelTest, OfferShowsALockedSkinsPicture) {
    OpenOffer();
    const int id = popup->currSkin_needToBeUnlocked;
    ASSERT_GE(id, 1);
    const SkinData* row = DataManager::m_SkinDataManager.GetSkinData(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->SkinType(), 0) << "only skins the random unlock may offer";
    Image* icon = Obj(std::string(kPopup) + "/Frame/Icon")->GetComponent<Image>();
    ASSERT_TRUE(icon->GetSprite());
    EXPECT_EQ(icon->GetSprite()->name, "skinIndex_" + std::to_string(row->PrefabName()));
    EXPECT_EQ(Sdk().Count("ShowWhenReady", "load_msg"), 1) << "the native ad is shown with the offer";
}

TEST_F(UnlockSkinPanelTest, WatchingGivesEquipsAndStartsTheLevel) {
    OpenOffer();
    // The id is read before the click, since the click closes the popup.
    const int id = popup->currSkin_needToBeUnlocked;
    Click(std::string(kPopup) + "/Frame/UnlockBtn", 2);
    EXPECT_FALSE(PanelShown("UnlockSkinPanel"));
    EXPECT_EQ(Gm()->GameState(), StateType::Game);
    EXPECT_FALSE(Active(std::string(kPanel) + "/LevelProgress"));
    EXPECT_EQ(Data()->CurrentClothId(), id);
    EXPECT_EQ(MyTool::clothInfoList()->at(id), 1);
    EXPECT_EQ(Prefs(StringManager::Unlockskin), 1);
    EXPECT_EQ(engine->prefs().GetString(StringManager::SkinSelectedID).substr(0, 1), std::to_string(id));
    // The level's desk wears it: the stand's look is a copy of the skin's stand.
    EXPECT_EQ(Obj("/OptionFloor/Desk/Layout_180/Stand")->transform().ChildCount(), 1);
    std::vector<SdkCall> events = Sdk().CallsOf("SendEvent", "Unlockskin");
    // Exactly one event must be recorded, which also makes the index 0 below valid.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].attributes["label"], std::to_string(id));
}

TEST_F(UnlockSkinPanelTest, WithNoSkinLeftToOfferTheWatchButtonStartsTheLevelWithoutAVideo) {
    OpenOffer();
    popup->currSkin_needToBeUnlocked = -1;  // what a showing draws when no ordinary skin is left
    // The saved ownership string is kept from before the click, so comparing it afterwards shows
    // that no skin was unlocked.
    const std::string owned = engine->prefs().GetString(StringManager::ClothLockedInfoID);
    Click(std::string(kPopup) + "/Frame/UnlockBtn", 2);
    EXPECT_EQ(Sdk().Count("Open", AdPlacement::UnlockSkin), 0) << "no video for nothing";
    EXPECT_FALSE(PanelShown("UnlockSkinPanel"));
    EXPECT_EQ(Gm()->GameState(), StateType::Game);
    EXPECT_EQ(Data()->CurrentClothId(), 0);
    EXPECT_EQ(Prefs(StringManager::Unlockskin, 0), 0);
    EXPECT_EQ(engine->prefs().GetString(StringManager::ClothLockedInfoID), owned);
}

TEST_F(UnlockSkinPanelTest, DecliningStartsTheLevelWithoutASkin) {
    OpenOffer();
    // At 2.2 s the button has its full width; before 2 s its width is still 0.
    Seconds(2.2f);
    Click(std::string(kPopup) + "/Frame/LoseBtn");
    EXPECT_FALSE(PanelShown("UnlockSkinPanel"));
    EXPECT_EQ(Gm()->GameState(), StateType::Game);
    EXPECT_EQ(Data()->CurrentClothId(), 0);
    EXPECT_EQ(Prefs(StringManager::Unlockskin, 0), 0);
    EXPECT_EQ(Sdk().Count("Close", "load_msg"), 1) << "the native ad closes with the popup";
}

TEST_F(UnlockSkinPanelTest, VideoNotReadyKeepsThePopupOpen) {
    OpenOffer();
    // Readiness is withdrawn only once the popup is open, so it is the watch button's click that
    // meets the missing video.
    Sdk().SetReady(AdPlacement::UnlockSkin, false);
    Click(std::string(kPopup) + "/Frame/UnlockBtn", 2);
    EXPECT_TRUE(logs.Contains("视频广告未加载完成，请稍后再试！"));
    EXPECT_TRUE(PanelShown("UnlockSkinPanel"));
    // The level has not begun, and no skin was given.
    EXPECT_EQ(Gm()->GameState(), StateType::BeforeStart);
    EXPECT_EQ(Data()->CurrentClothId(), 0);
}

}  // namespace
}  // namespace hoist
