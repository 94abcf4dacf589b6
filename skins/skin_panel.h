#pragma once
// The skin shop panel of the scene "Game_2": one item per row of the skin table, the coins, a
// buy button and a coins-for-a-video button. Picking an item previews that skin on the stage
// (SkinChangeManager); an owned skin is equipped by picking it, a locked one is bought with
// coins. The back button returns to the level the player came from.
//
// Buttons, bound in the layout to OnClickBtn with their SkinButton number: back, buy the
// previewed skin, coins for a video ("shop_kwup", guarded against clicks closer than 1.5 s).
// Any other number only plays the click sound. The items' buttons are bound to OnClickSkinItem by the panel.
//
// The layout holds the first item; the panel clones it under the same parent for the other
// skins, placing item i at the first item's anchored position plus column (i % itemColumns) and
// row (i / itemColumns) steps of itemSpacing (rows go down).
//
// A video pays videoGetCoinNum coins as a burst of 16 flying coins (15 of num / 15 each and one
// with the rest) that each add their share on arrival at the coin counter; item clicks, buying
// and further videos wait until the burst is over. Coins still in flight when the panel is
// hidden (the player leaves) are credited at once. Coins that land after the burst has handed
// the buttons back turn the buy button blue as soon as the previewed skin becomes affordable.
//
// Text sizes and strings come from the layout; the title's Chinese string through
// textList/textContentList.

#include <string>
#include <vector>

#include "ads/game_bridge.h"
#include "platform/core/curve.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"
#include "ads/toast_text.h"
#include "profile/game_data.h"
#include "skins/skin_item.h"
#include "ui/ad_click_guard.h"
#include "ui/ui_manager.h"

namespace hoist {

/// SkinPanel's buttons: the number each button passes to OnClickBtn in the scene files.
enum class SkinButton { Back = 1, Buy = 2, CoinsForVideo = 3 };

class SkinPanel : public UIBase {
public:
    /// Coin pictures in one burst, and the regular ones among them (the last carries the rest).
    static constexpr int kBurstCoins = 16;
    static constexpr int kRegularCoins = 15;

    // Designer fields
    Ref<Text> text_coinAllNum;   ///< the player's coins
    Ref<Text> text_unlockNum;    ///< price on the buy button (the buy button is its grandparent)
    Ref<Text> text_video;        ///< "+" videoGetCoinNum on the video button (its grandparent)
    int videoGetCoinNum = 1000;  ///< coins one video pays
    Ref<SkinItem> skinItem;      ///< the first item, laid out; the template of the others
    AtlasRef atlas_skin;         ///< skin pictures "skinIndex_" + template number
    Ref<GameObject> btnVideo;    ///< the video button's object, shown only while the ad is ready
    Ref<Image> im_blue;          ///< sprite source: buy button when affordable
    Ref<Image> im_gray;          ///< sprite source: buy button otherwise
    Ref<Transform> coinIconTrans;      ///< where the burst's coins fly to
    Ref<Image> coinImage_BeCloned;     ///< the coin picture cloned for a burst (inactive)
    Curve aniCurve;                    ///< ease of the coins' jumps and flights (0 at 0, 1 at 1)
    int itemColumns = 3;               ///< items per row of the grid (>= 1)
    Vec2 itemSpacing{310, 320};        ///< steps between columns and between rows (canvas units)

    // Run state
    int currentSkinIndex = 0;             ///< skin being previewed (id)
    std::vector<int>* unlockList = nullptr;  ///< the profile's ownership list itself (not a copy)
    std::vector<Ref<SkinItem>> skinItemList;  ///< items in skin id order
    /// The two buttons, found at start. Mind the names: btn_unlockTrans is the VIDEO button
    /// (grandparent of text_video) and btn_videoTrans the BUY button (grandparent of
    /// text_unlockNum), as the layout code has always named them.
    Ref<Transform> btn_unlockTrans;
    Ref<Transform> btn_videoTrans;
    bool isCanClick = true;   ///< false while a video's coins are flying in
    int getDiaNum = 200;      ///< amount of the running burst
    AdClickGuard OnClickAdTime;  ///< the video button's click guard

    // [SECTION] Buttons
    /// An item's button: preview it; equip it when owned.
    void OnClickSkinItem(SkinItem* item);
    /// 1 back, 2 buy, 3 coins for a video; others only sound.
    void OnClickBtn(int btnIndex);
    /// Buys the previewed skin when it is not owned yet: with enough coins; short of coins the
    /// press is refused with the toast kCoinNotEnoughTip (shown in the game's language).
    void UplockCurrent();
    static constexpr const char* kCoinNotEnoughTip = kToastNotEnoughCoins;
    /// Leaves the shop for the level the player came from (bonus level when in one).
    void HidePanelAndChangeLevelScene();

    // [SECTION] Events
    /// Coin counter on Diamond changes; other kinds are ignored.
    void HandleGameDataChangeEvent(GameDataType type);
    /// The video's reward (VedioSkinGetCoin): the coin burst, once per watched video. Reached
    /// from the ad's reward action and from GameBridge::CallBackEvent; other kinds are ignored.
    void HandleEventCallBackEvent(CallBackType type, std::string text);

    // [SECTION] Shop
    /// Builds (or re-initialises) the items from the skin table and the ownership list,
    /// selects and ticks the equipped skin, pops the video button in, greys the buy button.
    void InitPanel();
    /// Starts a burst of `num` coins cloned from `beClonedCoin`.
    void PlayDiamondFlyAni(int num, Image* beClonedCoin);
    /// The item of skin `id`, or null.
    SkinItem* ItemOf(int id) const;
    /// Coins of the running burst not credited yet.
    int CoinsInFlight() const { return coinsInFlight_; }

    static void Describe(Fields<SkinPanel>& f);

protected:
    void OnFirstFrame() override;
    void OnHidden() override;

private:
    Co PlayDiaFlyAni(Ref<Image> beClonedCoin);
    Co FlyOneCoin(Ref<Transform> coin, int share, Vec3 jumpTo, float flySeconds);
    void SetBuyButtonBlue(bool blue);
    /// The buy button's face: the price (with its coin) for a locked skin, or its "Owned" label
    /// (a child of the button) for a skin the player has.
    void ShowPriceOrOwned(bool price);
    /// Blue when the previewed skin is locked and affordable, grey when locked and not; an owned
    /// one leaves the button as it is.
    void RefreshBuyButton();
    void PreviewSkin(int id);
    void CreditCoinsInFlight();
    void ShowCoins();

    int coinsInFlight_ = 0;
    bool subscribed_ = false;
};

}  // namespace hoist
