#include "ads/native_ad_manger.h"

#include <memory>

#include "ads/ad_placements.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "ui/ad_click_guard.h"
#include "ads/toast_text.h"

// Sections: [SECTION] Life, [SECTION] Rewarded video, [SECTION] Interstitial,
//           [SECTION] Banner, native ad and push view, [SECTION] Exit panel, [SECTION] Toast,
//           [SECTION] Analytics.

namespace hoist {

namespace {
constexpr const char* kAdTag = "<color=#21FF16><b>";
constexpr const char* kTjTag = "<color=#00C1FF><b>";
constexpr const char* kTagEnd = "</b></color>";

std::string Tj(const std::string& label) { return kTjTag + label + kTagEnd; }

bool IsHuaWei() { return GlobalDate::gameChannel == Channel::HuaWei; }
}  // namespace

// [SECTION] Life

NativeAdManger* NativeAdManger::Instance() {
    if (NativeAdManger* registered = Registered()) return registered;
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    // Made from its template when nothing placed one: the toast and the exit panel then work too.
    if (!engine->FindObjectOfType<NativeAdManger>() && engine->resources().Find(kTemplatePath, AssetKind::Template)) {
        if (GameObject* proto = engine->LoadTemplate(kTemplatePath)) {
            log::Info("Create singleton object: NativeAdManger");
            engine->Instantiate(*proto);
            if (NativeAdManger* made = Registered()) return made;
        }
    }
    return SingletonMono<NativeAdManger>::Instance();
}

bool NativeAdManger::CheckInstance() {
    if (!Registered()) {
        Register(this);
        return true;
    }
    if (Registered() == this) return true;
    // A second facade (a scene brought its own): its object goes, the kept one stays.
    engine().Destroy(&gameObject());
    return false;
}

void NativeAdManger::AwakeValidly() {
    engine().DontDestroyOnLoad(&transform().Root()->gameObject());
    AdClickGuard::popTip = [](std::string text) {
        if (NativeAdManger* self = Registered())
            self->PopTip(text);
        else
            log::Info("toast: " + text);
    };
}

void NativeAdManger::OnDestroyed() {
    if (Registered() != this) return;
    // The toast points at this run's facade; without it toasts go back to the log.
    AdClickGuard::popTip = nullptr;
}

PublisherSdk* NativeAdManger::Sdk(const std::string& placement) const {
    PublisherSdk* sdk = PublisherSdk::Current();
    if (!sdk) log::Error(std::string(kAdTag) + "广告组件缺失:: " + kTagEnd + placement + " 不处理");
    return sdk;
}

// [SECTION] Rewarded video

bool NativeAdManger::IsAdReady(const std::string& placement) {
    PublisherSdk* sdk = Sdk(placement);
    bool ready = sdk && sdk->IsReady(placement);
    log::Info(std::string(kAdTag) + "广告曝光:: " + kTagEnd + placement + (ready ? "True" : "False"));
    if (ready) ShowReadryButtonTJ(placement);
    return ready;
}

void NativeAdManger::OpenAd(const std::string& placement, Action action) {
    OpenAd(placement, std::move(action), CallBackType::None);
}

void NativeAdManger::OpenAd(const std::string& placement, Action action, CallBackType kind) {
    if (!IsAdReady(placement)) {
        PopTip("视频广告未加载完成，请稍后再试！");
        return;
    }
    PublisherSdk* sdk = Sdk(placement);
    if (!sdk) return;
    GameBridge* bridge = GameBridge::Instance();
    int requestId = bridge ? bridge->BeginRewardedRequest(kind) : 0;
    // Without a bridge the request keeps its own "granted" mark; with one the bridge decides,
    // so the host's messages and this callback never both pay out.
    auto granted = std::make_shared<bool>(false);
    Ref<NativeAdManger> self(this);
    sdk->Open(placement, [self, requestId, granted, action = std::move(action)](int code, const AdParams&) {
        if (code == AdResult::kFailed) {
            if (self) self->PopTip("视频广告未观看完整！");
            return;
        }
        if (code != AdResult::kSuccess) return;
        if (*granted) return;
        if (requestId != 0) {
            GameBridge* b = GameBridge::Instance();
            if (!b || !b->ClaimRewardedGrant(requestId)) return;
        }
        *granted = true;
        if (action) action();
        GlobalDate::Sound();
    });
}

bool NativeAdManger::RequestRewardFor(AdClickGuard* guard, Component& owner, const std::string& placement,
                                      CallBackType kind, Granted onGranted) {
    if (guard && !guard->TryClick()) return false;
    NativeAdManger* ads = Instance();
    if (!ads) return false;
    Ref<Component> alive(&owner);
    ads->OpenAd(placement, [alive, kind, onGranted = std::move(onGranted)] {
        // The panel may have gone with its scene while the video ran: nobody to pay.
        Component* panel = alive.get();
        if (!panel) return;
        if (GameBridge* bridge = GameBridge::Instance()) bridge->SetVedioBackType(kind);
        onGranted(*panel);
        if (GameBridge* bridge = GameBridge::Instance()) bridge->ConsumeVedioBackType();
    }, kind);
    return true;
}

// [SECTION] Interstitial

void NativeAdManger::OpenPlaqueAd(const std::string& placement, Action action, bool isStageControl) {
    GameData* data = GameData::Instance();
    int level = data ? data->LevelID() : 1;
    PublisherSdk* sdk = Sdk(placement);
    bool allowed = sdk && sdk->CanOpenInterstitial(placement, level);
    log::Info(std::string(kAdTag) + "打开插屏:: " + kTagEnd + placement + "  " + std::to_string(level));
    // Refused by the level rule, or asked for while one is in progress: the caller goes on at
    // once. The refusal clears the flag, so the request after it opens again.
    if ((isStageControl && !allowed) || showPlaqueAd || !sdk) {
        showPlaqueAd = false;
        if (action) action();
        log::Info("当前插屏，不显示");
        return;
    }
    showPlaqueAd = true;
    Ref<NativeAdManger> self(this);
    sdk->Open(placement, [self, action = std::move(action)](int code, const AdParams&) {
        if (code == AdResult::kSuccess) log::Info("关闭 插屏");
        if (action) action();
        if (self) self->showPlaqueAd = false;
    });
}

// [SECTION] Banner, native ad and push view

void NativeAdManger::OpenBanner() {
    if (IsHuaWei() && GlobalDate::isOpenBanner) return;
    log::Info("OpenBanner");
    if (PublisherSdk* sdk = Sdk(AdPlacement::Banner)) sdk->Open(AdPlacement::Banner);
    GlobalDate::isOpenBanner = true;
}

void NativeAdManger::CloseBanner() {
    if (PublisherSdk* sdk = Sdk(AdPlacement::Banner)) sdk->Close(AdPlacement::Banner);
}

void NativeAdManger::OpenNativeAd(float /*delay*/) { OpenNativeAdDealy(); }

void NativeAdManger::OpenNativeAdDealy() { StartSequence("OpenNativeAdDealy", WaitOpenNativeAd()); }

Co NativeAdManger::WaitOpenNativeAd() {
    co_await WaitEndOfFrame{};
    PublisherSdk* sdk = Sdk(AdPlacement::NativeAd);
    if (!sdk || !sdk->IsReady(AdPlacement::NativeAd)) co_return;
    sdk->ShowWhenReady(AdPlacement::NativeAd, ysPlane ? ysPlane->ScreenRect() : Rect{});
    isOpenYs = true;
    if (!IsHuaWei()) CloseBanner();
}

void NativeAdManger::CloseNativeAd() {
    if (PublisherSdk* sdk = Sdk(AdPlacement::NativeAd)) sdk->Close(AdPlacement::NativeAd);
    isOpenYs = false;
    if (!IsHuaWei() && (GlobalDate::gameState == GameState::MENU || GlobalDate::gameState == GameState::SHOP))
        OpenBanner();
}

void NativeAdManger::ClosePushView() {
    if (closePushPanel <= 0) {
        log::Info("ClosePushView");
        if (PublisherSdk* sdk = Sdk(AdPlacement::PushView)) sdk->Close(AdPlacement::PushView);
    }
    ++closePushPanel;
}

void NativeAdManger::OpenPushView() {
    int before = closePushPanel--;
    if (before >= 2) return;  // another holder keeps it closed
    closePushPanel = 0;
    log::Info("OpenPushView");
    if (PublisherSdk* sdk = Sdk(AdPlacement::PushView)) sdk->ShowWhenReady(AdPlacement::PushView, m_push ? m_push->ScreenRect() : Rect{});
}

// [SECTION] Exit panel

void NativeAdManger::OnFrame() {
    if (engine().input().BackKey()) HandleBackKey();
}

void NativeAdManger::HandleBackKey() {
    PublisherSdk* sdk = PublisherSdk::Current();
    if (sdk && sdk->HasOwnExitDialog()) {
        log::Info("---IsSupportExit");
        sdk->OpenExitDialog();
        return;
    }
    if (exitPanel && exitPanel->ActiveSelf()) return;
    log::Info("---Not SupportExit");
    Time& time = engine().time();
    if (m_timeScale != time.timeScale) m_timeScale = time.timeScale;
    time.timeScale = 0;
    if (GlobalDate::gameState == GameState::MENU) ClosePushView();
    if (exitPanel)
        exitPanel->SetActive(true);
    else
        log::Error("NativeAdManger: exitPanel is not set; the exit panel cannot be shown");
    OpenPlaqueAd(AdPlacement::ExitGame, nullptr, false);
    OpenNativeAd(0);
}

void NativeAdManger::OnCloseGame() {
    // The store commits every write already; the flush makes the last ones survive a power cut.
    engine().prefs().Flush();
    engine().RequestQuit(0);
}

void NativeAdManger::OnCloseExit() {
    if (GlobalDate::gameState == GameState::MENU) OpenPushView();
    if (exitPanel) exitPanel->SetActive(false);
    Time& time = engine().time();
    if (m_timeScale != -1 && m_timeScale != time.timeScale) {
        time.timeScale = m_timeScale;
        m_timeScale = -1;
    }
    CloseNativeAd();
}

void NativeAdManger::OpenGM() {
    if (GM)
        GM->SetActive(true);
    else
        log::Warning("NativeAdManger: GM (the debug panel) is not set");
    CloseNativeAd();
}

// [SECTION] Toast

void NativeAdManger::PopTip(const std::string& text) {
    const double now = engine().time().time;
    if (text == cur_tip && now - cur_time < 0.3) return;
    cur_tip = text;
    // Stamped at once as well as when the rise starts: a second call in the same frame comes
    // before the rise has started and must still count as a repeat.
    cur_time = static_cast<float>(now);
    log::Info("toast: " + text);
    if (!p_tip) return;
    GameBridge* bridge = GameBridge::Instance();
    if (tip_txt) tip_txt->SetText(ToastInLanguage(text, bridge && bridge->IsChineseLanguage));
    GameObject* clone = engine().Instantiate(*p_tip, p_tip->transform().Parent());
    clone->SetActive(true);
    auto* rect = RectTransform::Of(&clone->transform());
    if (!rect) {
        log::Error("NativeAdManger: p_tip " + p_tip->Path() + " needs a \"rect\"; the toast cannot move");
        engine().Destroy(clone, 1.6f);
        return;
    }
    Ref<GameObject> tip(clone);
    Ref<NativeAdManger> self(this);
    auto getY = [rect] { return rect->AnchoredPosition().y; };
    auto setY = [rect](float y) { rect->SetAnchoredPosition({rect->AnchoredPosition().x, y}); };
    // Real time throughout: toasts also play while the exit panel holds the game at speed 0.
    tween::Float(getY, setY, 150, 0.5f, rect)
        .SetUpdate(true)
        .OnStart([tip, self] {
            if (tip) tip->SetActive(true);
            if (self) self->cur_time = static_cast<float>(self->engine().time().time);
        });
    if (Image* image = clone->GetComponent<Image>())
        tween::Float([image] { return image->Alpha(); }, [image](float a) { image->SetAlpha(a); }, 0.3f, 0.8f, image)
            .SetDelay(0.8f)
            .SetUpdate(true);
    tween::Float(getY, setY, 350, 0.8f, rect).SetDelay(0.8f).SetUpdate(true).OnComplete([tip] {
        if (tip) tip->engine().Destroy(tip.get());
    });
}

// [SECTION] Analytics

void NativeAdManger::ShowLoadingTj() {
    if (PublisherSdk* sdk = Sdk("app_loading_show")) sdk->SendEvent("app_loading_show");
}

void NativeAdManger::ShowgameMenu() {
    if (PublisherSdk* sdk = Sdk("app_home_show")) sdk->SendEvent("app_home_show");
    Prefs& prefs = engine().prefs();
    prefs.SetInt(StringManager::ShowgameMenu, prefs.GetInt(StringManager::ShowgameMenu) + 1);
    // The count is committed when SetInt returns, so a killed game keeps it; flushing is for
    // writes a full disk or a held lock left waiting. Power cuts are what the flush on going to
    // the background and on quitting is for: a checkpoint (two disk syncs) at every loading
    // screen bought nothing more.
    if (prefs.Unsaved() > 0) prefs.Flush();
}

void NativeAdManger::ShowReadryButtonTJ(const std::string& placement) {
    if (PublisherSdk* sdk = Sdk(placement)) sdk->SendEvent("ad_video_ready", {{"ad_pos", placement}});
}

void NativeAdManger::StartGameInfoTj(int level) {
    EventAttributes attributes{{"level", std::to_string(level)}, {"start", "1"}};
    log::Info(Tj("StartGameInfoTj 统计：") + "\n " + Tj("level:") + std::to_string(level));
    if (PublisherSdk* sdk = Sdk("self_Start")) sdk->SendEvent("self_Start", attributes);
    LevelEnterStat(level);
}

void NativeAdManger::GameInfoTj(int level, int again, int result) {
    EventAttributes attributes{
        {"level", std::to_string(level)}, {"again", std::to_string(again)}, {"result", std::to_string(result)}};
    log::Info(Tj("GameInfoTj 统计：") + "\n " + Tj("level:") + std::to_string(level) + "\n " + Tj("_result:") +
              std::to_string(result) + "\n " + Tj("again:") + std::to_string(again));
    if (PublisherSdk* sdk = Sdk("self_InGame")) sdk->SendEvent("self_InGame", attributes);
    if (result != 0)
        LevelSueccessStat(level);
    else
        LevelFailStat(level);
}

void NativeAdManger::LevelEnterStat(int level) {
    const std::string text = std::to_string(level);
    if (GetTjEnterLevel() < level) {
        if (PublisherSdk* sdk = Sdk("level")) sdk->LevelStarted(text);
        log::Info(Tj("进入关卡: L_") + text);
        SetTjEnterLevel(level);
    } else {
        log::Info(Tj("重复进入关卡 不统计： ") + text);
    }
}

void NativeAdManger::LevelSueccessStat(int level) {
    const std::string text = std::to_string(level);
    if (GetTjFinishLevel() < level) {
        if (PublisherSdk* sdk = Sdk("level")) sdk->LevelFinished(text, "");
        log::Info(Tj("完成关卡: L_") + text);
        SetTjFinishLevel(level);
        // A finished level's later failures are no longer news.
        SetTjFailLevel(level);
    } else {
        log::Info(Tj("重复完成关卡 不统计：") + text);
    }
}

void NativeAdManger::LevelFailStat(int level) {
    const std::string text = std::to_string(level);
    if (GetTjFailLevel() < level) {
        if (PublisherSdk* sdk = Sdk("level")) sdk->LevelFailed(text, "");
        log::Info(Tj("失败关卡: L_") + text);
        SetTjFailLevel(level);
    } else {
        log::Info(Tj("重复关卡失败 不统计：") + text);
    }
}

int NativeAdManger::GetTjEnterLevel() { return engine().prefs().GetInt(StringManager::levelEnter); }
void NativeAdManger::SetTjEnterLevel(int n) { engine().prefs().SetInt(StringManager::levelEnter, n); }
int NativeAdManger::GetTjFinishLevel() { return engine().prefs().GetInt(StringManager::levelFinish); }
void NativeAdManger::SetTjFinishLevel(int n) { engine().prefs().SetInt(StringManager::levelFinish, n); }
int NativeAdManger::GetTjFailLevel() { return engine().prefs().GetInt(StringManager::levelFail); }
void NativeAdManger::SetTjFailLevel(int n) { engine().prefs().SetInt(StringManager::levelFail, n); }

HOIST_COMPONENT(NativeAdManger)

}  // namespace hoist
