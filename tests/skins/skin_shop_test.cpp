// The skin shop scene "Game_2" as the game ships it: buying with coins, equipping (and the next
// level wearing the skin), coins for a video, the preview stage, going back, and the scene itself
// (loads cleanly, passes `hoist validate`). Played through the UI by object path.
//
// Sections: [SECTION] The scene, [SECTION] Buying, [SECTION] Equipping and leaving,
//           [SECTION] Coins for a video, [SECTION] Preview stage.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ads/ad_placements.h"
#include "ads/game_bridge.h"
#include "level/option_floor.h"
#include "validate/validate.h"
#include "platform/engine/engine.h"
#include "platform/host/host_messages.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "tests/support/game_scene_fixture.h"
#include "skins/skin_change_manager.h"
#include "skins/skin_panel.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

const std::string kPanel = "/SkinCanvas/SkinPanel";
const std::string kBuy = kPanel + "/BuyBtn";
const std::string kVideo = kPanel + "/VideoBtn";
const std::string kBack = kPanel + "/Top/BackBtn";
std::string ItemPath(int id) { return kPanel + "/List/Items/Item_" + std::to_string(id); }

// Prices of the shipped skin table (Config/SkinData.xml): skin id -> coins.
constexpr int kPrice1 = 300, kPrice4 = 1500;

// The panel and data pointers are set by OpenShop and belong to the engine it made last; a test
// that loops over cases opens the shop again for each one.
class SkinShopTest : public test::GameSceneTest {
protected:
    /// The game's own assets on an empty in-memory store that `seed` fills as an earlier run
    /// would have, started in the shop; a quarter second runs (the video button has popped in).
    void OpenShop(const std::function<void(Prefs&)>& seed = {}, const std::function<void(Engine&)>& before = {}) {
        MakeEngine();
        // The seed must run before the scene loads, or the shop would open on an empty profile.
        // `before` has the same place for things outside the store, such as whether a video is
        // ready.
        if (seed) seed(engine->prefs());
        if (before) before(*engine);
        LoadNow("Game_2");
        Frames(15);
        panel = engine->FindObjectOfType<SkinPanel>();
        data = GameData::Instance();
        ASSERT_TRUE(panel && data && SkinChangeManager::Instance());
    }
    static std::function<void(Prefs&)> Profile(int coins, const char* owned = nullptr) {
        return [coins, owned](Prefs& p) {
            // Coins are the middle of the three parts, so Profile(50) stores "1/50/1", and after a
            // reward of 1000 the tests expect "1/1050/1".
            p.SetString("GameMainData_Velmora", "1/" + std::to_string(coins) + "/1");
            // Without an owned list the key stays absent, as for a new player, and the game writes
            // "1/0/0/0/0" itself. The list has one entry per skin in id order, 1 for owned.
            if (owned) p.SetString("Cloth_LockInfoID", owned);
        };
    }

    Prefs& Store() { return engine->prefs(); }
    SkinItem& Item(int id) { return *Obj(ItemPath(id)).GetComponent<SkinItem>(); }
    // An image without a sprite gives "", so a missing sprite shows up as a failed comparison
    // instead of a null access.
    std::string BuySprite() {
        const Sprite* s = Obj(kBuy).GetComponent<Image>()->GetSprite();
        return s ? s->name : "";
    }
    SdkStandInState& Sdk() { return SdkStandIn::State(*engine); }

    /// Console copies standing in the active scene (the inactive template does not count).
    std::vector<OptionFloor*> StageCopies() {
        std::vector<OptionFloor*> out;
        // Looks at roots only and leaves out copies already marked for destruction, which may
        // still be listed until the engine removes them. Copies that are on their way out but not
        // yet destroyed do count.
        for (const auto& root : engine->ActiveScene().Roots())
            if (root->ActiveSelf() && !root->IsDestroyPending())
                if (auto* floor = root->GetComponent<OptionFloor>()) out.push_back(floor);
        return out;
    }
    /// The skin look the stand of a console wears: the name of the stand template copied under
    /// its stand ("GZT_2..."), or "" for the default look.
    static std::string StandLook(OptionFloor& floor) {
        // A console without a stand parent and a stand with nothing under it both read as the
        // default look.
        Transform* stand = floor.transParent_180 ? floor.transParent_180->GetChild(0) : nullptr;
        return stand && stand->ChildCount() > 0 ? stand->GetChild(0)->gameObject().Name() : "";
    }
    // Reads the total in memory; tests that care about saving also read the store.
    int Coins() { return data->coinAllNum; }

