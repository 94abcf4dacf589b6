#pragma once
// The result panel ("OverPanel"), shown after a won normal level, after any lost level and when
// the player skips a level from the main panel. Its face is chosen when it is shown, from the
// level controller's state:
//   success  the progress row of the coming levels steps forward, the tool progress fills toward
//            the next tool, then the multi-coin block pays the coins and leaves the panel
//   failure  skip the level for a rewarded video ("pass_kwup"), or no thanks (play it again)
// Whichever way the player leaves, HidePanelAndChangeLevelScene picks the next scene: the bonus
// level, the claw machine ("Game_wwj") when the progress row says it is due, or the level of the
// current level id (the next one after a win or a skip, the same one after no thanks).
//
// Buttons: OnClickBtn with the button's OverButton number (below); every click plays
// ClickBtnUI and logs "btnIndex:" + the number.
//
// Tool progress, for the level L just won (integer division, pacing numbers A0..B2 below):
//   stage 0 is levels 1..S1, stage 1 S1+1..S2, stage 2 the rest; in stage k a tool every Ak levels.
//   GetCurrUnlockSkinIndex(L) is the row of the tool order table being filled; the percentage
//   steps by 100 / Ak rounded up, capped at 100.
//
// Scene file: see assets/Resources/Prefab/Panel/OverPanel.json.

#include <string>

#include "ads/game_bridge.h"
#include "platform/engine/reflect.h"
#include "platform/core/sequence.h"
#include "platform/ui/ui_sprite.h"
#include "profile/level_pacing.h"
#include "platform/ui/ui_widgets.h"
#include "ui/ad_click_guard.h"
#include "ui/ui_manager.h"

namespace hoist {

class LevelProgressCal;
class SpecialMultiCoin;

/// OverPanel's buttons: the number each button passes to OnClickBtn in the scene files.
enum class OverButton {
    SkipByVideo = 1,    ///< failure face: skip the lost level for a video
    NoThanks = 3,       ///< failure face: play the level again
    GetSkinByVideo = 4,
    RefuseSkin = 5,
    CoinVideo = 6,      ///< marks the coin video (layout-enabled by isCanPlayVedio)
};

class OverPanel : public UIBase, public LevelPacing {
public:

    /// Start and end percentage of the tool progress for one won level.
    struct ToolPercent {
        int start = 0;
        int end = 0;
    };

    // [SECTION] Layout references
    Ref<Transform> trans_success;         ///< root of the success face
    Ref<Transform> trans_failed;          ///< root of the failure face
    Ref<Transform> trans_successTitle;
    Ref<Transform> trans_failedTittle;
    Ref<Transform> trans_reviveBtn;       ///< failure face: skip by video
    Ref<Transform> trans_nothanksBtn;     ///< failure face: no thanks
    Ref<Text> text_failReason;            ///< failure face: what lost the level, in the game's language
    AtlasRef atlas_tool;                  ///< "tool_<id>_0" (background) and "tool_<id>_1" (fill)
    Ref<Image> im_skin_bg;                ///< tool picture background
    Ref<Image> im_skin_icon;              ///< the filled tool picture (a Filled image)
    Ref<Text> text_tooName;               ///< tool name
    Ref<Text> text_SkinProgress;          ///< percentage
    Ref<Transform> trans_awardLevelProgress;  ///< carries this panel's LevelProgressCal
    Ref<SpecialMultiCoin> special_multicon;   ///< the multi-coin block
    Ref<GameObject> moregame;             ///< more-games button, OPPO channel only
    Ref<Transform> newSkinTrans;          ///< new-skin offer group
    Ref<Transform> getSkinBtn;
    Ref<Transform> nothanks_getSkin;
    Ref<Transform> light_trans;
    Ref<Transform> effect_success;

    // [SECTION] State
    bool isSuccess = false;               ///< the face shown
    int currentTooInex = 0;               ///< row of the tool order table being filled
    int currentProgress = 0;              ///< percentage shown
    bool isNeedUpdateProgressNum = false; ///< rewrite the percentage text every frame
    bool isNeedEnterWWJScene = false;     ///< leaving goes to the claw machine
    bool isCanPlayVedio = false;          ///< enables button 6 (layout)
    // The pacing numbers (LevelPacing); the profile's are taken when shown.
    AdClickGuard OnClickAdTime;           ///< the video buttons' click guard

    // [SECTION] Operations
    void OnClickBtn(int btnIndex);
    /// Opens the publisher's more-games page.
    void OnclickMoreGame();
    /// VedioSkipFailedPanel: the lost level is skipped; VedioGetSkin: the new skin. Others: nothing.
    void HandleEventCallBackEvent(CallBackType type, std::string info);
    /// Leaves the panel and loads the next scene (see the file comment).
    void HidePanelAndChangeLevelScene();
    /// Row of the tool order table filled after level `levelIDTem` (>= 1).
    int GetCurrUnlockSkinIndex(int levelIDTem) const;
    /// Percentages of the tool progress for the won level `levelIDTem`.
    ToolPercent GetToolPercent(int levelIDTem) const;
    /// Enables (and starts the breathing of, after `time_wait` s) or disables the button's AniCollection.
    void BtnScaleAniController(Transform* trans_btn, bool isNeedScale, float time_wait);
    void PlayNewSkinStartOrStop(bool open);
    void HandleClickGetSkinNothanksAndAfterGetSkin();

    static void Describe(Fields<OverPanel>& f);

protected:
    void OnShown() override;
    void OnHidden() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    Co WaitPlaySuccessShowProgress();
    Co WaitPlayFinalSuccessProcess(float aniTime);
    Co WaitPlayFailedShowProgress();
    /// Takes the profile's pacing numbers and hands them to the block and the row.
    void TakePacingNumbers();
    /// The success face after a skip or a win.
    void ShowSuccessFace();
    void StartFinalStep(float aniTime);
    /// Shows the tool of row currentTooInex; false when the row or its pictures are missing.
    bool ShowToolPicture();
    void SetProgressText(int percent);
    LevelProgressCal* ProgressRow() const;

    bool subscribed_ = false;
};

}  // namespace hoist
