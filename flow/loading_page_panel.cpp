/*
 * Runs the boot screen: loads build index 1 in the background, fills the slider and lets the new
 * scene in once both are done. OnFrame advances endLoad, the fraction shared by the slider and
 * SliderFull, while the LoadYourAsyncScene sequence polls SliderFull and the load. OnFirstFrame
 * repairs the designer values before that sequence starts.
 */
#include "flow/loading_page_panel.h"

#include <algorithm>
#include <string>

#include "ads/native_ad_manger.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "profile/global_date.h"

namespace hoist {

void ReportGameChannel() {
    // With no SDK the channel is stored and logged as an empty string.
    PublisherSdk* sdk = PublisherSdk::Current();
    std::string channel = sdk ? sdk->ChannelName() : std::string();
    GlobalDate::SetGameChannel(channel);
    log::Info("渠道：" + channel);
}

// Clamped because a curve may overshoot 0..1 between its keys.
float LoadingPagePanel::SliderValue() const { return Clamp01(m_LoadingCurve.Evaluate(endLoad)); }

bool LoadingPagePanel::SliderFull() const {
    // A curve that stops short of 1 would hold the boot screen for ever; a full fraction counts
    // as a full slider then (the designer was told at start).
    if (endLoad >= 1) return true;
    // Without a slider the curve value stands in, so a missing loadingBar does not block the boot.
    return (loadingBar ? loadingBar->Value() : SliderValue()) >= 1;
}

void LoadingPagePanel::OnFirstFrame() {
    const std::string where = gameObject().Path() + ": LoadingPagePanel.";
    // Written as a negated comparison so that NaN is replaced as well as zero and negative values.
    if (!(m_LoadingTimeFactor > 0)) {
        log::Error(where + "m_LoadingTimeFactor is " + std::to_string(m_LoadingTimeFactor) +
                   "; it must be above 0 (fraction per second), 1 is used");
        m_LoadingTimeFactor = 1;
    }
    if (m_LoadingCurve.Empty()) {
        log::Error(where + "m_LoadingCurve has no keys; a straight line from (0, 0) to (1, 1) is used");
        m_LoadingCurve = Curve::Linear(0, 0, 1, 1);
    } else if (m_LoadingCurve.Evaluate(1) < 1) {
        log::Error(where + "m_LoadingCurve ends at " + std::to_string(m_LoadingCurve.Evaluate(1)) +
                   " at 1; the slider never fills, give the last key the value 1");
    }
    if (!loadingBar) log::Error(where + "loadingBar: no slider set");

    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->ShowLoadingTj();
    ReportGameChannel();
    StartSequence("LoadYourAsyncScene", LoadYourAsyncScene());
}

void LoadingPagePanel::OnFrame() {
    // The held load counts as finished at 0.9, so 0.45 becomes 0.5 and 0.9 becomes 1.
    float loaded = async_AsyncMessage ? async_AsyncMessage->Progress() / 0.9f : 0.0f;
    // The slower of clock and load wins: from 0.30 with a 0.02 s frame and factor 1 the clock
    // allows 0.32, but a load at 0.31 holds it there.
    endLoad = std::min(endLoad + engine().time().deltaTime * m_LoadingTimeFactor, loaded);
    endLoad = std::clamp(endLoad, 0.0f, 1.0f);
    if (loadingBar) loadingBar->SetValue(SliderValue());
}

Co LoadingPagePanel::LoadYourAsyncScene() {
    async_AsyncMessage = engine().LoadSceneAsync(1);
    std::shared_ptr<AsyncLoad> load = async_AsyncMessage;
    if (!load) co_return;  // the engine named the missing scene
    // Set before the first wait, so the new scene cannot take over while the slider is still
    // filling.
    load->allowSceneActivation = false;
    while (!(SliderFull() && load->Progress() >= 0.9f)) co_await WaitFrame{};
    load->allowSceneActivation = true;
    // Stays false on the early return and while the load is held, which is how OnDestroyed tells a
    // handover from quitting.
    handedOver = true;
}

void LoadingPagePanel::OnDestroyed() {
    // Only when the loading scene took over; quitting on the boot screen reports no menu.
    if (handedOver && NativeAdManger::IsInstantiated()) NativeAdManger::Instance()->ShowgameMenu();
}

void LoadingPagePanel::Describe(Fields<LoadingPagePanel>& f) {
    f.Field("loadingBar", &LoadingPagePanel::loadingBar)
        .Field("m_LoadingCurve", &LoadingPagePanel::m_LoadingCurve)
        .Field("m_LoadingTimeFactor", &LoadingPagePanel::m_LoadingTimeFactor);
}

HOIST_COMPONENT(LoadingPagePanel)

}  // namespace hoist
