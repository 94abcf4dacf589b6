/*
 * Runs the home screen, where the player picks a house item and taps its styles to show or unlock
 * them. Taps work on one selection, currentSelectHouseItemID and currentSelectStyleID, while locks
 * and choices live in the prefs. OnFirstFrame builds the lists and puts the stored styles on the
 * house; SelectAndShow then switches between house items. Tapping an unlocked style leads straight
 * to ChangeRealHouseAndStyleItem, a locked one through coins or a video to UnlockStyleItem and its
 * delayed WaitUnLock. The selection can change during that wait or a video, so both keep their own
 * house id.
 */
#include "home/home_panel.h"

#include <algorithm>

#include "ads/ad_placements.h"
#include "ads/native_ad_manger.h"
#include "ads/sdk_event.h"
#include "flow/load_scene_manager.h"
#include "home/home_manager.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "platform/anim/tween.h"
#include "platform/ui/ui_rect.h"
#include "profile/audio_manager.h"
#include "profile/data_manager.h"
#include "profile/global_date.h"
#include "profile/resources_manager.h"
#include "ui/panel_helpers.h"

// Sections: [SECTION] Declaration, [SECTION] Stored state, [SECTION] Start, [SECTION] Lists,
//           [SECTION] Taps, [SECTION] Unlocking, [SECTION] The house, [SECTION] Pop-up,
//           [SECTION] Buttons, [SECTION] Events.

