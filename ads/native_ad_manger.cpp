#include "ads/native_ad_manger.h"

#include "platform/log.h"

namespace hoist {

// Placeholder bodies: every ad is "not ready" and every interstitial is refused at once.
void NativeAdManger::OpenAd(const std::string&, Action) { PopTip("视频广告未加载完成，请稍后再试！"); }
bool NativeAdManger::IsAdReady(const std::string&) { return false; }
void NativeAdManger::OpenPlaqueAd(const std::string&, Action action, bool) {
    if (action) action();
}
void NativeAdManger::OpenBanner() {}
void NativeAdManger::CloseBanner() {}
void NativeAdManger::OpenNativeAd(float) {}
void NativeAdManger::OpenNativeAdDealy() {}
void NativeAdManger::CloseNativeAd() {}
void NativeAdManger::OpenPushView() {}
void NativeAdManger::ClosePushView() {}
void NativeAdManger::PopTip(const std::string& text) { log::Info("toast: " + text); }
void NativeAdManger::OnCloseGame() {}
void NativeAdManger::OnCloseExit() {}
void NativeAdManger::OpenGM() {}
void NativeAdManger::ShowLoadingTj() {}
void NativeAdManger::ShowgameMenu() {}
void NativeAdManger::ShowReadryButtonTJ(const std::string&) {}
void NativeAdManger::StartGameInfoTj(int) {}
void NativeAdManger::GameInfoTj(int, int, int) {}
void NativeAdManger::LevelEnterStat(int) {}
void NativeAdManger::LevelSueccessStat(int) {}
void NativeAdManger::LevelFailStat(int) {}
int NativeAdManger::GetTjEnterLevel() { return 0; }
void NativeAdManger::SetTjEnterLevel(int) {}
int NativeAdManger::GetTjFinishLevel() { return 0; }
void NativeAdManger::SetTjFinishLevel(int) {}
int NativeAdManger::GetTjFailLevel() { return 0; }
void NativeAdManger::SetTjFailLevel(int) {}

HOIST_COMPONENT(NativeAdManger)

}  // namespace hoist
