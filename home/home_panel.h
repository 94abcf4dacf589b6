#pragma once
// The panel of the home scene "Game_1": the coins, a row of house items and, for the selected
// house item, a row of its styles with lock state and price. A locked style is bought with
// coins (unlockType 1) or a rewarded video "box_kwup" (unlockType 2); an unlocked one is shown
// by tapping it. Each house item's selected style is stored and shown in the 3D house, where
// HomeManager's child named like the house item holds one child per style.
//
// Stored keys (decimal, no leading zeros): "HouseLock " + house id + style index (1 unlocked),
// "HouseCurrSelect" + house id (selected style; absent = none), "Unlockfurniture" (styles
// unlocked so far), " HouseSortRealState" (the arrangement map, key/value/ pairs).
//
// Buttons, bound in the layout to OnClickBtn with their HomeButton number: leave for the current
// level (bonus level when in one), slide the lists down or back up. Any other number only plays
// the click sound.
// The widgets' buttons are bound to OnClickItem_HouseItem / OnClickDecorateItem by the panel.
//
// The layout holds the first house item widget and the first style widget; the panel copies
// them under the same parents, copy i at the first one's anchored position + i * spacing.
// Opened with GlobalDate::homeSelect = k (the unlock popup), the panel shows house item k first
// and puts homeSelect back to -1.
//
// Layout:
//   {"type": "HomePanel", "housePanelTrans": "/HomeCanvas/HomePanel/Lists",
//    "atlas_house": "UI/atlas_common", "houseItemTrans": ".../Houses/House_0",
//    "houseStyleItemTrans": ".../Styles/Style_0", "coinNotEnoughPopTrans": ".../CoinNotEnough",
//    "text_coinAllNum": ".../CoinText", "upTrans": ".../SlideBtn/Arrow"}

#include <map>
#include <string>
#include <vector>

#include "ads/game_bridge.h"
#include "home/house_item.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"
#include "profile/game_data.h"
#include "ui/ad_click_guard.h"
#include "ui/ui_manager.h"

namespace hoist {

/// HomePanel's buttons: the number each button passes to OnClickBtn in the scene files.
enum class HomeButton { Leave = 1, Slide = 2 };

class HomePanel : public UIBase {
public:
    /// How far the lists slide down (canvas units) and how long it takes (seconds).
    static constexpr float kSlideDistance = 300, kSlideSeconds = 0.2f;
    /// Seconds from an unlock to showing the style.
    static constexpr float kUnlockDelay = 0.2f;
    /// Not-enough-coins pop-up: scale, grow and shrink time, and time shown at full size.
    static constexpr float kPopScale = 0.6f, kPopSeconds = 0.1f, kPopShown = 0.9f;
    /// The template of the smoke shown where a style appears (resource folder "Prefab/common").
    static constexpr const char* kSmokeTemplate = "Somke";

    // Designer fields and run state
    Ref<Transform> housePanelTrans;      ///< the sliding part that holds both lists
    Ref<Transform> housePanelTrans_Tem;  ///< the same, taken at start
    AtlasRef atlas_house;                ///< icons: kindsName, and kindsName + "_" + style index
    Ref<Transform> houseItemTrans;       ///< the first house item widget; template of the others
    std::vector<Ref<HouseItem>> houseItemList;  ///< widget per house item, index = house id
    Ref<Transform> bg_trans;             ///< HomeManager's transform, parent of the house objects
    std::map<std::string, Ref<Transform>> realHoueItemDic;    ///< house objects by name
    std::map<std::string, std::string> realHoueItemKeyValueDic;  ///< saved arrangement map
    Ref<Transform> houseStyleItemTrans;  ///< the first style widget; template of the others
    std::vector<Ref<HouseStyleItem>> houseStyleItemList;  ///< index = style index; never shrinks
    int currentSelectHouseItemID = -1;   ///< selected house item
    int currentSelectStyleID = -1;       ///< its selected style; -1 when none
    bool isCanPlayVedio = true;          ///< "box_kwup" was ready at start
    int storeVedioStyleId = -1;          ///< style whose video unlock is pending; -1 none
    bool isCanPlayBGM = true;            ///< music on/off
    Ref<Transform> coinNotEnoughPopTrans;  ///< template of the not-enough-coins pop-up (inactive)
    std::vector<Ref<GameObject>> cashList;  ///< pop-ups on screen
    Ref<Text> text_coinAllNum;           ///< coin balance
    bool isPanelUp = true;               ///< lists shown (true) or slid down
    Vec3 pos_panel_init;                 ///< housePanelTrans's local position at start
    Ref<Transform> upTrans;              ///< the arrow on the slide button
    AdClickGuard OnClickAdTime;          ///< the video styles' click guard
    Vec2 houseItemSpacing{220, 0};       ///< step from one house item widget to the next
    Vec2 styleItemSpacing{250, 0};       ///< step from one style widget to the next

