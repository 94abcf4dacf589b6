/*
 * Shows the state that the shop panel hands to one grid item and plays its press animation.
 * InitItem and ChangeUnlCokeState set the ownership flag and then call SetLockState, so flag and
 * overlay change together.
 */
#include "skins/skin_item.h"

#include <string>

#include "platform/anim/tween.h"
#include "ui/panel_helpers.h"

namespace hoist {

void SkinItem::Describe(Fields<SkinItem>& f) {
    f.Field("trans_select", &SkinItem::trans_select)
        .Field("image_icon", &SkinItem::image_icon)
        .Field("trans_lockMask", &SkinItem::trans_lockMask)
        .Field("trans_lockIcon", &SkinItem::trans_lockIcon)
        .Field("text_unlockNum", &SkinItem::text_unlockNum)
        .Field("trans_right", &SkinItem::trans_right)
        .Field("itemIndex", &SkinItem::itemIndex)
        .Field("unlockNum", &SkinItem::unlockNum)
        .Field("isAleadyUnLock", &SkinItem::isAleadyUnLock);
    f.Method("PlayItemClickAni", &SkinItem::PlayItemClickAni);
}
HOIST_COMPONENT(SkinItem)

void SkinItem::InitItem(int itemIndex_tem, int num, int luockType, const Sprite* sp) {
    itemIndex = itemIndex_tem;
    unlockNum = num;
    isAleadyUnLock = luockType;
    if (image_icon && sp) {
        image_icon->SetSprite(sp);
        image_icon->SetNativeSize();
    }
    // Just 1 counts as owned; other values show the lock.
    SetLockState(isAleadyUnLock == 1);
}

void SkinItem::SetLockState(bool isAleadyUnlock) {
    SetActive(trans_lockMask, !isAleadyUnlock);
    SetActive(trans_lockIcon, !isAleadyUnlock);
    // Without the label there is no way to reach the price's parent either.
    if (!text_unlockNum) return;
    if (Transform* priceParent = text_unlockNum->transform().Parent())
        priceParent->gameObject().SetActive(!isAleadyUnlock);
    text_unlockNum->SetText(std::to_string(unlockNum));
}

void SkinItem::ChangeUnlCokeState() {
    isAleadyUnLock = 1;
    SetLockState(true);
}

void SkinItem::ChangeSelectState(bool isSelectTem) { SetActive(trans_select, isSelectTem); }

void SkinItem::ChangeRightState(bool isrightTem) { SetActive(trans_right, isrightTem); }

void SkinItem::PlayItemClickAni() {
    // Both stops are needed. After a second click at 0.1 s, the old sequence would otherwise begin
    // its scaling to 0.8 only 0.05 s into the new press.
    StopSequence("WaitItemClickAni");
    tween::Kill(transform());
    StartSequence("WaitItemClickAni", WaitItemClickAni());
}

Co SkinItem::WaitItemClickAni() {
    tween::Scale(transform(), kPressScale, 0.15f);
    // Same length as the press, so the release starts as it ends.
    co_await WaitSeconds(0.15f);
    tween::Scale(transform(), kRestScale, 0.05f);
}

}  // namespace hoist
