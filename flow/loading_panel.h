#pragma once
// The loading screen: a bar that fills at currentAddSpeed per second while the profile and the
// order tables get ready (GameData::StartLoadData), then the scene of the player's current level,
// or of the bonus level when the profile is in one, replaces it. The level loads when the bar is
// full and the data is ready; after kMaxWaitSeconds the screen starts the data load itself and
// leaves in any case.
//
// The data is reported ready through GameData::LoadDataDoneEvent (or found ready at the start,
// the usual case: PlayerConfigManager starts the load in the boot scene) and
// SetIsCanChangeScene(true).
//
// The A/B test panel (abTrans, inactive unless a test build's scene shows it) lets a tester pick
// the two A/B values; its buttons call OnClickBtn with their ABTestButton number:
//   ToggleValue        toggle the A/B index          (text_show)
//   ToggleBonusValue   toggle the second value       (text_show, text_show_bonus)
//   any other number   confirm: PlayerConfigManager::SetSorderIndex with both, then
//                      GameData::StartLoadData
//
// Scene file:
//   {"type": "LoadingPanel", "barImage": "/Canvas/Bar/Fill", "abTrans": "/Canvas/ABTest",
//    "text_show": "/Canvas/ABTest/LevelValue", "text_show_bonus": "/Canvas/ABTest/BonusValue"}

#include "platform/engine/reflect.h"
#include "platform/ui/ui_widgets.h"
#include "ui/ui_manager.h"

namespace hoist {

/// The A/B test panel's buttons: the number each button passes to OnClickBtn in the scene files
/// (the confirm button passes any other).
enum class ABTestButton { ToggleValue = 1, ToggleBonusValue = 2 };

class LoadingPanel : public UIBase {
public:
    /// Seconds after which the screen leaves whether or not the data was reported ready.
    static constexpr float kMaxWaitSeconds = 5;

    /// The loading screen of the running loading scene, or null.
    static LoadingPanel* Instance() { return instance.get(); }

    // Designer fields
    Ref<Image> barImage;       ///< the bar; its fill amount is the progress
    Ref<Transform> abTrans;    ///< the A/B test panel
    Ref<Text> text_show;       ///< shows currentABValue
    Ref<Text> text_show_bonus; ///< shows currentABValue_bonus
    float currentAddSpeed = 0.3f;  ///< progress per second

    float currentProgressValue = 0;  ///< 0..1
    bool isNeedUpdateProgress = false;  ///< the bar is running
    bool isCanChangeScene = false;      ///< the data is ready
    float timer = 0;                    ///< seconds since the bar started
    bool isArriveMaxTime = false;       ///< kMaxWaitSeconds have passed
    int currentABValue = 0;             ///< A/B index chosen on the test panel, 0 or 1
    int currentABValue_bonus = 0;       ///< second A/B value chosen on the test panel, 0 or 1

    /// The data is ready (or not); after the time limit a ready report loads the level at once.
    void SetIsCanChangeScene(bool flag);
    /// Loads the scene of the current level: the bonus scene when the profile is in a bonus
    /// level, else the normal level scene. Asked once; later calls do nothing.
    void ChangeLevel();
    void ChangeLevelScene();
    /// The A/B test panel's buttons (see above).
    void OnClickBtn(int btnIndex);

    static void Describe(Fields<LoadingPanel>& f);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void HandleLoadDataDone();
    void StartLoadData();
    void ShowBarFill();

    bool levelRequested = false;
    static inline Ref<LoadingPanel> instance;
};

}  // namespace hoist
