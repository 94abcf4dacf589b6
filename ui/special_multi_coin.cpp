#include "ui/special_multi_coin.h"

#include <algorithm>
#include <cmath>

#include "ads/ad_placements.h"
#include "ads/native_ad_manger.h"
#include "ads/sdk_event.h"
#include "flow/load_scene_manager.h"
#include "home/unlock_home_panel.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/audio_manager.h"
#include "profile/global_date.h"
#include "profile/player_config.h"
#include "ui/ad_click_guard.h"
#include "ui/over_panel.h"
#include "ui/panel_helpers.h"
#include "ui/ui_manager.h"

// Sections: [SECTION] Showing, [SECTION] Pointer, [SECTION] Buttons, [SECTION] Coin burst,
//           [SECTION] Bonus scheduling, [SECTION] Leaving, [SECTION] Description.

namespace hoist {

// [SECTION] Showing

Transform* SpecialMultiCoin::BaseRewardGroup() const {
    Text* label = coinNumText_noVideo.get();
    return label ? label->transform().Parent() : nullptr;
}

void SpecialMultiCoin::OnShown() {
    isNeedUpdateVideoCoinText = true;
    isCanCollectCoin = true;
    OweBaseReward();
    NativeAdManger* ads = NativeAdManger::Instance();
    const bool ready = ads && ads->IsAdReady(AdPlacement::MultiCoin);
    for (Transform* t : {static_cast<Transform*>(pinParent.get()), trans_pin.get(), trans_pin_bg.get(),
                         trans_MutiCoinBtn.get()}) {
        if (!t) continue;
        // pinParent only turns; the pictures on it grow in.
        if (t != pinParent.get()) SetScale(t, 0);
        t->gameObject().SetActive(ready);
    }
    if (Transform* group = BaseRewardGroup()) {
        SetScale(group, 0);
        group->gameObject().SetActive(true);
    }
    if (Text* label = coinNumText_noVideo.get()) label->SetText(std::to_string(baseCoinNUm));
    ShowVideoCoinText();
    SetAnimatorEnabled(true);
    heldAtPress_ = false;
    videoAsked_ = false;
    StopSequence("FollowPointer");
    StartSequence("FollowPointer", FollowPointer());
    GameBridge::CallBackEvent.Add(this, &SpecialMultiCoin::HandleEventCallBackEvent);
    GameData::GameDataChangeEvent.Add(this, &SpecialMultiCoin::HandleGameDataChangeEvent);
    HandleGameDataChangeEvent(GameDataType::Diamond);
}

void SpecialMultiCoin::OnHidden() {
    StopSequence("FollowPointer");
    GameBridge::CallBackEvent.Remove(this, &SpecialMultiCoin::HandleEventCallBackEvent);
    GameData::GameDataChangeEvent.Remove(this, &SpecialMultiCoin::HandleGameDataChangeEvent);
}

void SpecialMultiCoin::OweBaseReward() {
    burst_.payOwedReward = true;
    if (GameData* data = GameData::Instance()) data->OweReward(baseCoinNUm, PaysBonusLevel());
}

void SpecialMultiCoin::StartShowPanel() { StartSequence("WaitStartShowPanel", WaitStartShowPanel()); }

Co SpecialMultiCoin::WaitStartShowPanel() {
    for (Transform* t : {trans_pin.get(), trans_pin_bg.get(), trans_MutiCoinBtn.get()})
        if (t) tween::Scale(*t, 1.0f, 0.2f).SetOwner(this);
    // The scale tweens are not awaited, so the 2.2 s count from their start: the base reward
    // begins to grow about 2 s after they end.
    co_await WaitSeconds(2.2);
    if (Transform* group = BaseRewardGroup()) tween::Scale(*group, 1.0f, 0.2f).SetOwner(this);
}

void SpecialMultiCoin::HandleGameDataChangeEvent(GameDataType type) {
    if (type != GameDataType::Diamond) return;
    GameData* data = GameData::Instance();
    if (Text* text = coinAllNumText.get(); text && data) text->SetText(std::to_string(data->coinAllNum));
}

void SpecialMultiCoin::SetAnimatorEnabled(bool enabled) {
    if (RectTransform* pin = pinParent.get())
        if (Animator* animator = pin->gameObject().GetComponent<Animator>()) animator->SetEnabled(enabled);
}

// [SECTION] Pointer

int SpecialMultiCoin::MultiplierForAngle(float degrees) {
    // fmod keeps the sign, so fabs makes left and right turns alike, and angles past 180 fold
    // back. 350 becomes 10 and gives 4; -25 becomes 25 and gives 3. The limits are exclusive:
    // exactly 20 gives 4.
    float a = std::fabs(std::fmod(degrees, 360.0f));
    if (a > 180) a = 360 - a;
    if (a > 32) return 2;
    if (a > 20) return 3;
    if (a > 6.6f) return 4;
    return 5;
}

void SpecialMultiCoin::ShowVideoCoinText() {
    if (Text* text = text_num_video.get()) text->SetText(std::to_string(baseCoinNUm * currentMutiNum));
}

void SpecialMultiCoin::ReadPointer() {
    RectTransform* pin = pinParent.get();
    if (!pin) return;
    const int multi = MultiplierForAngle(pin->LocalEulerAngles().z);
    if (multi == currentMutiNum) return;
    currentMutiNum = multi;
    ShowVideoCoinText();
}

Co SpecialMultiCoin::FollowPointer() {
    // Read after the pointer's animator has moved it and before the frame is drawn, so the
    // number on the button is the one for the pointer drawn beside it.
    for (;;) {
        co_await WaitEndOfFrame{};
        if (isNeedUpdateVideoCoinText) ReadPointer();
    }
}

bool SpecialMultiCoin::WatchButtonPressed() const {
    Transform* t = trans_MutiCoinBtn.get();
    Button* button = t ? t->gameObject().GetComponent<Button>() : nullptr;
    return button && button->IsPressed();
}

void SpecialMultiCoin::HoldPointerAtPress() {
    // What the player pressed on is what is paid: the pointer stops where it is drawn and the
    // number stays, whatever the video takes.
    if (!isNeedUpdateVideoCoinText) return;
    isNeedUpdateVideoCoinText = false;
    heldAtPress_ = true;
    SetAnimatorEnabled(false);
}

void SpecialMultiCoin::LetPointerSwing() {
    heldAtPress_ = false;
    videoAsked_ = false;
    if (!isCanCollectCoin) return;
    isNeedUpdateVideoCoinText = true;
    SetAnimatorEnabled(true);
}

void SpecialMultiCoin::OnFrame() {
    // The UI took this frame's press before the frames' work: the pointer has not moved since
    // the frame the player saw.
    if (isCanCollectCoin && isNeedUpdateVideoCoinText && WatchButtonPressed()) HoldPointerAtPress();
    // A press that slid off the button and let go asked for nothing.
    if (heldAtPress_ && !videoAsked_ && !WatchButtonPressed()) LetPointerSwing();
}

// [SECTION] Buttons

void SpecialMultiCoin::ReportMission(int kind) {
    GameData* data = GameData::Instance();
    if (!data) return;
    // On the result panel levelId is already one past the level just won, hence the -1;
    // PlayDiaFlyAni passes the same number to ScheduleBonusLevel.
    if (videoCallBackType == CallBackType::VedioGetCoinSuccess)
        SDK_Event::Report(kind, data->levelId - 1, MissionPlace::MuitiCoin);
    else if (videoCallBackType == CallBackType::VedioGetAwardCoin)
        SDK_Event::Report(kind, data->bonusLevelId, MissionPlace::BonusOver);
}

void SpecialMultiCoin::OnClickBtn(int btnIndex) {
    AudioManager::PlayButtonClick();
    const auto button = static_cast<MultiCoinButton>(btnIndex);
    if (button == MultiCoinButton::WatchVideo) {
        if (!isCanCollectCoin) return;
        // A click without a press of its own (a designer's call) holds the pointer now.
        const bool askedBefore = videoAsked_;
        HoldPointerAtPress();
        const bool asked = NativeAdManger::RequestReward(OnClickAdTime, *this, AdPlacement::MultiCoin, videoCallBackType,
                                                         [](SpecialMultiCoin& block) {
                                                             if (!block.isCanCollectCoin) return;
                                                             block.isNeedUpdateVideoCoinText = false;
                                                             block.HandleEventCallBackEvent(block.videoCallBackType, "");
                                                             block.ReportMission(MissionCode::VideoAsked);
                                                             block.SetAnimatorEnabled(false);
                                                         });
        // A refused click asked for nothing: the pointer swings on, unless it stopped for a
        // video asked for before (a failed one leaves it stopped).
        if (asked)
            videoAsked_ = true;
        else if (heldAtPress_ && !askedBefore)
            LetPointerSwing();
    } else if (button == MultiCoinButton::TakeBaseReward) {
        if (!isCanCollectCoin) return;
        if (!OnClickAdTime.TryClickWithin(kBaseRewardClickWindow)) return;
        if (GlobalDate::gameChannel != Channel::OPPO)
            if (NativeAdManger* ads = NativeAdManger::Instance()) ads->OpenPlaqueAd(AdPlacement::LevelWin, nullptr, true);
        isCanCollectCoin = false;
        isNeedUpdateVideoCoinText = false;
        SetAnimatorEnabled(false);
        PlayDiamondFlyAni(baseCoinNUm, coinImage_BeCloned_noVideo.get());
    }
}

void SpecialMultiCoin::HandleEventCallBackEvent(CallBackType type, std::string /*info*/) {
    switch (type) {
        case CallBackType::VedioGetCoinSuccess:
        case CallBackType::VedioGetAwardCoin:
            // One reward per showing: the base reward, or a second grant of the same video,
            // must not pay the multiplied coins on top.
            if (!isCanCollectCoin) {
                log::Warning("multi-coin reward ignored: a reward was already taken");
                return;
            }
            isCanCollectCoin = false;
            isNeedUpdateVideoCoinText = false;
            SetAnimatorEnabled(false);
            ReportMission(MissionCode::VideoRewarded);
            PlayDiamondFlyAni(currentMutiNum * baseCoinNUm, coinImage_BeCloned.get());
            if (Transform* group = BaseRewardGroup()) group->gameObject().SetActive(false);
            break;
        case CallBackType::VedioClosed:
            // Closed without a reward: the pointer swings on, unless a reward was taken meanwhile.
            if (!isCanCollectCoin) return;
            LetPointerSwing();
            break;
        default:
            break;
    }
}

// [SECTION] Coin burst

void SpecialMultiCoin::PlayDiamondFlyAni(int num, Image* beClonedCoin) {
    getDiaNum = std::max(0, num);
    // The reward chosen is what is owed now (the multiplier raises it), coin by coin as they land.
    if (GameData* data = GameData::Instance()) data->OweReward(getDiaNum, PaysBonusLevel());
    diaFlyDestination = coinIconTrans;
    PlaySound(SoundEffects::CoinExplore);
    burst_.Play(*this, getDiaNum, beClonedCoin, diaFlyDestination.get(), aniCurve);
    StartSequence("PlayDiaFlyAni", PlayDiaFlyAni());
}

// Runs on fixed waits, not on the coins' arrival: the block leaves 1.7 s after the burst starts on
// the reward panel and 2.1 s after it on the result panel. With any other callback type the
// sequence ends and the panel stays up.
Co SpecialMultiCoin::PlayDiaFlyAni() {
    co_await WaitSeconds(0.2);
    PlaySound(SoundEffects::CoinCollect);
    co_await WaitSeconds(1.5);
    GameData* data = GameData::Instance();
    if (videoCallBackType == CallBackType::VedioGetAwardCoin) {
        if (data) data->SetCurrentIsInBonusState(false);
        HidePanelAndChangeLevelScene();
    } else if (videoCallBackType == CallBackType::VedioGetCoinSuccess) {
        // The bonus id and state are written before OverPanel is asked to leave, so they are
        // settled by then.
        if (data) ScheduleBonusLevel(*data, data->levelId - 1, PlayerConfigManager::CurrentSorderIndex());
        co_await WaitSeconds(0.2);
        co_await WaitSeconds(0.2);
        if (OverPanel* panel = overPanel.get()) panel->HidePanelAndChangeLevelScene();
    }
}

void SpecialMultiCoin::OnDestroyed() {
    // Coins still in flight when the block goes (the end of the run) are credited all the same.
    burst_.CreditInFlight();
}

// [SECTION] Bonus scheduling

void SpecialMultiCoin::ScheduleBonusLevel(GameData& data, int a, int sorderIndex) {
    const int A0 = levelNumToChangeTool_0, B0 = levelNumToPopBonusLevel_0, S1 = level_enterStage_1;
    const int A1 = levelNumToChangeTool, B1 = levelNumToPopBonusLevel, S2 = level_enterStage_2;
    const int A2 = levelNumToChangeTool_stage_2, B2 = levelNumToPopBonusLevel_stage_2;
    // All three intervals are divisors below, so a zero must not get past this point.
    if (A0 <= 0 || A1 <= 0 || A2 <= 0) {
        log::Error("数据有误 level pacing: a tool interval is not positive; no bonus level is scheduled");
        return;
    }
    auto multipleOf = [](int x, int A) { return x == A * (x / A); };
    // A stage lasts one interval past its threshold: with S1 = 15 and A0 = 2 the first covers a up
    // to 17.
    if (a <= S1 + A0) {
        // multipleOf also accepts 0: with A0 = 2 and B0 = 1, a = 1 would pass with id 0, so levels
        // up to A0 leave early. The first hit is then a = 3, with id (3 - 1) / 2 = 1.
        if (a <= A0) return;
        if (multipleOf(a - B0, A0)) {
            data.SetBonusLevelId((a - B0) / A0);
            data.SetCurrentIsInBonusState(true);
            // For index 0 the id is still stored but the bonus state ends off; the later stages
            // make no such exception.
            if (sorderIndex == 0) data.SetCurrentIsInBonusState(false);
        }
    } else if (a <= S2 + A1) {
        if (multipleOf(a - S1 - B1, A1)) {
            // S1 / A0, rounded down, offsets the id by the first stage's share. With S1 = 15, A0 =
            // 2, A1 = 3, B1 = 1 and S2 = 30, a = 22 gives (22 - 15 - 1) / 3 + 7 = 9.
            data.SetBonusLevelId((a - S1 - B1) / A1 + S1 / A0);
            data.SetCurrentIsInBonusState(true);
        }
    } else if (multipleOf(a - S2 - B2, A2)) {
        // Adds the shares of both earlier stages. With the same numbers, A2 = 4 and B2 = 2, a = 36
        // gives 1 + 7 + 5 = 13.
        data.SetBonusLevelId((a - S2 - B2) / A2 + S1 / A0 + (S2 - S1) / A1);
        data.SetCurrentIsInBonusState(true);
    }
}

// [SECTION] Leaving

void SpecialMultiCoin::HidePanelAndChangeLevelScene() {
    if (UIManager* ui = UIManager::Instance()) ui->ShowHidePanel("MainPanel", false, UIManager::kTweenStateDefault);
    if (LoadSceneManager* loader = LoadSceneManager::Instance())
        loader->LoadSceneDirect(loader->GetLevelId_SceneIndex());
    else
        log::Error("SpecialMultiCoin: no LoadSceneManager; the next level is not loaded");
    // The home offer held back over the bonus level's menu comes over the level after it.
    UnlockHomePanel::OfferOnLeaving();
    // The block is a child of the panel, so hiding the whole panel means deactivating the parent.
    if (Transform* parent = transform().Parent()) parent->gameObject().SetActive(false);
}

// [SECTION] Description

void SpecialMultiCoin::Describe(Fields<SpecialMultiCoin>& f) {
    // These names are the keys scene files use, as in the header's sample, so renaming one breaks
    // the files that set it.
    f.Field("videoCallBackType", &SpecialMultiCoin::videoCallBackType)
        .Field("baseCoinNUm", &SpecialMultiCoin::baseCoinNUm)
        .Field("pinParent", &SpecialMultiCoin::pinParent)
        .Field("trans_pin", &SpecialMultiCoin::trans_pin)
        .Field("trans_pin_bg", &SpecialMultiCoin::trans_pin_bg)
        .Field("trans_MutiCoinBtn", &SpecialMultiCoin::trans_MutiCoinBtn)
        .Field("text_num_video", &SpecialMultiCoin::text_num_video)
        .Field("coinNumText_noVideo", &SpecialMultiCoin::coinNumText_noVideo)
        .Field("coinAllNumText", &SpecialMultiCoin::coinAllNumText)
        .Field("overPanel", &SpecialMultiCoin::overPanel)
        .Field("coinIconTrans", &SpecialMultiCoin::coinIconTrans)
        .Field("coinImage_BeCloned", &SpecialMultiCoin::coinImage_BeCloned)
        .Field("coinImage_BeCloned_noVideo", &SpecialMultiCoin::coinImage_BeCloned_noVideo)
        .Field("aniCurve", &SpecialMultiCoin::aniCurve);
    DescribePacing(f);
    f.Method("OnClickBtn", &SpecialMultiCoin::OnClickBtn).Method("StartShowPanel", &SpecialMultiCoin::StartShowPanel);
}

HOIST_COMPONENT(SpecialMultiCoin)

}  // namespace hoist
