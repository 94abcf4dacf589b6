#pragma once
// The one place the game shows advertisements through: rewarded videos with a reward action,
// interstitials gated by level, the banner, the native ad and the push view, the exit panel of
// the back key, the toast for every ad notice, and the analytics reports of the loading
// screen, the menu and the levels.
//
//   if (NativeAdManger::Instance()->IsAdReady("pass_kwup")) ...
//   NativeAdManger::Instance()->OpenAd("pass_kwup", [this] { HandleSkip(); });
//   NativeAdManger::Instance()->PopTip("操作过于频繁");
//
// A persistent self-creating service: Instance() finds the one made from its template or
// creates one, and it survives scene loads.

#include <functional>
#include <string>

#include "platform/ui_widgets.h"
#include "profile/singleton.h"

namespace hoist {

class NativeAdManger : public SingletonMono<NativeAdManger> {
public:
    using Action = std::function<void()>;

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
    /// Rewarded video; `action` grants the reward once the video was watched.
    void OpenAd(const std::string& placement, Action action);
    bool IsAdReady(const std::string& placement);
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
    /// Short message to the player.
    void PopTip(const std::string& text);
    /// Exit panel buttons.
    void OnCloseGame();
    void OnCloseExit();
    /// Shows the debug panel and closes the native ad.
    void OpenGM();

    // [SECTION] Analytics
    void ShowLoadingTj();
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
        f.Method("OnCloseGame", &NativeAdManger::OnCloseGame).Method("OnCloseExit", &NativeAdManger::OnCloseExit);
    }
};

}  // namespace hoist