    LogCapture logs;
    SkinPanel* panel = nullptr;
    GameData* data = nullptr;
};

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// [SECTION] The scene

TEST_F(SkinShopTest, TheSceneLoadsCleanlyWithOneItemPerSkinAndTheEquippedOneTicked) {
    OpenShop(Profile(50));
    for (const LogLine& line : logs.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    ASSERT_EQ(panel->skinItemList.size(), DataManager::m_SkinDataManager.m_SkinDataDic.size());
    // An ASSERT, because the loop below looks up items 0 to 4 by path and dereferences what it
    // finds.
    ASSERT_EQ(panel->skinItemList.size(), 5u);
    for (int id = 0; id < 5; ++id) {
        SCOPED_TRACE(id);
        SkinItem& item = Item(id);
        EXPECT_EQ(item.ItemIndex(), id);
        EXPECT_EQ(item.image_icon->GetSprite()->name, "skinIndex_" + std::to_string(id));
        const bool owned = id == 0;  // a new profile owns the skin in use
        EXPECT_EQ(item.trans_lockMask->gameObject().ActiveSelf(), !owned);
        // The price text sits inside a price group, and it is that parent which is hidden for an
        // owned skin.
        EXPECT_EQ(item.text_unlockNum->transform().Parent()->gameObject().ActiveSelf(), !owned);
        EXPECT_EQ(item.trans_right->gameObject().ActiveSelf(), owned);
        EXPECT_EQ(item.trans_select->gameObject().ActiveSelf(), owned);
    }
    EXPECT_EQ(Item(1).text_unlockNum->GetText(), std::to_string(kPrice1));
    EXPECT_EQ(Obj(kPanel + "/Top/CoinBar/CoinText").GetComponent<Text>()->GetText(), "50");
    EXPECT_EQ(Obj(kPanel + "/VideoBtn/LabelRoot/Label").GetComponent<Text>()->GetText(), "+1000");
    EXPECT_TRUE(Obj(kVideo).ActiveSelf()) << "the stand-in has the video ready";
    // Skin 0 is previewed at the start and already owned, so there is nothing to buy and the
    // button is gray.
    EXPECT_EQ(BuySprite(), "btn_gray");
    // Nothing seeded this key; opening the shop has filled it in, with only the skin in use owned.
    EXPECT_EQ(Store().GetString("Cloth_LockInfoID"), "1/0/0/0/0");
    ASSERT_EQ(StageCopies().size(), 1u);
    EXPECT_EQ(StandLook(*StageCopies()[0]), "") << "the default look on stage";
}

// A stored skin id that names no row of the skin table: the shop ticks nothing, the first use of
// the ownership list marks nothing, the stage and the next level's desk keep the default look,
// and the stored id stays as it was.
TEST_F(SkinShopTest, AStoredSkinIdWithoutARowShowsTheDefaultLookAndTicksNothing) {
    for (const char* stored : {"9/0", "-1/0"}) {
        SCOPED_TRACE(stored);
        OpenShop([&](Prefs& p) {
            Profile(50)(p);
            p.SetString("Skin_SelectedID", stored);
        });
        for (int id = 0; id < 5; ++id) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(Item(id).trans_right->gameObject().ActiveSelf());
        }
        EXPECT_EQ(Store().GetString("Cloth_LockInfoID"), "0/0/0/0/0");
        ASSERT_EQ(StageCopies().size(), 1u);
        EXPECT_EQ(StandLook(*StageCopies()[0]), "");
        Click(kBack);
        Frames(3);
        OptionFloor* floor = OptionFloor::Instance();
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(StandLook(*floor), "") << "the level's desk keeps its own look";
        EXPECT_EQ(Store().GetString("Skin_SelectedID"), stored);
    }
}

