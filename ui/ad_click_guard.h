#pragma once
// The ad click guard: a panel's rewarded-video buttons accept one click per window (1.5 s,
// GlobalDate::onclickAdTime); a click inside the window shows the toast "操作过于频繁" and does
// nothing else. Each panel holds its own guard, so two panels never block each other.
//
//   AdClickGuard OnClickAdTime;                       // a panel member
//   void OnClickBtn(int btnIndex) {
//       if (!OnClickAdTime.TryClick()) return;         // too soon: the toast has been shown
//       NativeAdManger::OpenAd(placement, action);
//   }
//
// The clock is the engine's monotonic one (Time::Monotonic(): unscaled seconds), so the guard
// keeps working at time scale 0 and is blind to the device clock being set back or forward.
// A guard that never accepted a click accepts the next one whatever the clock reads.

#include <functional>
#include <optional>
#include <string>

namespace hoist {

class AdClickGuard {
public:
    /// The text of the toast shown for a click inside the window.
    static constexpr const char* kTooOftenText = "操作过于频繁";

    /// A guard whose window is GlobalDate::onclickAdTime, read at every click.
    AdClickGuard() = default;
    /// A guard with a fixed window in seconds (> 0; the multi-coin panel's 2 s).
    explicit AdClickGuard(float windowSeconds) : fixedWindow_(windowSeconds) {}

    /// A click now on the engine's monotonic clock: true (and the click stamped) when accepted;
    /// false with the toast when it comes less than the window after the last accepted one.
    /// Without a running engine every click is accepted.
    bool TryClick();
    /// The same at a given reading of a monotonic clock (seconds). A reading earlier than the
    /// stamp means the clock was restarted; the click is then accepted.
    bool TryClick(double nowSeconds);
    /// TryClick with a window of `windowSeconds` for this click alone: for buttons that share one
    /// stamp but keep windows of their own (the multi-coin block's two buttons).
    bool TryClickWithin(float windowSeconds);

    /// The window in seconds that applies now.
    float WindowSeconds() const;
    /// True once a click has been accepted.
    bool HasClicked() const { return lastAccepted_.has_value(); }
    /// Back to "no click yet".
    void Reset() { lastAccepted_.reset(); }

    /// Shows a short message to the player. The ad facade installs NativeAdManger::PopTip here;
    /// until it does (and in tests) the message goes to the log as "toast: <text>".
    static inline std::function<void(std::string)> popTip;
    /// Shows `text` through popTip, or logs it when none is installed.
    static void PopTip(const std::string& text);

private:
    bool Accept(double nowSeconds, float windowSeconds);

    std::optional<float> fixedWindow_;
    std::optional<double> lastAccepted_;
};

}  // namespace hoist
