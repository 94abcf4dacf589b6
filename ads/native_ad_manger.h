#pragma once
// The one place the game shows advertisements through: rewarded videos with a reward action,
// interstitials gated by level, the banner, the native ad and the push view, the exit panel of
// the back key, the toast for every ad notice, and the analytics reports of the loading
// screen, the menu and the levels.
//
//   if (NativeAdManger::Instance()->IsAdReady(AdPlacement::SkipLevel)) ...
//   NativeAdManger::RequestReward(OnClickAdTime, *this, AdPlacement::SkipLevel, CallBackType::VedioSkipMainPanel,
//                                 [](MainPanel& panel) { panel.HandleSkip(); });
//   NativeAdManger::Instance()->PopTip("操作过于频繁");
//
// A persistent self-creating service: Instance() finds the one made from its template or
// creates one, and it survives scene loads. Its template (Prefab/common/NativeAdManger, part of
// GameServices) is its own canvas above the panels, with the exit panel, the toast template and
// the two rectangles native ads are drawn into.
//
// Every ad goes through PublisherSdk::Current() (platform/host/publisher_sdk.h). Ad lines in the log
// carry the green tag "#21FF16", analytics lines the blue "#00C1FF".
//
// While it lives it is the game's toast (AdClickGuard::popTip).

#include <functional>
#include <string>
#include <type_traits>

#include "ads/game_bridge.h"
#include "platform/host/publisher_sdk.h"
#include "platform/core/sequence.h"
#include "platform/ui/ui_widgets.h"
#include "profile/singleton.h"

namespace hoist {

class AdClickGuard;

class NativeAdManger : public SingletonMono<NativeAdManger> {
public:
    using Action = std::function<void()>;

    /// Resource path of the facade's template.
    static constexpr const char* kTemplatePath = "Prefab/common/NativeAdManger";
    /// The facade: the registered one, else one in the loaded scenes, else a copy of the template
    /// (kept across scenes), else a bare one (toasts then go to the log only). Null without engine.
    static NativeAdManger* Instance();

    // [SECTION] Designer fields
    Ref<RectTransform> ysPlane;     ///< screen area of the native ad
    Ref<RectTransform> m_push;      ///< screen area of the push view
    Ref<GameObject> exitPanel;      ///< exit confirmation, inactive at start
    Ref<GameObject> GM;             ///< debug panel, inactive at start
    Ref<GameObject> p_tip;          ///< toast template, inactive
    Ref<Text> tip_txt;              ///< the template's text

    // [SECTION] Run state
    bool showPlaqueAd = false;      ///< an interstitial request is in progress
    bool isOpenYs = false;          ///< the native ad is showing
    int closePushPanel = 0;         ///< callers holding the push view closed
    float m_timeScale = 1.0f;       ///< game speed saved while the exit panel pauses; -1 = none
    std::string cur_tip;            ///< text of the last toast
    float cur_time = 0.0f;          ///< game time the last toast started

