// The home scene "Game_1" as the game ships it: the first start's defaults, buying styles with
// coins and with a video, the stored selection shown the next time, the camera turning to the
// picked house item and the drag clamp, the slide button, going back to the level, and the
// scene itself (loads cleanly, passes `hoist validate`). Played through the UI by object path.
//
// Sections: [SECTION] The scene and the first start, [SECTION] Buying with coins,
//           [SECTION] Buying with a video, [SECTION] Choosing and the next visit,
//           [SECTION] Camera, [SECTION] Slide button and leaving.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ads/ad_placements.h"
#include "ads/game_bridge.h"
#include "home/home_manager.h"
#include "home/home_panel.h"
#include "validate/validate.h"
#include "platform/engine/engine.h"
#include "platform/host/host_messages.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "platform/anim/animator.h"
#include "platform/render/render.h"
#include "props/activation_behaviours.h"
#include "ui/ani_collection.h"
#include "platform/ui/ui.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "tests/support/game_scene_fixture.h"
#include "ui/ui_manager.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

const std::string kPanel = "/HomeCanvas/HomePanel";
const std::string kLists = kPanel + "/Lists";
const std::string kBack = kPanel + "/Top/BackBtn";
const std::string kSlide = kPanel + "/SlideBtn";
std::string HousePath(int id) { return kLists + "/Houses/House_" + std::to_string(id); }
std::string StylePath(int i) { return kLists + "/Styles/Style_" + std::to_string(i); }

// The shipped house table (Config/HouseData.xml): 0 Sofa (default 0; style 1 200 coins, style 2
// video), 1 Lamp (default 0; style 1 150 coins, style 2 video), 2 Rug (no default; style 0 100
// coins, style 1 video), 3 the housemate "1_Role" (default 0; style 1 300 coins, style 2 video).
constexpr int kSofa = 0, kLamp = 1, kRug = 2, kRole = 3;
// Has to match the price in the house table. The expected balances are computed from it: 200 coins
// leave 0 after the purchase, 199 buy nothing.
constexpr int kSofaPrice1 = 200;
// Indexed by house id, so the order must follow the ids. Each name serves as the icon's sprite
// name, as the object name under /HomeManager and as the prefix of the style objects, as in
// "Sofa_1".
const char* const kNames[] = {"Sofa", "Lamp", "Rug", "1_Role"};

class HomeSceneTest : public test::GameSceneTest {
protected:
    /// The game's own assets on an empty in-memory store that `seed` fills as an earlier run
    /// would have, started in the home; a quarter second runs.
    void OpenHome(const std::function<void(Prefs&)>& seed = {}, const std::function<void(Engine&)>& before = {}) {
        // The engine owns the store, so it must exist before `seed` can run, and both hooks run
        // before the scene loads. `before` is for state outside the store, such as video readiness
        // or a static request. Calling OpenHome again in a loop starts the next case on a new
        // engine, without the previous case's purchases.
        MakeEngine();
        if (seed) seed(engine->prefs());
        if (before) before(*engine);
        LoadHome();
    }
    /// Loads the home scene (again) in the running engine.
    void LoadHome() {
        LoadNow("Game_1");
        Frames(15);
        // Looked up again on every load: after the scene has been left, the earlier panel and
        // manager pointers belong to the old scene.
        panel = engine->FindObjectOfType<HomePanel>();
        home = HomeManager::Instance();
        data = GameData::Instance();
        // A gtest ASSERT returns from the enclosing function and so compiles only in a void one;
        // the results are therefore handed over through members.
        ASSERT_TRUE(panel && home && data);
    }
    // Builds the stored profile text, whose first field is the level and second the coins:
    // Coins(50) gives "1/50/1". The amount is captured by value, so the returned function can run
    // after this call has ended.
    static std::function<void(Prefs&)> Coins(int coins) {
        return [coins](Prefs& p) { p.SetString("GameMainData_Velmora", "1/" + std::to_string(coins) + "/1"); };
    }

