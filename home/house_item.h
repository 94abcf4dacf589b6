#pragma once
// The two list entries of the home panel: HouseItem, the button of one house item (a kind of
// furniture), and HouseStyleItem, the button of one style of the selected house item with its
// lock state, price tag or video badge and selection mark. The first of each is laid out in the
// home panel; the panel copies it for the others, fills each copy and binds its Button to
// HomePanel::OnClickItem_HouseItem / HomePanel::OnClickDecorateItem.
//
// Scene file (paths inside the widget):
//   {"type": "HouseItem", "iconImage": ".../House_0/Icon"}
//   {"type": "HouseStyleItem", "iconImage": ".../Style_0/Icon", "SelectIamge": ".../Style_0/Select",
//    "text_coinNum": ".../Style_0/Price/Num", "adsBtn_bgImage": ".../Style_0/Video"}
// A style's icon sits raised in the layout (the locked look) and drops to the widget's centre
// once the style is unlocked.

#include <string>

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/anim/tween.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

class HouseItem : public Component {
public:
    /// Icon tint of the selected house item, and of the others.
    static constexpr Color kSelectedColor{0.37f, 0.57f, 0.95f, 1};
    static constexpr Color kNormalColor{1, 1, 1, 1};

    // Designer fields
    Ref<Image> iconImage;  ///< the house item's picture

    // Set by InitSkin
    int itemIndex = 0;      ///< house item id
    std::string kindsName;  ///< the house item's name (sprite and 3D object name)

    int ItemIndex() const { return itemIndex; }
    const std::string& KindsName() const { return kindsName; }

    /// Stores id and name; shows `sprite` (null keeps the picture).
    void InitSkin(int indexTem, const Sprite* sprite, const std::string& kindsNameTem);
    /// Selected tint on the icon when `isShow`, white otherwise.
    void BtnShowStateControl(bool isShow);
    /// Tap feedback: 1.1 over 0.2 s, then back to 1 over 0.1 s.
    void PlayClickAni();

    static void Describe(Fields<HouseItem>& f);

private:
    Co WaitResetScale();
};

class HouseStyleItem : public Component {
public:
    /// Selection mark pop: 0 -> kMarkPopScale over 0.2 s, then to 1 over 0.1 s.
    static constexpr float kMarkPopScale = 1.05f;

    // Designer fields
    Ref<Image> iconImage;       ///< the style's picture; raised while locked
    Ref<Image> SelectIamge;     ///< selection mark
    Ref<Text> text_coinNum;     ///< price; its parent is the price tag
    Ref<Image> adsBtn_bgImage;  ///< video badge

    // Run state
    bool isCanPopCoinNotEnough = true;  ///< a not-enough-coins pop-up may show; true whenever shown
    int itemIndex = 0;                  ///< style index
    int isUnlocked = 0;                 ///< 1 unlocked, 0 locked
    int priceNum = 0;                   ///< price in coins
    int unlockType = 0;                 ///< 1 coins, 2 rewarded video

    bool IsCanPopCoinNotEnough() const { return isCanPopCoinNotEnough; }
    void SetIsCanPopCoinNotEnough(bool value) { isCanPopCoinNotEnough = value; }
    int ItemIndex() const { return itemIndex; }
    int IsUnlocked() const { return isUnlocked; }
    int PriceNum() const { return priceNum; }
    int UnLockType() const { return unlockType; }

    /// Stores index, price and unlock type; shows `sprite` (null keeps it); clears the mark.
    void InitSkin(int indexTem, const Sprite* sprite, int unlockTypeTem, int coinNumTem);
    /// 1: unlocked look (icon centred, no tag, no badge). 0: the price tag for a coin style; the
    /// video badge for any other, the widget hidden while "box_kwup" is not ready. The widget is
    /// activated first; other values change nothing more.
    void SetLockState(int unlockState);
    /// Shows (with its pop) or hides the selection mark.
    void SetSelectState(bool isSelect);
    /// Tap feedback: 1.1 over 0.2 s, then back to 1 over 0.1 s.
    void OnPointEnter();
    /// The animated unlock: icon drops to y 0 over 0.2 s, tag and badge go, the mark pops.
    void TriggerUnlocked();

    static void Describe(Fields<HouseStyleItem>& f);

protected:
    void OnShown() override { isCanPopCoinNotEnough = true; }

private:
    Co WaitResetScale();
    Co WaitResetIconScale();
    void ShowPriceTag(bool shown);
    void ShowVideoBadge(bool shown);
};

}  // namespace hoist
