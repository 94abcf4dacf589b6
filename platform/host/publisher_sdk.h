#pragma once
// The publisher SDK as the game reaches it: ads by placement name (rewarded videos,
// interstitials, the banner, native ads and the push view), the interstitial rules per level,
// its own exit dialog, the distribution channel, its pages, and analytics.
//
//   PublisherSdk* sdk = PublisherSdk::Current();          // null only when a test removed it
//   if (sdk->IsReady("pass_kwup"))
//       sdk->Open("pass_kwup", [](int code, const AdParams&) { if (code == AdResult::kSuccess) ... });
//   sdk->SendEvent("ad_video_ready", {{"ad_pos", "pass_kwup"}});
//
// Callbacks come on the main thread, during a later frame's service step (never inside Open).
//
// Desktop and headless builds run the stand-in (SdkStandIn): every placement is ready, every
// interstitial may open, there is no exit dialog of its own, the channel is EngineOptions::channel
// (--channel) or "csj", and an ad opened with a callback ends with code 0 on the next frame. It
// records every call per engine (SdkStandIn::State(engine).Calls()), and input scripts steer it:
//
//   {"frame": 30, "sdk": {"ready": {"pass_kwup": false}, "result": 1}}
//
// keys (all optional): "ready" {placement: bool} readiness from now on; "interstitial"
// {placement: bool} whether the level rule lets it open; "result" -1, 0 or 1, the code of the
// next ad opened with a callback (once); "exitDialog" bool; "pages" bool (the SDK shows the
// privacy policy and user agreement pages itself); "channel" text.
//
// Sections: [SECTION] Interface, [SECTION] Stand-in.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/ui_rect.h"

namespace hoist {

// [SECTION] Interface

/// Result codes of an opened ad.
struct AdResult {
    static constexpr int kNotReady = -1;  ///< nothing loaded for the placement
    static constexpr int kSuccess = 0;    ///< watched to the end (interstitial: closed after showing)
    static constexpr int kFailed = 1;     ///< failed, or closed before the end
};

/// What the SDK tells about the ad that ended.
struct AdParams {
    std::string placement;
};

/// Receives the result code of an opened ad (AdResult) and the SDK's record of it.
using AdCallback = std::function<void(int code, const AdParams& params)>;

/// Attributes of a custom analytics event.
using EventAttributes = std::map<std::string, std::string>;

class PublisherSdk {
public:
    virtual ~PublisherSdk() = default;

    /// The SDK in use: the one installed with SetCurrent, else the stand-in. Null only after
    /// SetCurrent(nullptr) (a build without the SDK's ad component).
    static PublisherSdk* Current();
    /// Installs `sdk` (not owned; it must outlive its use), or none with null.
    static void SetCurrent(PublisherSdk* sdk);
    /// Back to the stand-in.
    static void UseStandIn();

    // Ads, by placement name.
    /// Whether an ad is loaded for the placement.
    virtual bool IsReady(const std::string& placement) = 0;
    /// Opens the placement's ad; `callback` (may be empty) gets its result code later.
    virtual void Open(const std::string& placement, AdCallback callback = {}) = 0;
    /// Closes the placement's ad (banner, native ad, push view).
    virtual void Close(const std::string& placement) = 0;
    /// Draws a native ad or the push view into a screen rectangle (pixels) once it is loaded.
    virtual void ShowWhenReady(const std::string& placement, const Rect& screenRect) = 0;
    /// The SDK's own rule: whether the interstitial placement may open at this level number.
    virtual bool CanOpenInterstitial(const std::string& placement, int level) = 0;

    // Exit, channel and pages.
    /// True when the SDK shows an exit dialog of its own for the back key.
    virtual bool HasOwnExitDialog() = 0;
    virtual void OpenExitDialog() = 0;
    /// The distribution channel's name ("vivo", "oppoml", ...).
    virtual std::string ChannelName() = 0;
    /// True when the SDK shows the privacy policy and user agreement pages itself; without them
    /// the game shows its own texts.
    virtual bool HasOwnPages() = 0;
    virtual void ShowPrivacyPolicy() = 0;
    /// The user agreement as a web page.
    virtual void ShowUserAgreement() = 0;
    virtual void ShowMoreGames() = 0;

