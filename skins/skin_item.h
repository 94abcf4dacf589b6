#pragma once
// One item of the skin shop's grid: the skin's picture, its lock overlay and price while it is
// not owned, the selection ring while it is previewed and the tick while it is equipped.
//
// The first item is laid out in the shop panel; the panel clones it for the other skins and
// initialises each one from its skin table row (SkinPanel::InitPanel). The panel binds the item's
// Button to SkinPanel::OnClickSkinItem.
//
// Scene file (paths inside the item):
//   {"type": "SkinItem", "trans_select": ".../Item_0/Select", "image_icon": ".../Item_0/Icon",
//    "trans_lockMask": ".../Item_0/LockMask", "trans_lockIcon": ".../Item_0/LockIcon",
//    "text_unlockNum": ".../Item_0/Price/Num", "trans_right": ".../Item_0/Tick"}
// The item's own scale is its resting size: the click animation ends at kRestScale (0.8).

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

class SkinItem : public Component {
public:
    // Designer fields
    Ref<Transform> trans_select;    ///< selection ring, shown on the item being previewed
    Ref<Image> image_icon;          ///< the skin's picture
    Ref<Transform> trans_lockMask;  ///< lock overlay, shown while not owned
    Ref<Transform> trans_lockIcon;  ///< lock icon, shown while not owned
    Ref<Text> text_unlockNum;       ///< price label; its parent is shown while not owned
    Ref<Transform> trans_right;     ///< tick on the equipped skin

    // Set by InitItem
    int itemIndex = 0;       ///< skin id (SkinData.id)
    int unlockNum = 0;       ///< price in coins (SkinData.unlockDiamondNum)
    int isAleadyUnLock = 0;  ///< 1 owned, 0 not (the profile's ownership flag)

    /// Scale the click animation presses the item to, and the scale it rests at afterwards.
    static constexpr float kPressScale = 0.85f;
    static constexpr float kRestScale = 0.8f;

    int ItemIndex() const { return itemIndex; }
    int UnlockNum() const { return unlockNum; }
    int IsAleadyUnLock() const { return isAleadyUnLock; }

    /// Stores id, price and ownership flag; shows `sp` at its native size (null keeps the picture);
    /// lock overlay and price while `luockType` is not 1.
    void InitItem(int itemIndex_tem, int num, int luockType, const Sprite* sp);
    /// Lock overlay, lock icon and the price's parent shown exactly when not owned; the price
    /// label shows unlockNum.
    void SetLockState(bool isAleadyUnlock);
    /// Bought: the flag becomes 1 and the lock goes.
    void ChangeUnlCokeState();
    /// Selection ring on or off.
    void ChangeSelectState(bool isSelectTem);
    /// Tick on or off.
    void ChangeRightState(bool isrightTem);
    /// Press feedback: stops a running one and the item's tweens, scales to 0.85 over 0.15 s,
    /// then to 0.8 over 0.05 s.
    void PlayItemClickAni();

    static void Describe(Fields<SkinItem>& f);

private:
    Co WaitItemClickAni();
};

}  // namespace hoist
