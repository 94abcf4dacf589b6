/*
 * Runs the panel that closes a level, in one of two faces. OnShown reads the level's outcome from
 * GameManager, switches on the success or failure face and starts that face's timed sequence. The
 * success sequence owes the reward, steps the level row, fills the tool picture and ends in a
 * final step that hands over to the coin block. The failure sequence offers a skip video, and a
 * granted skip turns the same showing into the success face. isSuccess says which face is up, and
 * the ad callbacks check it before they act. HidePanelAndChangeLevelScene closes the panel and
 * picks the next scene.
 */
#include "ui/over_panel.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "ads/ad_placements.h"
#include "ads/native_ad_manger.h"
#include "ads/sdk_event.h"
#include "flow/load_scene_manager.h"
#include "home/unlock_home_panel.h"
#include "level/game_manager.h"
#include "platform/anim/tween.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/host/headless.h"
#include "platform/host/publisher_sdk.h"
#include "profile/audio_manager.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "profile/scene_names.h"
#include "ui/ani_collection.h"
#include "ui/level_progress_cal.h"
#include "ui/panel_helpers.h"
#include "ui/special_multi_coin.h"

// Sections: [SECTION] Helpers, [SECTION] Showing, [SECTION] Tool progress,
//           [SECTION] Success face, [SECTION] Failure face, [SECTION] Buttons,
//           [SECTION] Ad callbacks, [SECTION] Leaving, [SECTION] Description.