namespace hoist {

namespace {

HouseDataManager& Houses() { return DataManager::m_HouseDataManager; }

/// Loads the house table on first use; the number of house items.
int HouseCount() {
    Houses().GetHouseData(0);
    return static_cast<int>(Houses().m_HouseDataDic.size());
}

// Null while there is no current engine; the readers below then fall back on 0 or -1, and the
// writers do nothing.
Prefs* Store() {
    Engine* engine = Engine::Current();
    return engine ? &engine->prefs() : nullptr;
}

/// A copy of `first` under the same parent, named for `index`, `spacing` * index from it.
GameObject* CloneWidget(Engine& engine, Transform& first, int index, Vec2 spacing) {
    // Both callers treat null like a widget without its component: they log an error and stop
    // building the list.
    GameObject* copy = engine.Instantiate(first.gameObject(), first.Parent());
    if (!copy) return nullptr;
    copy->SetName(CloneName(first.gameObject().Name(), index));
    RectTransform* from = RectTransform::Of(&first);
    RectTransform* to = RectTransform::Of(&copy->transform());
    // Offsets count from the first widget, not from the last copy: with a spacing of (200, 0),
    // index 3 lands 600 to the right of it.
    if (from && to) to->SetAnchoredPosition(from->AnchoredPosition() + spacing * static_cast<float>(index));
    return copy;
}

}  // namespace

// [SECTION] Declaration

void HomePanel::Describe(Fields<HomePanel>& f) {
    DescribeBase(f);
    f.Field("housePanelTrans", &HomePanel::housePanelTrans)
        .Field("atlas_house", &HomePanel::atlas_house)
        .Field("houseItemTrans", &HomePanel::houseItemTrans)
        .Field("houseStyleItemTrans", &HomePanel::houseStyleItemTrans)
        .Field("coinNotEnoughPopTrans", &HomePanel::coinNotEnoughPopTrans)
        .Field("text_coinAllNum", &HomePanel::text_coinAllNum)
        .Field("upTrans", &HomePanel::upTrans)
        .Field("houseItemSpacing", &HomePanel::houseItemSpacing)
        .Field("styleItemSpacing", &HomePanel::styleItemSpacing);
    // Registered under string names, the way OnClickItem_HouseItem reaches PlayCameraWatchAni on
    // another component; a caller by name depends on these strings staying as they are.
    f.Method("OnClickBtn", &HomePanel::OnClickBtn)
        .Method("HidePanelAndChangeLevelScene", &HomePanel::HidePanelAndChangeLevelScene)
        .Method("SaveCurrentRealHouseState", &HomePanel::SaveCurrentRealHouseState)
        .Method("GetCurrentRealHouseState", &HomePanel::GetCurrentRealHouseState);
}
HOIST_COMPONENT(HomePanel)

// [SECTION] Stored state

bool HomePanel::CheckIsAllUnlockedHomeAndSetState() {
    if (HouseCount() == 0) return false;  // no table: nothing can be said to be unlocked
    // A lock state of 0 means locked, and the first such style settles the answer.
    for (const auto& [houseId, house] : Houses().m_HouseDataDic)
        for (const auto& [styleId, style] : house.m_HouseStyleDataDic)
            if (GetStyleLockState(houseId, styleId) == 0) return false;
    return true;
}

// True while at least one style of this item is still locked; GetUnlockItemIndex uses it to find
// an item with something left to unlock. Lock states 1, 1, 0 give true; 1, 1, 1 give false, and so
// does an unknown id.
bool HomePanel::JudgeHouseItemIsUnlock(int houseItemId) {
    const HouseData* house = Houses().GetHouseData(houseItemId);
    if (!house) return false;
    for (const auto& [styleId, style] : house->m_HouseStyleDataDic)
        if (GetStyleLockState(houseItemId, styleId) == 0) return true;
    return false;
}

// Reads the prefs on each call, with 1 for unlocked. The value turns 1 as soon as a style is paid
// for, before its widget is updated, and OnClickDecorateItem relies on that gap.
int HomePanel::GetStyleLockState(int id, int id_samll) {
    Prefs* prefs = Store();
    return prefs ? HouseDataManager::GetStyleLockState(id, id_samll) : 0;
}

void HomePanel::SetSpecificStyleLockState(int id, int id_samll) {
    if (Prefs* prefs = Store()) prefs->SetInt(HouseDataManager::StyleLockKey(id, id_samll), 1);
}

// Stores a default, not a choice: -1 stands for nothing stored, and a value already there wins.
// With 2 stored, a call with 0 leaves the 2; SaveHouseItemSelect is the one that overwrites.
void HomePanel::SetHouseItemSpecificSelect(int id, int selectValue) {
    Prefs* prefs = Store();
    if (!prefs) return;
    const std::string key = StringManager::HouseCurrSelectKey(id);
    if (prefs->GetInt(key, -1) == -1) prefs->SetInt(key, selectValue);
}

int HomePanel::GetHouseItemSpecificSelect(int id) {
    Prefs* prefs = Store();
    return prefs ? prefs->GetInt(StringManager::HouseCurrSelectKey(id), -1) : -1;
}

void HomePanel::SaveHouseItemSelect(int id, int selectValue) {
    if (Prefs* prefs = Store()) prefs->SetInt(StringManager::HouseCurrSelectKey(id), selectValue);
}

// Writes each pair as key/value/ without escaping, so neither part may contain a slash. The pairs
// a=1 and b=2 become a/1/b/2/.
void HomePanel::SaveCurrentRealHouseState() {
    std::string text;
    for (const auto& [key, value] : realHoueItemKeyValueDic) text += key + "/" + value + "/";
    if (Prefs* prefs = Store()) prefs->SetString(std::string(StringManager::HouseSortRealState), text);
}

// Merges the stored pairs into the map: equal keys are overwritten, and entries the text does not
// mention stay.
void HomePanel::GetCurrentRealHouseState() {
    Prefs* prefs = Store();
    if (!prefs) return;
    const std::string text = prefs->GetString(std::string(StringManager::HouseSortRealState), "");
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        // The last part runs to the end of the text and is empty after a closing slash: a/1/b/2/
        // gives five parts, an empty text gives one.
        std::size_t cut = text.find('/', from);
        parts.push_back(text.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
        if (cut == std::string::npos) break;
        from = cut + 1;
    }
    // "k/v/" splits into k, v and an empty tail: an odd count of more than two parts.
    const std::size_t n = parts.size();
    // An empty text stops here with its single part, and an even count cannot come from whole
    // key/value/ pairs; the map is then left as it was.
    if (n <= 2 || n % 2 == 0) return;
    // With five parts, i takes the values 0 and 2 and reads a=1 and b=2; the bound keeps the empty
    // tail from becoming a key.
    for (std::size_t i = 0; i + 2 < n; i += 2) realHoueItemKeyValueDic[parts[i]] = parts[i + 1];
}

// [SECTION] Start

void HomePanel::OnShown() {
    // A panel shown again after being hidden listens again; the first showing subscribes on
    // its first frame.
    if (started_) {
        Subscribe();
        ShowCoins();
        StartSequence("WaitMusicController", WaitMusicController());
    }
}

Co HomePanel::WaitMusicController() {
    // The panel's audio source is shown after the panel itself: it can play from the end of
    // this frame on.
    co_await WaitEndOfFrame();
    MusicController();
}

void HomePanel::OnFirstFrame() {
    UIBase::OnFirstFrame();
    started_ = true;
    // The resting place of the lists. The Slide button moves them between this point and one below
    // it, so it has to be read before the first slide.
    if (housePanelTrans) pos_panel_init = housePanelTrans->LocalPosition();
    isPanelUp = true;
    if (HomeManager* home = HomeManager::Instance())
        bg_trans = Ref<Transform>(&home->transform());
    else
        log::Error(gameObject().Path() + ": HomePanel: no HomeManager in the scene; the house stays as it is");

    Subscribe();
    ShowCoins();
    housePanelTrans_Tem = housePanelTrans;
    if (housePanelTrans_Tem) housePanelTrans_Tem->gameObject().SetActive(true);

    // Needs bg_trans from above to find the house objects. It also reads homeSelect, which is why
    // that is cleared only further down.
    InitHouseItemData();

    NativeAdManger* ads = NativeAdManger::Instance();
    isCanPlayVedio = ads && ads->IsAdReady(AdPlacement::HouseStyle);
    // A request to open a certain item counts once; left in place, it would decide the next start
    // of the home as well.
    GlobalDate::homeSelect = -1;
    MusicController();
}

// OnFirstFrame and OnShown both come here; the flag keeps it to one Add per handler, matched by
// one Remove in Unsubscribe.
void HomePanel::Subscribe() {
    if (subscribed_) return;
    GameData::GameDataChangeEvent.Add(this, &HomePanel::HandleGameDataChangeEvent);
    GameBridge::CallBackEvent.Add(this, &HomePanel::HandleEventCallBackEvent);
    subscribed_ = true;
}

void HomePanel::Unsubscribe() {
    if (!subscribed_) return;
    GameData::GameDataChangeEvent.Remove(this, &HomePanel::HandleGameDataChangeEvent);
    GameBridge::CallBackEvent.Remove(this, &HomePanel::HandleEventCallBackEvent);
    subscribed_ = false;
}

void HomePanel::ShowCoins() {
    GameData* data = GameData::Instance();
    if (text_coinAllNum && data) text_coinAllNum->SetText(std::to_string(data->CoinAllNum()));
}

// [SECTION] Lists

void HomePanel::InitHouseItemData() {
    const int count = HouseCount();
    if (count == 0) {
        log::Error("HouseData: the house table has no rows; the home shows no house items");
        return;
    }
    InitHouseItem();

    int requested = GlobalDate::homeSelect;
    // Here -1 means no request. With five items, 0 to 4 pass, while 5 or -2 give a warning and
    // count as no request.
    if (requested != -1 && (requested < 0 || requested >= count)) {
        log::Warning("HomePanel: homeSelect " + std::to_string(requested) + " names no house item; the first one opens");
        requested = -1;
    }
    SelectAndShow(requested != -1 ? requested : currentSelectHouseItemID);

    realHoueItemDic.clear();
    if (Transform* root = bg_trans.get())
        for (int i = 0; i < root->ChildCount(); ++i) {
            Transform* child = root->GetChild(i);
            // Of two children with the same name the first is kept. RealHouseItem searches by the
            // table's kindsName, so the object names must match it exactly.
            realHoueItemDic.try_emplace(child->gameObject().Name(), Ref<Transform>(child));
        }

    // An item without a stored choice passes -1, which matches no child, so its styles are all
    // switched off. There is no smoke, because nothing was changed by the player.
    for (int id = 0; id < count; ++id) ApplyHouseStyle(id, GetHouseItemSpecificSelect(id), false);

    // Without a request the home now moves on to an item that still has a locked style; this has
    // to follow the first SelectAndShow, since the search starts from the current item.
    SelectAndShow(requested != -1 ? requested : GetUnlockItemIndex());
}

void HomePanel::InitHouseItem() {
    currentSelectHouseItemID = 0;
    if (!houseItemTrans) {
        log::Error(gameObject().Path() + ": HomePanel.houseItemTrans is not set; no house items are listed");
        return;
    }
    // Widgets are made while the list is empty. A later call with a filled list stores missing
    // defaults and resets the selection to item 0.
    const bool build = houseItemList.empty();
    const int count = static_cast<int>(Houses().m_HouseDataDic.size());
    // Ids are taken as 0 to count - 1, and houseItemList is later indexed by house id, so the
    // table has to number its rows without gaps.
    for (int id = 0; id < count; ++id) {
        const HouseData* house = Houses().GetHouseData(id);
        if (!house) continue;
        // A negative id means the item has no default style. Otherwise that style is unlocked, and
        // chosen only where no choice is stored, so the player's own pick survives the next start.
        if (house->DefaultSelectID() >= 0) {
            SetSpecificStyleLockState(id, house->DefaultSelectID());
            SetHouseItemSpecificSelect(id, house->DefaultSelectID());
        }
        if (!build) continue;
        // Item 0 uses the template widget itself, so the scene's first entry is both a list item
        // and the model for the copies.
        GameObject* widget = id == 0 ? &houseItemTrans->gameObject() : CloneWidget(engine(), *houseItemTrans, id, houseItemSpacing);
        HouseItem* item = widget ? widget->GetComponent<HouseItem>() : nullptr;
        if (!item) {
            log::Error(houseItemTrans->gameObject().Path() + ": HomePanel.houseItemTrans needs a HouseItem");
            return;
        }
        const Sprite* sprite = atlas_house.atlas ? atlas_house.atlas->GetSprite(house->KindsName()) : nullptr;
        if (!sprite) log::Warning(gameObject().Path() + ": HomePanel.atlas_house has no sprite " + house->KindsName());
        item->InitSkin(id, sprite, house->KindsName());
        item->BtnShowStateControl(false);
        houseItemList.emplace_back(item);
        if (Button* button = widget->GetComponent<Button>()) {
            Ref<HouseItem> ref(item);
            button->onClick.Add([this, ref] { if (ref) OnClickItem_HouseItem(ref.get()); }, this);
        }
    }
}

// The order matters: the first call sets currentSelectHouseItemID, and the second lists the styles
// of that id.
void HomePanel::SelectAndShow(int houseId) {
    UpdateHouseItemImageStateControl(houseId);
    ShowCurrentHouseItemStyleItems();
}

// An id outside the list lights no widget but is still stored as the selection, so the styles can
// be listed even when no item widgets were built.
void HomePanel::UpdateHouseItemImageStateControl(int i) {
    auto widget = [this](int id) -> HouseItem* {
        return id >= 0 && id < static_cast<int>(houseItemList.size()) ? houseItemList[static_cast<std::size_t>(id)].get() : nullptr;
    };
    // The old highlight goes off before the new one goes on, so choosing the item already selected
    // leaves it lit.
    if (HouseItem* previous = widget(currentSelectHouseItemID)) previous->BtnShowStateControl(false);
    currentSelectHouseItemID = i;
    if (HouseItem* now = widget(i)) now->BtnShowStateControl(true);
}

// Null for an index outside the list. Callers depend on this, since currentSelectStyleID is -1 for
// an item without a choice.
HouseStyleItem* HomePanel::StyleItem(int index) const {
    if (index < 0 || index >= static_cast<int>(houseStyleItemList.size())) return nullptr;
    return houseStyleItemList[static_cast<std::size_t>(index)].get();
}

// Reuses the style widgets across house items and makes more only when needed. Going from 3 styles
// to 5 fills three widgets again and makes two; going on to 4 hides the fifth.
void HomePanel::ShowCurrentHouseItemStyleItems() {
    const HouseData* house = Houses().GetHouseData(currentSelectHouseItemID);
    if (!house) return;
    const int m = static_cast<int>(house->m_HouseStyleDataDic.size());
    auto setUp = [&](HouseStyleItem& item, int index) {
        // The widget's index is also the style id; an id missing from the table leaves the widget
        // without a new skin.
        auto style = house->m_HouseStyleDataDic.find(index);
        if (style == house->m_HouseStyleDataDic.end()) return;
        const std::string name = house->KindsName() + "_" + std::to_string(index);
        const Sprite* sprite = atlas_house.atlas ? atlas_house.atlas->GetSprite(name) : nullptr;
        if (!sprite) log::Warning(gameObject().Path() + ": HomePanel.atlas_house has no sprite " + name);
        item.InitSkin(index, sprite, style->second.UnlockType(), style->second.Price());
    };

    const int made = static_cast<int>(houseStyleItemList.size());
    for (int i = 0; i < made; ++i) {
        HouseStyleItem* item = StyleItem(i);
        if (!item) continue;
        item->gameObject().SetActive(i < m);
        if (i < m) setUp(*item, i);
    }
    if (made < m && !houseStyleItemTrans) {
        log::Error(gameObject().Path() + ": HomePanel.houseStyleItemTrans is not set; no styles are listed");
    } else {
        for (int i = made; i < m; ++i) {
            GameObject* widget = i == 0 ? &houseStyleItemTrans->gameObject()
                                        : CloneWidget(engine(), *houseStyleItemTrans, i, styleItemSpacing);
            HouseStyleItem* item = widget ? widget->GetComponent<HouseStyleItem>() : nullptr;
            if (!item) {
                log::Error(houseStyleItemTrans->gameObject().Path() + ": HomePanel.houseStyleItemTrans needs a HouseStyleItem");
                // Stops at the first failure; the widgets made so far stay in use.
                break;
            }
            widget->SetActive(true);
            setUp(*item, i);
            houseStyleItemList.emplace_back(item);
            if (Button* button = widget->GetComponent<Button>()) {
                Ref<HouseStyleItem> ref(item);
                button->onClick.Add([this, ref] { if (ref) OnClickDecorateItem(ref.get()); }, this);
            }
        }
    }

    for (int i = 0; i < m; ++i)
        if (HouseStyleItem* item = StyleItem(i)) item->SetLockState(GetStyleLockState(currentSelectHouseItemID, i));

    currentSelectStyleID = GetHouseItemSpecificSelect(currentSelectHouseItemID);
    // Hidden widgets may lie beyond m: a stored style 4 for an item of three styles must not mark
    // the fifth widget, left over from a longer list.
    if (HouseStyleItem* selected = currentSelectStyleID < m ? StyleItem(currentSelectStyleID) : nullptr)
        selected->SetSelectState(true);
}

// Prefers the current item if it has a locked style, then another one that does, and falls back on
// the current one when nothing is locked.
int HomePanel::GetUnlockItemIndex() {
    if (JudgeHouseItemIsUnlock(currentSelectHouseItemID)) return currentSelectHouseItemID;
    for (const auto& [houseId, house] : Houses().m_HouseDataDic)
        if (houseId != currentSelectHouseItemID && JudgeHouseItemIsUnlock(houseId)) return houseId;
    return currentSelectHouseItemID;
}

// [SECTION] Taps

void HomePanel::OnClickItem_HouseItem(HouseItem* item) {
    if (!item) return;
    AudioManager::PlayButtonClick();
    item->PlayClickAni();
    const int id = item->ItemIndex();
    // A tap on the item already selected skips the rebuild but still turns the camera below.
    if (id != currentSelectHouseItemID) {
        SelectAndShow(id);
        if (item->KindsName() == "1_Role")
            if (Transform* real = RealHouseItem(id))
                for (int i = 0; i < real->ChildCount(); ++i) {
                    GameObject& style = real->GetChild(i)->gameObject();
                    // Styles that are switched off are passed over, and the break ends the search
                    // at the first one that is on.
                    if (!style.ActiveSelf()) continue;
                    // The character's look-at-the-camera animation, when it has one.
                    for (const auto& c : style.Components())
                        if (c->TypeName() == "WatchEvent") InvokeMethod(*c, "PlayCameraWatchAni", {});
                    break;
                }
    }
    // RealHouseItem may give null here, which TarCameraTrans ignores.
    if (HomeManager* home = HomeManager::Instance()) home->TarCameraTrans(RealHouseItem(id));
}

void HomePanel::OnClickDecorateItem(HouseStyleItem* item) {
    if (!item) return;
    if (HomeManager* home = HomeManager::Instance()) home->TarCameraTrans(RealHouseItem(currentSelectHouseItemID));
    item->OnPointEnter();
    AudioManager::PlayButtonClick();

    const int index = item->ItemIndex();
    // The camera has been turned by now; a style already chosen needs nothing more.
    if (index == currentSelectStyleID) return;
    if (item->IsUnlocked() == 1) {
        ChangeRealHouseAndStyleItem(index, false);
        return;
    }
    // Paid for and stored already, shown when its unlock wait ends: a second tap charges nothing.
    if (GetStyleLockState(currentSelectHouseItemID, index) == 1) return;
    // UnLockType picks the way to pay: 2 is a video, 1 is coins. With another value the tap ends
    // without an unlock.
    if (item->UnLockType() == 2) {
        if (!OnClickAdTime.TryClick()) return;
        if (!NativeAdManger::Instance()) return;
        // Remembered before the video, so either way its reward arrives it finds its style.
        storeVedioStyleId = index;
        // Another item may be selected by the time the reward comes, so the house id is kept along
        // with the style id.
        storeVedioHouseId_ = currentSelectHouseItemID;
        // This callback and CallBackEvent both end in HandleEventCallBackEvent, so the reward is
        // granted in one place.
        NativeAdManger::RequestReward(*this, AdPlacement::HouseStyle, CallBackType::Vedio_House, [](HomePanel& panel) {
            panel.HandleEventCallBackEvent(CallBackType::Vedio_House, "");
        });
        return;
    }
    if (item->UnLockType() == 1) {
        GameData* data = GameData::Instance();
        if (!data) return;
        // A balance equal to the price is enough: at a price of 300, 300 coins leave 0 and 500
        // leave 200.
        if (data->CoinAllNum() >= item->PriceNum()) {
            // Coins and the unlock go to the store together: a purchase is never half-saved.
            data->Batch([&] {
                data->SetCoinAllNum(data->CoinAllNum() - item->PriceNum());
                UnlockStyleItem(index);
            });
        } else if (item->IsCanPopCoinNotEnough()) {
            // Holds back further pop-ups for this style until WaitPlayCoinNotEnoughAni sets the
            // flag again, so quick taps do not pile them up.
            item->SetIsCanPopCoinNotEnough(false);
            StartSequence("WaitPlayCoinNotEnoughAni", WaitPlayCoinNotEnoughAni(index, item->transform().Position(), 0));
        }
    }
}

// [SECTION] Unlocking

void HomePanel::UnlockStyleItem(int unlockId) {
    // Fixed now and handed to WaitUnLock, because the selection may change before that wait ends.
    const int houseId = currentSelectHouseItemID;
    SDK_Event::Report(MissionCode::StyleUnlocked, houseId, unlockId);
    // Stored before the wait: from here on the style counts as paid for, although its widget is
    // updated later.
    SetSpecificStyleLockState(houseId, unlockId);
    StartSequence("WaitUnLock", WaitUnLock(houseId, unlockId));
}

Co HomePanel::WaitUnLock(int houseId, int unlockId) {
    co_await WaitSeconds(kUnlockDelay);
    const int count = GameData::AddStoredCount(StringManager::Unlockfurniture);
    if (PublisherSdk* sdk = PublisherSdk::Current()) sdk->SendEventLabel("Unlockfurniture", std::to_string(count));
    if (houseId != currentSelectHouseItemID) {
        // The player moved on to another house item meanwhile: its own widgets stay; the style
        // is still chosen for its house item.
        SaveHouseItemSelect(houseId, unlockId);
        ApplyHouseStyle(houseId, unlockId, true);
        co_return;
    }
    // The ids match, so the list on screen belongs to this unlock and its widget can be changed.
    if (HouseStyleItem* item = StyleItem(unlockId)) item->SetLockState(1);
    ChangeRealHouseAndStyleItem(unlockId, true);
}

// [SECTION] The house

void HomePanel::ChangeRealHouseAndStyleItem(int changeId, bool /*isUnlock*/) {
    // Works on the current house item alone, which is why WaitUnLock compares ids before calling.
    // The old style loses its mark before currentSelectStyleID is overwritten, as that index is
    // what leads to its widget.
    if (HouseStyleItem* previous = StyleItem(currentSelectStyleID)) previous->SetSelectState(false);
    currentSelectStyleID = changeId;
    if (HouseStyleItem* now = StyleItem(changeId)) now->SetSelectState(true);
    SaveHouseItemSelect(currentSelectHouseItemID, changeId);
    ApplyHouseStyle(currentSelectHouseItemID, changeId, true);
}

// Searches the map filled by InitHouseItemData, so house objects added afterwards are not found.
// Null stands for an unknown id, a missing name or an empty Ref, and callers have to expect it.
Transform* HomePanel::RealHouseItem(int id) {
    const HouseData* house = Houses().GetHouseData(id);
    if (!house) return nullptr;
    auto it = realHoueItemDic.find(house->KindsName());
    if (it == realHoueItemDic.end() || !it->second) {
        log::Error(gameObject().Path() + ": HomePanel: no house object '" + house->KindsName() + "' under HomeManager");
        return nullptr;
    }
    return it->second.get();
}

// The order of the children is the style id. Going from style 0 to 2 of three switches child 0
// off, leaves child 1 alone and switches child 2 on; an id without a child, such as -1, hides them
// all.
void HomePanel::ApplyHouseStyle(int houseId, int styleId, bool withSmoke) {
    Transform* real = RealHouseItem(houseId);
    if (!real) return;
    for (int i = 0; i < real->ChildCount(); ++i) {
        GameObject& style = real->GetChild(i)->gameObject();
        if (i != styleId) {
            if (style.ActiveSelf()) style.SetActive(false);
            continue;
        }
        // A style already on gets no new smoke, so applying the same style twice changes nothing.
        if (style.ActiveSelf()) continue;
        style.SetActive(true);
        if (!withSmoke) continue;
        GameObject* smoke = ResourcesManager::Instance().GetCommonPrefab(kSmokeTemplate);
        // A missing smoke template costs only the puff; the style itself is already on.
        if (!smoke) {
            log::Warning(std::string("资源加载错误：Prefab/common/") + kSmokeTemplate);
            continue;
        }
        for (HomePoint* point : style.GetComponentsInChildren<HomePoint>()) {
            GameObject* puff = engine().Instantiate(*smoke, &point->transform());
            // The marker is the parent, so a local position of zero puts the puff right on it.
            if (puff) puff->transform().SetLocalPosition(Vec3::Zero());
        }
    }
}

// [SECTION] Pop-up

Co HomePanel::WaitPlayCoinNotEnoughAni(int houseStyleIndex, Vec3 position, int itemType) {
    // Without a template pop stays null, yet the waits still run, so the style's pop-up flag is
    // given back at the end.
    GameObject* pop = coinNotEnoughPopTrans ? engine().Instantiate(coinNotEnoughPopTrans->gameObject(), &transform()) : nullptr;
    if (pop) {
        pop->SetActive(true);
        // Listed so that OnHidden can destroy a pop-up that is still there when the panel goes.
        cashList.emplace_back(pop);
        pop->transform().SetPosition(position);
        pop->transform().SetLocalScale(0.0f);
        tween::Scale(pop->transform(), kPopScale, kPopSeconds).SetOwner(this);
    }
    // OnHidden may destroy the pop-up during a wait, so uses after a wait go through this Ref and
    // test it first.
    Ref<GameObject> popRef(pop);
    co_await WaitSeconds(kPopShown);
    if (popRef) tween::Scale(popRef->transform(), 0.0f, kPopSeconds).SetOwner(this);
    // The shrinking takes just as long; destroying the object earlier would cut it short.
    co_await WaitSeconds(kPopSeconds);
    // The widget is looked up by index after the waits instead of being held through them; only
    // itemType 0 refers to the style list.
    if (itemType == 0)
        if (HouseStyleItem* item = StyleItem(houseStyleIndex)) item->SetIsCanPopCoinNotEnough(true);
    if (popRef) {
        std::erase_if(cashList, [&](const Ref<GameObject>& r) { return r.get() == popRef.get(); });
        engine().Destroy(popRef.get());
    }
}

// [SECTION] Buttons

void HomePanel::OnClickBtn(int btnIndex) {
    AudioManager::PlayButtonClick();
    switch (static_cast<HomeButton>(btnIndex)) {
        case HomeButton::Leave: {
            GameData* data = GameData::Instance();
            SDK_Event::Report(MissionCode::ScreenLeft, data ? data->LevelID() : 0, MissionPlace::Home);
            HidePanelAndChangeLevelScene();
            break;
        }
        case HomeButton::Slide: {
            Transform* lists = housePanelTrans.get();
            if (isPanelUp) {
                isPanelUp = false;
                if (upTrans) upTrans->SetLocalScale(Vec3{1, 1, 1});
                // Both ends of the slide are measured from pos_panel_init, not from where the
                // lists are now, so a tap in mid-slide cannot shift them for good.
                if (lists) tween::LocalMove(*lists, pos_panel_init - Vec3::Up() * kSlideDistance, kSlideSeconds).SetOwner(this);
            } else {
                isPanelUp = true;
                if (lists) tween::LocalMove(*lists, pos_panel_init, kSlideSeconds).SetOwner(this);
                // Scaling y by -1 mirrors upTrans after a slide up; the other branch turns it back
                // with 1.
                if (upTrans) upTrans->SetLocalScale(Vec3{1, -1, 1});
            }
            break;
        }
        default:
            break;
    }
}

void HomePanel::HidePanelAndChangeLevelScene() {
    GameData* data = GameData::Instance();
    if (LoadSceneManager* loader = LoadSceneManager::Instance()) {
        // Without GameData the bonus state counts as false, and the ordinary level is loaded.
        const bool bonus = data && data->CurrentIsInBonusState();
        loader->LoadSceneDirect(bonus ? loader->GetBonusLevelId_SceneIndex() : loader->GetLevelId_SceneIndex());
    } else {
        log::Error("HomePanel: no LoadSceneManager; the home cannot go back to the level");
    }
    // Reached without a loader too: the error is logged, but the state still changes and the panel
    // still hides.
    GlobalDate::gameState = GameState::MENU;
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->OpenPushView();
    gameObject().SetActive(false);
}

// Drops the subscriptions, which OnShown takes up again, and the pop-ups still listed. The game's
// music resumes only if it is paused and isCanPlayBGM, as MusicController last set it, allows
// music.
void HomePanel::OnHidden() {
    Unsubscribe();
    for (const Ref<GameObject>& pop : cashList)
        if (pop) engine().Destroy(pop.get());
    cashList.clear();
    // The lists' own music goes with the panel; the game's music carries on.
    if (AudioManager* audio = AudioManager::Instance())
        if (AudioSource* bgm = audio->BackgroundSource(); bgm && bgm->IsPaused() && isCanPlayBGM) bgm->UnPause();
}

// [SECTION] Events

void HomePanel::HandleGameDataChangeEvent(GameDataType type) {
    // Diamond is the event type that brings the coin text up to date.
    if (type == GameDataType::Diamond)
        ShowCoins();
    else if (type == GameDataType::Music)
        MusicController();
}

void HomePanel::HandleEventCallBackEvent(CallBackType type, std::string /*text*/) {
    if (type != CallBackType::Vedio_House) return;
    // Done before the check for a pending style, so a reward event with none waiting is consumed
    // as well.
    if (GameBridge* bridge = GameBridge::Instance()) bridge->ConsumeVedioBackType();
    if (storeVedioStyleId < 0) return;  // no video style pending: nothing to grant
    const int styleId = storeVedioStyleId;
    const int houseId = storeVedioHouseId_;
    // Cleared before the grant: if the same reward arrives by the second way, it finds -1 and
    // stops at the check above.
    storeVedioStyleId = -1;
    storeVedioHouseId_ = -1;
    // UnlockStyleItem works on the selected item, so the panel first goes back to the one the
    // video was for: started on item 3 and rewarded while item 1 is open, it opens item 3 again.
    if (houseId != currentSelectHouseItemID) SelectAndShow(houseId);
    UnlockStyleItem(styleId);
    GameData* data = GameData::Instance();
    SDK_Event::Report(MissionCode::VideoRewarded, data ? data->LevelID() : 0, MissionPlace::VideoUnlockHomeBtn);
}

void HomePanel::MusicController() {
    GameData* data = GameData::Instance();
    // Set before the return for a missing AudioSource, because OnHidden reads it too. Without
    // GameData, music counts as allowed.
    isCanPlayBGM = data ? data->IsCanPlayBgm() : true;
    AudioSource* own = gameObject().GetComponent<AudioSource>();
    if (!own) return;
    AudioSource* game = AudioManager::Instance() ? AudioManager::Instance()->BackgroundSource() : nullptr;
    if (isCanPlayBGM) {
        // The home has its own tune: the game's music waits while it plays.
        if (game && game->IsPlaying()) game->Pause();
        // A paused tune goes on from where it stopped; Play is left for one that is neither paused
        // nor playing.
        if (own->IsPaused())
            own->UnPause();
        else if (!own->IsPlaying())
            own->Play();
    } else {
        // Only the panel's own tune is paused here; the game's music is left in the state it has.
        own->Pause();
    }
}

}  // namespace hoist
