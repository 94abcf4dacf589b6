#include "ui/app_review.h"

#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"

namespace hoist {

void APPReview::Describe(Fields<APPReview>& f) {
    DescribeBase(f);
    f.Method("OnClickRate", &APPReview::OnClickRate).Method("OnClickLater", &APPReview::OnClickLater);
}
HOIST_COMPONENT(APPReview)

void APPReview::OnClickRate() { Close("rate"); }

void APPReview::OnClickLater() { Close("later"); }

void APPReview::Close(const char* label) {
    // A second tap in the frame the prompt is going away reports nothing more.
    if (closed_) return;
    closed_ = true;
    if (PublisherSdk* sdk = PublisherSdk::Current()) sdk->SendEventLabel(kEvent, label);
    log::Info(std::string("APPReview: ") + label);
    engine().Destroy(&gameObject());
}

}  // namespace hoist