TEST_F(SkinShopTest, Game2PassesTheValidator) {
    std::vector<validate::Finding> findings = validate::ValidateAssets(fs::path(HOIST_SOURCE_DIR) / "assets");
    // The validator goes through all the assets, but only findings about this scene fail the test;
    // other scenes' findings are passed over.
    for (const validate::Finding& f : findings) EXPECT_NE(f.file, "Scenes/Game_2.json") << validate::Format(f);
}

TEST_F(SkinShopTest, WithoutAReadyVideoTheVideoButtonStaysHidden) {
    // Set before the scene loads, so the shop finds no video ready when it decides whether to show
    // the button.
    OpenShop(Profile(50), [](Engine& e) { SdkStandIn::State(e).SetReady(AdPlacement::ShopCoins, false); });
    EXPECT_FALSE(Obj(kVideo).ActiveSelf());
}

// [SECTION] Buying

TEST_F(SkinShopTest, BuyingWithCoins) {
    struct Case {
        // `bought` says whether the purchase should go through. It decides most of the expected
        // values below, so accepted and refused presses run through the same checks.
        int coins, skin, price;
        bool bought;
        const char* owned;  // "Cloth_LockInfoID" afterwards
    };
    static const Case kCases[] = {
        {kPrice1, 1, kPrice1, true, "1/1/0/0/0"},       // exactly the price: 0 left
        {kPrice1 - 1, 1, kPrice1, false, "1/0/0/0/0"},  // one short: only the toast
        {5000, 4, kPrice4, true, "1/0/0/0/1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("coins " + std::to_string(c.coins) + ", skin " + std::to_string(c.skin));
        OpenShop(Profile(c.coins));
        Click(ItemPath(c.skin));
        EXPECT_EQ(panel->currentSkinIndex, c.skin);
        // Before the press, blue means that the previewed skin can be paid for; exactly 300 coins
        // for a price of 300 is enough, 299 is not.
        EXPECT_EQ(BuySprite(), c.bought ? "btn_blue" : "btn_gray");
        EXPECT_TRUE(Obj(kBuy + "/PriceRoot").ActiveSelf());
        EXPECT_EQ(Obj(kBuy + "/PriceRoot/Num").GetComponent<Text>()->GetText(), std::to_string(c.price));
        EXPECT_EQ(data->currentClothId, 0) << "previewing does not equip";

        // Clears what opening and previewing logged, so a toast found below must come from this
        // press.
        logs.Clear();
        Click(kBuy);
        EXPECT_EQ(logs.Contains("toast: 金币不足"), !c.bought) << "a refused press says why";
        const int left = c.bought ? c.coins - c.price : c.coins;
        EXPECT_EQ(Coins(), left);
        EXPECT_EQ(Store().GetString("GameMainData_Velmora"), "1/" + std::to_string(left) + "/1");
        EXPECT_EQ(Store().GetString("Cloth_LockInfoID"), c.owned);
        // A purchase is counted both in the store and by one event to the SDK, and the event's
        // label carries the skin id. A refused press leaves both at 0.
        EXPECT_EQ(Store().GetInt("Unlockskin"), c.bought ? 1 : 0);
        EXPECT_EQ(Sdk().Count("SendEvent", "Unlockskin"), c.bought ? 1 : 0);
        EXPECT_EQ(data->currentClothId, c.bought ? c.skin : 0);
        if (c.bought) {
            EXPECT_EQ(Store().GetString("Skin_SelectedID"), std::to_string(c.skin) + "/0");
            EXPECT_EQ(Sdk().CallsOf("SendEvent", "Unlockskin")[0].attributes.at("label"), std::to_string(c.skin));
        } else {
            // Nothing was equipped, so the key for the selected skin is not written at all.
            EXPECT_FALSE(Store().HasKey("Skin_SelectedID"));
        }
        SkinItem& item = Item(c.skin);
        EXPECT_EQ(item.IsAleadyUnLock(), c.bought ? 1 : 0);
        EXPECT_EQ(item.trans_lockMask->gameObject().ActiveSelf(), !c.bought);
        EXPECT_EQ(item.trans_right->gameObject().ActiveSelf(), c.bought);
        EXPECT_EQ(Item(0).trans_right->gameObject().ActiveSelf(), !c.bought) << "the tick moves to the bought skin";
        // Gray either way: after a purchase the skin is owned, and after a refusal it still costs
        // too much.
        EXPECT_EQ(BuySprite(), "btn_gray");

        // A second press buys nothing more.
        Click(kBuy);
        // The last row gives this its weight: 5000 - 1500 leaves 3500 coins, enough to pay 1500
        // again, so only the fact that the skin is owned can stop a second charge.
        EXPECT_EQ(Coins(), left);
        EXPECT_EQ(Store().GetInt("Unlockskin"), c.bought ? 1 : 0);
    }
}

// [SECTION] Equipping and leaving

TEST_F(SkinShopTest, EquippingAnOwnedSkinPersistsAndTheNextLevelWearsIt) {
    // Skins 0 and 2 are owned while 0 is the one in use, so clicking item 2 needs no coins and no
    // press on the buy button.
    OpenShop(Profile(50, "1/0/1/0/0"));
    Click(ItemPath(2));
    EXPECT_EQ(data->currentClothId, 2);
    EXPECT_EQ(Store().GetString("Skin_SelectedID"), "2/0");
    EXPECT_TRUE(Item(2).trans_right->gameObject().ActiveSelf());
    EXPECT_FALSE(Item(0).trans_right->gameObject().ActiveSelf());
    EXPECT_TRUE(Item(2).trans_select->gameObject().ActiveSelf());
    EXPECT_FALSE(Item(0).trans_select->gameObject().ActiveSelf());
    // Gives the previous copy time to leave the stage; until then two copies could be counted.
    Frames(40);
    ASSERT_EQ(StageCopies().size(), 1u);
    EXPECT_TRUE(StartsWith(StandLook(*StageCopies()[0]), "GZT_2"));

    Click(kBack);
    Frames(3);
    const std::string scene = engine->ActiveScene().Name();
    EXPECT_TRUE(StartsWith(scene, "Scene_")) << scene;
    EXPECT_EQ(GlobalDate::gameState, GameState::MENU);
    OptionFloor* floor = OptionFloor::Instance();
    ASSERT_NE(floor, nullptr);
    // Makes sure the instance is the level's own floor and not a copy left over from the shop's
    // stage, which is an OptionFloor too.
    EXPECT_EQ(floor->gameObject().GetScene(), &engine->ActiveScene());
    EXPECT_TRUE(StartsWith(StandLook(*floor), "GZT_2")) << "the level's option floor wears the equipped skin";
}

TEST_F(SkinShopTest, BackGoesToTheLevelTheProfileIsIn) {
    struct Case {
        bool bonus;
        const char* prefix;
    };
    for (const Case& c : {Case{false, "Scene_"}, Case{true, "Bonus_"}}) {
        SCOPED_TRACE(c.prefix);
        // OpenShop takes a single seed, so this one calls the ordinary profile seed and then adds
        // the bonus flag. Capturing by reference works because OpenShop runs the seed before it
        // returns.
        OpenShop([&](Prefs& p) {
            Profile(2000)(p);
            p.SetInt("BonusState", c.bonus ? 1 : 0);
        });
        // Only previewed, never bought: the equipped skin stays.
        Click(ItemPath(3));
        EXPECT_EQ(panel->currentSkinIndex, 3);
        Click(kBack);
        EXPECT_FALSE(Obj(kPanel).ActiveSelf()) << "the panel hides as it leaves";
        Frames(3);
        EXPECT_TRUE(StartsWith(engine->ActiveScene().Name(), c.prefix)) << engine->ActiveScene().Name();
        // Asks for the instance again instead of using `data`, which was fetched in the scene just
        // left.
        EXPECT_EQ(GameData::Instance()->currentClothId, 0);
        EXPECT_FALSE(Store().HasKey("Skin_SelectedID"));
        EXPECT_EQ(GameData::Instance()->coinAllNum, 2000);
    }
}

TEST_F(SkinShopTest, PickingThePreviewedItemAgainDoesNothing) {
    // Item 0 is the equipped skin and so already the previewed one when the shop opens.
    OpenShop(Profile(50));
    Transform& item = Obj(ItemPath(0)).transform();
    const Vec3 rest = item.LocalScale();
    EXPECT_NEAR(rest.x, SkinItem::kRestScale, 1e-5f);
    Click(ItemPath(0));
    Frames(20);
    EXPECT_EQ(item.LocalScale(), rest);
    EXPECT_EQ(StageCopies().size(), 1u) << "no new copy on stage";

    // Another item presses and settles back at its resting size.
    Transform& other = Obj(ItemPath(1)).transform();
    Click(ItemPath(1));
    // Read before any further frames are stepped: the press makes the item larger than its resting
    // size, and 20 frames later it is back. This is the reaction that the repeated pick above must
    // not leave behind.
    EXPECT_GT(other.LocalScale().x, SkinItem::kRestScale + 0.01f);
    Frames(20);
    EXPECT_NEAR(other.LocalScale().x, SkinItem::kRestScale, 1e-5f);
}

// [SECTION] Coins for a video

TEST_F(SkinShopTest, AVideoPaysItsCoinsOnceAsTheyFlyIn) {
    OpenShop(Profile(50));
    Click(ItemPath(1));  // price 300: not affordable before the video
    EXPECT_EQ(BuySprite(), "btn_gray");

    Click(kVideo);  // the stand-in ends the video with success a frame later
    // Waits for the click guard to close, for at most 10 frames, so the test does not depend on
    // the exact frame in which the reward arrives, and a reward that never comes fails the next
    // check.
    for (int i = 0; i < 10 && panel->isCanClick; ++i) Frames(1);
    EXPECT_FALSE(panel->isCanClick) << "the reward started the burst";
    EXPECT_EQ(Sdk().Count("Open", AdPlacement::ShopCoins), 1);
    Click(kVideo);  // while the coins fly: ignored
    // Items share the guard with the video button, so the preview stays on skin 1 until the burst
    // has ended.
    Click(ItemPath(2));
    EXPECT_EQ(panel->currentSkinIndex, 1) << "items wait for the burst too";
    EXPECT_EQ(Sdk().Count("Open", AdPlacement::ShopCoins), 1);

    // The counter climbs as the coins arrive.
    Text& counter = *Obj(kPanel + "/Top/CoinBar/CoinText").GetComponent<Text>();
    bool partial = false;
    // Two seconds, sampled every frame, because values between 50 and 1050 show only while coins
    // are landing; a counter that jumped straight to 1050 would leave `partial` false.
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        int shown = std::stoi(counter.GetText());
        partial = partial || (shown > 50 && shown < 1050);
    }
    EXPECT_TRUE(partial);
    EXPECT_EQ(Coins(), 1050);
    EXPECT_EQ(counter.GetText(), "1050");
    EXPECT_EQ(Store().GetString("GameMainData_Velmora"), "1/1050/1");
    EXPECT_TRUE(panel->isCanClick);
    // With 1050 coins against a price of 300 the button has turned blue without another click on
    // the item, so the end of the burst must refresh it.
    EXPECT_EQ(BuySprite(), "btn_blue") << "the previewed skin is affordable now";

    // The host's late pair of messages for the same video pays nothing more.
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    Frames(120);
    EXPECT_EQ(Coins(), 1050);

    // A new video, once the click guard allows it, pays again.
    Click(kVideo);
    Frames(120);
    // A second reward of 1000 on top of 1050: the late messages were ignored without blocking the
    // next real video.
    EXPECT_EQ(Coins(), 2050);
}

