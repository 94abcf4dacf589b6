#pragma once
// The coin reward that ends every won level. A pointer swings over a scale of multipliers; the
// player stops it by watching a rewarded video ("buff_kwup") and gets baseCoinNUm times the
// multiplier under it, or takes baseCoinNUm without a video. The coins fly as a burst of 16 coin
// pictures into the coin counter and each adds its share to the profile when it arrives.
//
// On the result panel (videoCallBackType VedioGetCoinSuccess) the block then decides whether a
// bonus level comes next and hands over to OverPanel, which loads the next scene. On the reward
// panel (VedioGetAwardCoin) it leaves the bonus state and loads the next normal level itself.
//
//   overPanel.special_multicon->StartShowPanel();   // bring the block in
//
// Pointer bands (its local rotation about z, folded into 0..180 degrees):
//   above 32: x2   above 20: x3   above 6.6: x4   otherwise: x5
// The multiplier is read at the end of every frame, after the pointer moved, so the number on
// the watch button always belongs to the pointer drawn with it. Pressing the watch button stops
// the pointer at once: the video pays the number the player pressed on. A press that slides off
// the button, a refused click and a video closed early let it swing on.
//
// The reward is owed in the profile from the moment the block shows (GameData::OweReward): the
// base reward, raised to the multiplied one when the video pays; each coin that lands is taken
// from it. A run that ends before the last coin lands pays the rest on its way out, or the next
// start does, and the offer does not come back.
//
// Buttons (OnClickBtn with their MultiCoinButton number): watch the video for the multiplier,
// take the base reward. Both
// share one click stamp: the watch button refuses a click within GlobalDate::onclickAdTime of the
// last accepted one, the base-reward button within a fixed 2 s; a refused click shows the toast
// "操作过于频繁".
//
// Scene file (on the result panel):
//   {"type": "SpecialMultiCoin", "videoCallBackType": "VedioGetCoinSuccess",
//    "pinParent": "/MultiCoin/PinParent", "trans_pin": "/MultiCoin/PinParent/Pin", ...}
// (assets/Resources/Prefab/Panel/MultiCoin.json, included by the result and the reward panel).

#include <vector>

#include "ads/game_bridge.h"
#include "platform/core/curve.h"
#include "platform/engine/reflect.h"
#include "platform/core/sequence.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"
#include "profile/game_data.h"
#include "ui/ad_click_guard.h"
#include "ui/coin_burst.h"

namespace hoist {

class Animator;
class OverPanel;

/// The multi-coin block's buttons: the number each button passes to OnClickBtn in the scene files.
enum class MultiCoinButton { WatchVideo = 1, TakeBaseReward = 2 };

class SpecialMultiCoin : public Component, public LevelPacing {
public:
    /// Fixed window of the base-reward button (seconds).
    static constexpr float kBaseRewardClickWindow = 2.0f;

    // [SECTION] Designer fields
    CallBackType videoCallBackType = CallBackType::VedioGetCoinSuccess;  ///< VedioGetCoinSuccess or VedioGetAwardCoin
    int baseCoinNUm = 500;    ///< base reward (coins, >= 0)
    Ref<RectTransform> pinParent;      ///< the swinging pointer; its Animator drives the swing
    Ref<Transform> trans_pin;          ///< the pointer picture
    Ref<Transform> trans_pin_bg;       ///< the multiplier scale behind it
    Ref<Transform> trans_MutiCoinBtn;  ///< watch-the-video button
    Ref<Text> text_num_video;          ///< baseCoinNUm x currentMutiNum
    Ref<Text> coinNumText_noVideo;     ///< base reward; its parent is the take-base-reward group
    Ref<Text> coinAllNumText;          ///< the player's coins
    Ref<OverPanel> overPanel;          ///< result panel that loads the next scene (result panel's block only)
    Ref<Transform> coinIconTrans;      ///< where the coins fly to
    Ref<Image> coinImage_BeCloned;          ///< coin picture cloned for the multiplied reward
    Ref<Image> coinImage_BeCloned_noVideo;  ///< coin picture cloned for the base reward
    Curve aniCurve;                    ///< ease of the coin flights (0 at 0 to 1 at 1); empty: default ease

    // The pacing numbers (LevelPacing) start at 2, 1, 15, 3, 1, 15, 4, 2 here; the result panel
    // hands over the profile's.
    SpecialMultiCoin() { level_enterStage_1 = level_enterStage_2 = 15; }

    // [SECTION] Run state
    int currentMutiNum = 2;                  ///< multiplier under the pointer
    bool isNeedUpdateVideoCoinText = true;   ///< the pointer is live: the multiplier follows it
    bool isCanCollectCoin = true;            ///< no reward taken yet in this showing
    int getDiaNum = 200;                     ///< coins of the running burst
    Ref<Transform> diaFlyDestination;        ///< destination of the running burst

    // [SECTION] Operations
    /// The level is won: its base reward is owed from now on, whatever ends the run (GameData
    /// keeps it). The panels call it as they open; showing the block does it too.
    void OweBaseReward();
    /// Brings the block in: pointer, scale and watch button grow over 0.2 s; the base-reward group
    /// 2.2 s later.
    void StartShowPanel();
    /// MultiCoinButton::WatchVideo or TakeBaseReward; every click plays ClickBtnUI first.
    void OnClickBtn(int btnIndex);
    /// Bridge callbacks while shown (and the video reward's own call): 0 or 4 pays the multiplied
    /// reward once per showing; VedioClosed lets the pointer swing on while nothing was taken.
    void HandleEventCallBackEvent(CallBackType type, std::string info);
    /// Shows the coins on a Diamond change.
    void HandleGameDataChangeEvent(GameDataType type);
    /// Starts a burst of `num` coins (>= 0) cloned from `beClonedCoin` toward coinIconTrans.
    void PlayDiamondFlyAni(int num, Image* beClonedCoin);
    /// After a bonus level: hides "MainPanel", loads the normal level scene, hides the reward panel.
    void HidePanelAndChangeLevelScene();

    /// Multiplier of a pointer turned `degrees` about z (any angle; folded into 0..180).
    static int MultiplierForAngle(float degrees);
    /// The bonus level due after normal level `a` was won, with the pacing numbers of this block
    /// and A/B index `sorderIndex`: writes BonusLevelId and the bonus state of `data` as needed.
    void ScheduleBonusLevel(GameData& data, int a, int sorderIndex);

    /// Coins of running bursts not yet credited.
    int PendingBurstCoins() const { return burst_.InFlight(); }
    /// True on the reward panel's block (a bonus level's reward).
    bool PaysBonusLevel() const { return videoCallBackType == CallBackType::VedioGetAwardCoin; }

    static void Describe(Fields<SpecialMultiCoin>& f);

protected:
    void OnShown() override;
    void OnHidden() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    Co WaitStartShowPanel();
    Co FollowPointer();
    void ReadPointer();
    bool WatchButtonPressed() const;
    void HoldPointerAtPress();
    void LetPointerSwing();
    Co PlayDiaFlyAni();
    void SetAnimatorEnabled(bool enabled);
    void ShowVideoCoinText();
    void ReportMission(int kind);
    Transform* BaseRewardGroup() const;

    AdClickGuard OnClickAdTime;  ///< one click stamp for both buttons, each with its own window
    bool heldAtPress_ = false;   ///< the watch button's press stopped the pointer
    bool videoAsked_ = false;    ///< the held pointer waits for the video asked for
    CoinBurst burst_;
};

}  // namespace hoist
