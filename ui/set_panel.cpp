/*
 * Runs the settings panel: it shows two switches, writes their changes to the profile, opens the
 * policy pages and feedback form, and swaps the push view for a native ad while open. The switch
 * state lives in two bools that are loaded from GameData on the first frame; a click flips the
 * bool, stores it and then redraws from it. The ad swap is paired through holdingPushView, set on
 * showing and cleared by the close button. The frame is laid out once, after the channel's entries
 * have been switched on or off.
 */
#include "ui/set_panel.h"

#include <string>
#include <vector>

#include "ads/native_ad_manger.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "profile/audio_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"

namespace hoist {
namespace {

// The switch image is opaque white when on and see-through when off, where its off-mark shows.
void ShowSwitch(Transform* switchTrans, bool on) {
    if (!switchTrans) return;
    // Writes the whole colour, so a tint set in the scene is replaced by plain white.
    if (Image* image = switchTrans->gameObject().GetComponent<Image>()) image->SetColor({1, 1, 1, on ? 1.0f : 0.0f});
    // The count is checked first because GetChild gives null for a missing child and its result is
    // dereferenced here.
    if (switchTrans->ChildCount() > 0)
        if (Image* mark = switchTrans->GetChild(0)->gameObject().GetComponent<Image>()) mark->SetEnabled(!on);
}

}  // namespace

void SetPanel::OnShown() {
    // One hold per opening: a second showing before the close takes no second one.
    if (holdingPushView) return;
    NativeAdManger* ads = NativeAdManger::Instance();
    // Without an ad manager no hold is recorded, so closing has nothing to release.
    if (!ads) return;
    ads->ClosePushView();
    ads->OpenNativeAd(0);
    holdingPushView = true;
}

void SetPanel::OnFirstFrame() {
    UIBase::OnFirstFrame();
    if (userFeedbackBtnObj) userFeedbackBtnObj->SetActive(GlobalDate::gameChannel == Channel::VIVO);
    if (kfObj) kfObj->SetActive(GlobalDate::gameChannel == Channel::OPPO);
    // Without a profile both switches keep their initial true, and RefreshMusic still sets the
    // volume to 1.
    if (GameData* data = GameData::Instance()) {
        isCanPlayMusic = data->IsCanPlaySounEffect();
        isCanPlayVibrationBtn = data->IsCanShake();
    }
    RefreshMusic();
    RefreshVibration();
    // Must follow the SetActive calls above, since inactive rows are left out of the height.
    FitFrameToRows();
}

// Positions are measured from the frame's centre, so its top edge is at half its height. Three
// rows of 100 give 160 + 60 + 300 + 2 * 20 = 560, top 280; the row centres land at 70, -50 and
// -170, and the last row ends at -220, 60 above the bottom edge at -280.
void SetPanel::FitFrameToRows() {
    // The frame is the sound row's parent; its header and close button stay at its top, the
    // rows the channel shows stack under them, and the frame ends below the last one.
    Transform* row = musicBtnTrans ? musicBtnTrans->Parent() : nullptr;
    auto* frame = row ? RectTransform::Of(row->Parent()) : nullptr;
    if (!frame) return;
    constexpr float kHeaderBand = 160, kGap = 20, kBottom = 60;
    std::vector<RectTransform*> rows;
    float height = kHeaderBand + kBottom;
    for (int i = 0; i < frame->ChildCount(); ++i) {
        auto* child = RectTransform::Of(frame->GetChild(i));
        if (!child || !child->gameObject().ActiveSelf()) continue;
        const std::string& name = child->gameObject().Name();
        // Matched by object name: under another name in the scene, either one would be stacked as
        // a row.
        if (name == "Header" || name == "CloseBtn") continue;
        if (!rows.empty()) height += kGap;
        height += child->Height();
        rows.push_back(child);
    }
    // Read before SetSize, because the header and close button move by the difference between the
    // new and old top. A second call with the same rows moves them by 0.
    const float oldTop = frame->Height() / 2;
    frame->SetSize({frame->Width(), height});
    const float top = height / 2;
    for (const char* name : {"Header", "CloseBtn"})
        if (auto* pinned = RectTransform::Of(frame->Find(name)))
            pinned->SetAnchoredPosition(pinned->AnchoredPosition() + Vec2{0, top - oldTop});
    float y = top - kHeaderBand;
    for (RectTransform* r : rows) {
        r->SetAnchoredPosition({r->AnchoredPosition().x, y - r->Height() / 2});
        y -= r->Height() + kGap;
    }
}

void SetPanel::PlayClick() {
    AudioManager::PlayButtonClick();
}

void SetPanel::RefreshMusic() {
    ShowSwitch(musicBtnTrans.get(), isCanPlayMusic);
    engine().Service<AudioService>().SetListenerVolume(isCanPlayMusic ? 1.0f : 0.0f);
}

void SetPanel::RefreshVibration() { ShowSwitch(vibrationBtnTrans.get(), isCanPlayVibrationBtn); }

// [SECTION] Buttons

void SetPanel::OnClickCloseBtn() {
    PlayClick();
    // The manager hides the panel only when the one it has under this name is this very object;
    // otherwise the object is switched off directly.
    if (UIManager* ui = UIManager::Instance(); ui && ui->FindPanel(gameObject().Name()) == &gameObject())
        ui->ShowHidePanel(gameObject().Name(), false, UIManager::kTweenStateDefault);
    else
        gameObject().SetActive(false);
    // A second close, or one after a showing that took no hold, stops here and leaves the ads
    // alone.
    if (!holdingPushView) return;
    holdingPushView = false;
    if (NativeAdManger* ads = NativeAdManger::Instance()) {
        ads->OpenPushView();
        ads->CloseNativeAd();
    }
}

void SetPanel::OnClickMusicBtn() {
    PlayClick();
    isCanPlayMusic = !isCanPlayMusic;
    if (GameData* data = GameData::Instance()) {
        // Both flags are written together, so the sound-effects flag alone is enough to restore
        // the switch in OnFirstFrame.
        data->SetIsCanPlaySounEffect(isCanPlayMusic);
        data->SetIsCanPlayBgm(isCanPlayMusic);
    }
    RefreshMusic();
}

void SetPanel::OnClickVirbrationBtn() {
    PlayClick();
    isCanPlayVibrationBtn = !isCanPlayVibrationBtn;
    if (GameData* data = GameData::Instance()) data->SetIsCanShake(isCanPlayVibrationBtn);
    RefreshVibration();
}

void SetPanel::OnClickPrivacyBtn() {
    PlayClick();
    OpenPage(SthPanel::Page::PrivacyPolicy);
}

void SetPanel::OnClickUserAgreement() {
    PlayClick();
    OpenPage(SthPanel::Page::UserAgreement);
}

// Tries the publisher's page, then the about panel; with neither, the click only leaves a warning
// in the log.
void SetPanel::OpenPage(SthPanel::Page page) {
    const bool privacy = page == SthPanel::Page::PrivacyPolicy;
    const std::string what = privacy ? "privacy policy" : "user agreement";
    PublisherSdk* sdk = PublisherSdk::Current();
    if (sdk && sdk->HasOwnPages()) {
        log::Info("SetPanel: the " + what + " opens on the publisher's page");
        if (privacy)
            sdk->ShowPrivacyPolicy();
        else
            sdk->ShowUserAgreement();
        return;
    }
    if (SthPanel* about = aboutPanel.get()) {
        log::Info("SetPanel: the " + what + " opens in the about panel");
        about->ShowPage(page);
        return;
    }
    log::Warning("SetPanel: no publisher page and no aboutPanel to show the " + what);
}

void SetPanel::OnClickUserFeedback() {
    PlayClick();
    if (feedBackPanel) feedBackPanel->SetActive(true);
}

void SetPanel::OnClickCloseUserFeedback() {
    PlayClick();
    if (feedBackPanel) feedBackPanel->SetActive(false);
}

// Scene files refer to fields and button handlers by these strings, so renaming one means changing
// the scene too. The switch bools and holdingPushView are runtime state and are not listed.
void SetPanel::Describe(Fields<SetPanel>& f) {
    DescribeBase(f);
    f.Field("musicBtnTrans", &SetPanel::musicBtnTrans)
        .Field("vibrationBtnTrans", &SetPanel::vibrationBtnTrans)
        .Field("userFeedbackBtnObj", &SetPanel::userFeedbackBtnObj)
        .Field("kfObj", &SetPanel::kfObj)
        .Field("feedBackPanel", &SetPanel::feedBackPanel)
        .Field("aboutPanel", &SetPanel::aboutPanel);
    f.Method("OnClickCloseBtn", &SetPanel::OnClickCloseBtn)
        .Method("OnClickMusicBtn", &SetPanel::OnClickMusicBtn)
        .Method("OnClickVirbrationBtn", &SetPanel::OnClickVirbrationBtn)
        .Method("OnClickPrivacyBtn", &SetPanel::OnClickPrivacyBtn)
        .Method("OnClickUserAgreement", &SetPanel::OnClickUserAgreement)
        .Method("OnClickUserFeedback", &SetPanel::OnClickUserFeedback)
        .Method("OnClickCloseUserFeedback", &SetPanel::OnClickCloseUserFeedback);
}

HOIST_COMPONENT(SetPanel)

}  // namespace hoist