    Prefs& Store() { return engine->prefs(); }
    // House and style ids are joined without a separator: Lock(2, 1) reads "HouseLock 21". A
    // missing key reads as 0, the same as locked, so tests that care about the difference ask
    // HasKey.
    int Lock(int house, int style) { return Store().GetInt("HouseLock " + std::to_string(house) + std::to_string(style), 0); }
    // The fallback is -1 because 0 is a real style; a house without a stored choice stays
    // distinguishable from one showing its first style.
    int Selected(int house) { return Store().GetInt("HouseCurrSelect" + std::to_string(house), -1); }
    // The index is a position in the list of the house item that is open now. The same path means
    // another style after a different item is picked: Style(0) is "Sofa_0" at first and "Rug_0"
    // once the rug is open.
    HouseStyleItem& Style(int i) { return *Obj(StylePath(i)).GetComponent<HouseStyleItem>(); }
    bool Mark(int i) { return Style(i).SelectIamge->gameObject().ActiveSelf(); }
    /// The active style children of a house object, by name.
    std::vector<std::string> ShownStyles(int house) {
        // Returns names rather than a count, so a comparison with a one-element list fails both
        // for the wrong style and for two styles visible together.
        std::vector<std::string> out;
        Transform& real = Obj("/HomeManager/" + std::string(kNames[house])).transform();
        for (int i = 0; i < real.ChildCount(); ++i)
            if (real.GetChild(i)->gameObject().ActiveSelf()) out.push_back(real.GetChild(i)->gameObject().Name());
        return out;
    }
    /// Smoke puffs standing under a style's markers.
    int Puffs(int house, int style) {
        // For house 0 and style 1 the path is "/HomeManager/Sofa/Sofa_1". Smoke hangs under the
        // HomePoint markers below it, and puffs already marked for destruction are left out
        // although they are still children.
        const std::string path = "/HomeManager/" + std::string(kNames[house]) + "/" + kNames[house] + "_" + std::to_string(style);
        int n = 0;
        for (HomePoint* point : Obj(path).GetComponentsInChildren<HomePoint>(true))
            for (int i = 0; i < point->transform().ChildCount(); ++i)
                if (!point->transform().GetChild(i)->gameObject().IsDestroyPending()) ++n;
        return n;
    }
    /// Not-enough-coins pop-ups on screen.
    int Pops() {
        // The size of cashList is not the answer: it can hold empty references and pop-ups already
        // marked for destruction, which are skipped here.
        int n = 0;
        for (const Ref<GameObject>& pop : panel->cashList)
            if (pop && !pop->IsDestroyPending()) ++n;
        return n;
    }
    SdkStandInState& Sdk() { return SdkStandIn::State(*engine); }
    Transform& Camera() { return *home->trans_camera; }

    // Constructed with the fixture, before a test body creates its engine, so messages logged
    // while the scene loads can be checked as well.
    LogCapture logs;
    HomePanel* panel = nullptr;
    HomeManager* home = nullptr;
    GameData* data = nullptr;
};

// Starting rfind at position 0 allows a match only at the very beginning, so a prefix found
// further along does not count.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// [SECTION] The scene and the first start

