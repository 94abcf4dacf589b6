/*
 * Plays the reward panel's entrance and then hands over to its reward block. OnShown shrinks the
 * pieces to nothing, asks for the native ad and has the block record the reward as owed before any
 * waiting starts; WaitShowPanel brings the pieces in and starts the block last. OnHidden closes
 * the ad again.
 */
#include "ui/award_panel.h"

#include "ads/native_ad_manger.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "ui/special_multi_coin.h"

namespace hoist {

void RewardPanel::OnShown() {
    for (Transform* t : {trans_tittle.get(), trans_box.get(), trans_light.get()})
        if (t) t->SetLocalScale(0);
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->OpenNativeAdDealy();
    // The bonus level is won: its reward is owed from now on, whatever ends the run.
    if (SpecialMultiCoin* block = specoal.get()) block->OweBaseReward();
    StartSequence("WaitShowPanel", WaitShowPanel());
}

void RewardPanel::OnHidden() {
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->CloseNativeAd();
}

Co RewardPanel::WaitShowPanel() {
    co_await WaitSeconds(0.1);
    if (Transform* title = trans_tittle.get()) tween::Scale(*title, 1.0f, kStep).SetOwner(this);
    co_await WaitSeconds(kStep);
    // The references are read only after each wait, since an element may be destroyed meanwhile; a
    // missing one just skips its tween.
    for (Transform* t : {trans_light.get(), trans_box.get()})
        if (t) tween::Scale(*t, 1.0f, kStep).SetOwner(this);
    co_await WaitSeconds(kStep);
    if (SpecialMultiCoin* block = specoal.get())
        block->StartShowPanel();
    else
        log::Warning(gameObject().Path() + ": RewardPanel.specoal is not set; the bonus reward cannot be paid");
}

void RewardPanel::Describe(Fields<RewardPanel>& f) {
    DescribeBase(f);
    f.Field("trans_tittle", &RewardPanel::trans_tittle)
        .Field("trans_light", &RewardPanel::trans_light)
        .Field("trans_box", &RewardPanel::trans_box)
        .Field("specoal", &RewardPanel::specoal);
}

HOIST_COMPONENT(RewardPanel)

}  // namespace hoist
