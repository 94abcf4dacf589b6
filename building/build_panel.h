#pragma once
// The building scene's panel, registered as "BuildPanel" under the kept UI root: the coins, the
// price of the next part and the upgrade and back buttons. BuildManager shows it when its scene
// starts.
//
// The upgrade costs coins (coin mode: the price beside a coin icon, the highlight build_white on
// while the coins reach it; a press on the grey button without them says "Not enough coins") or, from the second upgrade on when the coins are short, a rewarded
// video "build_kwup" (video mode: the video icon once the video is ready, a loading indicator
// until then). A video that is not ready gets the facade's toast; a watched one builds exactly one
// part, however often its completion is reported. While a part is revealed the button group is
// shrunk away and presses do nothing. With every part built the button group is hidden.
//
// Buttons, bound in the layout to OnClickBtn with their BuildButton number: back to the current
// level (bonus level when in one), upgrade. Any other number only plays the click sound.
//
// Layout:
//   {"type": "BuildPanel", "build_white": "/UIRoot/BuildPanel/Buttons/BuildWhite",
//    "text_money": ".../Price", "money_white_trans": ".../Coin", "loadingTrans": ".../Loading",
//    "videoTrans": ".../Video", "text_allCoin": "/UIRoot/BuildPanel/CoinBar/CoinNum"}
// build_white's parent is the button group.

#include <string>

#include "ads/game_bridge.h"
#include "building/build_manager.h"
#include "platform/core/sequence.h"
#include "platform/ui/ui_widgets.h"
#include "profile/game_data.h"
#include "ui/ad_click_guard.h"
#include "ui/ui_manager.h"

namespace hoist {

/// BuildPanel's buttons: the number each button passes to OnClickBtn in the scene files.
enum class BuildButton { Back = 1, Upgrade = 2 };

class BuildPanel : public UIBase {
public:
    /// Seconds the button group takes to shrink and grow; between two checks of the video.
    static constexpr float kGroupSeconds = 0.2f, kAdCheckSeconds = 0.5f;

    // Designer fields
    Ref<Transform> build_white;        ///< the upgrade button's highlight; its parent is the button group
    Ref<Text> text_money;              ///< the price
    Ref<Transform> money_white_trans;  ///< the coin icon beside the price
    Ref<Transform> loadingTrans;       ///< shown in video mode until the video is ready
    Ref<Transform> videoTrans;         ///< shown in video mode once it is
    Ref<Text> text_allCoin;            ///< coin balance

    // Run state
    bool isUseCoinUnlock = true;       ///< coin mode (false: video mode)
    int coinNumUpgrade = 0;            ///< the price, or BuildManager's -1 / -999
    bool isCanPlayVedio = false;       ///< the video is ready
    AdClickGuard OnClickAdTime;        ///< the video mode's click guard

    /// 1 back, 2 upgrade; every index plays the click sound first.
    void OnClickBtn(int btnIndex);
    /// Mode, price, highlight and icons from the next upgrade's price.
    void InitBtnState();
    /// VedioBuildBtn: the requested video was watched, one part is built. VedioPlayFailed and
    /// VedioClosed: the video check starts again.
    void HandleEventCallBackEvent(CallBackType type, std::string text);
    void HandleUpgrageEvent(UpgradeEventType type);
    void HandleGameDataChangeEvent(GameDataType type);

    static void Describe(Fields<BuildPanel>& f);

protected:
    void OnShown() override;
    void OnHidden() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    Co WaitCircleCheckAds();
    void ShowCoins();
    Transform* Group() const;
    /// Starts the reveal with the group shrunk away; `pay` runs with the progress write.
    bool StartUpgrade(const std::function<void()>& pay);
    void Back();

    bool subscribed_ = false;
    bool callbackSubscribed_ = false;
    bool videoPending_ = false;  ///< a video was requested and has not granted yet
};

}  // namespace hoist
