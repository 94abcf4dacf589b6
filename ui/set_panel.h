#pragma once
// The settings panel ("SetPanel" under the UI root), opened from the main panel: the sound switch
// (effects and music together), the vibration switch, the publisher's privacy policy and user
// agreement, a feedback form (VIVO channel only), a customer service entry (OPPO channel only)
// and the close button. While it is open the push view is held closed and a native ad shows.
//
// The privacy policy and the user agreement open on the publisher's own pages when its SDK has
// them (PublisherSdk::HasOwnPages), else on a page of the about panel over the settings
// (aboutPanel, the game's own texts in its language); either way the log says which.
//
// The switches are read from the profile once, on the panel's first frame; each switch's image is
// opaque white when on and transparent when off, with its off-mark (child 0) shown exactly when
// off. The sound switch also sets the listener volume (1 on, 0 off).
//
// Buttons (each plays ClickBtnUI first): OnClickCloseBtn, OnClickMusicBtn, OnClickVirbrationBtn,
// OnClickPrivacyBtn, OnClickUserAgreement, OnClickUserFeedback, OnClickCloseUserFeedback.
//
// Scene file (Prefab/Panel/SetPanel):
//   {"type": "SetPanel", "musicBtnTrans": "/SetPanel/Frame/Sound/Switch",
//    "vibrationBtnTrans": "/SetPanel/Frame/Vibration/Switch", "userFeedbackBtnObj": "...",
//    "kfObj": "...", "feedBackPanel": "..."}

#include "platform/engine/reflect.h"
#include "platform/ui/ui_widgets.h"
#include "ui/sth_panel.h"
#include "ui/ui_manager.h"

namespace hoist {

class SetPanel : public UIBase {
public:
    // Designer fields
    Ref<Transform> musicBtnTrans;       ///< sound switch: an Image, its child 0 the off-mark Image
    Ref<Transform> vibrationBtnTrans;   ///< vibration switch, laid out the same way
    Ref<GameObject> userFeedbackBtnObj; ///< feedback button, shown on the VIVO channel only
    Ref<GameObject> kfObj;              ///< customer service entry, shown on the OPPO channel only
    Ref<GameObject> feedBackPanel;      ///< the feedback form
    Ref<SthPanel> aboutPanel;           ///< the pages when the SDK has none of its own

    bool isCanPlayMusic = true;         ///< sound switch as shown
    bool isCanPlayVibrationBtn = true;  ///< vibration switch as shown

    /// Hides the panel, releases the push view held since it was shown, closes the native ad.
    void OnClickCloseBtn();
    /// Flips the sound switch into the profile's sound-effects and music flags.
    void OnClickMusicBtn();
    /// Flips the vibration switch into the profile.
    void OnClickVirbrationBtn();
    /// The privacy policy: the publisher's page, or the about panel's.
    void OnClickPrivacyBtn();
    /// The user agreement: the publisher's web page, or the about panel's.
    void OnClickUserAgreement();
    /// Opens the feedback form.
    void OnClickUserFeedback();
    /// Closes the feedback form.
    void OnClickCloseUserFeedback();

    static void Describe(Fields<SetPanel>& f);

protected:
    void OnShown() override;
    void OnFirstFrame() override;

private:
    void RefreshMusic();
    void RefreshVibration();
    /// Fits the frame to the rows this channel shows (sound, vibration, the policies and the
    /// channel's own entries), stacked under the header with no empty band below.
    void FitFrameToRows();
    void PlayClick();
    void OpenPage(SthPanel::Page page);

    bool holdingPushView = false;  // a push view hold taken at showing, not yet released
};

}  // namespace hoist
