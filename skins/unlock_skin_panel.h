#pragma once
// The skin offer before a level, registered as "UnlockSkinPanel". The main panel opens it
// instead of starting the level on levels 3, 8, 13 ... while a skin is still missing and the
// "mission_kwup" video is ready. Watching the video gives one still-locked skin, equipped at
// once on the level's desk; declining (the button unfolds 2 s after the popup appears, also
// while the game is paused) just closes it. Either way the level then starts.
//
// Each showing draws a new skin (MyTool::GetRanSkinIndex(true)) and shows its picture
// "skinIndex_" + the skin's PrefabName from atals_skin. Its texts take their Chinese strings
// (textList / textContentList) in a Chinese game like every other panel's.
//
// Layout:
//   {"type": "UnlockSkinPanel", "image_skinIcon": "/UnlockSkinPanel/Frame/Icon",
//    "atals_skin": "UI/atlas_common", "btnUnlock": "/UnlockSkinPanel/Frame/UnlockBtn",
//    "btnLose": "/UnlockSkinPanel/Frame/LoseBtn"}
// mainPanel may be left empty: the registry's "MainPanel" is used then.

#include "platform/anim/tween.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"
#include "ui/ad_click_guard.h"
#include "ui/ui_manager.h"

namespace hoist {

class MainPanel;

class UnlockSkinPanel : public UIBase {
public:

    // Designer fields
    Ref<Image> image_skinIcon;   ///< picture of the offered skin
    AtlasRef atals_skin;         ///< skin pictures "skinIndex_" + PrefabName
    Ref<Button> btnUnlock;       ///< watch the video
    Ref<Button> btnLose;         ///< decline
    Ref<MainPanel> mainPanel;    ///< the panel to hand back to; the registry's "MainPanel" when empty

    // State
    int currSkin_needToBeUnlocked = -1;  ///< skin id offered in this showing; -1 when none is left
    AdClickGuard OnClickAdTime;          ///< the watch button's ad click guard

    /// The watch button: the video, then the skin is owned, equipped and on the desk, and the
    /// popup closes. With no skin to offer it only closes the popup.
    void GetSkinReward();
    /// The decline button, and the end of a reward: hides the popup and starts the level.
    void OnClickLose();

    static void Describe(Fields<UnlockSkinPanel>& f);

protected:
    void OnShown() override;

private:
    /// The skin became the player's: owned, equipped, on the desk, counted and reported.
    void GiveSkin(int skinId);
    MainPanel* Main() const;
    Tween loseUnfold_;
};

}  // namespace hoist
