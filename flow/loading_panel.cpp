/*
 * Runs the loading bar and hands over to a level scene once two conditions meet: the bar has run
 * its course and the data was reported ready. Frames advance the bar, while ready reports come in
 * through the data event, the check on the first frame or the button panel, and all of them end in
 * SetIsCanChangeScene. Before the time limit that call only sets a flag, which OnFrame reads when
 * the bar is full; after the limit the call itself starts the level. Both routes meet in
 * ChangeLevelScene, whose levelRequested flag lets one request through.
 */
#include "flow/loading_panel.h"

#include <string>

#include "ads/native_ad_manger.h"
#include "flow/load_scene_manager.h"
#include "flow/loading_page_panel.h"
#include "platform/core/log.h"
#include "profile/audio_manager.h"
#include "profile/game_data.h"
#include "profile/player_config.h"

namespace hoist {

void LoadingPanel::OnCreated() {
    instance = Ref<LoadingPanel>(this);
    // The event brings only reports made from here on; the LoadDataDone check in OnFirstFrame
    // catches an earlier one.
    GameData::LoadDataDoneEvent.Add(this, &LoadingPanel::HandleLoadDataDone);
}

void LoadingPanel::OnFirstFrame() {
    UIBase::OnFirstFrame();
    ShowBarFill();
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->ShowLoadingTj();
    ReportGameChannel();
    isNeedUpdateProgress = true;
    // The usual case: the data load ran in the boot scene, before this screen existed.
    if (GameData* data = GameData::Instance(); data && data->LoadDataDone()) SetIsCanChangeScene(true);
}

void LoadingPanel::OnFrame() {
    if (!isNeedUpdateProgress) return;
    const float dt = engine().time().deltaTime;
    currentProgressValue += currentAddSpeed * dt;
    timer += dt;
    // At the default speed of 0.3 the bar is full after about 3.3 s, so this limit of 5 s matters
    // when the data is late or the speed is below 0.2.
    if (timer >= kMaxWaitSeconds) {
        isNeedUpdateProgress = false;
        // Must be set before StartLoadData: a ready report that arrives during that call loads the
        // level only if this flag is already true.
        isArriveMaxTime = true;
        StartLoadData();  // reports ready, which now loads the level at once
        return;
    }
    if (currentProgressValue >= 1) {
        // Held at 1 while the data is not ready; the bar keeps running, so this test repeats each
        // frame until the flag or the time limit ends it.
        currentProgressValue = 1;
        if (isCanChangeScene) {
            isNeedUpdateProgress = false;
            ChangeLevel();
        }
    }
    ShowBarFill();
}

void LoadingPanel::ShowBarFill() {
    if (Image* bar = barImage.get()) bar->SetFillAmount(currentProgressValue);
}

void LoadingPanel::HandleLoadDataDone() { SetIsCanChangeScene(true); }

void LoadingPanel::StartLoadData() {
    if (GameData* data = GameData::Instance()) {
        data->StartLoadData();
        return;
    }
    log::Error(gameObject().Path() + ": LoadingPanel: no GameData to load the data; the boot scene makes it");
    SetIsCanChangeScene(true);
}

void LoadingPanel::SetIsCanChangeScene(bool flag) {
    isCanChangeScene = flag;
    if (flag && isArriveMaxTime) ChangeLevel();
}

void LoadingPanel::ChangeLevel() { ChangeLevelScene(); }

void LoadingPanel::ChangeLevelScene() {
    // The data may be reported ready more than once (StartLoadData may run again); one load.
    if (levelRequested) return;
    LoadSceneManager* loader = LoadSceneManager::Instance();
    GameData* data = GameData::Instance();
    if (!loader || !data) {
        log::Error(gameObject().Path() + ": LoadingPanel: no " + (loader ? "GameData" : "LoadSceneManager") +
                   " to name the level scene; the boot scene's GameServices make both");
        return;
    }
    // Set only once both managers are found, so an attempt that failed above does not block a
    // later one.
    levelRequested = true;
    loader->LoadSceneDirect(data->CurrentIsInBonusState() ? loader->GetBonusLevelId_SceneIndex()
                                                          : loader->GetLevelId_SceneIndex());
}

void LoadingPanel::OnClickBtn(int btnIndex) {
    AudioManager::PlayButtonClick();
    switch (static_cast<ABTestButton>(btnIndex)) {
        case ABTestButton::ToggleValue:
            currentABValue = currentABValue == 0 ? 1 : 0;
            if (text_show) text_show->SetText(std::to_string(currentABValue));
            break;
        case ABTestButton::ToggleBonusValue:
            currentABValue_bonus = currentABValue_bonus == 0 ? 1 : 0;
            if (text_show) text_show->SetText(std::to_string(currentABValue));
            if (text_show_bonus) text_show_bonus->SetText(std::to_string(currentABValue_bonus));
            break;
        // A number without an enumerator is still a valid enum value and lands here, for example 0
        // or 3.
        default:  // confirm
            isNeedUpdateProgress = true;
            if (abTrans) abTrans->gameObject().SetActive(false);
            if (PlayerConfigManager* config = PlayerConfigManager::Instance())
                config->SetSorderIndex(currentABValue, currentABValue_bonus);
            else
                log::Error(gameObject().Path() + ": LoadingPanel: no PlayerConfigManager to take the A/B choice");
            StartLoadData();
            break;
    }
}

void LoadingPanel::OnDestroyed() {
    // Cleared only if it still points here, so a panel created later keeps its own registration.
    if (instance.get() == this) instance.Reset();
    // Only when the level took over; quitting on the loading screen reports no menu.
    if (levelRequested && NativeAdManger::IsInstantiated()) NativeAdManger::Instance()->ShowgameMenu();
}

void LoadingPanel::Describe(Fields<LoadingPanel>& f) {
    DescribeBase(f);
    f.Field("barImage", &LoadingPanel::barImage)
        .Field("abTrans", &LoadingPanel::abTrans)
        .Field("text_show", &LoadingPanel::text_show)
        .Field("text_show_bonus", &LoadingPanel::text_show_bonus)
        .Field("currentAddSpeed", &LoadingPanel::currentAddSpeed);
    f.Method("OnClickBtn", &LoadingPanel::OnClickBtn);
}

HOIST_COMPONENT(LoadingPanel)

}  // namespace hoist
