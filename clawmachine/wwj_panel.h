#pragma once
// The claw machine's panel: plays left, the prize skin above the machine, the prize of every
// catch (coins, doubled for a "double_kwup" video, or a console skin), two more plays for a
// "dj_kwup" video once per visit, and the way back to the current level. A visit starts with
// one play; a play is spent with the pay button and always ends in one prize (a miss costs
// nothing).
//
// Buttons: OnClickBtn with the button's WWJButton number (below). Every click plays
// ClickBtnUI first. The video buttons share one ad click guard. The back button is live only
// while nothing is under way: during a play, with a prize on show or coins still flying it is
// greyed out and takes no taps.
//
// Layout (fields named below): coinBgTrans children 0..2 show 0..2 plays; the reward window
// holds trans_getCoinContainer (0 ball picture, 1 amount plate with the amount text as its
// child 1, 2 double button) and trans_getSkinContainer (0 skin picture, 1 collect, 2 give up).
//
// Scene file: {"type": "WWJPanel", "coinBgTrans": "/WWJCanvas/WWJPanel/Plays", ...}

#include <vector>

#include "ads/game_bridge.h"
#include "clawmachine/wwj_manager.h"
#include "platform/core/curve.h"
#include "platform/engine/reflect.h"
#include "platform/core/sequence.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"
#include "profile/game_data.h"
#include "ui/ad_click_guard.h"
#include "ui/coin_burst.h"
#include "ui/ui_manager.h"

namespace hoist {

/// WWJPanel's buttons: the number each button passes to OnClickBtn in the scene files.
enum class WWJButton {
    Pay = 1,             ///< spend a play
    TwoMorePlays = 2,    ///< for a video
    DeclineOffer = 3,    ///< decline the two more plays and leave
    CollectCoins = 4,
    CollectSkin = 5,
    GiveUpSkin = 6,
    DoubleCoins = 7,     ///< for a video
    Back = 8,            ///< back to the level, leaving the plays that are left
};

class WWJPanel : public UIBase {
public:
    using StateType = WWJManager::StateType;

    static constexpr int kPlaysForVideo = 2;

    // [SECTION] Designer fields
    Ref<Transform> coinBgTrans;             ///< plays display: child i shows i plays
    Ref<Image> image_skinIcon;              ///< the prize skin
    Ref<Image> image_ball;                  ///< shown instead when no skin is left to win
    Ref<Transform> trans_btn_payCoin;       ///< pay button
    Ref<Transform> trans_btn_getCoin2;      ///< two-more-plays video button
    Ref<Transform> trans_btn_getCoin2_lost; ///< decline button of that offer
    Ref<Transform> trans_btn_coinAni;       ///< coin-insertion animation (shown 1 s)
    Ref<Transform> trans_getCoinContainer;  ///< coin prize (its parent is the reward window)
    Ref<Transform> trans_getSkinContainer;  ///< skin prize
    Ref<Transform> trans_noThanksCoin;      ///< collect without doubling
    Ref<Button> btn_back;                   ///< back to the level (optional; greyed while not live)
    AtlasRef atals_skin;                    ///< skin and ball pictures
    int getCoinNum_max = 2000;              ///< prize of the perfect ball
    Ref<Text> coinAllNumText;               ///< coin balance
    Ref<Transform> coinIconTrans;           ///< where the coins fly to
    Ref<Image> coinImage_BeCloned;          ///< coin picture cloned for the burst
    Curve aniCurve;                         ///< ease of the coin flights; empty: default ease

    // [SECTION] Run state
    int num_canPay = 1;                     ///< plays left, 0..2
    bool isAleasyGetNewCoin = false;        ///< the two-more-plays offer was taken this visit
    int currentGetCoinNum = 0;              ///< coin prize of the current catch
    int currSkin_needToBeUnlocked = -1;     ///< skin a gift box wins; -1 when none is left
    Ref<Transform> btn_collectSkin_withVideo;
    Ref<Transform> trans_getCoin;
    Ref<Transform> trans_collectSkin_giveUp;
    bool isCanPlayBGM = true;
    bool isCanPlayVedio = true;             ///< unused
    AdClickGuard OnClickAdTime;             ///< the video buttons' click guard
    int getDiaNum = 200;                    ///< amount of the running burst
    Ref<Transform> diaFlyDestination;

    // [SECTION] Operations
    void OnClickBtn(int btnIndex);
    /// Pays the prize when the claw machine reaches Success.
    void HandGameStateChangeEvent(StateType state);
    /// Bridge callbacks: VedioWWJGetPayNum (two more plays), VedioWWJGetSkin (the skin).
    void HandleEventCallBackEvent(CallBackType type, std::string info);
    void HandleGameDataChangeEvent(GameDataType type);
    /// Shows child `index` of coinBgTrans (0..2) and hides the others.
    void CoinNumController(int index);
    /// Burst of `num` coins (>= 0) cloned from `beClonedCoin`, each share credited on arrival.
    void PlayDiamondFlyAni(int num, Image* beClonedCoin);
    /// Back to the current level's scene.
    void ChangeScene();

    /// Coins of running bursts not yet credited.
    int CoinsInFlight() const { return burst_.InFlight(); }
    /// True while a prize is on show and not yet taken.
    bool PrizeOpen() const { return prizeOpen_; }
    /// True when the back button may leave: no play running, no prize on show, no coins flying.
    bool CanLeave() const { return !playing_ && !prizeOpen_ && burst_.InFlight() == 0 && !leaving_; }

    static void Describe(Fields<WWJPanel>& f);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnHidden() override;
    void OnDestroyed() override;

private:
    Co WaitShowPanbel();
    Co WaitShowOverProcess_Ball(int ballIndex);
    Co WaitShowOverProcess_Skin();
    Co WaitShowLastGetSkinProcess();
    Co PlayDiaFlyAni();
    Co WaitShowGetPayCoinNum2();
    Co WaitHideCoinAni();
    void GrantTwoPlays();
    void GrantSkin();
    Transform* RewardWindow() const;
    const Sprite* AtlasSprite(const std::string& name) const;
    void ShowPayButton(float delay = 0);
    void Subscribe(bool on);
    /// The back button live or greyed, as CanLeave says.
    void ShowBackState();

    bool subscribed_ = false;
    bool prizeOpen_ = false;   ///< a prize is on show; the first collect takes it
    bool playing_ = false;     ///< a paid play is running (floor up until the prize)
    bool leaving_ = false;     ///< the last coins are in and the level is about to load
    CoinBurst burst_;
};

}  // namespace hoist