    // [SECTION] Buttons
    /// A house item widget was tapped: select it, list its styles, turn the camera to it.
    void OnClickItem_HouseItem(HouseItem* item);
    /// A style widget was tapped: show it, or buy it with coins or a video.
    void OnClickDecorateItem(HouseStyleItem* item);
    /// 1 leave, 2 slide; any index plays the click sound.
    void OnClickBtn(int btnIndex);
    /// Loads the current (or bonus) level, menu state, push view, hides the panel.
    void HidePanelAndChangeLevelScene();

    // [SECTION] Stored state
    /// True when every style of every house item is unlocked (loads the house table).
    static bool CheckIsAllUnlockedHomeAndSetState();
    /// True when house item `houseItemId` still has a locked style.
    static bool JudgeHouseItemIsUnlock(int houseItemId);
    /// The "HouseLock " value of a style, 0 when absent.
    static int GetStyleLockState(int id, int id_samll);
    /// Writes 1 under the style's "HouseLock " key.
    static void SetSpecificStyleLockState(int id, int id_samll);
    /// Writes "HouseCurrSelect" + id only while it is absent.
    static void SetHouseItemSpecificSelect(int id, int selectValue);
    /// The selected style of house item `id`, -1 when none is stored.
    int GetHouseItemSpecificSelect(int id);
    /// Writes "HouseCurrSelect" + id.
    void SaveHouseItemSelect(int id, int selectValue);
    /// Writes realHoueItemKeyValueDic to " HouseSortRealState" / reads it back into the map.
    void SaveCurrentRealHouseState();
    void GetCurrentRealHouseState();

    // [SECTION] Lists and the house
    /// Builds both lists and puts every house object in its stored state.
    void InitHouseItemData();
    /// Selects house item `i` (tints its widget).
    void UpdateHouseItemImageStateControl(int i);
    /// Lists the selected house item's styles with their lock state and selection.
    void ShowCurrentHouseItemStyleItems();
    /// The current house item when it has a locked style, else the lowest one that has, else
    /// the current one.
    int GetUnlockItemIndex();
    /// Unlocks style `unlockId` of the selected house item and shows it 0.2 s later.
    void UnlockStyleItem(int unlockId);
    /// Shows style `changeId` of the selected house item (mark, store, 3D house, smoke).
    void ChangeRealHouseAndStyleItem(int changeId, bool isUnlock);
    /// The house object of house item `id`, or null (logged).
    Transform* RealHouseItem(int id);

    // [SECTION] Events
    /// Diamond: the coin balance; Music: the music switch.
    void HandleGameDataChangeEvent(GameDataType type);
    /// Vedio_House: the pending video style is unlocked (once).
    void HandleEventCallBackEvent(CallBackType type, std::string text);
    /// Plays or pauses the panel's own music by the profile's switch.
    void MusicController();

    static void Describe(Fields<HomePanel>& f);

protected:
    void OnShown() override;
    void OnFirstFrame() override;
    void OnHidden() override;

private:
    void InitHouseItem();
    void Subscribe();
    void Unsubscribe();
    void ShowCoins();
    void SelectAndShow(int houseId);
    Co WaitUnLock(int houseId, int unlockId);
    Co WaitMusicController();
    Co WaitPlayCoinNotEnoughAni(int houseStyleIndex, Vec3 position, int itemType);
    HouseStyleItem* StyleItem(int index) const;
    /// Shows `styleId` under `houseId`'s house object and hides the other styles; smoke when asked.
    void ApplyHouseStyle(int houseId, int styleId, bool withSmoke);

    bool subscribed_ = false;
    bool started_ = false;
    int storeVedioHouseId_ = -1;  ///< house item of storeVedioStyleId
};

}  // namespace hoist
