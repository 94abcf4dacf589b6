#pragma once
// The panel that accompanies every level scene, registered as "MainPanel". Before the start it
// is the level menu: level number, coins, title, the start area (or, before a bonus level, the
// accept and refuse buttons), home, skins and settings, the row of coming levels. Once the level
// runs it is the overlay: restart, the skip-by-video button (10 s after the start), the
// judgement progress bar and the tutorial's guide hands.
//
// The UI root survives scene loads, so one panel serves every level: each showing (the level
// controller shows it when its scene starts) sets the panel up afresh and subscribes to that
// level's controller; hiding unsubscribes. The profile and the ad bridge are subscribed once, at
// the first start-up, for the life of the panel.
//
// Buttons: Button.onClick -> OnClickBtn with the button's MainButton number (below); every
// click plays ClickBtnUI first. OnClickSTHBtn(HiddenTap): the hidden taps that open the about
// panel or the test buttons.
//
// The home ("Game_1"), skin ("Game_2") and building ("Game_3") buttons show only while their
// scene is in the build list; without it they stay hidden and their clicks do nothing.
//
// Notice dots: "Num_skin" / "Num_home" count the recomputations (one per level showing from
// level 2 on) since the player last pressed the button; a dot may light only once the count has
// reached count_crossLevelNumAfterClickBtn (10).
//
// Sections: [SECTION] Fields, [SECTION] Buttons, [SECTION] Operations, [SECTION] Event handlers,
//           [SECTION] Lifecycle.

#include <optional>
#include <string>
#include <vector>

#include "ads/game_bridge.h"
#include "level/game_manager.h"
#include "platform/core/curve.h"
#include "platform/core/sequence.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"
#include "profile/game_data.h"
#include "ui/ad_click_guard.h"
#include "ui/ui_manager.h"

namespace hoist {

class LevelProgressCal;

/// MainPanel's buttons: the number each button passes to OnClickBtn in the scene files.
enum class MainButton {
    Start = 1,
    Settings = 2,
    SoundToggle = 3,
    VibrationToggle = 4,
    PreviousLevel = 5,  ///< test button
    NextLevel = 6,      ///< test button
    Restart = 7,
    ClickSoundOnly = 8,
    AcceptBonus = 9,
    RefuseBonus = 10,
    Home = 11,
    SkipByVideo = 12,
    Building = 13,
    Skins = 14,
};

/// The two hidden tap targets of the about and test sequence (OnClickSTHBtn).
enum class HiddenTap { Counted = 11, Opening = 12 };

class MainPanel : public UIBase {
public:
    // [SECTION] Fields

    /// Units the home, skin and skip buttons stand off screen beside their laid-out places.
    static constexpr float kSlideOut = 200;
    /// The level number's text: "关卡 " + level id in a Chinese game, "Level " + id in English.
    static constexpr const char* kLevelPrefix = "关卡 ";
    static constexpr const char* kLevelPrefixEn = "Level ";
    /// 16:9, and the span from 16:9 to 19.5:9 over which the lower guide hands move.
    static constexpr float kRatio16x9 = 1.7777778f;
    static constexpr float kTallRatioSpan = 0.38888896f;

    // Layout references
    Ref<Transform> trans_dragCheck;   ///< start area; active = the level has not started
    Ref<Text> levelNumText;           ///< "关卡 N"
    Ref<Text> coinNumText;
    Ref<Text> tittleText;             ///< level title; its parent's Image is the title background
    Curve popUi_curve;                ///< ease of the title background's pop-in (0 -> 1)
    Ref<RectTransform> trans_setBg;   ///< settings group background
    Ref<RectTransform> soundParentTrans;  ///< group of the sound (child 0) and vibration (child 1) toggles
    Ref<Transform> restarBtn;
    Ref<Image> ima_processBar;        ///< judgement progress (Filled image); its parent is the frame
    Ref<Transform> homeBtnTrans, skinBtnTrans, skipBtnTrans;  ///< sliding buttons
    Ref<Transform> buildBtnTrans;  ///< the building's button; slides with the home button
    Ref<Transform> btn_receiveAwardBtn, btn_refuseAwardBtn;   ///< bonus level accept / refuse
    Ref<Transform> awardTittle;       ///< bonus title, shown instead of the level number
    Ref<LevelProgressCal> awardLevelInterval;  ///< the row of coming levels
    Ref<Transform> trans_direct, trans_direct_2, trans_direct_3, trans_direct_4;  ///< guide hands (DirectorControl)
    Ref<Transform> trans_lastBtn, trans_nextBtn;  ///< test buttons: previous and next level
    Ref<Transform> trans_sth;         ///< the about panel
    std::vector<Ref<Transform>> hideWhenVedioList;  ///< scaled to zero with isHideSomethingWithVideo

    // Layout flags
    bool isHideSomethingWithVideo = false;
    bool isNeedHideTittle = false;    ///< no title (and no home/skin slide-in)
    bool isCanHideTittle = false;     ///< the title has been up long enough; set by WaitShowTittle