namespace hoist {

// [SECTION] Helpers

namespace {

constexpr float kSuccessStep = 0.15f;  // step length of the success sequence (seconds)
constexpr float kFailedStep = 0.2f;    // step length of the failure sequence (seconds)

NativeAdManger* Ads() { return NativeAdManger::Instance(); }

// A missing ad manager counts as no ad ready, so callers need no check of their own.
bool AdReady(const std::string& placement) {
    NativeAdManger* ads = Ads();
    return ads && ads->IsAdReady(placement);
}

}  // namespace

// Gives the same eight numbers to this panel, the coin block and the level row, so that the three
// count levels alike. Without a profile it returns early and each keeps the numbers it already
// has.
void OverPanel::TakePacingNumbers() {
    GameData* data = GameData::Instance();
    if (!data) return;
    const std::array<int, 8> p = data->PacingNumbers();
    SetSomeToolAwardSorderData(p);
    if (SpecialMultiCoin* block = special_multicon.get()) block->SetSomeToolAwardSorderData(p);
    if (LevelProgressCal* row = ProgressRow()) row->SetSomeToolAwardSorderData(p);
}

// Looks the component up on each call and returns null when the reference is unset or its object
// carries no LevelProgressCal, so every caller tests the result.
LevelProgressCal* OverPanel::ProgressRow() const {
    Transform* t = trans_awardLevelProgress.get();
    return t ? t->gameObject().GetComponent<LevelProgressCal>() : nullptr;
}

// [SECTION] Showing

void OverPanel::OnFirstFrame() {
    UIBase::OnFirstFrame();
    // The flag keeps a repeated call from adding the handler a second time.
    if (!subscribed_) {
        // Kept for the panel's whole life: the handler itself checks the face it acts on.
        GameBridge::CallBackEvent.Add(this, &OverPanel::HandleEventCallBackEvent);
        subscribed_ = true;
    }
}

void OverPanel::OnShown() {
    // The pacing numbers are taken before the face starts: the first showing's tool progress
    // must already count with the profile's numbers, not with the defaults above.
    TakePacingNumbers();
    // Both flags may be left over from the previous showing. The first is set again only by the
    // success sequence, so a failed level never leaves for the claw machine.
    isNeedEnterWWJScene = false;
    isNeedUpdateProgressNum = false;
    GameManager* gm = GameManager::Instance();
    // Anything but a Success state, a missing GameManager included, shows the failure face.
    isSuccess = gm && gm->GameState() == GameManager::StateType::Success;
    if (GameObject* more = moregame.get()) more->SetActive(GlobalDate::gameChannel == Channel::OPPO);
    if (NativeAdManger* ads = Ads()) ads->OpenNativeAdDealy();

    if (isSuccess) {
        GlobalDate::gameState = GameState::SUCCESS;
        SetActive(trans_failed.get(), false);
        SetActive(trans_success.get(), true);
        StartSequence("WaitPlaySuccessShowProgress", WaitPlaySuccessShowProgress());
    } else {
        GlobalDate::gameState = GameState::FAIL;
        SetActive(trans_success.get(), false);
        SetActive(trans_failed.get(), true);
        if (Text* reason = text_failReason.get())
            reason->SetText(FailReasonText(gm ? gm->failReason : FailReason::None, InChinese()));
        StartSequence("WaitPlayFailedShowProgress", WaitPlayFailedShowProgress());
    }
    // Hidden until the success sequence brings it in (its first step has run up to its first wait).
    SetActive(trans_awardLevelProgress.get(), false);

    // A won (or skipped) level has already moved the level id on: report the level played.
    GameData* data = GameData::Instance();
    // With levelId 8, a win reports level 7, the one just played, while a loss reports 8 because
    // the id has not moved.
    const int played = data ? data->levelId - (isSuccess ? 1 : 0) : 0;
    if (NativeAdManger* ads = Ads()) ads->GameInfoTj(played, 0, isSuccess ? 1 : 0);
    if (GlobalDate::gameChannel == Channel::OPPO)
        if (NativeAdManger* ads = Ads()) ads->OpenPlaqueAd(isSuccess ? AdPlacement::ExtraWin : AdPlacement::ExtraFail, nullptr, true);
}

// Only the face named by isSuccess needs switching off: OnShown and ShowSuccessFace each turn the
// other one off when they set the flag. Clearing the update flag stops OnFrame from writing the
// percentage.
void OverPanel::OnHidden() {
    isNeedUpdateProgressNum = false;
    SetActive(isSuccess ? trans_success.get() : trans_failed.get(), false);
}

// The number tween changes currentProgress only; the text follows it here, frame by frame, while
// the success sequence keeps the flag up.
void OverPanel::OnFrame() {
    if (isNeedUpdateProgressNum) SetProgressText(currentProgress);
}

void OverPanel::SetProgressText(int percent) {
    if (Text* text = text_SkinProgress.get()) text->SetText(std::to_string(percent) + "%");
}

// [SECTION] Tool progress

int OverPanel::GetCurrUnlockSkinIndex(int L) const {
    // Finds the tool order row for level L by counting tools over three stages, each with its own
    // number of levels per tool. Steps are held to at least 1 so that the divisions cannot be by
    // zero.
    const int A0 = std::max(1, levelNumToChangeTool_0);
    const int A1 = std::max(1, levelNumToChangeTool);
    const int A2 = std::max(1, levelNumToChangeTool_stage_2);
    const int S1 = level_enterStage_1;
    const int S2 = level_enterStage_2;
    // The first tool is row 2. With A0 = 3, levels 1 to 3 give 2 and levels 4 to 6 give 3.
    auto stage0 = [&](int l) { return (l - 1) / A0 + 2; };
    // A later stage starts one row after the last row of the stage before. With A0 = 3, S1 = 6 and
    // A1 = 5, level 6 gives 3, levels 7 to 11 give 4 and level 12 gives 5.
    auto stage1 = [&](int l) { return stage0(S1) + (l - S1 - 1) / A1 + 1; };
    if (L <= S1) return stage0(L);
    if (L <= S2) return stage1(L);
    return stage1(S2) + (L - S2 - 1) / A2 + 1;
}

// Returns the fill before and after level L, from its position p within the A levels of its tool.
// The stage borders must stay the same as in GetCurrUnlockSkinIndex, or the percentage would
// belong to another tool. A tool reaches 100 only if its stage lasts long enough: with A = 3 and a
// stage of 5 levels, the second tool stops at 68 and the next stage begins a new one at 0.
OverPanel::ToolPercent OverPanel::GetToolPercent(int L) const {
    int A = 1, p = 0;
    if (L <= level_enterStage_1) {
        A = std::max(1, levelNumToChangeTool_0);
        p = (L - 1) % A;
    } else if (L <= level_enterStage_2) {
        A = std::max(1, levelNumToChangeTool);
        p = (L - level_enterStage_1 - 1) % A;
    } else {
        A = std::max(1, levelNumToChangeTool_stage_2);
        p = (L - level_enterStage_2 - 1) % A;
    }
    if (p < 0) p += A;  // only for levels below 1, which the profile never holds
    // The share per level is rounded up so that the last level reaches 100. With A = 3, 100 / 3 is
    // 33 and becomes 34, giving 0 to 34, 34 to 68, and 68 to 102 cut to 100.
    int c = 100 / A;
    if (c * A < 100) ++c;
    return {std::min(100, c * p), std::min(100, c * (p + 1))};
}

// Puts the current tool's two sprites and its name on the panel. It returns false only when the
// order row gives no tool number; a missing sprite is logged, leaves that image as it was, and the
// result is still true.
bool OverPanel::ShowToolPicture() {
    GameData* data = GameData::Instance();
    LevelDataManager* tables = data ? data->LevelManager() : nullptr;
    // Without a profile, or when the profile has no tables, the shared tables are used.
    if (!tables) tables = &DataManager::m_LevelDataManager;
    const LevelData* row = tables->GetToolIDData(currentTooInex);
    int k = 0;
    const std::string text = row ? row->levelStr : std::string();
    // The whole string must be a number: "12" is taken, while "12a", " 12" and an empty string are
    // refused. from_chars reports where it stopped, which is why the end is compared as well as
    // the error.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), k);
    if (!row || text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        log::Error("数据有误 tool order row " + std::to_string(currentTooInex) + ": no tool number; the tool progress is left out");
        return false;
    }
    // Tool 4 uses "tool_4_0" as the background and "tool_4_1" as the picture that fills over it.
    const std::string bg = "tool_" + std::to_string(k) + "_0";
    const std::string fill = "tool_" + std::to_string(k) + "_1";
    const SpriteAtlas* atlas = atlas_tool.atlas;
    auto put = [&](Image* image, const std::string& name) {
        if (!image) return;
        const Sprite* sprite = atlas ? atlas->GetSprite(name) : nullptr;
        if (!sprite) {
            log::Error("资源加载错误：" + (atlas ? atlas->Path() + ":" : std::string("(no atlas_tool) ")) + name);
            return;
        }
        image->SetSprite(sprite);
        image->SetNativeSize();
    };
    put(im_skin_bg.get(), bg);
    put(im_skin_icon.get(), fill);
    if (Text* name = text_tooName.get()) {
        // The title is looked up by the tool number k, not by the order row currentTooInex.
        const LevelData* title = data ? data->GetToolTittleData(k) : nullptr;
        name->SetText(title ? title->levelStr : "");
    }
    return true;
}

// [SECTION] Success face

Co OverPanel::WaitPlaySuccessShowProgress() {
    // The level is passed: its reward is owed from this frame on, in the write that passed it.
    if (SpecialMultiCoin* block = special_multicon.get()) block->OweBaseReward();
    GameData* data = GameData::Instance();
    // The level id has already moved on when this runs, so the level just passed is one less: id 8
    // means level 7 was won.
    const int L = (data ? data->levelId : 1) - 1;
    currentTooInex = GetCurrUnlockSkinIndex(L);
    // Once every tool has been shown only the tool steps are left out: the row still steps
    // forward, since it is what sends the player to the claw machine.
    const bool showTool = data && currentTooInex < data->toolNum;
    // The coin block stays off until the final step starts it. The title and tool parts go to zero
    // scale before the first wait, so none is seen at full size before its turn.
    if (SpecialMultiCoin* block = special_multicon.get()) block->gameObject().SetActive(false);
    Transform* bgT = im_skin_bg ? &im_skin_bg->transform() : nullptr;
    Transform* textT = text_SkinProgress ? &text_SkinProgress->transform() : nullptr;
    Transform* nameT = text_tooName ? &text_tooName->transform() : nullptr;
    SetScale(trans_successTitle.get(), 0);
    SetScale(bgT, 0);
    SetScale(textT, 0);
    SetScale(nameT, 0);
    co_await WaitSeconds(0.2);

    if (Transform* rowT = trans_awardLevelProgress.get()) {
        rowT->gameObject().SetActive(true);
        if (LevelProgressCal* row = ProgressRow()) row->ShowAwardProgressAndChangeLevel();
    }
    co_await WaitSeconds(1.2);

    // Read ahead of the early exit below, so that both ways through the sequence leave the answer
    // for HidePanelAndChangeLevelScene.
    if (LevelProgressCal* row = ProgressRow()) isNeedEnterWWJScene = row->IsNeedEnterWWJScene();
    if (Transform* title = trans_successTitle.get()) tween::Scale(*title, 0.9f, kSuccessStep).SetOwner(this);
    co_await WaitSeconds(kSuccessStep);

    // With no tool left, or with an order row that cannot be read, the sequence skips the picture
    // and goes to the final step without a pause. ShowToolPicture is not called at all in the
    // first case.
    if (!showTool || !ShowToolPicture()) {
        StartFinalStep(0);
        co_return;
    }
    if (bgT) tween::Scale(*bgT, 0.7f, kSuccessStep).SetOwner(this);
    if (nameT) tween::Scale(*nameT, 1.0f, kSuccessStep).SetOwner(this);
    const ToolPercent percent = GetToolPercent(L);
    currentProgress = percent.start;
    // The image takes a fill from 0 to 1, whereas ToolPercent holds whole percents, so 34 becomes
    // 0.34. Fill and text are both set to the start value before the tweens run.
    if (Image* fill = im_skin_icon.get()) fill->SetFillAmount(percent.start / 100.0f);
    SetProgressText(percent.start);
    if (textT) tween::Scale(*textT, 1.0f, kSuccessStep).SetOwner(this);
    co_await WaitSeconds(kSuccessStep);

    isNeedUpdateProgressNum = true;
    // The number and the fill run as two tweens of one second to the same end value. The 1.2 s
    // wait below outlasts them by 0.2 s.
    tween::Int([this] { return currentProgress; }, [this](int v) { currentProgress = v; }, percent.end, 1.0f, this);
    if (Image* fill = im_skin_icon.get())
        tween::Float([fill] { return fill->FillAmount(); }, [fill](float v) { fill->SetFillAmount(v); },
                     percent.end / 100.0f, 1.0f, fill);
    co_await WaitSeconds(1.2);

    isNeedUpdateProgressNum = false;
    // OnFrame stops writing once the flag is down, so the last value is written here by hand;
    // otherwise the text could stay one frame behind.
    SetProgressText(currentProgress);
    StartFinalStep(0.6f);
}

// Runs the ending as a sequence of its own, since it is reached both from the success sequence and
// from the skin offer's buttons and video.
void OverPanel::StartFinalStep(float aniTime) {
    StartSequence("WaitPlayFinalSuccessProcess", WaitPlayFinalSuccessProcess(aniTime));
}

// After aniTime seconds, clears away the tool picture, the level row and the skin offer, and
// leaves the title at full scale above the coin block.
Co OverPanel::WaitPlayFinalSuccessProcess(float aniTime) {
    co_await WaitSeconds(aniTime);
    SetScale(text_SkinProgress ? &text_SkinProgress->transform() : nullptr, 0);
    SetScale(im_skin_bg ? &im_skin_bg->transform() : nullptr, 0);
    SetScale(text_tooName ? &text_tooName->transform() : nullptr, 0);
    SetActive(light_trans.get(), false);
    SetActive(trans_awardLevelProgress.get(), false);
    SetActive(newSkinTrans.get(), false);
    SetScale(trans_successTitle.get(), 1);
    if (SpecialMultiCoin* block = special_multicon.get()) {
        // The block was switched off at the start of the success sequence, so it is made active
        // before it is started.
        block->gameObject().SetActive(true);
        block->StartShowPanel();
    } else {
        log::Warning(gameObject().Path() + ": OverPanel.special_multicon is not set; the panel cannot pay nor leave");
    }
}

// Turns a showing failure face into the success face without going through OnShown, so the level
// report and the ad request made there are not repeated. The failure sequence is stopped first, or
// its remaining steps would go on scaling buttons. Setting isSuccess also makes a second skip
// grant be ignored.
void OverPanel::ShowSuccessFace() {
    isSuccess = true;
    GlobalDate::gameState = GameState::SUCCESS;
    StopSequence("WaitPlayFailedShowProgress");
    SetActive(trans_failed.get(), false);
    SetActive(trans_success.get(), true);
    StartSequence("WaitPlaySuccessShowProgress", WaitPlaySuccessShowProgress());
}

void OverPanel::PlayNewSkinStartOrStop(bool open) {
    Transform* bgT = im_skin_bg ? &im_skin_bg->transform() : nullptr;
    // 0.7 is the scale the success sequence gives the picture, so closing the offer brings it back
    // to that size.
    if (bgT) tween::Scale(*bgT, open ? 0.75f : 0.7f, 0.2f).SetOwner(this);
    if (Transform* light = light_trans.get()) tween::Scale(*light, open ? 1.2f : 1.0f, 0.2f).SetOwner(this);
}

// The common ending of the skin offer, whether it was refused or its video rewarded. The 0.6 s
// delay lets the 0.2 s shrink begun by PlayNewSkinStartOrStop finish before the final step hides
// the picture.
void OverPanel::HandleClickGetSkinNothanksAndAfterGetSkin() {
    SetActive(nothanks_getSkin.get(), false);
    SetActive(getSkinBtn.get(), false);
    BtnScaleAniController(getSkinBtn.get(), false, 0);
    StartFinalStep(0.6f);
}

// [SECTION] Failure face

Co OverPanel::WaitPlayFailedShowProgress() {
    // Brings in the title, then the skip button, then the refuse button. The refuse button is
    // active from the start but at zero scale, and begins to grow 2.6 s in: 0.2 + 0.2 + 2.2.
    Transform* title = trans_failedTittle.get();
    Transform* nothanks = trans_nothanksBtn.get();
    Transform* skip = trans_reviveBtn.get();
    SetScale(title, 0);
    SetScale(nothanks, 0);
    SetActive(nothanks, true);
    if (skip) {
        // Ad readiness is asked once per showing; an ad that becomes ready later does not bring
        // the button in.
        SetActive(skip, AdReady(AdPlacement::SkipLevel));
        SetScale(skip, 0);
    }
    co_await WaitSeconds(0.2);

    if (title) tween::Scale(*title, 1.0f, kFailedStep).SetOwner(this);
    co_await WaitSeconds(kFailedStep);

    if (skip) tween::Scale(*skip, 1.05f, kFailedStep).SetOwner(this);
    // The breathing gets the length of the grow-in tween as its wait, so that the two do not drive
    // the button's scale at once.
    BtnScaleAniController(skip, true, kFailedStep);
    co_await WaitSeconds(kFailedStep + 2.0f);

    if (nothanks) tween::Scale(*nothanks, 1.0f, kFailedStep).SetOwner(this);
}

// Starts the button's breathing after time_wait, or switches its component off, in which case
// time_wait is not used. A null button or one without AniCollection is passed over.
void OverPanel::BtnScaleAniController(Transform* trans_btn, bool isNeedScale, float time_wait) {
    if (!trans_btn) return;
    AniCollection* ani = trans_btn->gameObject().GetComponent<AniCollection>();
    if (!ani) return;
    if (isNeedScale)
        ani->StartScaleAni(time_wait);
    else
        ani->SetEnabled(false);
}

// [SECTION] Buttons

void OverPanel::OnClickBtn(int btnIndex) {
    AudioManager::PlayButtonClick();
    log::Error("btnIndex:" + std::to_string(btnIndex));
    GameData* data = GameData::Instance();
    const auto button = static_cast<OverButton>(btnIndex);
    switch (button) {
        case OverButton::SkipByVideo:
        case OverButton::GetSkinByVideo: {
            const bool skip = button == OverButton::SkipByVideo;
            const CallBackType kind = skip ? CallBackType::VedioSkipFailedPanel : CallBackType::VedioGetSkin;
            // The fallback passed here calls HandleEventCallBackEvent, the handler the bridge
            // event also uses, so a reward meets the same on-screen checks by either road.
            NativeAdManger::RequestReward(OnClickAdTime, *this, skip ? AdPlacement::SkipLevel : AdPlacement::NewSkin,
                                          kind, [kind](OverPanel& panel) { panel.HandleEventCallBackEvent(kind, ""); });
            break;
        }
        case OverButton::NoThanks:
            if (NativeAdManger* ads = Ads()) ads->OpenPlaqueAd(AdPlacement::LevelFail, nullptr, true);
            // Set before leaving, so the mark is already in the profile when the next scene is
            // requested.
            if (data) data->CurentStartFromFailedPanel = true;
            HidePanelAndChangeLevelScene();
            break;
        case OverButton::RefuseSkin:
            PlayNewSkinStartOrStop(false);
            HandleClickGetSkinNothanksAndAfterGetSkin();
            break;
        case OverButton::CoinVideo:
            // With isCanPlayVedio off, the click does nothing beyond its sound and log line.
            // Otherwise this case sets the callback type and reports the request; the coins are
            // not paid here, as this panel's callback handler has no case for VedioGetCoinSuccess.
            if (!isCanPlayVedio) break;
            if (GameBridge* bridge = GameBridge::Instance()) bridge->SetVedioBackType(CallBackType::VedioGetCoinSuccess);
            SDK_Event::Report(MissionCode::VideoAsked, (data ? data->levelId : 1) - 1, MissionPlace::MuitiCoin);
            break;
        default:
            break;
    }
}

void OverPanel::OnclickMoreGame() {
    AudioManager::PlayButtonClick();
    if (PublisherSdk* sdk = PublisherSdk::Current())
        sdk->ShowMoreGames();
    else
        log::Warning("OnclickMoreGame: no publisher SDK; the more-games page is not shown");
}

// [SECTION] Ad callbacks

void OverPanel::HandleEventCallBackEvent(CallBackType type, std::string /*info*/) {
    GameData* data = GameData::Instance();
    switch (type) {
        case CallBackType::VedioSkipFailedPanel: {
            // Only the failure face on screen can be skipped: the handler stays subscribed while
            // the panel is hidden and after a skip, and a late or repeated grant must not move
            // the level on a second time.
            if (!IsActiveAndEnabled() || isSuccess) {
                log::Warning("VedioSkipFailedPanel ignored: the failure face is not on screen");
                return;
            }
            GameManager* gm = GameManager::Instance();
            // The level skipped and the reward its success face owes are one write.
            auto skip = [&] {
                // The controller first (it refuses once the level number moved), then the level.
                if (gm) gm->OnClickSkip();
                if (gm) {
                    // A false result means the number was moved earlier. It is only logged, and
                    // the success face still opens, without a second step.
                    if (!gm->AdvanceLevelOnce()) log::Warning("skip: the level number had already advanced");
                } else if (data) {
                    // Without a controller there is no once-only check, so the profile's level id
                    // is moved directly.
                    data->ChangeLevelID(1);
                }
                BtnScaleAniController(trans_reviveBtn.get(), false, 0);
                if (data) {
                    // A bonus level is reported by its own id as it stands. A normal level is
                    // reported as levelId - 1, because the id was advanced just above.
                    if (data->currentIsInBonusState)
                        SDK_Event::Report(MissionCode::VideoRewarded, data->bonusLevelId, MissionPlace::SkipFailedPanel_Bonus);
                    else
                        SDK_Event::Report(MissionCode::VideoRewarded, data->levelId - 1, MissionPlace::SkipFailedPanel);
                }
                // The success sequence runs up to its first wait inside this call, so
                // OweBaseReward is reached while the batch is still open. Called after the batch,
                // it would put the owed reward in a separate write.
                ShowSuccessFace();
            };
            if (data)
                data->Batch(skip);
            else
                skip();
            break;
        }
        case CallBackType::VedioGetSkin:
            // The mirror of the skip check: the skin offer belongs to the success face, so a grant
            // that arrives while the panel is hidden or showing a failure gives nothing.
            if (!IsActiveAndEnabled() || !isSuccess) {
                log::Warning("VedioGetSkin ignored: the success face is not on screen");
                return;
            }
            PlayNewSkinStartOrStop(false);
            PlaySound(SoundEffects::SuccessDlower);
            SetActive(effect_success.get(), true);
            SDK_Event::Report(MissionCode::VideoRewarded, (data ? data->levelId : 1) - 1, MissionPlace::NewSkin);
            HandleClickGetSkinNothanksAndAfterGetSkin();
            break;
        default:
            break;
    }
}

// [SECTION] Leaving

void OverPanel::HidePanelAndChangeLevelScene() {
    // Closes the native ad that OnShown asked for. The next scene is then chosen in this order:
    // the bonus level, the claw machine if the row called for it, the normal level.
    if (NativeAdManger* ads = Ads()) ads->CloseNativeAd();
    UIManager* ui = UIManager::Instance();
    // MainPanel outlives the scene, and hiding it drops its subscriptions to the old level's
    // controller, so this comes before the load.
    if (ui) ui->ShowHidePanel("MainPanel", false, UIManager::kTweenStateDefault);
    GameData* data = GameData::Instance();
    LoadSceneManager* loader = LoadSceneManager::Instance();
    auto hideSelf = [this] { gameObject().SetActive(false); };
    // The panel still closes when nothing can be loaded, so the player is not left with it on
    // screen.
    if (!data || !loader) {
        log::Error(std::string("OverPanel: no ") + (data ? "LoadSceneManager" : "GameData") +
                   "; the next scene is not loaded");
        hideSelf();
        return;
    }

    // The bonus state is tested first, so isNeedEnterWWJScene has no effect while a bonus level is
    // due.
    if (data->currentIsInBonusState) {
        loader->LoadSceneDirect(loader->GetBonusLevelId_SceneIndex());
    } else {
        if (isNeedEnterWWJScene) {
            // Leaving for the claw machine returns at once and so makes no home offer. If its
            // scene is not in the build list, control falls through to the normal level.
            if (engine().BuildIndexOf(SceneName::ClawMachine)) {
                loader->LoadSceneDirect(std::string(SceneName::ClawMachine));
                hideSelf();
                return;
            }
            log::Warning(std::string("claw machine scene ") + SceneName::ClawMachine +
                         " is not in the build list; going on to the next level");
        }
        loader->LoadSceneDirect(loader->GetLevelId_SceneIndex());
    }

    // The offer waits for a normal level's menu: over a bonus level's menu it would cover the
    // bonus buttons and take the player home instead of into the bonus; the bonus level's
    // reward panel offers it on leaving for the level.
    if (!data->currentIsInBonusState) UnlockHomePanel::OfferOnLeaving();
    hideSelf();
}

// [SECTION] Description

void OverPanel::Describe(Fields<OverPanel>& f) {
    DescribeBase(f);
    f.Field("trans_success", &OverPanel::trans_success)
        .Field("trans_failed", &OverPanel::trans_failed)
        .Field("trans_successTitle", &OverPanel::trans_successTitle)
        .Field("trans_failedTittle", &OverPanel::trans_failedTittle)
        .Field("trans_reviveBtn", &OverPanel::trans_reviveBtn)
        .Field("trans_nothanksBtn", &OverPanel::trans_nothanksBtn)
        .Field("text_failReason", &OverPanel::text_failReason)
        .Field("atlas_tool", &OverPanel::atlas_tool)
        .Field("im_skin_bg", &OverPanel::im_skin_bg)
        .Field("im_skin_icon", &OverPanel::im_skin_icon)
        .Field("text_tooName", &OverPanel::text_tooName)
        .Field("text_SkinProgress", &OverPanel::text_SkinProgress)
        .Field("trans_awardLevelProgress", &OverPanel::trans_awardLevelProgress)
        .Field("special_multicon", &OverPanel::special_multicon)
        .Field("moregame", &OverPanel::moregame)
        .Field("newSkinTrans", &OverPanel::newSkinTrans)
        .Field("getSkinBtn", &OverPanel::getSkinBtn)
        .Field("nothanks_getSkin", &OverPanel::nothanks_getSkin)
        .Field("light_trans", &OverPanel::light_trans)
        .Field("effect_success", &OverPanel::effect_success)
        .Field("isCanPlayVedio", &OverPanel::isCanPlayVedio);
    DescribePacing(f);
    // The two click handlers are registered by name beside the fields; the button numbers that
    // OnClickBtn receives are those of OverButton.
    f.Method("OnClickBtn", &OverPanel::OnClickBtn).Method("OnclickMoreGame", &OverPanel::OnclickMoreGame);
}

HOIST_COMPONENT(OverPanel)

namespace {
// The line the failure face shows about what lost the level, once it is on screen ("" while
// it shows none); replays check it against the level's way of losing.
const bool kFailReasonShownField = [] {
    // The lambda runs while the program's globals are initialised, which registers the field
    // without a call from elsewhere; the bool exists only to make that happen.
    headless::AddExitField("failReasonShown", [](Engine& engine) -> nlohmann::json {
        OverPanel* panel = engine.FindObjectOfType<OverPanel>();
        // With no panel, a hidden one, the success face or no text reference, the field is a JSON
        // null rather than a string.
        if (!panel || !panel->gameObject().ActiveInHierarchy() || panel->isSuccess || !panel->text_failReason)
            return nlohmann::json();
        return nlohmann::json(panel->text_failReason->GetText());
    });
    return true;
}();
}  // namespace

}  // namespace hoist
