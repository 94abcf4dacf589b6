/*
 * Handles the buttons of a panel that can wipe the saved data or jump to the building scene. While
 * shown it keeps the push view closed, holding on to the ad facade from OnShown until OnHidden. A
 * button that goes through sets the time scale back to 1 and deactivates the panel as its last
 * step, and that deactivation brings the push view back through OnHidden.
 */
#include "ui/gm_panel.h"

#include <sstream>
#include <system_error>

#include "ads/native_ad_manger.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "flow/load_scene_manager.h"
#include "profile/audio_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/scene_names.h"
#include "ui/ui_manager.h"

namespace hoist {

void GMPlanel::Describe(Fields<GMPlanel>& f) {
    f.Field("level", &GMPlanel::level);
    f.Method("CleanUp", &GMPlanel::CleanUp).Method("SkipLevel", &GMPlanel::SkipLevel).Method("AddCoin", &GMPlanel::AddCoin)
        .Method("OpenBuild", &GMPlanel::OpenBuild);
}
HOIST_COMPONENT(GMPlanel)

void GMPlanel::OnShown() {
    if (NativeAdManger* ads = NativeAdManger::Instance()) {
        ads->ClosePushView();
        pushHolder_ = ads;
    }
}

void GMPlanel::OnHidden() {
    // Only what this panel took: the facade may already be gone when the game shuts down.
    if (NativeAdManger* ads = pushHolder_.get()) ads->OpenPushView();
    pushHolder_.Reset();
}

std::filesystem::path GMPlanel::DataFolder() const {
    const auto& dir = engine().options().dataDir;
    return dir ? *dir : DefaultDataDir();
}

void GMPlanel::CleanUp() {
    AudioManager::PlayButtonClick();
    engine().time().timeScale = 1;
    const std::filesystem::path save = DataFolder() / kSaveFile;
    std::error_code ec;
    // The error_code overloads report failure through ec instead of throwing. A save that does not
    // exist is skipped silently, and a failed delete is logged while the rest of the reset goes
    // on.
    if (std::filesystem::is_regular_file(save, ec)) {
        if (std::filesystem::remove(save, ec)) {
            std::ostringstream line;
            line << engine().time().time << " Logic.DeleteFileSave";
            log::Info(line.str());
        } else {
            log::Error("GMPlanel: cannot delete " + save.string() + ": " + ec.message());
        }
    }
    engine().prefs().DeleteAll();
    // Deleting the file and the prefs does not change the profile object in memory, so that is
    // reset as well.
    if (GameData* data = GameData::Instance()) data->ResetToNewProfile();
    gameObject().SetActive(false);
}

void GMPlanel::SkipLevel() {
    AudioManager::PlayButtonClick();
    // Empty or not a number counts as no level at all.
    const std::optional<int> n = level ? level->IntValue() : std::nullopt;
    if (!n || *n <= 0) {
        if (NativeAdManger* ads = NativeAdManger::Instance())
            ads->PopTip(kBadLevelTip);
        else
            log::Info(std::string("toast: ") + kBadLevelTip);
        return;
    }
    engine().time().timeScale = 1;
    gameObject().SetActive(false);
}

}  // namespace hoist

namespace hoist {

void GMPlanel::OpenBuild() {
    AudioManager::PlayButtonClick();
    // Checked before anything is changed, so a missing scene leaves the time scale, the game state
    // and the panels as they were.
    if (!engine().BuildIndexOf(SceneName::Building)) {
        log::Warning(std::string("GMPlanel: scene '") + SceneName::Building + "' is not in the build list");
        return;
    }
    engine().time().timeScale = 1;
    if (UIManager* ui = UIManager::Instance()) ui->ShowHidePanel("MainPanel", false, UIManager::kTweenStateDefault);
    GlobalDate::gameState = GameState::SHOP;
    // Both routes load the same scene; the engine is asked directly only when there is no
    // LoadSceneManager.
    if (LoadSceneManager* loader = LoadSceneManager::Instance())
        loader->LoadSceneDirect(std::string(SceneName::Building));
    else
        engine().LoadScene(SceneName::Building);
    gameObject().SetActive(false);
}

}  // namespace hoist
