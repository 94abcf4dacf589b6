#pragma once
// The house style gift, registered as "UnlockHomePanel": one random still-locked house style for
// a rewarded video "gift_kwup". The result panel and the claw machine panel show it on the way
// to some levels. Accepting unlocks and selects the style and opens the home on its house item;
// declining (the button unfolds 2 s after the popup appears, also while the game is paused)
// just closes it. With every style unlocked the popup hides itself as soon as it is shown.
//
// Layout (template Prefab/Panel/UnlockHomePanel, a child of the UI root):
//   {"type": "UnlockHomePanel", "image_skinIcon": "/UnlockHomePanel/Frame/Icon",
//    "atals_skin": "UI/atlas_common", "btnUnlock": "/UnlockHomePanel/Frame/UnlockBtn",
//    "btnLose": "/UnlockHomePanel/Frame/LoseBtn"}
// The icon is the atlas sprite kindsName + "_" + style index.

#include "platform/anim/tween.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"
#include "profile/data_manager.h"
#include "ui/ad_click_guard.h"
#include "ui/ui_manager.h"

namespace hoist {

class UnlockHomePanel : public UIBase {
public:

    // Designer fields
    Ref<Image> image_skinIcon;        ///< picture of the offered style
    AtlasRef atals_skin;              ///< style pictures kindsName + "_" + style index
    Ref<Button> btnUnlock;            ///< watch the video
    Ref<Button> btnLose;              ///< decline
    Ref<GameObject> mainPanel;        ///< kept for the layout; the panel does not use it

    // State
    const HouseStyleData* data = nullptr;  ///< the style offered in this showing; null when none
    AdClickGuard OnClickAdTime;            ///< the watch button's ad click guard

    /// The watch button: the video, then the style is the player's and the home opens on it.
    void GetSkinReward();
    /// The decline button: hides the buttons, closes the native ad, hides the popup.
    void OnClickLose();

    /// On leaving for the next level: shows the popup over it when the offer is due (a house
    /// style still locked, the video ready, a level id of 7, 12, 17 ...: above 6 and 2 past a
    /// multiple of 5), tested in that order. True when shown.
    static bool OfferOnLeaving();

    static void Describe(Fields<UnlockHomePanel>& f);

protected:
    void OnShown() override;

private:
    /// The video was watched: unlock and select the style, count it, go to the home.
    void GiveStyle(int houseId, int styleId);
    void Hide();
    Tween loseUnfold_;
};

}  // namespace hoist
