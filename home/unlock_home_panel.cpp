/*
 * Picks a locked house style each time the popup is shown, keeps its row in data, and offers it
 * for a rewarded video. A watched video leads to GiveStyle, which stores the style as unlocked and
 * selected, closes the popup and loads the home scene. OnClickLose is the closing path for
 * declining and for a granted reward alike. OfferOnLeaving decides beforehand whether the popup is
 * shown at all.
 */
#include "home/unlock_home_panel.h"

#include <string>

#include "ads/ad_placements.h"
#include "ads/native_ad_manger.h"
#include "flow/load_scene_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "profile/audio_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "profile/scene_names.h"
#include "ui/unlock_popup.h"

namespace hoist {

void UnlockHomePanel::Describe(Fields<UnlockHomePanel>& f) {
    DescribeBase(f);
    // These strings are the keys the layout uses, so their spelling, "atals_skin" included, has to
    // match it.
    f.Field("image_skinIcon", &UnlockHomePanel::image_skinIcon)
        .Field("atals_skin", &UnlockHomePanel::atals_skin)
        .Field("btnUnlock", &UnlockHomePanel::btnUnlock)
        .Field("btnLose", &UnlockHomePanel::btnLose)
        .Field("mainPanel", &UnlockHomePanel::mainPanel);
    f.Method("GetSkinReward", &UnlockHomePanel::GetSkinReward).Method("OnClickLose", &UnlockHomePanel::OnClickLose);
}
HOIST_COMPONENT(UnlockHomePanel)

void UnlockHomePanel::OnShown() {
    // The table may not have been asked for yet in this run.
    DataManager::m_HouseDataManager.GetHouseData(0);
    // Each showing replaces the previous offer; a null result also clears the old row, so
    // GetSkinReward cannot grant it again.
    data = DataManager::m_HouseDataManager.GetRandomHouse();
    if (!data) {
        log::Info("UnlockHomePanel: every house style is unlocked; nothing to offer");
        Hide();
        return;
    }

    // OnClickLose switches both buttons off, so a popup shown again has to switch them back on.
    // The decline button starts at x scale 0, active but without width, until it unfolds.
    if (btnLose) {
        btnLose->transform().SetLocalScale(Vec3{0, 1, 1});
        btnLose->gameObject().SetActive(true);
    }
    if (btnUnlock) btnUnlock->gameObject().SetActive(true);
    if (image_skinIcon) {
        image_skinIcon->gameObject().SetActive(true);
        const std::string name = data->KindsName() + "_" + std::to_string(data->ID_Small());
        const Sprite* picture = atals_skin.atlas ? atals_skin.atlas->GetSprite(name) : nullptr;
        // Without a matching sprite the icon keeps the picture it had.
        if (picture)
            image_skinIcon->SetSprite(picture);
        else
            log::Warning(gameObject().Path() + ": UnlockHomePanel.atals_skin has no sprite " + name);
    }

    unlock_popup::ShowAdsAndUnfoldDecline(*this, btnLose ? &btnLose->transform() : nullptr, loseUnfold_);
}

void UnlockHomePanel::GetSkinReward() {
    AudioManager::PlayButtonClick();
    if (!data) {
        OnClickLose();
        return;
    }
    // The ids, not the row: the reward may come after the popup was shown again.
    const int houseId = data->ID();
    const int styleId = data->ID_Small();
    NativeAdManger::RequestReward(OnClickAdTime, *this, AdPlacement::UnlockStyle, CallBackType::None,
                                  [houseId, styleId](UnlockHomePanel& panel) { panel.GiveStyle(houseId, styleId); });
}

void UnlockHomePanel::GiveStyle(int houseId, int styleId) {
    Prefs& prefs = engine().prefs();
    // The selection is overwritten even if the house item already had a selected style, so the
    // home shows the new one.
    prefs.Batch([&] {
        prefs.SetInt(HouseDataManager::StyleLockKey(houseId, styleId), 1);
        prefs.SetInt(StringManager::HouseCurrSelectKey(houseId), styleId);
    });
    // Set before the scene loads, because the home panel reads it on opening to choose the house
    // item it shows first.
    GlobalDate::homeSelect = houseId;
    const int count = GameData::AddStoredCount(StringManager::Unlockfurniture);
    if (PublisherSdk* sdk = PublisherSdk::Current()) sdk->SendEventLabel("Unlockfurniture", std::to_string(count));
    OnClickLose();

    GlobalDate::gameState = GameState::SHOP;
    prefs.SetInt(StringManager::Num_afterClickHome, -1);
    if (UIManager* ui = UIManager::Instance()) ui->ShowHidePanel("MainPanel", false, UIManager::kTweenStateDefault);
    if (LoadSceneManager* loader = LoadSceneManager::Instance())
        loader->LoadSceneDirect(std::string(SceneName::Home));
    else
        log::Error("UnlockHomePanel: no LoadSceneManager; the home cannot be opened");
}

bool UnlockHomePanel::OfferOnLeaving() {
    GameData* data = GameData::Instance();
    NativeAdManger* ads = NativeAdManger::Instance();
    // The null tests come first because the later terms use both pointers. Level 2 passes the
    // remainder test (2 % 5 = 2) but fails the last one; level 7 is the first to pass both.
    if (!data || MyTool::IsHomeAllUnlocked() || !ads || !ads->IsAdReady(AdPlacement::UnlockStyle) || data->levelId % 5 != 2 ||
        data->levelId <= 6)
        return false;
    UIManager* ui = UIManager::Instance();
    if (ui) ui->ShowHidePanel("UnlockHomePanel", true, UIManager::kTweenStateDefault);
    // Without a UIManager nothing was shown, so the result is false although the offer was due.
    return ui != nullptr;
}

void UnlockHomePanel::OnClickLose() {
    AudioManager::PlayButtonClick();
    if (btnUnlock) btnUnlock->gameObject().SetActive(false);
    if (btnLose) btnLose->gameObject().SetActive(false);
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->CloseNativeAd();
    Hide();
}

void UnlockHomePanel::Hide() {
    // Without a UIManager the popup switches off its own object instead.
    if (UIManager* ui = UIManager::Instance())
        ui->ShowHidePanel("UnlockHomePanel", false, UIManager::kTweenStateDefault);
    else
        gameObject().SetActive(false);
}

}  // namespace hoist