TEST_F(SkinShopTest, BurstSharesAddUpToTheReward) {
    struct Case {
        int reward, flying;
    };
    // 1000: 15 x 66 + 10; 15: 15 x 1 and an empty last coin, removed; 10: 15 x 0 and 10.
    for (const Case& c : {Case{1000, 16}, Case{15, 15}, Case{10, 16}}) {
        SCOPED_TRACE(c.reward);
        OpenShop(Profile(50));
        // Changed after the shop has opened and before the click, so the burst is split from this
        // amount.
        panel->videoGetCoinNum = c.reward;
        Click(kVideo);
        // Long enough for the burst to start and too short for a coin to land, so the children of
        // CoinFx are still the full set.
        Frames(2);
        Transform& fx = Obj(kPanel + "/CoinFx").transform();
        int flying = 0;
        for (int i = 0; i < fx.ChildCount(); ++i) {
            GameObject& coin = fx.GetChild(i)->gameObject();
            // Leaves out inactive children and coins already marked for removal, such as the empty
            // last one when the reward is 15.
            if (coin.ActiveSelf() && !coin.IsDestroyPending()) ++flying;
        }
        EXPECT_EQ(flying, c.flying);
        Frames(120);
        // Whatever the number of coins, the shares must add up: 15 x 66 + 10 = 1000, 15 x 1 = 15,
        // and 15 x 0 + 10 = 10.
        EXPECT_EQ(Coins(), 50 + c.reward);
        EXPECT_EQ(panel->CoinsInFlight(), 0);
    }
}

