/*
 * Shows the building scene's upgrade panel and turns button presses into upgrades run by
 * BuildManager. InitBtnState asks the manager for the next price and picks coin mode, video mode
 * or a hidden button group from the answer. A press then either pays coins through StartUpgrade or
 * requests a rewarded video, whose completion comes back through HandleEventCallBackEvent and
 * starts an upgrade without payment. The group stays shrunk during the reveal, until the manager's
 * CompleteUpgrade event recomputes the mode and grows it again. videoPending_ links a video
 * request to its single grant, and also blocks the upgrade button meanwhile.
 */
#include "building/build_panel.h"

#include "ads/ad_placements.h"
#include "ads/native_ad_manger.h"
#include "ads/sdk_event.h"
#include "ads/toast_text.h"
#include "flow/load_scene_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/audio_manager.h"
#include "profile/global_date.h"
#include "ui/panel_helpers.h"

// Sections: [SECTION] Declaration, [SECTION] Showing, [SECTION] Button state, [SECTION] Buttons,
//           [SECTION] Events.

namespace hoist {

namespace {

// Level number for the reports; 0 when there is no GameData.
int RunningLevel() {
    GameData* data = GameData::Instance();
    return data ? data->LevelID() : 0;
}

}  // namespace

// [SECTION] Declaration

void BuildPanel::Describe(Fields<BuildPanel>& f) {
    DescribeBase(f);
    f.Field("build_white", &BuildPanel::build_white)
        .Field("text_money", &BuildPanel::text_money)
        .Field("money_white_trans", &BuildPanel::money_white_trans)
        .Field("loadingTrans", &BuildPanel::loadingTrans)
        .Field("videoTrans", &BuildPanel::videoTrans)
        .Field("text_allCoin", &BuildPanel::text_allCoin);
    // The layout binds its buttons to the string given here, so renaming it breaks the binding.
    f.Method("OnClickBtn", &BuildPanel::OnClickBtn).Method("InitBtnState", &BuildPanel::InitBtnState);
}
HOIST_COMPONENT(BuildPanel)

// [SECTION] Showing

void BuildPanel::OnShown() {
    // An earlier showing may have left the group shrunk to 0 or switched off. The running tween is
    // killed first, or it would go on overwriting the scale set here. InitBtnState, called last,
    // may still hide the group again.
    if (Transform* group = Group()) {
        tween::Kill(*group);
        group->SetLocalScale(1.0f);
        if (!group->gameObject().ActiveSelf()) group->gameObject().SetActive(true);
    }
    if (!subscribed_) {
        GameData::GameDataChangeEvent.Add(this, &BuildPanel::HandleGameDataChangeEvent);
        BuildManager::UpgrageEvent.Add(this, &BuildPanel::HandleUpgrageEvent);
        subscribed_ = true;
    }
    ShowCoins();
    videoPending_ = false;
    InitBtnState();
}

void BuildPanel::OnFirstFrame() {
    UIBase::OnFirstFrame();
    // Subscribed once for the panel's whole life, unlike the two events in OnShown, so the handler
    // itself has to ignore calls while the panel is hidden.
    if (!callbackSubscribed_) {
        // Owned by the panel: the subscription ends with it.
        GameBridge::CallBackEvent.Add(this, &BuildPanel::HandleEventCallBackEvent);
        callbackSubscribed_ = true;
    }
}

void BuildPanel::OnHidden() {
    StopSequence("WaitCircleCheckAds");
    if (subscribed_) {
        GameData::GameDataChangeEvent.Remove(this, &BuildPanel::HandleGameDataChangeEvent);
        BuildManager::UpgrageEvent.Remove(this, &BuildPanel::HandleUpgrageEvent);
        subscribed_ = false;
    }
    videoPending_ = false;
}

void BuildPanel::OnDestroyed() {
    if (callbackSubscribed_) GameBridge::CallBackEvent.Remove(this, &BuildPanel::HandleEventCallBackEvent);
    callbackSubscribed_ = false;
}

Transform* BuildPanel::Group() const { return build_white ? build_white->Parent() : nullptr; }

void BuildPanel::ShowCoins() {
    GameData* data = GameData::Instance();
    if (text_allCoin) text_allCoin->SetText(std::to_string(data ? data->CoinAllNum() : 0));
}

// [SECTION] Button state

void BuildPanel::InitBtnState() {
    // Everything starts from coin mode with both icons off and the video check stopped, so a
    // repeated call never leaves two checks running or an icon from the previous mode.
    isUseCoinUnlock = true;
    SetActive(loadingTrans, false);
    SetActive(videoTrans, false);
    StopSequence("WaitCircleCheckAds");
    BuildManager* manager = BuildManager::Instance();
    // Without a manager nothing can be built, which is treated like a finished house: the group is
    // hidden.
    coinNumUpgrade = manager ? manager->GetUnLockCoinNum() : BuildManager::kAllBuilt;
    if (coinNumUpgrade == BuildManager::kAllBuilt) {
        if (Transform* group = Group()) group->gameObject().SetActive(false);
        return;
    }
    // With prices 80 and 120, one part built and 100 coins, the answer is -1 and video mode
    // follows. For the first part with 50 coins the answer is still 80, so coin mode stays and the
    // highlight below is off, since 50 < 80.
    if (coinNumUpgrade == BuildManager::kCoinsShort)
        isUseCoinUnlock = false;
    else if (text_money)
        text_money->SetText(std::to_string(coinNumUpgrade));
    GameData* data = GameData::Instance();
    const int coins = data ? data->CoinAllNum() : 0;
    SetActive(build_white, !isUseCoinUnlock || coins >= coinNumUpgrade);
    if (text_money) SetActive(Ref<Transform>(&text_money->transform()), isUseCoinUnlock);
    SetActive(money_white_trans, isUseCoinUnlock);
    if (!isUseCoinUnlock) StartSequence("WaitCircleCheckAds", WaitCircleCheckAds());
}

// Checks at once and then every kAdCheckSeconds. It ends at the first ready video, leaving the
// video icon on; a failed or closed video starts it anew.
Co BuildPanel::WaitCircleCheckAds() {
    for (;;) {
        NativeAdManger* ads = NativeAdManger::Instance();
        isCanPlayVedio = ads && ads->IsAdReady(AdPlacement::Building);
        SetActive(videoTrans, isCanPlayVedio);
        SetActive(loadingTrans, !isCanPlayVedio);
        if (isCanPlayVedio) co_return;
        co_await WaitSeconds(kAdCheckSeconds);
    }
}

// [SECTION] Buttons

void BuildPanel::OnClickBtn(int btnIndex) {
    AudioManager::PlayButtonClick();
    switch (static_cast<BuildButton>(btnIndex)) {
        case BuildButton::Back:
            SDK_Event::Report(MissionCode::ScreenLeft, RunningLevel(), MissionPlace::Home);
            Back();
            break;
        case BuildButton::Upgrade: {
            BuildManager* manager = BuildManager::Instance();
            // One upgrade at a time: presses (and grants) during a reveal do nothing.
            if (!manager || manager->IsUpgrading() || videoPending_) return;
            if (isUseCoinUnlock) {
                GameData* data = GameData::Instance();
                const int price = coinNumUpgrade;
                // A negative value is one of the manager's codes, not a price; negated in the
                // payment it would add coins.
                if (!data || price < 0) return;
                // The grey button says why it does nothing, as the skin shop's does.
                if (data->CoinAllNum() < price) {
                    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->PopTip(kToastNotEnoughCoins);
                    return;
                }
                // The payment is handed over rather than made here, so a refused upgrade costs
                // nothing. The price is captured by value, the same number that was just compared
                // with the balance.
                StartUpgrade([data, price] { data->AddCoinAllNum(-price); });
                return;
            }
            if (!OnClickAdTime.TryClick()) return;
            NativeAdManger* ads = NativeAdManger::Instance();
            if (!ads) return;
            SDK_Event::Report(MissionCode::VideoAsked, RunningLevel(), MissionPlace::VideoUnlockHomeBtn);
            // Not ready: the facade shows its toast and nothing is pending.
            videoPending_ = ads->IsAdReady(AdPlacement::Building);
            NativeAdManger::RequestReward(*this, AdPlacement::Building, CallBackType::VedioBuildBtn, [](BuildPanel& panel) {
                panel.HandleEventCallBackEvent(CallBackType::VedioBuildBtn, "");
            });
            break;
        }
        default:
            break;
    }
}

// The manager decides first; on a refusal the group and the video check are left as they were. On
// success the check stops, so the icons do not change under the shrinking group.
bool BuildPanel::StartUpgrade(const std::function<void()>& pay) {
    BuildManager* manager = BuildManager::Instance();
    if (!manager || !manager->Upgrade(pay)) return false;
    StopSequence("WaitCircleCheckAds");
    if (Transform* group = Group()) {
        tween::Kill(*group);
        tween::Scale(*group, 0.0f, kGroupSeconds).SetOwner(this);
    }
    return true;
}

void BuildPanel::Back() {
    GameData* data = GameData::Instance();
    if (LoadSceneManager* loader = LoadSceneManager::Instance()) {
        // Without GameData the ordinary level is loaded. The menu state and the hiding below
        // happen even when there is no loader.
        const bool bonus = data && data->CurrentIsInBonusState();
        loader->LoadSceneDirect(bonus ? loader->GetBonusLevelId_SceneIndex() : loader->GetLevelId_SceneIndex());
    } else {
        log::Error("BuildPanel: no LoadSceneManager; the building cannot go back to the level");
    }
    GlobalDate::gameState = GameState::MENU;
    gameObject().SetActive(false);
}

// [SECTION] Events

void BuildPanel::HandleEventCallBackEvent(CallBackType type, std::string /*text*/) {
    if (!gameObject().ActiveInHierarchy()) return;
    switch (type) {
        case CallBackType::VedioBuildBtn: {
            if (GameBridge* bridge = GameBridge::Instance()) bridge->ConsumeVedioBackType();
            // Only the video this panel asked for builds, and only once.
            if (!videoPending_) return;
            videoPending_ = false;
            // The rewarded report is sent only when an upgrade really started.
            if (!StartUpgrade({})) return;
            SDK_Event::Report(MissionCode::VideoRewarded, RunningLevel(), MissionPlace::VideoUnlockHomeBtn);
            break;
        }
        case CallBackType::VedioPlayFailed:
        case CallBackType::VedioClosed:
            videoPending_ = false;
            // Only video mode needs the check. It is stopped before the start so that a single one
            // runs.
            if (!isUseCoinUnlock) {
                StopSequence("WaitCircleCheckAds");
                StartSequence("WaitCircleCheckAds", WaitCircleCheckAds());
            }
            break;
        default:
            break;
    }
}

void BuildPanel::HandleUpgrageEvent(UpgradeEventType type) {
    if (type != UpgradeEventType::CompleteUpgrade) return;
    // Mode and price are refreshed while the group is still shrunk, so the old ones are not seen
    // growing back. After the last part this call switches the group off, and the ActiveSelf test
    // then skips the growth.
    InitBtnState();
    if (Transform* group = Group(); group && group->gameObject().ActiveSelf()) {
        tween::Kill(*group);
        tween::Scale(*group, 1.0f, kGroupSeconds).SetOwner(this);
    }
}

void BuildPanel::HandleGameDataChangeEvent(GameDataType type) {
    // Only the balance text follows here; mode, price and highlight wait for the next
    // InitBtnState.
    if (type == GameDataType::Diamond) ShowCoins();
}

}  // namespace hoist
