#include "ui/ad_click_guard.h"

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "profile/global_date.h"

namespace hoist {

float AdClickGuard::WindowSeconds() const { return fixedWindow_ ? *fixedWindow_ : GlobalDate::onclickAdTime; }

bool AdClickGuard::TryClick() { return TryClickWithin(WindowSeconds()); }

bool AdClickGuard::TryClickWithin(float windowSeconds) {
    Engine* engine = Engine::Current();
    if (!engine) {
        lastAccepted_.reset();
        return true;
    }
    return Accept(engine->time().Monotonic(), windowSeconds);
}

bool AdClickGuard::TryClick(double nowSeconds) { return Accept(nowSeconds, WindowSeconds()); }

bool AdClickGuard::Accept(double nowSeconds, float windowSeconds) {
    // No "smallest date" stamp: subtracting from one overflows, and a wall clock set back makes
    // the elapsed time negative and refuses every click until the clock catches up. A missing
    // stamp, or one from a clock that has since restarted, lets the click through.
    if (lastAccepted_ && nowSeconds >= *lastAccepted_ && nowSeconds - *lastAccepted_ < windowSeconds) {
        PopTip(kTooOftenText);
        return false;
    }
    lastAccepted_ = nowSeconds;
    return true;
}

void AdClickGuard::PopTip(const std::string& text) {
    if (popTip)
        popTip(text);
    else
        log::Info("toast: " + text);
}

namespace {
// The toast goes with the ad facade that installed it, at the latest when the run ends.
const bool kAdClickGuardRunReset = AddRunReset([] { AdClickGuard::popTip = nullptr; });
}  // namespace

}  // namespace hoist