TEST_F(HomeSceneTest, FirstStartUnlocksAndShowsTheDefaultStyles) {
    OpenHome(Coins(50));
    for (const LogLine& line : logs.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    // An ASSERT, because the loop below indexes four entries and must not run on a shorter list.
    ASSERT_EQ(panel->houseItemList.size(), 4u);
    for (int id = 0; id < 4; ++id) {
        SCOPED_TRACE(id);
        HouseItem& item = *panel->houseItemList[static_cast<std::size_t>(id)];
        EXPECT_EQ(item.ItemIndex(), id);
        EXPECT_EQ(item.KindsName(), kNames[id]);
        EXPECT_EQ(item.iconImage->GetSprite()->name, kNames[id]);
    }
    // The seed wrote only the coin text, so these lock and selection keys were written while the
    // home started.
    EXPECT_EQ(Lock(kSofa, 0), 1);
    EXPECT_EQ(Lock(kLamp, 0), 1);
    EXPECT_EQ(Selected(kSofa), 0);
    EXPECT_EQ(Selected(kLamp), 0);
    EXPECT_FALSE(Store().HasKey("HouseCurrSelect2")) << "the rug has no default";
    EXPECT_FALSE(Store().HasKey("HouseLock 20"));
    EXPECT_EQ(ShownStyles(kSofa), std::vector<std::string>{"Sofa_0"});
    EXPECT_EQ(ShownStyles(kLamp), std::vector<std::string>{"Lamp_0"});
    EXPECT_TRUE(ShownStyles(kRug).empty());
    EXPECT_EQ(Puffs(kSofa, 0), 0) << "no smoke for the styles set up at start";

    // The first house item with a locked style is open, its styles listed.
    EXPECT_EQ(panel->currentSelectHouseItemID, kSofa);
    EXPECT_EQ(panel->houseItemList[0]->iconImage->GetColor(), HouseItem::kSelectedColor);
    EXPECT_EQ(panel->houseItemList[1]->iconImage->GetColor(), HouseItem::kNormalColor);
    EXPECT_EQ(panel->currentSelectStyleID, 0);
    EXPECT_TRUE(Mark(0));
    EXPECT_FALSE(Mark(1));
    EXPECT_EQ(Style(0).iconImage->GetSprite()->name, "Sofa_0");
    EXPECT_EQ(Style(1).text_coinNum->GetText(), std::to_string(kSofaPrice1));
    EXPECT_TRUE(Style(1).text_coinNum->transform().Parent()->gameObject().ActiveSelf());
    EXPECT_TRUE(Style(2).adsBtn_bgImage->gameObject().ActiveSelf());
    EXPECT_TRUE(Obj(StylePath(2)).ActiveSelf()) << "the stand-in has the video ready";
    EXPECT_EQ(Obj(kPanel + "/Top/CoinBar/CoinText").GetComponent<Text>()->GetText(), "50");
    EXPECT_EQ(GlobalDate::homeSelect, -1);
}

TEST_F(HomeSceneTest, Game1PassesTheValidator) {
    // Checks the asset files without starting the engine. The whole asset folder is validated, but
    // only findings in the home scene's file fail this test.
    std::vector<validate::Finding> findings = validate::ValidateAssets(fs::path(HOIST_SOURCE_DIR) / "assets");
    for (const validate::Finding& f : findings) EXPECT_NE(f.file, "Scenes/Game_1.json") << validate::Format(f);
}

// Ties the table to the scene by count and by order: the sofa's three styles need exactly the
// children Sofa_0, Sofa_1 and Sofa_2, in that order. A style added to the table without its scene
// object fails here.
TEST_F(HomeSceneTest, EveryHouseItemHasAHouseObjectWithOneChildPerStyle) {
    OpenHome();
    for (const auto& [id, house] : DataManager::m_HouseDataManager.m_HouseDataDic) {
        SCOPED_TRACE(house.KindsName());
        Transform* real = panel->RealHouseItem(id);
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(real->ChildCount(), static_cast<int>(house.m_HouseStyleDataDic.size()));
        for (int i = 0; i < real->ChildCount(); ++i)
            EXPECT_EQ(real->GetChild(i)->gameObject().Name(), house.KindsName() + "_" + std::to_string(i));
    }
}

TEST_F(HomeSceneTest, OpensOnTheRequestedHouseItemAndForgetsTheRequest) {
    // The sofa still has locked styles and would open by default, so landing on the rug shows that
    // the request takes precedence. The request is a static that outlives the scene; resetting it
    // to -1 keeps it from steering a later visit.
    OpenHome({}, [](Engine&) { GlobalDate::homeSelect = kRug; });  // as the result panel asks for it
    EXPECT_EQ(panel->currentSelectHouseItemID, kRug);
    EXPECT_EQ(GlobalDate::homeSelect, -1);
    EXPECT_TRUE(Obj(StylePath(1)).ActiveSelf());
    EXPECT_EQ(panel->houseStyleItemList.size(), 2u) << "the rug has two styles";
    EXPECT_EQ(Style(0).iconImage->GetSprite()->name, "Rug_0");
}

TEST_F(HomeSceneTest, OpensOnTheFirstHouseItemThatStillHasALockedStyle) {
    // With all three sofa styles owned the search moves on to the lamp, whose styles 1 and 2 are
    // still locked.
    OpenHome([](Prefs& p) {
        for (const char* key : {"HouseLock 00", "HouseLock 01", "HouseLock 02"}) p.SetInt(key, 1);
    });
    EXPECT_EQ(panel->currentSelectHouseItemID, kLamp);
}

// [SECTION] Buying with coins

TEST_F(HomeSceneTest, BuyingWithCoins) {
    struct Case {
        int coins;
        bool bought;
    };
    // Covers the price boundary: exactly 200 is enough and leaves 0, 199 is one short and stays
    // 199, and 5000 leaves 4800.
    for (const Case& c : {Case{kSofaPrice1, true}, Case{kSofaPrice1 - 1, false}, Case{5000, true}}) {
        SCOPED_TRACE(c.coins);
        OpenHome(Coins(c.coins));
        Click(StylePath(1));
        const int left = c.bought ? c.coins - kSofaPrice1 : c.coins;
        // Balance, stored profile, coin bar and lock are checked straight after the click. The
        // charge does not wait for the delayed reveal, whereas selection, smoke and the unlock
        // counter are checked only after it.
        EXPECT_EQ(data->CoinAllNum(), left);
        EXPECT_EQ(Store().GetString("GameMainData_Velmora"), "1/" + std::to_string(left) + "/1");
        EXPECT_EQ(Obj(kPanel + "/Top/CoinBar/CoinText").GetComponent<Text>()->GetText(), std::to_string(left));
        EXPECT_EQ(Lock(kSofa, 1), c.bought ? 1 : 0);
        EXPECT_EQ(Pops(), c.bought ? 0 : 1);
        Seconds(0.3f);  // the unlock shows the style 0.2 s later
        EXPECT_EQ(Store().GetInt("Unlockfurniture"), c.bought ? 1 : 0);
        EXPECT_EQ(Sdk().Count("SendEvent", "Unlockfurniture"), c.bought ? 1 : 0);
        EXPECT_EQ(Selected(kSofa), c.bought ? 1 : 0);
        EXPECT_EQ(ShownStyles(kSofa), std::vector<std::string>{c.bought ? "Sofa_1" : "Sofa_0"});
        EXPECT_EQ(Puffs(kSofa, 1), c.bought ? 1 : 0);
        EXPECT_EQ(Style(1).IsUnlocked(), c.bought ? 1 : 0);
        EXPECT_EQ(Mark(1), c.bought);
        EXPECT_EQ(Mark(0), !c.bought);
        EXPECT_EQ(Style(1).text_coinNum->transform().Parent()->gameObject().ActiveSelf(), !c.bought);
        if (c.bought) {
            EXPECT_EQ(Sdk().CallsOf("SendEvent", "Unlockfurniture")[0].attributes.at("label"), "1");
        }
    }
}

TEST_F(HomeSceneTest, ASecondTapDuringTheUnlockWaitChargesNothing) {
    // Coins for two purchases: a second charge would go through if the tap counted.
    OpenHome(Coins(2 * kSofaPrice1));
    Click(StylePath(1));  // two frames: well inside the 0.2 s wait
    Click(StylePath(1));
    // Past the wait the style is owned and selected, so the third tap meets a different condition
    // from the second: it must neither charge nor add another puff. One charge out of 400 leaves
    // 200.
    Seconds(0.3f);
    Click(StylePath(1));  // now it is the selected style
    Seconds(0.3f);
    EXPECT_EQ(data->CoinAllNum(), kSofaPrice1);
    EXPECT_EQ(Store().GetInt("Unlockfurniture"), 1);
    EXPECT_EQ(Sdk().Count("SendEvent", "Unlockfurniture"), 1);
    EXPECT_EQ(Selected(kSofa), 1);
    EXPECT_EQ(Puffs(kSofa, 1), 1);
}

TEST_F(HomeSceneTest, TheHousemateCheersWhenPickedAndWhenTapped) {
    OpenHome();
    // The idle state is confirmed before the pick, so "win_1" afterwards can be put down to the
    // click.
    Animator& ani = *Obj("/HomeManager/1_Role/1_Role_0").GetComponent<Animator>();
    EXPECT_EQ(ani.CurrentState(), "idle");
    Click(HousePath(kRole));
    Frames(2);
    EXPECT_EQ(ani.CurrentState(), "win_1") << "the camera-watch trigger";
    EXPECT_EQ(ShownStyles(kRole), std::vector<std::string>{"1_Role_0"});
    // The decorations around the house: a strip to drag and a rocking plant.
    EXPECT_NE(Obj(kPanel + "/Bunting").GetComponent<MyKindsOfEvent>(), nullptr);
    EXPECT_NE(Obj("/HomeManager/Room/Plant").GetComponent<AniCollect2>(), nullptr);
}

TEST_F(HomeSceneTest, ShortOfCoinsShowsOnePopUpAtATime) {
    OpenHome(Coins(kSofaPrice1 - 1));
    Click(StylePath(1));
    EXPECT_EQ(Pops(), 1);
    Click(StylePath(1));
    EXPECT_EQ(Pops(), 1) << "a second tap while the pop-up shows adds none";
    Seconds(1.2f);
    EXPECT_EQ(Pops(), 0) << "gone after about 1.1 s";
    // The block on further pop-ups has to lift once the first is gone, otherwise the next tap
    // would show nothing. The balance is still 199 after three refused taps.
    EXPECT_TRUE(Style(1).IsCanPopCoinNotEnough());
    Click(StylePath(1));
    EXPECT_EQ(Pops(), 1);
    EXPECT_EQ(data->CoinAllNum(), kSofaPrice1 - 1);

    // Leaving the home takes the pop-ups with the panel.
    Click(kBack);
    // Read directly after the click, while the old panel still exists; the scene change itself
    // takes a few more frames.
    EXPECT_TRUE(panel->cashList.empty());
}

// [SECTION] Buying with a video

TEST_F(HomeSceneTest, AVideoUnlocksItsStyleOnce) {
    // 50 coins are below every coin price in the table, and the unchanged balance later shows that
    // the video alone paid for the style.
    OpenHome(Coins(50));
    Click(StylePath(2));
    Seconds(0.5f);
    EXPECT_EQ(Sdk().Count("Open", AdPlacement::HouseStyle), 1);
    EXPECT_EQ(Lock(kSofa, 2), 1);
    EXPECT_EQ(Selected(kSofa), 2);
    EXPECT_EQ(ShownStyles(kSofa), std::vector<std::string>{"Sofa_2"});
    EXPECT_EQ(Store().GetInt("Unlockfurniture"), 1);
    EXPECT_EQ(data->CoinAllNum(), 50) << "a video style costs no coins";
    EXPECT_FALSE(Style(2).adsBtn_bgImage->gameObject().ActiveSelf());

    // The host's late messages for the same video grant nothing more.
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    Seconds(0.5f);
    EXPECT_EQ(Store().GetInt("Unlockfurniture"), 1);
    EXPECT_EQ(Sdk().Count("SendEvent", "Unlockfurniture"), 1);
}

TEST_F(HomeSceneTest, AVideoStyleGoesToTheHouseItemItWasAskedForWhateverIsPickedMeanwhile) {
    OpenHome(Coins(50));
    // In one frame: the sofa's video style, then the rug picked before the video ends.
    panel->OnClickDecorateItem(&Style(2));
    panel->OnClickItem_HouseItem(Obj(HousePath(kRug)).GetComponent<HouseItem>());
    Seconds(0.5f);
    EXPECT_EQ(Sdk().Count("Open", AdPlacement::HouseStyle), 1);
    EXPECT_EQ(Lock(kSofa, 2), 1);
    EXPECT_EQ(Selected(kSofa), 2);
    EXPECT_EQ(Lock(kRug, 2), 0) << "the rug has no style 2 to be given";
    EXPECT_EQ(Store().GetInt("Unlockfurniture"), 1);
}

TEST_F(HomeSceneTest, AFailedVideoUnlocksNothing) {
    OpenHome();
    Sdk().SetNextResult(AdResult::kFailed);
    Click(StylePath(2));
    Seconds(0.5f);
    EXPECT_EQ(Lock(kSofa, 2), 0);
    EXPECT_EQ(Selected(kSofa), 0);
    // HasKey is stricter than reading 0: the counter must not even have been created.
    EXPECT_FALSE(Store().HasKey("Unlockfurniture"));
}

TEST_F(HomeSceneTest, AVideoStyleIsHiddenWhileNoVideoIsReady) {
    // Readiness is set before loading because the first style list is filled as the home opens. A
    // coin style stays listed regardless.
    OpenHome({}, [](Engine& e) { SdkStandIn::State(e).SetReady(AdPlacement::HouseStyle, false); });
    EXPECT_FALSE(Obj(StylePath(2)).ActiveSelf());
    EXPECT_TRUE(Obj(StylePath(1)).ActiveSelf());
    // Listed again once a video is ready.
    Sdk().SetReady(AdPlacement::HouseStyle, true);
    // Picking another item and coming back makes the panel list the sofa's styles again, this time
    // with a video ready.
    Click(HousePath(kLamp));
    Click(HousePath(kSofa));
    EXPECT_TRUE(Obj(StylePath(2)).ActiveSelf());
}

// [SECTION] Choosing and the next visit

TEST_F(HomeSceneTest, TheChoiceIsStoredAndShownTheNextTime) {
    // Covers both purchases, 200 for the sofa style and 100 for the rug style.
    OpenHome(Coins(1000));
    Click(StylePath(1));  // buy sofa style 1
    Seconds(0.3f);
    Click(HousePath(kRug));
    Click(StylePath(0));  // buy rug style 0
    Seconds(0.3f);
    EXPECT_EQ(Selected(kRug), 0);

    Click(kBack);
    Frames(3);
    // Same engine and same store, with no new seed: what the second visit shows comes from what
    // the first one saved. The sofa opens although the rug was picked last, since the open item is
    // chosen afresh.
    LoadHome();
    EXPECT_EQ(ShownStyles(kSofa), std::vector<std::string>{"Sofa_1"});
    EXPECT_EQ(ShownStyles(kRug), std::vector<std::string>{"Rug_0"});
    EXPECT_EQ(ShownStyles(kLamp), std::vector<std::string>{"Lamp_0"});
    EXPECT_EQ(panel->currentSelectHouseItemID, kSofa) << "the sofa still has a locked style";
    EXPECT_TRUE(Mark(1));
    EXPECT_FALSE(Mark(0));
    EXPECT_EQ(Style(1).IsUnlocked(), 1);
}

TEST_F(HomeSceneTest, SwitchingBetweenUnlockedStylesStoresEachChoiceAndSmokesOnlyTheNewOne) {
    // Style 0 is owned by default and style 1 is seeded as owned, so both taps are plain switches.
    // Unlike a purchase, a switch takes effect without the 0.2 s wait, which is why no time is run
    // before the checks.
    OpenHome([](Prefs& p) { p.SetInt("HouseLock 01", 1); });
    Click(StylePath(1));
    EXPECT_EQ(Selected(kSofa), 1);
    EXPECT_EQ(ShownStyles(kSofa), std::vector<std::string>{"Sofa_1"});
    EXPECT_EQ(Puffs(kSofa, 1), 1);
    EXPECT_EQ(Puffs(kSofa, 0), 0);
    Click(StylePath(0));
    EXPECT_EQ(Selected(kSofa), 0);
    EXPECT_EQ(ShownStyles(kSofa), std::vector<std::string>{"Sofa_0"});
    EXPECT_EQ(Puffs(kSofa, 0), 1);
    EXPECT_FALSE(Store().HasKey("Unlockfurniture")) << "switching unlocks nothing";
}

TEST_F(HomeSceneTest, TappingTheSelectedStyleChangesNothing) {
    OpenHome(Coins(1000));
    Click(StylePath(0));
    Seconds(0.5f);
    EXPECT_EQ(Puffs(kSofa, 0), 0);
    EXPECT_EQ(data->CoinAllNum(), 1000);
    EXPECT_TRUE(Mark(0));
    EXPECT_NEAR(Obj(StylePath(0)).transform().LocalScale().x, 1, 1e-4f) << "the tap animation settles";
}

TEST_F(HomeSceneTest, ArrangementMapRoundTrip) {
    OpenHome();
    panel->realHoueItemKeyValueDic = {{"Sofa", "2"}, {"Lamp", "1"}};
    panel->SaveCurrentRealHouseState();
    // Entries are written in key order, not in the order they were put in, so the lamp comes
    // before the sofa. The key really starts with a space. Splitting this text at "/" gives five
    // parts, the last one empty, and that odd count is what the reader accepts.
    EXPECT_EQ(Store().GetString(" HouseSortRealState"), "Lamp/1/Sofa/2/");
    // Cleared first, so the entries found afterwards can only have come from the store. The size
    // is checked before the lookup because operator[] would add a missing key.
    panel->realHoueItemKeyValueDic.clear();
    panel->GetCurrentRealHouseState();
    EXPECT_EQ(panel->realHoueItemKeyValueDic.size(), 2u);
    EXPECT_EQ(panel->realHoueItemKeyValueDic["Sofa"], "2");
    // A text without the trailing "/" (an even number of parts) is not read.
    Store().SetString(" HouseSortRealState", "Rug/1");
    panel->realHoueItemKeyValueDic.clear();
    panel->GetCurrentRealHouseState();
    EXPECT_TRUE(panel->realHoueItemKeyValueDic.empty());
}

TEST_F(HomeSceneTest, AllUnlockedOnlyWhenEveryStyleIs) {
    OpenHome();
    EXPECT_FALSE(HomePanel::CheckIsAllUnlockedHomeAndSetState());
    // Despite its name, this returns true while the item still has a locked style, and false once
    // all of its styles are owned, as the check near the end shows.
    EXPECT_TRUE(HomePanel::JudgeHouseItemIsUnlock(kRug));
    // "HouseLock 30" is absent because the housemate's default style was already unlocked when the
    // home opened; the ten keys here are the other styles in the table.
    const char* const kLocked[] = {"HouseLock 00", "HouseLock 01", "HouseLock 02", "HouseLock 10", "HouseLock 11",
                                   "HouseLock 12", "HouseLock 20", "HouseLock 21", "HouseLock 31", "HouseLock 32"};
    // Every style but one is not enough, whichever one it is.
    for (const char* missing : kLocked) {
        // Every key is rewritten on each pass, which restores the one left out before, so exactly
        // one style is locked at a time.
        for (const char* key : kLocked) Store().SetInt(key, key == missing ? 0 : 1);
        EXPECT_FALSE(HomePanel::CheckIsAllUnlockedHomeAndSetState()) << missing << " still locked";
    }
    for (const char* key : kLocked) Store().SetInt(key, 1);
    EXPECT_TRUE(HomePanel::CheckIsAllUnlockedHomeAndSetState());
    EXPECT_FALSE(HomePanel::JudgeHouseItemIsUnlock(kRug));
    EXPECT_TRUE(MyTool::IsHomeAllUnlocked());
}

// [SECTION] Camera

/// The camera's yaw the way HomeManager reads it.
float Yaw(Transform& t) { return t.LocalEulerAngles().y; }

TEST_F(HomeSceneTest, CameraFliesInThenSweepsBetweenItsLimits) {
    OpenHome();
    Seconds(2.2f);
    const Transform& pose = *home->trans_pos_1;
    EXPECT_LT(Vec3::Distance(Camera().Position(), pose.Position()), 0.01f);
    EXPECT_TRUE(home->isNeedRotate);
    // Start values beyond both ends, so the first sample replaces them. Comparing plain minimum
    // and maximum works as long as the sweep does not cross the point where the yaw wraps from 360
    // to 0.
    float lo = 360, hi = 0;
    // 720 frames, or 12 seconds at 60 frames a second, sampled every frame so that the turning
    // points are not missed.
    for (int i = 0; i < 60 * 12; ++i) {
        Frames(1);
        lo = std::min(lo, Yaw(Camera()));
        hi = std::max(hi, Yaw(Camera()));
    }
    // Degrees turned in one frame. The sweep moves in such steps and need not stop exactly on a
    // limit, so it must come within two steps of it and may pass it by less than two and a half.
    // At 6 degrees a second a step would be 0.1, allowing 0.2 before and 0.25 beyond.
    const float step = home->rotateSpeed / 60.0f;
    EXPECT_LT(lo, home->y_min + step * 2) << "reaches the lower limit";
    EXPECT_GT(hi, home->y_max - step * 2) << "reaches the upper limit";
    EXPECT_GT(lo, home->y_min - step * 2.5f);
    EXPECT_LT(hi, home->y_max + step * 2.5f);
}

TEST_F(HomeSceneTest, PickingAHouseItemTurnsTheCameraTowardsItAndHoldsTheSweep) {
    OpenHome();
    Seconds(2.5f);
    Transform& lamp = Obj("/HomeManager/Lamp").transform();
    // Direction and yaw are taken before the click, because the click runs frames in which the
    // camera already starts to turn.
    const Vec3 forward = Camera().Forward();
    const Vec3 to = lamp.Position() - Camera().Position();
    // The lamp stands to the camera's left: the turn is the full angle, to the left.
    ASSERT_LT(Vec3::Cross(forward, to).y, 0);
    // A negative y of the cross product means left: forward (0, 0, 1) and a target at (-1, 0, 1)
    // give -1. Turning left lowers the yaw, so the angle is subtracted.
    const float expected = Yaw(Camera()) - Vec3::Angle(forward, to);
    Click(HousePath(kLamp));
    EXPECT_FALSE(home->isNeedRotate);
    Seconds(0.7f);
    EXPECT_NEAR(Yaw(Camera()), expected, 0.05f);
    const float held = Yaw(Camera());
    Seconds(2.0f);
    EXPECT_FLOAT_EQ(Yaw(Camera()), held) << "no sweep for 3.2 s after the turn";
    // A second pick within the pause restarts it.
    Click(HousePath(kLamp));
    Seconds(2.0f);
    // About 4.7 s after the first pick, its pause would be over even if the turn took the full 0.7
    // s (0.7 + 3.2 = 3.9). The sweep still being off shows that the second pick started the wait
    // again.
    EXPECT_FALSE(home->isNeedRotate);
    Seconds(1.4f);
    EXPECT_TRUE(home->isNeedRotate);
    EXPECT_NE(Yaw(Camera()), held);
}

TEST_F(HomeSceneTest, DraggingTurnsTheCameraUpToTheLimitAndTheSweepReturnsASecondAfter) {
    OpenHome();
    Seconds(2.5f);
    Input& in = engine->input();
    const Vec2 start{540, 1100};  // the wall behind the sofa
    // Raw pointer events are used instead of Click because the press must stay down across several
    // moves. Each event gets a frame in which the camera code can react to it.
    in.FeedPointerDown(start);
    Frames(1);
    EXPECT_FALSE(home->isNeedRotate);
    EXPECT_TRUE(home->isNeedCheckInput);
    // Read once the press has stopped the sweep, so only the drag can change the yaw from here on.
    const float before = Yaw(Camera());
    in.FeedPointerMove(start + Vec2{30, 0});
    Frames(1);
    // The sweep may have left the camera close to its upper limit, so 30 pixels need not give the
    // full turn; the expected value is clamped in the same way as the camera.
    EXPECT_NEAR(Yaw(Camera()), std::min(home->y_max, before + 30 * home->screenParaSpeed), 0.01f);
    in.FeedPointerMove(start + Vec2{1000, 0});  // far past the limit
    Frames(1);
    EXPECT_FLOAT_EQ(Yaw(Camera()), home->y_max);
    in.FeedPointerMove(start + Vec2{1000, 400});  // vertical movement is ignored
    Frames(1);
    EXPECT_FLOAT_EQ(Yaw(Camera()), home->y_max);
    in.FeedPointerUp(start + Vec2{1000, 400});
    Frames(1);
    EXPECT_FALSE(home->isNeedCheckInput);
    Seconds(0.5f);
    // Pressed again within the second: the sweep stays off.
    in.FeedPointerDown(start);
    Frames(1);
    in.FeedPointerUp(start);
    Seconds(0.8f);
    // About 1.3 s after the first release but only 0.8 s after the second: the first release's
    // timer must no longer count. Another 0.3 s brings the second to 1.1 s, and the sweep returns.
    EXPECT_FALSE(home->isNeedRotate);
    Seconds(0.3f);
    EXPECT_TRUE(home->isNeedRotate);
}

// [SECTION] Slide button and leaving

TEST_F(HomeSceneTest, SlideButtonMovesTheListsDownAndBack) {
    OpenHome();
    Transform& lists = Obj(kLists).transform();
    Transform& arrow = Obj(kSlide + "/Arrow").transform();
    // The resting height, taken before the first click; both later positions are measured from it.
    const Vec3 up = lists.LocalPosition();
    Click(kSlide);
    Seconds(0.3f);
    EXPECT_FALSE(panel->isPanelUp);
    EXPECT_NEAR(lists.LocalPosition().y, up.y - HomePanel::kSlideDistance, 1e-3f);
    // The arrow is flipped through the sign of its y scale: 1 while the lists are down, -1 while
    // they are up.
    EXPECT_EQ(arrow.LocalScale(), (Vec3{1, 1, 1}));
    Click(kSlide);
    Seconds(0.3f);
    EXPECT_TRUE(panel->isPanelUp);
    EXPECT_NEAR(lists.LocalPosition().y, up.y, 1e-3f);
    EXPECT_EQ(arrow.LocalScale(), (Vec3{1, -1, 1}));
}

TEST_F(HomeSceneTest, BackGoesToTheLevelTheProfileIsIn) {
    struct Case {
        bool bonus;
        const char* prefix;
    };
    for (const Case& c : {Case{false, "Scene_"}, Case{true, "Bonus_"}}) {
        SCOPED_TRACE(c.prefix);
        OpenHome([&](Prefs& p) { p.SetInt("BonusState", c.bonus ? 1 : 0); });
        // Set to SHOP, the state the level's home button leaves behind, so that MENU after the
        // click shows a real change.
        GlobalDate::gameState = GameState::SHOP;
        Click(kBack);
        EXPECT_FALSE(Obj(kPanel).ActiveSelf()) << "the panel hides as it leaves";
        EXPECT_EQ(GlobalDate::gameState, GameState::MENU);
        Frames(3);
        EXPECT_TRUE(StartsWith(engine->ActiveScene().Name(), c.prefix)) << engine->ActiveScene().Name();
        EXPECT_TRUE(logs.Contains("OpenPushView"));
    }
}

TEST_F(HomeSceneTest, TheLevelsHomeButtonOpensTheHomeAndBackLeadsToTheSameLevel) {
    MakeEngine();
    // 300 coins pay for the 200-coin sofa style and leave the 100 checked at the end.
    engine->prefs().SetString("GameMainData_Velmora", "2/300/1");  // level 2: the home button shows
    LoadNow("Scene_1");
    Seconds(0.6f);
    Click("/UIRoot/MainPanel/HomeBtn");
    Frames(10);
    ASSERT_EQ(engine->ActiveScene().Name(), "Game_1");
    EXPECT_EQ(GlobalDate::gameState, GameState::SHOP);
    EXPECT_FALSE(UIManager::Instance()->panelHaveShow("MainPanel"));
    // This test enters through a level instead of OpenHome, so the fixture's pointers are still
    // null. The panel is looked up here, and the profile is read through GameData::Instance()
    // below.
    panel = engine->FindObjectOfType<HomePanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->gameObject().ActiveInHierarchy());
    Click(StylePath(1));
    Seconds(0.3f);
    EXPECT_EQ(Selected(kSofa), 1);

    Click(kBack);
    // Gives the level time to load and to bring its main panel back before scene, state and panel
    // are checked.
    Frames(30);
    const std::string level = engine->ActiveScene().Name();
    EXPECT_TRUE(StartsWith(level, "Scene_")) << level;
    EXPECT_EQ(GameData::Instance()->LevelID(), 2) << "the same level as before the visit";
    EXPECT_EQ(GlobalDate::gameState, GameState::MENU);
    EXPECT_TRUE(UIManager::Instance()->panelHaveShow("MainPanel"));
    EXPECT_EQ(GameData::Instance()->CoinAllNum(), 100);
}

}  // namespace
}  // namespace hoist