    /// Tap counts of the hidden sequence: HiddenTap::Counted taps (cl_l) and HiddenTap::Opening
    /// taps before the last one (cl_c) that open the about panel, and the larger pair that shows
    /// the test buttons.
    int sthAboutTaps_l = 3, sthAboutTaps_c = 2;
    int sthTestTaps_l = 6, sthTestTaps_c = 5;

    // Found when shown / at the first start-up
    Ref<Image> tittle_bg_image;       ///< the title background (Image on the title text's parent)
    Ref<Transform> trans_sound, trans_shake;  ///< the two toggles; child 0 is the crossed-out mark
    Ref<Transform> trans_homeIcon, trans_skinIcon;  ///< notice dots: child 1 of child 0 of the buttons
    Ref<Image> im_homeIcon, im_skinIcon;

    // State
    bool isFirstShowPanel = true;     ///< the first start-up has not run yet
    bool isNeedShowHomeBtn = true;    ///< the title sequence slides the home and skin buttons in
    bool isNeedShowSkipBtn = true;    ///< the skip button may slide in when its wait ends
    int count_crossLevelNumAfterClickBtn = 10;  ///< N of the notice dot counters
    bool isCanPlaySound = true, isCanPlayShake = true;  ///< the switches as shown
    bool isNeedDirect = false;        ///< the level shows guide hands
    int currentToolType = 0;          ///< the level's ToolType, copied when it has guide hands
    int cl_l = 0, cl_c = 0;           ///< taps of the hidden sequence
    AdClickGuard OnClickAdTime;       ///< the skip button's ad click guard
    Vec3 localPos_home_btn, localPos_skin_btn, localPos_skip_btn, localPos_build_btn;  ///< laid-out local positions
    Vec2 ori_setBg_size;              ///< laid-out size of the settings background

    // [SECTION] Buttons
    void OnClickBtn(int btnIndex);
    /// The hidden taps: HiddenTap::Counted counts cl_l; HiddenTap::Opening counts cl_c and opens
    /// the about panel or shows the test buttons when the counts match one of the two pairs.
    void OnClickSTHBtn(int btnIndex);
    /// The skin unlock popup closed: start the level and hide the row.
    void OnClickUnlockSkin();

    // [SECTION] Operations
    /// Starts play: ads closed, start area hidden, level started, overlay face, skip timer.
    void OnClickStartBtn();
    /// The skip video rewarded: the level counts as won; AwardPanel in a bonus level, else the
    /// level advances and OverPanel opens. Nothing once the level is won or advanced already.
    void HandleSkip();
    /// Loads the normal level scene of the profile's level id and hides this panel.
    void ChangeLevel();
    /// Accept button on or off (off also stops its breathing); the refuse button stays.
    void BonusBtnControl(bool isActive);
    /// true: settings at full scale, restart at zero; false: the other way round.
    void ChangeSetAndRestart(bool isShowSet);
    /// Each toggle's crossed-out mark is shown when its switch is off.
    void UpdateSoundShakeState();
    /// Recomputes both notice dots (advancing their counters).
    void HandleHongTanHao();
    void SetNumSkinValue(int num);
    void SetNumHomeValue(int num);
    /// The title the level shows: from the level (or bonus) title table. A scene started
    /// directly (not the one the profile's level names, as `--scene` does) shows its own row.
    std::string TitleText() const;
    /// The level number's text in the game's language ("Level 3" / "关卡 3"); for a scene
    /// started directly, the number of its own row.
    std::string LevelNumText() const;
    /// The number K of the loaded scene "Scene_K" (or "Bonus_K" with `bonus`) when it is not the
    /// scene the profile's running level names; nullopt in the normal road through the game.
    std::optional<int> DirectlyLoadedLevel(bool bonus) const;

    // [SECTION] Event handlers
    void HandleGameDataChangeEvent(GameDataType type);
    void HandGameStateTypeChangeEvent(GameManager::StateType state);
    void HandleMyEvent(GameManager::MyEventType type);
    void HandleCalProcessEvent(float process);
    void HandleEventCallBackEvent(CallBackType type, std::string info);

    static void Describe(Fields<MainPanel>& f);

protected:
    // [SECTION] Lifecycle
    void OnCreated() override;
    void OnShown() override;
    void OnFirstFrame() override;
    void OnHidden() override;

private:
    void Init();
    void SubscribeLevelEvents();
    void UnsubscribeLevelEvents();
    void ShowProgressRow(bool show);
    void ShowDirect(const Ref<Transform>& direct, bool show);
    void SlideX(const Ref<Transform>& button, Vec3 laidOut, float offsetX, float seconds);
    void PlaceX(const Ref<Transform>& button, Vec3 laidOut, float offsetX);
    void ShowHomeSkinButtons(bool show);
    void ShowTestButtons();
    bool InBonusLevel() const;
    bool InBuildList(const char* scene) const;
    void LoadScene(const std::string& scene);

    Co DealyShowAD();
    Co WaitShowTittle();
    Co WaitShowAwardLevelBonusLevelShow();
    Co WaitShowBonusBtns();
    Co WaitShowSkipBtn();
    Co WaitPlayDirect();
    Co WaitShowDirect_2();
    Co WaitShowDirect_KuangziJiazi();
};

}  // namespace hoist
