/*
 * Runs an ad step and a button step that do not depend on each other: without an ad facade the
 * button still unfolds.
 */
#include "ui/unlock_popup.h"

#include "ads/native_ad_manger.h"

namespace hoist::unlock_popup {

void ShowAdsAndUnfoldDecline(const Component& owner, Transform* btnLose, Tween& loseUnfold) {
    if (NativeAdManger* ads = NativeAdManger::Instance()) {
        ads->ClosePushView();
        ads->OpenNativeAd(0);
    }
    if (!btnLose) return;
    // Stops an earlier unfold before its handle is replaced.
    loseUnfold.Kill();
    loseUnfold = tween::ScaleX(*btnLose, 1, kLoseUnfold)
                     .SetDelay(kLoseDelay)
                     .SetEase(Ease::OutBack)
                     .SetUpdate(true)
                     .SetOwner(&owner);
}

}  // namespace hoist::unlock_popup
