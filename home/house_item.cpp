/*
 * Drives the look of the home panel's two kinds of list button: icon, tint, tap bounce, price tag
 * or video badge, and selection mark. Nothing here stores progress or takes payment; the widgets
 * keep the index, price and lock state they are given for their owner to read back. On a style
 * widget InitSkin has to come before SetLockState, which uses the unlock type and price stored
 * there. The bounces share one pattern: a tween grows the part at once and a named sequence waits,
 * then shrinks it, so a restart has to cancel both.
 */
#include "home/house_item.h"

#include "ads/ad_placements.h"
#include "ads/native_ad_manger.h"

namespace hoist {

namespace {

constexpr float kPressScale = 1.1f, kPressSeconds = 0.2f, kReleaseSeconds = 0.1f;

void SetIcon(const Ref<Image>& image, const Sprite* sprite) {
    if (image && sprite) image->SetSprite(sprite);
}

}  // namespace

// [SECTION] HouseItem

void HouseItem::Describe(Fields<HouseItem>& f) {
    f.Field("iconImage", &HouseItem::iconImage)
        .Field("itemIndex", &HouseItem::itemIndex)
        .Field("kindsName", &HouseItem::kindsName);
    f.Method("PlayClickAni", &HouseItem::PlayClickAni);
}
HOIST_COMPONENT(HouseItem)

void HouseItem::InitSkin(int indexTem, const Sprite* sprite, const std::string& kindsNameTem) {
    itemIndex = indexTem;
    kindsName = kindsNameTem;
    SetIcon(iconImage, sprite);
}

void HouseItem::BtnShowStateControl(bool isShow) {
    if (iconImage) iconImage->SetColor(isShow ? kSelectedColor : kNormalColor);
}

void HouseItem::PlayClickAni() {
    tween::Kill(transform());
    tween::Scale(transform(), kPressScale, kPressSeconds).SetOwner(this);
    // Without this, a second tap 0.15 s after the first would meet the first tap's shrink 0.05 s
    // later, in the middle of its own growth.
    StopSequence("WaitResetScale");
    StartSequence("WaitResetScale", WaitResetScale());
}

Co HouseItem::WaitResetScale() {
    co_await WaitSeconds(kPressSeconds);
    tween::Scale(transform(), 1.0f, kReleaseSeconds).SetOwner(this);
}

// [SECTION] HouseStyleItem

void HouseStyleItem::Describe(Fields<HouseStyleItem>& f) {
    // The quoted names are the scene file's keys, "SelectIamge" included, so a changed spelling
    // here needs the same change in the layouts.
    f.Field("iconImage", &HouseStyleItem::iconImage)
        .Field("SelectIamge", &HouseStyleItem::SelectIamge)
        .Field("text_coinNum", &HouseStyleItem::text_coinNum)
        .Field("adsBtn_bgImage", &HouseStyleItem::adsBtn_bgImage)
        .Field("isCanPopCoinNotEnough", &HouseStyleItem::isCanPopCoinNotEnough)
        .Field("itemIndex", &HouseStyleItem::itemIndex)
        .Field("isUnlocked", &HouseStyleItem::isUnlocked)
        .Field("priceNum", &HouseStyleItem::priceNum)
        .Field("unlockType", &HouseStyleItem::unlockType);
    f.Method("OnPointEnter", &HouseStyleItem::OnPointEnter).Method("TriggerUnlocked", &HouseStyleItem::TriggerUnlocked);
}
HOIST_COMPONENT(HouseStyleItem)

void HouseStyleItem::InitSkin(int indexTem, const Sprite* sprite, int unlockTypeTem, int coinNumTem) {
    itemIndex = indexTem;
    priceNum = coinNumTem;
    unlockType = unlockTypeTem;
    SetIcon(iconImage, sprite);
    SetSelectState(false);
}

// Switches the parent of the number, so the whole tag goes with it. A text without a parent is
// left as it is.
void HouseStyleItem::ShowPriceTag(bool shown) {
    if (!text_coinNum) return;
    if (Transform* tag = text_coinNum->transform().Parent()) tag->gameObject().SetActive(shown);
}

void HouseStyleItem::ShowVideoBadge(bool shown) {
    if (adsBtn_bgImage) adsBtn_bgImage->gameObject().SetActive(shown);
}

void HouseStyleItem::SetLockState(int unlockState) {
    isUnlocked = unlockState;
    gameObject().SetActive(true);
    if (unlockState == 1) {
        // Centres the icon at once, whereas TriggerUnlocked slides it down.
        if (iconImage) iconImage->transform().SetLocalPosition(Vec3::Zero());
        ShowVideoBadge(false);
        ShowPriceTag(false);
    } else if (unlockState == 0) {
        if (unlockType == 1) {
            if (text_coinNum) text_coinNum->SetText(std::to_string(priceNum));
            ShowPriceTag(true);
            ShowVideoBadge(false);
        } else {
            ShowPriceTag(false);
            ShowVideoBadge(true);
            // A video style is only offered while a video can be watched.
            NativeAdManger* ads = NativeAdManger::Instance();
            // This can undo the activation above: with no ad manager or no ready video the widget
            // goes inactive again. The next SetLockState call asks anew.
            gameObject().SetActive(ads && ads->IsAdReady(AdPlacement::HouseStyle));
        }
    }
}

void HouseStyleItem::SetSelectState(bool isSelect) {
    if (!SelectIamge) return;
    Transform& mark = SelectIamge->transform();
    // The pending shrink and the running tween both go first, so a mark hidden or selected again
    // in mid-pop is not scaled by the earlier pop.
    StopSequence("WaitResetIconScale");
    tween::Kill(mark);
    SelectIamge->gameObject().SetActive(isSelect);
    if (!isSelect) return;
    // Starting from 0 replays the full pop; a mark already at scale 1 would otherwise only grow
    // from 1 to 1.05.
    mark.SetLocalScale(0.0f);
    tween::Scale(mark, kMarkPopScale, kPressSeconds).SetOwner(this);
    StartSequence("WaitResetIconScale", WaitResetIconScale());
}

Co HouseStyleItem::WaitResetIconScale() {
    co_await WaitSeconds(kPressSeconds);
    // Checked again because the mark may have gone during the wait.
    if (SelectIamge) tween::Scale(SelectIamge->transform(), 1.0f, kReleaseSeconds).SetOwner(this);
}

void HouseStyleItem::OnPointEnter() {
    tween::Kill(transform());
    tween::Scale(transform(), kPressScale, kPressSeconds).SetOwner(this);
    StopSequence("WaitResetScale");
    StartSequence("WaitResetScale", WaitResetScale());
}

Co HouseStyleItem::WaitResetScale() {
    co_await WaitSeconds(kPressSeconds);
    tween::Scale(transform(), 1.0f, kReleaseSeconds).SetOwner(this);
}

// Changes this widget only and writes no stored key. isUnlocked becomes 1 at once, so a tap during
// the icon's drop already reads the style as unlocked.
void HouseStyleItem::TriggerUnlocked() {
    if (iconImage) tween::LocalMoveY(iconImage->transform(), 0, kPressSeconds).SetOwner(this);
    isUnlocked = 1;
    ShowPriceTag(false);
    ShowVideoBadge(false);
    SetSelectState(true);
}

}  // namespace hoist