    // [SECTION] Ads
    /// Rewarded video; `action` grants the reward once the video was watched. Not ready: the toast
    /// "视频广告未加载完成，请稍后再试！"; failed or closed early: "视频广告未观看完整！". The
    /// reward is granted at most once per request, whatever the SDK and the host report.
    void OpenAd(const std::string& placement, Action action);
    /// The same for a known reward kind: the host's completion messages may then grant it through
    /// GameBridge::CallBackEvent instead (still once; the action then does not run).
    void OpenAd(const std::string& placement, Action action, CallBackType kind);
    bool IsAdReady(const std::string& placement);
    /// A panel's rewarded-video button in one call. `guard` takes the click first (too soon: its
    /// toast, and nothing is asked for); then OpenAd(placement, ..., kind) on the facade. When
    /// the video grants and `owner` still lives, `onGranted(owner)` runs with `kind` as the
    /// bridge's pending reward, used up right after it, so the host's completion messages for
    /// the same video grant nothing again. One grant per request: none for a request another
    /// one superseded, none after the owner died, none for a second answer. With a `kind`
    /// other than None the host's messages may grant first instead; the owner then gets `kind`
    /// through GameBridge::CallBackEvent and `onGranted` does not run. False when the click was
    /// refused or there is no facade.
    template <class Owner>
    static bool RequestReward(AdClickGuard& guard, Owner& owner, const std::string& placement, CallBackType kind,
                              std::type_identity_t<std::function<void(Owner&)>> onGranted) {
        return RequestRewardFor(&guard, owner, placement, kind, Downcast<Owner>(std::move(onGranted)));
    }
    /// The same for a panel that took the click through its own guard already.
    template <class Owner>
    static bool RequestReward(Owner& owner, const std::string& placement, CallBackType kind,
                              std::type_identity_t<std::function<void(Owner&)>> onGranted) {
        return RequestRewardFor(nullptr, owner, placement, kind, Downcast<Owner>(std::move(onGranted)));
    }
    /// Interstitial; `action` (may be empty) runs once it is over, skipped or refused.
    void OpenPlaqueAd(const std::string& placement, Action action, bool isStageControl);
    void OpenBanner();
    void CloseBanner();
    /// Native ad at the end of this frame; `delay` is accepted and ignored.
    void OpenNativeAd(float delay = 0.0f);
    /// Starts the end-of-frame native ad sequence directly (result and reward panels).
    void OpenNativeAdDealy();
    void CloseNativeAd();
    /// Hold and release the push view; calls must be paired.
    void OpenPushView();
    void ClosePushView();
    /// Short message to the player (a copy of p_tip that rises and fades on real time). The same
    /// text again within 0.3 s of game time is dropped. Each toast shown is logged "toast: <text>"
    /// with the text as passed; the player reads it in the game's language (ads/toast_text.h).
    void PopTip(const std::string& text);
    /// Exit panel buttons: flush the profile and end the run with status 0; close the panel.
    void OnCloseGame();
    void OnCloseExit();
    /// Shows the debug panel and closes the native ad.
    void OpenGM();

    // [SECTION] Analytics
    void ShowLoadingTj();
    /// "app_home_show", and one more in the stored "ShowgameMenu" count (committed at once; the
    /// store is flushed only while it holds writes it could not save).
    void ShowgameMenu();
    void ShowReadryButtonTJ(const std::string& placement);
    void StartGameInfoTj(int level);
    void GameInfoTj(int level, int again, int result);
    void LevelEnterStat(int level);
    void LevelSueccessStat(int level);
    void LevelFailStat(int level);
    int GetTjEnterLevel();
    void SetTjEnterLevel(int n);
    int GetTjFinishLevel();
    void SetTjFinishLevel(int n);
    int GetTjFailLevel();
    void SetTjFailLevel(int n);

    static void Describe(Fields<NativeAdManger>& f) {
        f.Field("ysPlane", &NativeAdManger::ysPlane)
            .Field("m_push", &NativeAdManger::m_push)
            .Field("exitPanel", &NativeAdManger::exitPanel)
            .Field("GM", &NativeAdManger::GM)
            .Field("p_tip", &NativeAdManger::p_tip)
            .Field("tip_txt", &NativeAdManger::tip_txt);
        f.Method("OnCloseGame", &NativeAdManger::OnCloseGame)
            .Method("OnCloseExit", &NativeAdManger::OnCloseExit)
            .Method("OpenGM", &NativeAdManger::OpenGM);
    }

protected:
    bool CheckInstance() override;
    void AwakeValidly() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    using Granted = std::function<void(Component&)>;
    template <class Owner>
    static Granted Downcast(std::function<void(Owner&)> onGranted) {
        static_assert(std::is_base_of_v<Component, Owner>, "the owner of a reward is a component");
        return [onGranted = std::move(onGranted)](Component& owner) {
            if (onGranted) onGranted(static_cast<Owner&>(owner));
        };
    }
    /// RequestReward's work; `guard` may be null.
    static bool RequestRewardFor(AdClickGuard* guard, Component& owner, const std::string& placement,
                                 CallBackType kind, Granted onGranted);
    /// The SDK, or null with an error line naming the placement.
    PublisherSdk* Sdk(const std::string& placement) const;
    /// The back key: the SDK's own dialog, or the exit panel with the game paused.
    void HandleBackKey();
    /// The native ad at the end of the frame (sequence "OpenNativeAdDealy").
    Co WaitOpenNativeAd();
};

}  // namespace hoist
