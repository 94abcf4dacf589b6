// Sections: [SECTION] Fields, [SECTION] Buttons, [SECTION] Operations, [SECTION] Event handlers,
//           [SECTION] Lifecycle, [SECTION] Helpers, [SECTION] Timed sequences.

#include "ui/main_panel.h"

#include "ads/ad_placements.h"
#include "ads/native_ad_manger.h"
#include "ads/sdk_event.h"
#include "flow/load_scene_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/audio_manager.h"
#include "profile/data_manager.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "profile/scene_names.h"
#include "props/director_control.h"
#include "ui/ani_collection.h"
#include "ui/level_progress_cal.h"
#include "ui/panel_helpers.h"

namespace hoist {

namespace {

using StateType = GameManager::StateType;
using ToolType = GameManager::ToolType;
using MyEventType = GameManager::MyEventType;

// A null reference counts as not active. WaitShowTittle uses this to tell whether the menu is
// still up, so an unset start area or bonus button simply doesn't count as menu.
bool ActiveInHierarchy(const Ref<Transform>& t) { return t && t->gameObject().ActiveInHierarchy(); }

UIManager* Panels() { return UIManager::Instance(); }

// Without a UIManager this does nothing, so callers can't take a return as proof that the panel
// has changed.
void ShowPanel(const char* name, bool show) {
    if (UIManager* ui = Panels()) ui->ShowHidePanel(name, show, UIManager::kTweenStateDefault);
}

}  // namespace

// [SECTION] Fields

void MainPanel::Describe(Fields<MainPanel>& f) {
    DescribeBase(f);
    f.Field("trans_dragCheck", &MainPanel::trans_dragCheck)
        .Field("levelNumText", &MainPanel::levelNumText)
        .Field("coinNumText", &MainPanel::coinNumText)
        .Field("tittleText", &MainPanel::tittleText)
        .Field("popUi_curve", &MainPanel::popUi_curve)
        .Field("trans_setBg", &MainPanel::trans_setBg)
        .Field("soundParentTrans", &MainPanel::soundParentTrans)
        .Field("restarBtn", &MainPanel::restarBtn)
        .Field("ima_processBar", &MainPanel::ima_processBar)
        .Field("homeBtnTrans", &MainPanel::homeBtnTrans)
        .Field("skinBtnTrans", &MainPanel::skinBtnTrans)
        .Field("buildBtnTrans", &MainPanel::buildBtnTrans)
        .Field("skipBtnTrans", &MainPanel::skipBtnTrans)
        .Field("btn_receiveAwardBtn", &MainPanel::btn_receiveAwardBtn)
        .Field("btn_refuseAwardBtn", &MainPanel::btn_refuseAwardBtn)
        .Field("awardTittle", &MainPanel::awardTittle)
        .Field("awardLevelInterval", &MainPanel::awardLevelInterval)
        .Field("trans_direct", &MainPanel::trans_direct)
        .Field("trans_direct_2", &MainPanel::trans_direct_2)
        .Field("trans_direct_3", &MainPanel::trans_direct_3)
        .Field("trans_direct_4", &MainPanel::trans_direct_4)
        .Field("trans_lastBtn", &MainPanel::trans_lastBtn)
        .Field("trans_nextBtn", &MainPanel::trans_nextBtn)
        .Field("trans_sth", &MainPanel::trans_sth)
        .Field("hideWhenVedioList", &MainPanel::hideWhenVedioList)
        .Field("isHideSomethingWithVideo", &MainPanel::isHideSomethingWithVideo)
        .Field("isNeedHideTittle", &MainPanel::isNeedHideTittle)
        .Field("isCanHideTittle", &MainPanel::isCanHideTittle)
        .Field("count_crossLevelNumAfterClickBtn", &MainPanel::count_crossLevelNumAfterClickBtn)
        .Field("sthAboutTaps_l", &MainPanel::sthAboutTaps_l)
        .Field("sthAboutTaps_c", &MainPanel::sthAboutTaps_c)
        .Field("sthTestTaps_l", &MainPanel::sthTestTaps_l)
        .Field("sthTestTaps_c", &MainPanel::sthTestTaps_c);
    f.Method("OnClickBtn", &MainPanel::OnClickBtn)
        .Method("OnClickSTHBtn", &MainPanel::OnClickSTHBtn)
        .Method("OnClickUnlockSkin", &MainPanel::OnClickUnlockSkin)
        .Method("HandleSkip", &MainPanel::HandleSkip);
}

// [SECTION] Buttons

void MainPanel::OnClickBtn(int btnIndex) {
    // The sound plays before the dispatch, so a press that ends in an early return, or an index
    // that matches no action, is still heard.
    AudioManager::PlayButtonClick();
    GameData* data = GameData::Instance();
    NativeAdManger* ads = NativeAdManger::Instance();
    const auto button = static_cast<MainButton>(btnIndex);
    switch (button) {
        case MainButton::Start:
            // The offer of a skin comes first on every fifth level from level 3 on; the popup
            // starts the level when it closes.
            if (!MyTool::IsSkinAllUnlocked() && ads && ads->IsAdReady(AdPlacement::UnlockSkin) && data &&
                data->levelId % 5 == 3) {
                // Levels 3, 8 and 13 qualify, since each leaves 3 when divided by 5. A missing
                // profile, an unready ad or a full skin collection falls through to a normal
                // start. Returning here leaves the start area and the row untouched until
                // OnClickUnlockSkin runs.
                ShowPanel("UnlockSkinPanel", true);
                return;
            }
            OnClickStartBtn();
            ShowProgressRow(false);
            break;
        case MainButton::Settings:
            ShowPanel("SetPanel", true);
            break;
        case MainButton::SoundToggle:
            // The panel's own copy flips first and is then stored. Without a profile the toggle
            // still works on screen, but nothing keeps it.
            isCanPlaySound = !isCanPlaySound;
            if (data) data->SetIsCanPlaySounEffect(isCanPlaySound);
            UpdateSoundShakeState();
            break;
        case MainButton::VibrationToggle:
            isCanPlayShake = !isCanPlayShake;
            if (data) data->SetIsCanShake(isCanPlayShake);
            UpdateSoundShakeState();
            break;
        case MainButton::PreviousLevel:
        case MainButton::NextLevel:
            if (!data) return;
            // The new id has to be in the profile before ChangeLevel, which takes no level
            // argument and asks the scene manager for the scene.
            data->SetLevelID(data->LevelID() + (button == MainButton::PreviousLevel ? -1 : 1));
            ChangeLevel();
            break;
        case MainButton::Restart:
            if (!data) return;
            SDK_Event::Report(MissionCode::LevelFailed, data->levelId, MissionPlace::Revive);
            data->CurrentResartState = true;
            if (InBonusLevel()) {
                SDK_Event::Report(MissionCode::BonusRestarted, data->bonusLevelId, MissionPlace::ZhuYeBtn);
                LoadSceneManager* scenes = LoadSceneManager::Instance();
                std::string scene = scenes ? scenes->GetBonusLevelId_SceneIndex() : std::string();
                // The name is checked before anything is hidden, as ChangeLevel does for normal
                // levels, so a failed lookup leaves the player with a panel.
                if (scene.empty()) {
                    log::Error("MainPanel: no bonus scene to restart; the panel stays");
                } else {
                    LoadScene(scene);
                    ShowPanel("MainPanel", false);
                }
            } else {
                SDK_Event::Report(MissionCode::LevelRestarted, data->levelId, MissionPlace::ZhuYeBtn);
                ChangeLevel();
            }
            // Runs after both kinds of restart, also when no bonus scene was found.
            ShowDirect(trans_direct, false);
            break;
        case MainButton::AcceptBonus:
            // The bonus scene is already the one behind the panel, so accepting only starts play
            // and loads nothing.
            OnClickStartBtn();
            BonusBtnControl(false);
            break;
        case MainButton::RefuseBonus:
            // Cleared before the level is changed: Init asks InBonusLevel at the next showing, and
            // with the state still set it would put up the bonus buttons instead of the start
            // area.
            if (data) data->SetCurrentIsInBonusState(false);
            BonusBtnControl(false);
            ChangeLevel();
            break;
        case MainButton::Home:
        case MainButton::Skins: {
            const bool home = button == MainButton::Home;
            const char* scene = home ? SceneName::Home : SceneName::SkinShop;
            // Tested before the counter, the game state and the ads are touched, so a scene that
            // can't be loaded leaves them as they were.
            if (!InBuildList(scene)) {
                log::Warning(std::string("MainPanel: scene '") + scene + "' is not in the build list; the " +
                             (home ? "home" : "skin") + " button does nothing");
                return;
            }
            // The press restarts this button's mark counter at -1, one below zero, so
            // HandleHongTanHao needs count_crossLevelNumAfterClickBtn + 1 calls to bring it back
            // to the threshold.
            if (home)
                SetNumHomeValue(-1);
            else
                SetNumSkinValue(-1);
            // Stays SHOP until the panel is shown again, when OnShown puts it back to MENU.
            GlobalDate::gameState = GameState::SHOP;
            if (ads) ads->ClosePushView();
            if (!home) ShowProgressRow(false);
            SDK_Event::Report(MissionCode::ScreenEntered, data ? data->levelId : 0, home ? MissionPlace::Home : MissionPlace::Skin);
            LoadScene(scene);
            if (home) ShowProgressRow(false);
            ShowPanel("MainPanel", false);
            break;
        }
        case MainButton::Building:
            // Same order as for the home and skin buttons, but with no counter to restart:
            // HandleHongTanHao keeps marks for the skin and home icons only.
            if (!InBuildList(SceneName::Building)) {
                log::Warning(std::string("MainPanel: scene '") + SceneName::Building + "' is not in the build list; the building button does nothing");
                return;
            }
            GlobalDate::gameState = GameState::SHOP;
            if (ads) ads->ClosePushView();
            ShowProgressRow(false);
            LoadScene(SceneName::Building);
            ShowPanel("MainPanel", false);
            break;
        case MainButton::SkipByVideo: {
            // The reward callback goes through the same handler that the bridge's CallBackEvent
            // calls, so consuming the type, reporting and skipping are written once. HandleSkip
            // turns away a second arrival for a level already decided.
            NativeAdManger::RequestReward(OnClickAdTime, *this, AdPlacement::SkipLevel, CallBackType::VedioSkipMainPanel,
                                          [](MainPanel& panel) {
                                              panel.HandleEventCallBackEvent(CallBackType::VedioSkipMainPanel, "");
                                          });
            break;
        }
        case MainButton::ClickSoundOnly:
        default:
            break;
    }
}

// Two tap counters work as a combination. The opening tap compares its count before the increment,
// so with sthAboutTaps_l = 5 and sthAboutTaps_c = 2 it takes five counted taps and then the third
// opening tap. The match is exact: one counted tap too many and it fails until OnShown clears both
// counters.
void MainPanel::OnClickSTHBtn(int btnIndex) {
    const auto tap = static_cast<HiddenTap>(btnIndex);
    if (tap == HiddenTap::Counted) {
        ++cl_l;
    } else if (tap == HiddenTap::Opening) {
        const int before = cl_c++;
        if (before == sthAboutTaps_c && cl_l == sthAboutTaps_l) {
            SetActive(trans_sth, true);
            cl_l = cl_c = 0;
        } else if (before == sthTestTaps_c && cl_l == sthTestTaps_l) {
            ShowTestButtons();
        }
    }
}

// Starts the level for the skin popup. It doesn't go back through OnClickBtn, whose offer check
// could open the popup again.
void MainPanel::OnClickUnlockSkin() {
    OnClickStartBtn();
    ShowProgressRow(false);
}

// [SECTION] Operations

void MainPanel::OnClickStartBtn() {
    // Common start of play for the start button, the skin popup, an accepted bonus level and a
    // bonus level begun by a rewarded video. Callers do what differs afterwards: hide the progress
    // row or the bonus button.
    if (NativeAdManger* ads = NativeAdManger::Instance()) {
        ads->ClosePushView();
        ads->CloseBanner();
    }
    // Besides taking the start area away, this tells WaitShowTittle that a normal level has left
    // the menu, so the title neither pops in late nor stays up.
    SetActive(trans_dragCheck, false);
    if (GameManager* gm = GameManager::Instance()) gm->TriggerStartBtn();
    ChangeSetAndRestart(false);
    if (isNeedDirect) StartSequence("WaitPlayDirect", WaitPlayDirect());
    // The title sits where the desk rises at the foot of the screen: it goes as play begins,
    // also while it is still popping in.
    if (tittle_bg_image) {
        tween::Kill(tittle_bg_image->transform());
        tween::Scale(tittle_bg_image->transform(), 0, 0.2f).SetOwner(this);
    }
    // A start soon after the showing can catch these buttons still sliding in from WaitShowTittle.
    // Those tweens are ended first, or two would pull the same button in opposite directions.
    if (homeBtnTrans) tween::Kill(*homeBtnTrans);
    if (skinBtnTrans) tween::Kill(*skinBtnTrans);
    if (buildBtnTrans) tween::Kill(*buildBtnTrans);
    // Home and building leave to the left, skins to the right, ending where OnShown parks them for
    // the next showing.
    SlideX(homeBtnTrans, localPos_home_btn, -kSlideOut, 0.2f);
    SlideX(buildBtnTrans, localPos_build_btn, -kSlideOut, 0.2f);
    SlideX(skinBtnTrans, localPos_skin_btn, kSlideOut, 0.2f);
    if (NativeAdManger* ads = NativeAdManger::Instance())
        if (GameData* data = GameData::Instance()) ads->StartGameInfoTj(data->levelId);
    GlobalDate::gameState = GameState::PLAY;
    // The skip button gets its chance ten seconds after this point.
    StartSequence("WaitShowSkipBtn", WaitShowSkipBtn());
}

// Ends the running level as a success without it being played out. It is reached from the rewarded
// video through HandleEventCallBackEvent, and OnClickSkip decides whether the skip still applies
// before any state changes.
void MainPanel::HandleSkip() {
    GameManager* gm = GameManager::Instance();
    GameData* data = GameData::Instance();
    if (!gm || !data) {
        log::Warning("MainPanel: skip without a running level; nothing skipped");
        return;
    }
    // Won already (or advanced by another way out): a late reward must not advance twice.
    if (!gm->OnClickSkip()) {
        log::Info("MainPanel: the level is decided already; the skip is not applied again");
        return;
    }
    gm->SetGameState(StateType::Success);
    // A bonus level goes to its own award panel and doesn't move the normal level count on.
    if (InBonusLevel()) {
        ShowPanel("AwardPanel", true);
        SDK_Event::Report(MissionCode::LevelPassed, data->bonusLevelId, MissionPlace::None);
    } else {
        // The advance comes before the report, so the report takes one off: if level 12 was
        // skipped, levelId reads 13 here and 12 is reported.
        gm->AdvanceLevelOnce();
        SDK_Event::Report(MissionCode::LevelPassed, data->levelId - 1, MissionPlace::None);
        ShowPanel("OverPanel", true);
    }
}

// Loads the scene of the profile's current level and hides the panel. Whoever changes the level id
// or the bonus state must do so before calling.
void MainPanel::ChangeLevel() {
    LoadSceneManager* scenes = LoadSceneManager::Instance();
    std::string scene = scenes ? scenes->GetLevelId_SceneIndex() : std::string();
    // With no scene to go to the player would be left without a panel: stay.
    if (scene.empty()) {
        log::Error("MainPanel: no level scene for level " +
                   std::to_string(GameData::Instance() ? GameData::Instance()->levelId : 0) + "; the panel stays");
        return;
    }
    LoadScene(scene);
    ShowPanel("MainPanel", false);
}

// Switches the accept button only. Hiding it also disables its animation, which WaitShowBonusBtns
// enables again. For a bonus level the button's being active is what WaitShowTittle takes as the
// menu still being up.
void MainPanel::BonusBtnControl(bool isActive) {
    if (!btn_receiveAwardBtn) return;
    btn_receiveAwardBtn->gameObject().SetActive(isActive);
    if (!isActive)
        if (AniCollection* ani = btn_receiveAwardBtn->gameObject().GetComponent<AniCollection>()) ani->SetEnabled(false);
}

// The settings button and the restart button trade places: one has scale 1 while the other has
// scale 0. Both objects stay active.
void MainPanel::ChangeSetAndRestart(bool isShowSet) {
    if (trans_setBg) trans_setBg->SetLocalScale(isShowSet ? 1.0f : 0.0f);
    SetScale(restarBtn, isShowSet ? 0.0f : 1.0f);
}

// Child 0 of each toggle is the mark for switched off, hence the negation. The toggles are looked
// up in OnFirstFrame, which must come first for the marks to follow the settings.
void MainPanel::UpdateSoundShakeState() {
    if (Transform* mark = Child(trans_sound.get(), 0)) mark->gameObject().SetActive(!isCanPlaySound);
    if (Transform* mark = Child(trans_shake.get(), 0)) mark->gameObject().SetActive(!isCanPlayShake);
}

// Decides whether the skin and home icons carry their mark. The stored counters count calls of
// this method since the button was last pressed, not levels as such. With n = 3, a press stores
// -1, the next four calls store 0, 1, 2 and 3 without a mark, and the fifth may show it.
void MainPanel::HandleHongTanHao() {
    Prefs& prefs = engine().prefs();
    const int n = count_crossLevelNumAfterClickBtn;

    bool skinDot = false;
    // A counter never stored reads as n, so a new player sees the mark at once if there is still a
    // skin to unlock.
    const int a = prefs.GetInt(StringManager::Num_afterClickSkin, n);
    if (a >= n) {
        skinDot = !MyTool::IsSkinAllUnlocked();
    } else if (GameData::Instance() && GameData::Instance()->isUnLockSkinByWWJ) {
        // A skin unlocked this way cuts the wait short. The mark shows now without asking whether
        // skins are left, and the counter jumps to n, so from the next call on the first branch
        // decides.
        SetNumSkinValue(n);
        skinDot = true;
    } else {
        // The call that brings the counter up to n still shows no mark; the one after it does.
        SetNumSkinValue(a + 1);
    }

    bool homeDot = false;
    // Same counting for the home icon, with no event that cuts the wait short.
    const int c = prefs.GetInt(StringManager::Num_afterClickHome, n);
    if (c < n)
        SetNumHomeValue(c + 1);
    else
        homeDot = !MyTool::IsHomeAllUnlocked();

    if (im_skinIcon) im_skinIcon->SetEnabled(skinDot);
    if (im_homeIcon) im_homeIcon->SetEnabled(homeDot);
}

void MainPanel::SetNumSkinValue(int num) { engine().prefs().SetInt(StringManager::Num_afterClickSkin, num); }

void MainPanel::SetNumHomeValue(int num) { engine().prefs().SetInt(StringManager::Num_afterClickHome, num); }

// Gives the number in the active scene's name when that scene is not the one the profile leads to,
// as when a level scene is opened by itself. If the profile's scene ends in 12 and the active one
// in 27, the result is 27. In other cases it is empty and callers use the profile's id.
std::optional<int> MainPanel::DirectlyLoadedLevel(bool bonus) const {
    const std::string& active = engine().ActiveScene().Name();
    const std::string prefix = bonus ? SceneName::BonusPrefix : SceneName::LevelPrefix;
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // prefix.
    if (active.rfind(prefix, 0) != 0) return std::nullopt;
    LoadSceneManager* scenes = LoadSceneManager::Instance();
    if (!scenes) return std::nullopt;
    // The profile's own scene gives no number: the profile's id then counts, even where the digits
    // in the scene name differ from it.
    if (active == (bonus ? scenes->GetBonusLevelId_SceneIndex() : scenes->GetLevelId_SceneIndex())) return std::nullopt;
    const std::string digits = active.substr(prefix.size());
    // What is left after the prefix must be one to six digits. That keeps std::stoi from throwing
    // on empty or non-numeric text and caps the result at 999999, well within an int.
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(digits);
}

std::string MainPanel::LevelNumText() const {
    GameData* data = GameData::Instance();
    // The scene's own number wins, then the profile's id, then 1 when there is no profile.
    const int id = DirectlyLoadedLevel(false).value_or(data ? data->levelId : 1);
    GameBridge* bridge = GameBridge::Instance();
    // Without a bridge the language is unknown and the English prefix is used.
    return (bridge && bridge->IsChineseLanguage ? kLevelPrefix : kLevelPrefixEn) + std::to_string(id);
}

std::string MainPanel::TitleText() const {
    GameData* data = GameData::Instance();
    if (!data) return {};
    LevelDataManager& tables = DataManager::m_LevelDataManager;
    // A scene opened by itself takes its title from its own table row. If the table has no such
    // row, the title of the profile's level is used after all.
    if (std::optional<int> own = DirectlyLoadedLevel(InBonusLevel())) {
        const LevelData* row = InBonusLevel() ? tables.GetLevelData_Bonus(*own) : tables.GetLevelData(*own);
        if (row) return row->levelStr;
    }
    return InBonusLevel() ? tables.GetBonusLevelTitle(data->bonusLevelId, data->bonusLevelAllNum)
                          : tables.GetLevelTitle(data->levelId, data->allnum);
}

// [SECTION] Event handlers

void MainPanel::HandleGameDataChangeEvent(GameDataType type) {
    GameData* data = GameData::Instance();
    if (!data) return;
    if (type == GameDataType::Diamond) {
        // The Diamond event stands for the coin total here.
        if (coinNumText) coinNumText->SetText(std::to_string(data->coinAllNum));
    } else if (type == GameDataType::Level) {
        if (levelNumText) levelNumText->SetText(LevelNumText());
        // On level 1 the home, skin and building buttons stay hidden, and the mark counters don't
        // run either.
        const bool firstLevel = data->levelId == 1;
        ShowHomeSkinButtons(!firstLevel);
        if (!firstLevel) HandleHongTanHao();
    }
}

void MainPanel::HandGameStateTypeChangeEvent(GameManager::StateType state) {
    // Init sets currentToolType only when the level needs guide hands, so the branches below look
    // at it only after the isNeedDirect test.
    const auto tool = static_cast<ToolType>(currentToolType);
    switch (state) {
        case StateType::OptionFloor:
            if (ima_processBar)
                if (Transform* frame = ima_processBar->transform().Parent()) frame->gameObject().SetActive(true);
            if (!isNeedDirect) break;
            // These tools had the first hand up from WaitPlayDirect. It goes now, and the second
            // follows after a pause.
            if (tool == ToolType::XiPan || tool == ToolType::GouZi) {
                ShowDirect(trans_direct, false);
                StartSequence("WaitShowDirect_2", WaitShowDirect_2());
            } else if (tool == ToolType::KuangZi || tool == ToolType::JiaZi) {
                // No first hand to hide here: WaitPlayDirect shows none for these two tools.
                StartSequence("WaitShowDirect_KuangziJiazi", WaitShowDirect_KuangziJiazi());
            } else if (tool == ToolType::Plane) {
                // Plane mixes both courses: it begins with the first hand, like XiPan and GouZi,
                // and goes on with the third.
                ShowDirect(trans_direct, false);
                StartSequence("WaitShowDirect_KuangziJiazi", WaitShowDirect_KuangziJiazi());
            }
            break;
        case StateType::ReviveState:
            // Only the bar's frame is hidden. The fill keeps its value, so the bar comes back as
            // it was at the next OptionFloor.
            if (ima_processBar)
                if (Transform* frame = ima_processBar->transform().Parent()) frame->gameObject().SetActive(false);
            break;
        case StateType::Success:
        case StateType::Failed:
            if (!isNeedDirect) break;
            // Clears the hands that the tool's course may have left up: the second for XiPan and
            // GouZi, the third or fourth for the others.
            if (tool == ToolType::XiPan || tool == ToolType::GouZi) {
                ShowDirect(trans_direct_2, false);
            } else if (tool == ToolType::KuangZi || tool == ToolType::JiaZi || tool == ToolType::Plane) {
                ShowDirect(trans_direct_3, false);
                ShowDirect(trans_direct_4, false);
            }
            break;
        default:
            break;
    }
}

void MainPanel::HandleMyEvent(GameManager::MyEventType type) {
    switch (type) {
        case MyEventType::EnterBtnState:
            if (!isNeedDirect) break;
            // The third and fourth hands take turns: entering the button's range swaps in the
            // fourth, leaving it brings the third back.
            ShowDirect(trans_direct_3, false);
            ShowDirect(trans_direct_4, true);
            break;
        case MyEventType::OutBtnState:
            if (!isNeedDirect) break;
            ShowDirect(trans_direct_3, true);
            ShowDirect(trans_direct_4, false);
            break;
        case MyEventType::ClickRightBtn:
            // A right click can only come while the fourth hand is up, a wrong one while the third
            // is, so each hides just that hand.
            if (isNeedDirect) ShowDirect(trans_direct_4, false);
            break;
        case MyEventType::ClickWrongBtn:
            if (isNeedDirect) ShowDirect(trans_direct_3, false);
            break;
        case MyEventType::SureOver:
            // The outcome is decided: no skip any more. A skip button already in view leaves.
            isNeedShowSkipBtn = false;
            // A negative anchored x means the button has slid into view; its parked place lies
            // kSlideOut further right.
            if (RectTransform* skip = RectTransform::Of(skipBtnTrans.get()); skip && skip->AnchoredPosition().x < 0) {
                SlideX(skipBtnTrans, localPos_skip_btn, kSlideOut, 0.2f);
                // WaitShowSkipBtn is already past its check in this case, so the flag is armed
                // again here for the next level. If the button was not yet in view, the flag stays
                // false and that sequence re-arms it when it gets there.
                isNeedShowSkipBtn = true;
            }
            break;
        default:
            break;
    }
}

void MainPanel::HandleCalProcessEvent(float process) {
    if (ima_processBar) ima_processBar->SetFillAmount(process);
}

// Takes the rewards of two videos, the skip and the bonus start, and ignores other types. The type
// is consumed at the bridge before the reward is acted on.
void MainPanel::HandleEventCallBackEvent(CallBackType type, std::string /*info*/) {
    GameData* data = GameData::Instance();
    if (type == CallBackType::VedioSkipMainPanel) {
        if (GameBridge* bridge = GameBridge::Instance()) bridge->ConsumeVedioBackType();
        // Reported before HandleSkip, which advances the level: afterwards levelId would name the
        // next one.
        if (data) {
            if (InBonusLevel())
                SDK_Event::Report(MissionCode::VideoRewarded, data->bonusLevelId, MissionPlace::SkipMainPanel_Bonus);
            else
                SDK_Event::Report(MissionCode::VideoRewarded, data->levelId, MissionPlace::SkipMainPanel);
        }
        HandleSkip();
    } else if (type == CallBackType::VedioBeforeBonus) {
        if (GameBridge* bridge = GameBridge::Instance()) bridge->ConsumeVedioBackType();
        // Same steps as the accept button, with the video reported on top.
        OnClickStartBtn();
        BonusBtnControl(false);
        if (data) SDK_Event::Report(MissionCode::VideoRewarded, data->bonusLevelId, MissionPlace::BonusStart);
    }
}

// [SECTION] Lifecycle

void MainPanel::OnCreated() {
    // The laid-out places are taken down before OnShown first moves the buttons. Every later slide
    // starts from these values, so offsets never add up over repeated showings.
    if (homeBtnTrans) localPos_home_btn = homeBtnTrans->LocalPosition();
    if (skipBtnTrans) localPos_skip_btn = skipBtnTrans->LocalPosition();
    if (skinBtnTrans) localPos_skin_btn = skinBtnTrans->LocalPosition();
    if (buildBtnTrans) localPos_build_btn = buildBtnTrans->LocalPosition();
}

void MainPanel::OnShown() {
    cl_l = cl_c = 0;
    // On the first showing this is left to OnFirstFrame, which first looks up the icons that the
    // level handler marks and then clears isFirstShowPanel.
    if (!isFirstShowPanel) {
        SubscribeLevelEvents();
        HandleGameDataChangeEvent(GameDataType::Level);
    }
    ChangeSetAndRestart(true);
    Init();

    // Tweens left from the last showing would go on moving the buttons away from the places set
    // below.
    if (homeBtnTrans) tween::Kill(*homeBtnTrans);
    if (skinBtnTrans) tween::Kill(*skinBtnTrans);
    if (skipBtnTrans) tween::Kill(*skipBtnTrans);
    if (buildBtnTrans) tween::Kill(*buildBtnTrans);
    // The buttons wait off to the sides. WaitShowTittle brings home, building and skins in,
    // WaitShowSkipBtn the skip button.
    PlaceX(homeBtnTrans, localPos_home_btn, -kSlideOut);
    PlaceX(buildBtnTrans, localPos_build_btn, -kSlideOut);
    PlaceX(skinBtnTrans, localPos_skin_btn, kSlideOut);
    PlaceX(skipBtnTrans, localPos_skip_btn, kSlideOut);

    // Dropped first, so that a title without a parent image doesn't leave an old reference behind.
    tittle_bg_image.Reset();
    if (tittleText)
        if (Transform* parent = tittleText->transform().Parent())
            if (Image* bg = parent->gameObject().GetComponent<Image>()) tittle_bg_image = bg;
    if (tittle_bg_image) {
        tween::Kill(tittle_bg_image->transform());
        // Starts from nothing, since WaitShowTittle pops it up to full size.
        tittle_bg_image->transform().SetLocalScale(0);
    }
    StartSequence("WaitShowTittle", WaitShowTittle());

    GlobalDate::gameState = GameState::MENU;
    UIManager* ui = Panels();
    // While UnlockHomePanel is open the ads are not called up by this showing.
    if (!ui || !ui->panelHaveShow("UnlockHomePanel")) StartSequence("DealyShowAD", DealyShowAD());
}

void MainPanel::OnFirstFrame() {
    UIBase::OnFirstFrame();
    GameData* data = GameData::Instance();

    // The row needs these numbers before WaitShowAwardLevelBonusLevelShow builds it, 0.2 s after
    // the showing. Without a profile it keeps the ones it was constructed with.
    if (data && awardLevelInterval) awardLevelInterval->SetSomeToolAwardSorderData(data->PacingNumbers());

    trans_sound = Child(soundParentTrans.get(), 0);
    trans_shake = Child(soundParentTrans.get(), 1);
    // The mark is child 1 of the button's child 0, the same group that ShowHomeSkinButtons scales.
    // Reordering the children in the layout breaks both lookups.
    trans_homeIcon = Child(Child(homeBtnTrans.get(), 0), 1);
    trans_skinIcon = Child(Child(skinBtnTrans.get(), 0), 1);
    im_homeIcon = trans_homeIcon ? trans_homeIcon->gameObject().GetComponent<Image>() : nullptr;
    im_skinIcon = trans_skinIcon ? trans_skinIcon->gameObject().GetComponent<Image>() : nullptr;
    if (trans_setBg) {
        ori_setBg_size = trans_setBg->Size();
        // The toggles fold away under the settings button; nothing here unfolds them again.
        if (soundParentTrans)
            soundParentTrans->SetLocalPosition(soundParentTrans->LocalPosition() +
                                               Vec3{0, soundParentTrans->Height(), 0});
        // The height is set to the width, which folds the background to a square: 100 by 260
        // becomes 100 by 100.
        trans_setBg->SetSize({ori_setBg_size.x, ori_setBg_size.x});
    }

    // OnHidden doesn't remove this subscription or the callback one below, so the coin and level
    // texts stay current while the panel is hidden.
    GameData::GameDataChangeEvent.Add(this, &MainPanel::HandleGameDataChangeEvent);
    // Called by hand to fill the texts once, as no change event need have come yet. The Level call
    // also counts as one step for the mark counters.
    HandleGameDataChangeEvent(GameDataType::Level);
    HandleGameDataChangeEvent(GameDataType::Diamond);

    if (data) {
        isCanPlaySound = data->IsCanPlaySounEffect();
        isCanPlayShake = data->IsCanShake();
    }
    // Needs both the toggles found above and the settings just read.
    UpdateSoundShakeState();

    if (isFirstShowPanel) {
        SubscribeLevelEvents();
        isFirstShowPanel = false;
    }
    if (data && data->isDebugVersion) ShowTestButtons();
    if (isHideSomethingWithVideo)
        for (const Ref<Transform>& t : hideWhenVedioList) SetScale(t, 0);
    GameBridge::CallBackEvent.Add(this, &MainPanel::HandleEventCallBackEvent);

    // Tall screens: the lower guide hands follow the desk down, fully so at 19.5:9.
    const Device& device = engine().device();
    // The casts keep the fraction: as integers, 2160 / 1080 and 2400 / 1080 would both give 2.
    const float r = static_cast<float>(device.screenHeight) / static_cast<float>(device.screenWidth);
    if (r > kRatio16x9) {
        // Share of the way from 16:9 to 19.5:9. A 1080 by 2160 screen has ratio 2.0, about 0.222
        // above 16:9 out of 0.389, so x is about 0.57 and the third hand gets offsets of about -15
        // and -49. Nothing caps x, so a 20:9 screen goes a little past 1.
        const float x = (r - kRatio16x9) / kTallRatioSpan;
        if (trans_direct_3)
            if (auto* hand = trans_direct_3->gameObject().GetComponent<DirectorControl>())
                hand->ResetDirectPos_direct_3(x * -27, x * -85, 0);
        if (trans_direct_4)
            if (auto* hand = trans_direct_4->gameObject().GetComponent<DirectorControl>())
                hand->ResetDirectPos_direct_4(x * 28, x * -109, 0);
    }
}

// A hidden panel must not answer the events of a level; OnShown subscribes again.
void MainPanel::OnHidden() { UnsubscribeLevelEvents(); }

// [SECTION] Helpers

void MainPanel::Init() {
    // Sets the panel up for the level now loaded: guide hands, progress bar, then either the bonus
    // buttons or the normal start area. OnShown calls it each time, so whatever the last level
    // left behind is reset here.
    GameManager* gm = GameManager::Instance();
    GameData* data = GameData::Instance();

    isNeedDirect = gm && gm->isNeedDirect;
    ShowDirect(trans_direct, false);
    ShowDirect(trans_direct_2, false);
    ShowDirect(trans_direct_3, false);
    ShowDirect(trans_direct_4, false);
    if (isNeedDirect) {
        // The level holds the two end points for its hands. They are copied only if both the hand
        // and the level's object carry a DirectorControl; otherwise the hand keeps the points it
        // has.
        auto place = [](const Ref<Transform>& hand, const Ref<GameObject>& points) {
            DirectorControl* to = hand ? hand->gameObject().GetComponent<DirectorControl>() : nullptr;
            DirectorControl* from = points ? points->GetComponent<DirectorControl>() : nullptr;
            if (to && from) to->SetDir1_2_Pos(from->point1.get(), from->point2.get());
        };
        place(trans_direct, gm->direct_1);
        place(trans_direct_2, gm->direct_2);
        currentToolType = static_cast<int>(gm->levelType);
    }

    if (ima_processBar) {
        // Empty and out of sight until the OptionFloor state shows the frame.
        ima_processBar->SetFillAmount(0);
        if (Transform* frame = ima_processBar->transform().Parent()) frame->gameObject().SetActive(false);
    }

    if (data && (data->CurentStartFromFailedPanel || data->CurrentResartState)) data->CurentStartFromFailedPanel = false;

    if (InBonusLevel()) {
        // The bonus buttons take the start area's place.
        SetActive(trans_dragCheck, false);
        StartSequence("WaitShowBonusBtns", WaitShowBonusBtns());
        SetActive(awardTittle, true);
        if (levelNumText) levelNumText->gameObject().SetActive(false);
    } else {
        // A bonus offer left on screen by an earlier level must not come back with this one.
        BonusBtnControl(false);
        StartSequence("WaitShowAwardLevelBonusLevelShow", WaitShowAwardLevelBonusLevelShow());
        SetActive(trans_dragCheck, true);
        SetActive(awardTittle, false);
        if (levelNumText) {
            levelNumText->SetText(LevelNumText());
            levelNumText->gameObject().SetActive(true);
        }
    }
}

void MainPanel::SubscribeLevelEvents() {
    // The controller's events are shared by every level: one subscription per showing, never two.
    UnsubscribeLevelEvents();
    GameManager::GameStateChangeEvent.Add(this, &MainPanel::HandGameStateTypeChangeEvent);
    GameManager::MyEvent.Add(this, &MainPanel::HandleMyEvent);
    GameManager::CalProcessHandleEvent.Add(this, &MainPanel::HandleCalProcessEvent);
}

void MainPanel::UnsubscribeLevelEvents() {
    GameManager::GameStateChangeEvent.Remove(this, &MainPanel::HandGameStateTypeChangeEvent);
    GameManager::MyEvent.Remove(this, &MainPanel::HandleMyEvent);
    GameManager::CalProcessHandleEvent.Remove(this, &MainPanel::HandleCalProcessEvent);
}

void MainPanel::ShowProgressRow(bool show) {
    // Hidden before its showing 0.2 s after the panel's (a start pressed at once): it stays
    // hidden, or it would stand over the desk for the whole level.
    if (!show) StopSequence("WaitShowAwardLevelBonusLevelShow");
    // Showing leaves the sequence alone, because that very sequence is the one that calls here
    // with true.
    if (awardLevelInterval) awardLevelInterval->gameObject().SetActive(show);
}

void MainPanel::ShowDirect(const Ref<Transform>& direct, bool show) { SetActive(direct, show); }

// The target is counted from the laid-out place, not from where the button is now, so a slide cut
// short still ends in the right spot. An offset of 0 means in place.
void MainPanel::SlideX(const Ref<Transform>& button, Vec3 laidOut, float offsetX, float seconds) {
    if (button) tween::LocalMove(*button, laidOut + Vec3{offsetX, 0, 0}, seconds).SetOwner(this);
}

void MainPanel::PlaceX(const Ref<Transform>& button, Vec3 laidOut, float offsetX) {
    if (button) button->SetLocalPosition(laidOut + Vec3{offsetX, 0, 0});
}

// With show false the three buttons are hidden; with show true each still needs its scene in the
// build list. Hiding turns off the image and scales child 0 to nothing, so the button object
// itself stays active.
void MainPanel::ShowHomeSkinButtons(bool show) {
    // The home and skin scenes may not be part of this build yet: their buttons stay hidden.
    auto apply = [](const Ref<Transform>& button, bool visible) {
        if (!button) return;
        if (Image* image = button->gameObject().GetComponent<Image>()) image->SetEnabled(visible);
        if (Transform* group = Child(button.get(), 0)) group->SetLocalScale(visible ? 1.0f : 0.0f);
    };
    apply(homeBtnTrans, show && InBuildList(SceneName::Home));
    apply(skinBtnTrans, show && InBuildList(SceneName::SkinShop));
    apply(buildBtnTrans, show && InBuildList(SceneName::Building));
}

void MainPanel::ShowTestButtons() {
    SetActive(trans_lastBtn, true);
    SetActive(trans_nextBtn, true);
}

// Without a profile the answer is no, and the panel behaves as for a normal level.
bool MainPanel::InBonusLevel() const {
    GameData* data = GameData::Instance();
    return data && data->CurrentIsInBonusState();
}

bool MainPanel::InBuildList(const char* scene) const { return engine().BuildIndexOf(scene).has_value(); }

void MainPanel::LoadScene(const std::string& scene) {
    // The engine fallback matters for the home, skin and building scenes. Level scenes need the
    // manager anyway, since it supplies their names.
    if (LoadSceneManager* scenes = LoadSceneManager::Instance())
        scenes->LoadSceneDirect(scene);
    else
        engine().LoadScene(scene);
}

// [SECTION] Timed sequences

Co MainPanel::DealyShowAD() {
    co_await WaitSeconds(0.2);
    if (NativeAdManger* ads = NativeAdManger::Instance()) {
        ads->OpenPushView();
        ads->OpenBanner();
    }
}

Co MainPanel::WaitShowTittle() {
    // Runs on a clock from the showing: buttons and text at 0.1 s, the title grows from 0.5 s to
    // 0.9 s, and a last check follows at 4.9 s.
    isCanHideTittle = false;
    co_await WaitSeconds(0.1);
    // Leaves the title at scale 0 and the side buttons parked outside.
    if (isNeedHideTittle) co_return;
    // A false flag holds the side buttons back for one showing only, as the other branch sets it
    // to true again.
    if (isNeedShowHomeBtn) {
        GameManager* gm = GameManager::Instance();
        const StateType state = gm ? gm->GameState() : StateType::BeforeStart;
        // If play has begun within the first 0.1 s, OnClickStartBtn has already sent the buttons
        // out, and they must not come back over the level.
        if (state != StateType::Game && state != StateType::OptionFloor) {
            SlideX(homeBtnTrans, localPos_home_btn, 0, 0.15f);
            SlideX(skinBtnTrans, localPos_skin_btn, 0, 0.15f);
            SlideX(buildBtnTrans, localPos_build_btn, 0, 0.15f);
        }
    } else {
        isNeedShowHomeBtn = true;
    }
    if (tittleText) tittleText->SetText(TitleText());
    // Not once play has begun (a start pressed within the first moment).
    const bool inMenu = ActiveInHierarchy(trans_dragCheck) || ActiveInHierarchy(btn_receiveAwardBtn);
    if (tittle_bg_image && inMenu) {
        Tween pop = tween::Scale(tittle_bg_image->transform(), 1, 0.4f).SetDelay(0.4f).SetOwner(this);
        if (!popUi_curve.Empty()) pop.SetEase(popUi_curve);
    }
    co_await WaitSeconds(4.8);
    isCanHideTittle = true;
    // In the menu the title may stay as long as the player waits; it shrinks here only if play has
    // started in the meantime.
    if (!ActiveInHierarchy(trans_dragCheck) && !ActiveInHierarchy(btn_receiveAwardBtn) && tittle_bg_image)
        tween::Scale(tittle_bg_image->transform(), 0, 0.2f).SetOwner(this);
}

Co MainPanel::WaitShowAwardLevelBonusLevelShow() {
    // Init starts this for normal levels only. A start pressed within the pause stops it through
    // ShowProgressRow(false).
    co_await WaitSeconds(0.2);
    ShowProgressRow(true);
    if (awardLevelInterval) awardLevelInterval->ShowAwardProgressAndChangeLevel();
}

Co MainPanel::WaitShowBonusBtns() {
    if (!btn_receiveAwardBtn) co_return;
    // Made active before any wait, because WaitShowTittle checks this button 0.1 s after the
    // showing to decide whether the title pops in.
    btn_receiveAwardBtn->gameObject().SetActive(true);
    btn_receiveAwardBtn->SetLocalScale(0);
    SetScale(btn_refuseAwardBtn, 0);
    if (AniCollection* ani = btn_receiveAwardBtn->gameObject().GetComponent<AniCollection>()) {
        ani->SetEnabled(true);
        ani->StartScaleAni(0.2f);
    }
    tween::Scale(*btn_receiveAwardBtn, 1.05f, 0.2f).SetOwner(this);
    // The way to refuse appears two seconds after the offer itself.
    co_await WaitSeconds(2);
    if (btn_refuseAwardBtn) tween::Scale(*btn_refuseAwardBtn, 1, 0.2f).SetOwner(this);
}

Co MainPanel::WaitShowSkipBtn() {
    co_await WaitSeconds(2);
    // Closes the banner once more. If play was started within the 0.2 s pause of DealyShowAD, the
    // banner may have opened after OnClickStartBtn closed it.
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->CloseBanner();
    co_await WaitSeconds(8);
    NativeAdManger* ads = NativeAdManger::Instance();
    // Looked at once, ten seconds after the start: an ad that becomes ready later brings no button
    // in this level. If SureOver has cleared the flag, the button stays out and the flag is armed
    // again for the next level.
    if (isNeedShowSkipBtn && ads && ads->IsAdReady(AdPlacement::SkipLevel))
        SlideX(skipBtnTrans, localPos_skip_btn, 0, 0.2f);
    else
        isNeedShowSkipBtn = true;
}

Co MainPanel::WaitPlayDirect() {
    co_await WaitSeconds(1.2);
    const auto tool = static_cast<ToolType>(currentToolType);
    // KuangZi and JiaZi get no hand at the start; theirs comes first in the OptionFloor state.
    if (tool == ToolType::XiPan || tool == ToolType::GouZi || tool == ToolType::Plane) ShowDirect(trans_direct, true);
}

Co MainPanel::WaitShowDirect_2() {
    // Lets the first hand disappear before the second one comes up.
    co_await WaitSeconds(0.7);
    ShowDirect(trans_direct_2, true);
}

Co MainPanel::WaitShowDirect_KuangziJiazi() {
    co_await WaitSeconds(1);
    ShowDirect(trans_direct_3, true);
}

HOIST_COMPONENT(MainPanel)

}  // namespace hoist
