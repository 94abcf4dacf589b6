/*
 * Offers one still-locked skin in a popup and returns control to the main panel once the popup
 * ends. OnShown draws the skin id into currSkin_needToBeUnlocked; GetSkinReward reads that id and
 * requests the video, whose reward action gives the skin and then runs OnClickLose. Declining
 * calls OnClickLose directly, so both ways out share one closing path, which ends in
 * MainPanel::OnClickUnlockSkin.
 */
#include "skins/unlock_skin_panel.h"

#include <string>

#include "ads/ad_placements.h"
#include "ads/native_ad_manger.h"
#include "level/option_floor.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "profile/audio_manager.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/my_tool.h"
#include "ui/main_panel.h"
#include "ui/unlock_popup.h"

namespace hoist {

void UnlockSkinPanel::Describe(Fields<UnlockSkinPanel>& f) {
    DescribeBase(f);
    f.Field("image_skinIcon", &UnlockSkinPanel::image_skinIcon)
        .Field("atals_skin", &UnlockSkinPanel::atals_skin)
        .Field("btnUnlock", &UnlockSkinPanel::btnUnlock)
        .Field("btnLose", &UnlockSkinPanel::btnLose)
        .Field("mainPanel", &UnlockSkinPanel::mainPanel);
    f.Method("GetSkinReward", &UnlockSkinPanel::GetSkinReward).Method("OnClickLose", &UnlockSkinPanel::OnClickLose);
}

void UnlockSkinPanel::OnShown() {
    currSkin_needToBeUnlocked = MyTool::GetRanSkinIndex(true);

    if (btnLose) {
        // Only the width is zero: the button is active but has no visible area until the unfold
        // started at the end of OnShown widens it.
        btnLose->transform().SetLocalScale(Vec3{0, 1, 1});
        btnLose->gameObject().SetActive(true);
    }
    if (btnUnlock) btnUnlock->gameObject().SetActive(true);

    if (image_skinIcon) {
        // With id -1 the table is not asked and picture stays null, which hides the icon instead
        // of leaving the previous showing's skin on view.
        const SkinData* skin = currSkin_needToBeUnlocked < 0
                                   ? nullptr
                                   : DataManager::m_SkinDataManager.GetSkinData(currSkin_needToBeUnlocked);
        const Sprite* picture = nullptr;
        if (skin && atals_skin.atlas) {
            const std::string name = "skinIndex_" + std::to_string(skin->PrefabName());
            picture = atals_skin.atlas->GetSprite(name);
            if (!picture) log::Warning(gameObject().Path() + ": no sprite '" + name + "' in " + atals_skin.atlas->Path());
        }
        image_skinIcon->gameObject().SetActive(picture != nullptr);
        if (picture) image_skinIcon->SetSprite(picture);
    }

    unlock_popup::ShowAdsAndUnfoldDecline(*this, btnLose ? &btnLose->transform() : nullptr, loseUnfold_);
}

void UnlockSkinPanel::GetSkinReward() {
    AudioManager::PlayButtonClick();
    if (currSkin_needToBeUnlocked < 0) {
        // Every skin is owned already: nothing to watch a video for.
        log::Info("UnlockSkinPanel: no skin left to offer");
        OnClickLose();
        return;
    }
    // The reward action gets its own copy of the id, so it gives the skin on offer at the press
    // even if the field has changed by the time the video ends.
    const int skinId = currSkin_needToBeUnlocked;
    NativeAdManger::RequestReward(OnClickAdTime, *this, AdPlacement::UnlockSkin, CallBackType::None,
                                  [skinId](UnlockSkinPanel& panel) {
                                      panel.GiveSkin(skinId);
                                      panel.OnClickLose();
                                  });
}

void UnlockSkinPanel::GiveSkin(int skinId) {
    MyTool::TellGameDataSkinId(skinId);
    // The desk may be absent; the skin is still recorded, counted and reported then.
    if (OptionFloor* floor = OptionFloor::Instance()) floor->ChangeSkinBaseId();
    GameData::AddStoredCount(StringManager::Unlockskin);
    if (PublisherSdk* sdk = PublisherSdk::Current()) sdk->SendEventLabel("Unlockskin", std::to_string(skinId));
}

void UnlockSkinPanel::OnClickLose() {
    AudioManager::PlayButtonClick();
    // Both buttons go before the panel is hidden, so neither can be pressed again while it closes.
    if (btnUnlock) btnUnlock->gameObject().SetActive(false);
    if (btnLose) btnLose->gameObject().SetActive(false);
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->CloseNativeAd();
    MainPanel* main = Main();  // before hiding: the registry answers either way, but be plain about it
    if (UIManager* ui = UIManager::Instance())
        ui->ShowHidePanel("UnlockSkinPanel", false, UIManager::kTweenStateDefault);
    else
        gameObject().SetActive(false);
    if (main)
        main->OnClickUnlockSkin();
    else
        log::Error(gameObject().Path() + ": UnlockSkinPanel: no MainPanel to start the level");
}

MainPanel* UnlockSkinPanel::Main() const {
    // The designer's reference wins; the registry is searched only when it is empty, and null
    // comes back when neither knows the panel.
    if (MainPanel* main = mainPanel.get()) return main;
    if (UIManager* ui = UIManager::Instance())
        if (GameObject* panel = ui->FindPanel("MainPanel")) return panel->GetComponent<MainPanel>();
    return nullptr;
}

HOIST_COMPONENT(UnlockSkinPanel)

}  // namespace hoist