    // Analytics.
    virtual void SendEvent(const std::string& name) = 0;
    virtual void SendEvent(const std::string& name, const EventAttributes& attributes) = 0;
    /// A custom event with one label ("Unlockskin" with the skin index).
    virtual void SendEventLabel(const std::string& name, const std::string& label) = 0;
    /// Level reports; `level` is the level text, `reason` is free text (the game passes "").
    virtual void LevelStarted(const std::string& level) = 0;
    virtual void LevelFinished(const std::string& level, const std::string& reason) = 0;
    virtual void LevelFailed(const std::string& level, const std::string& reason) = 0;
};

// [SECTION] Stand-in

/// One call the stand-in received.
struct SdkCall {
    /// "IsReady", "Open", "Close", "ShowWhenReady", "CanOpenInterstitial", "HasOwnExitDialog",
    /// "OpenExitDialog", "ChannelName", "HasOwnPages", "ShowPrivacyPolicy", "ShowUserAgreement", "ShowMoreGames",
    /// "SendEvent", "LevelStarted", "LevelFinished", "LevelFailed".
    std::string op;
    /// The placement, the event name or the level text ("" for the others).
    std::string name;
    /// Kind of a known placement: "rewarded", "interstitial", "native", "push", "banner"; else "".
    std::string kind;
    EventAttributes attributes;  ///< event attributes ("label" for SendEventLabel, "reason" for levels)
    int level = 0;               ///< CanOpenInterstitial's level number
    Rect rect;                   ///< ShowWhenReady's rectangle
    bool withCallback = false;   ///< Open was given a callback
    std::int64_t frame = 0;      ///< engine frame of the call
};

/// The stand-in's record and scripted answers for one engine (made on first use).
class SdkStandInState : public EngineService {
public:
    explicit SdkStandInState(Engine& engine);
    ~SdkStandInState() override;

    /// Every call so far, in order.
    const std::vector<SdkCall>& Calls() const { return calls_; }
    /// The calls of one op (and one name, when given), in order.
    std::vector<SdkCall> CallsOf(const std::string& op, const std::string& name = {}) const;
    /// How many calls of one op (and name) were made.
    int Count(const std::string& op, const std::string& name = {}) const;
    void ClearCalls() { calls_.clear(); }

    /// Readiness of a placement from now on (all are ready until told otherwise).
    void SetReady(const std::string& placement, bool ready) { ready_[placement] = ready; }
    bool Ready(const std::string& placement) const;
    /// Whether the level rule lets an interstitial open (all may until told otherwise).
    void SetInterstitialAllowed(const std::string& placement, bool allowed) { interstitial_[placement] = allowed; }
    bool InterstitialAllowed(const std::string& placement) const;
    /// The code the next ad opened with a callback ends with (once); then back to the default
    /// (0 when ready, -1 when not).
    void SetNextResult(int code) { nextResult_ = code; }
    void SetOwnExitDialog(bool has) { exitDialog_ = has; }
    bool OwnExitDialog() const { return exitDialog_; }
    /// Whether the stand-in has pages of its own (it has none until told otherwise).
    void SetOwnPages(bool has) { pages_ = has; }
    bool OwnPages() const { return pages_; }
    /// Channel name; without one, EngineOptions::channel or "csj".
    void SetChannel(std::string name) { channel_ = std::move(name); }
    std::string Channel() const;
    /// Ad results not delivered yet.
    int PendingResults() const { return static_cast<int>(pending_.size()); }

    /// Adds a call to the record (stamped with the frame; the kind filled in from the name).
    void Record(SdkCall call);

    void Frame() override;

private:
    friend class SdkStandIn;
    /// Queues the result of an opened ad for the next frame.
    void QueueResult(const std::string& placement, AdCallback callback);

    struct Pending {
        AdCallback callback;
        int code;
        AdParams params;
        std::int64_t openedFrame;
    };
    Engine& engine_;
    std::vector<SdkCall> calls_;
    std::map<std::string, bool> ready_;
    std::map<std::string, bool> interstitial_;
    std::optional<int> nextResult_;
    bool exitDialog_ = false;
    bool pages_ = false;
    std::optional<std::string> channel_;
    std::vector<Pending> pending_;
};

/// The desktop and headless SDK. Stateless: it works on the running engine's SdkStandInState;
/// without a running engine it answers the defaults and calls callbacks at once.
class SdkStandIn final : public PublisherSdk {
public:
    /// The process-wide stand-in.
    static SdkStandIn& Get();
    /// The record and script of an engine.
    static SdkStandInState& State(Engine& engine) { return engine.Service<SdkStandInState>(); }
    /// The kind the stand-in records for a placement ("" when unknown).
    static std::string KindOf(const std::string& placement);

    bool IsReady(const std::string& placement) override;
    void Open(const std::string& placement, AdCallback callback = {}) override;
    void Close(const std::string& placement) override;
    void ShowWhenReady(const std::string& placement, const Rect& screenRect) override;
    bool CanOpenInterstitial(const std::string& placement, int level) override;
    bool HasOwnExitDialog() override;
    void OpenExitDialog() override;
    bool HasOwnPages() override;
    std::string ChannelName() override;
    void ShowPrivacyPolicy() override;
    void ShowUserAgreement() override;
    void ShowMoreGames() override;
    void SendEvent(const std::string& name) override;
    void SendEvent(const std::string& name, const EventAttributes& attributes) override;
    void SendEventLabel(const std::string& name, const std::string& label) override;
    void LevelStarted(const std::string& level) override;
    void LevelFinished(const std::string& level, const std::string& reason) override;
    void LevelFailed(const std::string& level, const std::string& reason) override;
};

}  // namespace hoist