TEST_F(SkinShopTest, LeavingWhileCoinsFlyStillPaysThemAll) {
    OpenShop(Profile(50));
    Click(kVideo);
    Frames(30);  // mid-burst: the coins are still in the air
    // Guards the test's premise: if the coins had already landed, leaving would prove nothing.
    ASSERT_GT(panel->CoinsInFlight(), 0);
    Click(kBack);
    Frames(3);
    // 50 + 1000: the shares still in the air are credited as the shop is left, and the line below
    // checks that they were saved too.
    EXPECT_EQ(GameData::Instance()->coinAllNum, 1050);
    EXPECT_EQ(Store().GetString("GameMainData_Velmora"), "1/1050/1");
}

TEST_F(SkinShopTest, AFailedVideoPaysNothing) {
    OpenShop(Profile(50));
    // Must be set before the click, as it decides how the next video ends.
    Sdk().SetNextResult(AdResult::kFailed);
    Click(kVideo);
    Frames(120);
    EXPECT_EQ(Coins(), 50);
    // The guard has to be open after a failure as well, or the shop would stop taking clicks.
    EXPECT_TRUE(panel->isCanClick);
}

// [SECTION] Preview stage

TEST_F(SkinShopTest, QuickPreviewsLeaveOnlyTheLastCopy) {
    OpenShop(Profile(5000));
    for (int id : {1, 2, 3}) {
        ASSERT_EQ(engine->Service<UiService>().ClickByPath(ItemPath(id)), "");
        // Two frames between previews are fewer than a leaving copy needs, so copies pile up on
        // the stage before they are cleared.
        Frames(2);
    }
    EXPECT_GE(StageCopies().size(), 2u) << "the leaving copies stand a moment";
    Frames(30);  // 0.5 s after the last change
    std::vector<OptionFloor*> copies = StageCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(StartsWith(StandLook(*copies[0]), "GZT_3"));
    // The remaining copy has come to rest exactly on the stage position, so its entrance is
    // finished too.
    EXPECT_EQ(copies[0]->transform().Position(), SkinChangeManager::Instance()->StagePosition());
    EXPECT_EQ(data->currentClothId, 0) << "previews of locked skins equip nothing";
}

TEST_F(SkinShopTest, StageBackgroundColours) {
    OpenShop(Profile(50));
    SkinChangeManager& stage = *SkinChangeManager::Instance();
    // The first case reads entry 2 of the list, so the list must have at least three.
    ASSERT_GE(stage.bg_colorList.size(), 3u);
    struct Case {
        int id;
        Color expected;
    };
    // The ids -1 and size() are the nearest ones outside the list on either side, and both must
    // fall back to the default. The valid id runs first, so -1 starts from entry 2 and has to
    // bring the default back.
    const Case kCases[] = {
        {2, stage.bg_colorList[2]},
        {-1, SkinChangeManager::kDefaultBackground},
        {static_cast<int>(stage.bg_colorList.size()), SkinChangeManager::kDefaultBackground},
    };
    for (const Case& c : kCases) {
        stage.ChangeColor(c.id);
        // Lets a quarter of a second pass, after which the background must equal the target colour
        // exactly and not merely be on its way there.
        Frames(15);
        EXPECT_EQ(stage.came_bg->backgroundColor, c.expected) << c.id;
    }
}

}  // namespace
}  // namespace hoist
