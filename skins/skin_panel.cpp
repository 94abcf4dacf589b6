/*
 * Runs the skin shop: it builds the item grid, previews or equips the clicked skin, sells locked
 * ones and pays out video coins. currentSkinIndex is the skin on preview, while currentClothId in
 * the profile is the equipped one; they differ while a locked skin is previewed. OnFirstFrame
 * subscribes, finds the buttons and then calls InitPanel, which needs them. A reward passes from
 * HandleEventCallBackEvent to PlayDiamondFlyAni and its flights, whose unpaid coins are counted in
 * coinsInFlight_ so that OnHidden can settle them. isCanClick holds back the item, buy and video
 * clicks during a burst.
 */
#include "skins/skin_panel.h"

#include <algorithm>

#include "ads/ad_placements.h"
#include "ads/native_ad_manger.h"
#include "ads/sdk_event.h"
#include "flow/load_scene_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "platform/anim/tween.h"
#include "platform/ui/ui_rect.h"
#include "profile/audio_manager.h"
#include "profile/data_manager.h"
#include "profile/global_date.h"
#include "skins/skin_change_manager.h"
#include "ui/ani_collection.h"
#include "ui/panel_helpers.h"

// Sections: [SECTION] Declaration, [SECTION] Start, [SECTION] Items, [SECTION] Buttons,
//           [SECTION] Buying, [SECTION] Leaving, [SECTION] Coin burst, [SECTION] Events.

namespace hoist {

// Coin burst: the jump's range (canvas units, upper bounds exclusive) and the times.
constexpr int kJumpMinX = -500, kJumpMaxX = 150;
constexpr int kJumpMinY = 0, kJumpMaxY = 400;
constexpr float kJumpSeconds = 0.4f;
// 0.4 * 0.75 + 0.2 = 0.5 s. A flight starts 0.9 s after its jump began and takes 0.2 to 0.5 s, so
// coins land about 1.1 to 1.4 s into the burst.
constexpr float kPauseSeconds = kJumpSeconds * 0.75f + 0.2f;
constexpr float kFlyMinSeconds = 0.2f, kFlyMaxSeconds = 0.5f;
constexpr float kVanishSeconds = 0.05f;
// Together 1.1 s, after which PlayDiaFlyAni hands the buttons back, about when the quickest coin
// can land.
constexpr float kCollectSoundAfter = 0.2f, kBurstTail = 0.9f;

// Video button: popped in from nothing, breathing shortly after.
constexpr float kVideoButtonScale = 1.05f, kVideoButtonPop = 0.1f, kVideoButtonBreathAfter = 0.2f;

namespace {

/// The grandparent of a label: the button a label's holder sits on.
Transform* Grandparent(const Ref<Text>& label) {
    if (!label) return nullptr;
    Transform* holder = label->transform().Parent();
    return holder ? holder->Parent() : nullptr;
}

const SkinData* SkinRow(int id) { return DataManager::m_SkinDataManager.GetSkinData(id); }

}  // namespace

// [SECTION] Declaration

void SkinPanel::Describe(Fields<SkinPanel>& f) {
    DescribeBase(f);
    f.Field("text_coinAllNum", &SkinPanel::text_coinAllNum)
        .Field("text_unlockNum", &SkinPanel::text_unlockNum)
        .Field("text_video", &SkinPanel::text_video)
        .Field("videoGetCoinNum", &SkinPanel::videoGetCoinNum)
        .Field("skinItem", &SkinPanel::skinItem)
        .Field("atlas_skin", &SkinPanel::atlas_skin)
        .Field("btnVideo", &SkinPanel::btnVideo)
        .Field("im_blue", &SkinPanel::im_blue)
        .Field("im_gray", &SkinPanel::im_gray)
        .Field("coinIconTrans", &SkinPanel::coinIconTrans)
        .Field("coinImage_BeCloned", &SkinPanel::coinImage_BeCloned)
        .Field("aniCurve", &SkinPanel::aniCurve)
        .Field("itemColumns", &SkinPanel::itemColumns)
        .Field("itemSpacing", &SkinPanel::itemSpacing);
    f.Method("OnClickBtn", &SkinPanel::OnClickBtn)
        .Method("UplockCurrent", &SkinPanel::UplockCurrent)
        .Method("HidePanelAndChangeLevelScene", &SkinPanel::HidePanelAndChangeLevelScene);
}
HOIST_COMPONENT(SkinPanel)

// [SECTION] Start

void SkinPanel::OnFirstFrame() {
    UIBase::OnFirstFrame();
    GameData::GameDataChangeEvent.Add(this, &SkinPanel::HandleGameDataChangeEvent);
    // The reward also arrives here when the host's messages grant it before the ad's own
    // callback does; the bridge lets only one of the two through.
    GameBridge::CallBackEvent.Add(this, &SkinPanel::HandleEventCallBackEvent);
    subscribed_ = true;
    // Calls the handler by hand to fill the coin counter at the start. Until InitPanel has built
    // the items, ItemOf gives null and the buy button is left alone.
    HandleGameDataChangeEvent(GameDataType::Diamond);

    if (text_video) {
        std::string label = "+";  // in steps: g++ 12 warns falsely on "+" + std::string&&
        label.append(std::to_string(videoGetCoinNum));
        text_video->SetText(label);
    }
    // btn_unlockTrans holds the video button, found from text_video, and btn_videoTrans holds the
    // buy button, found from text_unlockNum. SetBuyButtonBlue and ShowPriceOrOwned therefore work
    // on btn_videoTrans.
    btn_unlockTrans = Ref<Transform>(Grandparent(text_video));
    btn_videoTrans = Ref<Transform>(Grandparent(text_unlockNum));
    if (!btn_unlockTrans) log::Error(gameObject().Path() + ": SkinPanel.text_video needs a holder on the video button");
    if (!btn_videoTrans) log::Error(gameObject().Path() + ": SkinPanel.text_unlockNum needs a holder on the buy button");
    if (btnVideo) {
        NativeAdManger* ads = NativeAdManger::Instance();
        btnVideo->SetActive(ads && ads->IsAdReady(AdPlacement::ShopCoins));
    }
    InitPanel();
}

void SkinPanel::InitPanel() {
    GameData* data = GameData::Instance();
    if (!data) {
        log::Error(gameObject().Path() + ": SkinPanel: no profile; the shop stays empty");
        return;
    }
    currentSkinIndex = data->currentClothId;
    // The first lookup loads the skin table.
    SkinDataManager& skins = DataManager::m_SkinDataManager;
    skins.GetSkinData(0);
    const int count = static_cast<int>(skins.m_SkinDataDic.size());
    if (count == 0) {
        log::Error("SkinData: the skin table has no rows; the shop shows no items");
        return;
    }
    // A pointer to the list, not a copy: UplockCurrent later writes the bought skin through it and
    // then has the profile save.
    unlockList = &data->AnalysisClothLockData(count);

    if (!skinItem) {
        log::Error(gameObject().Path() + ": SkinPanel.skinItem is not set; the shop shows no items");
        return;
    }
    // On a repeated call the items are reused and just refreshed; cloning again would double the
    // grid and the click handlers.
    const bool build = skinItemList.empty();
    RectTransform* firstRect = RectTransform::Of(&skinItem->transform());
    const Vec2 firstPos = firstRect ? firstRect->AnchoredPosition() : Vec2{};
    // At least one column, since the loop divides by it. With 3 columns, item 4 lands in column 1
    // of row 1, one spacing right and one down from the first item.
    const int columns = std::max(1, itemColumns);
    for (int i = 0; i < count; ++i) {
        SkinItem* item = nullptr;
        if (build) {
            if (i == 0) {
                item = skinItem.get();
            } else {
                GameObject* copy = engine().Instantiate(skinItem->gameObject(), skinItem->transform().Parent());
                copy->SetName(CloneName(skinItem->gameObject().Name(), i));
                item = copy->GetComponent<SkinItem>();
                if (RectTransform* rect = RectTransform::Of(&copy->transform()))
                    rect->SetAnchoredPosition(
                        firstPos + Vec2{(i % columns) * itemSpacing.x, -static_cast<float>(i / columns) * itemSpacing.y});
            }
            // Added even when null, so that an item's place in the list stays equal to i, on which
            // ItemOf depends.
            skinItemList.emplace_back(item);
            if (Button* button = item ? item->gameObject().GetComponent<Button>() : nullptr) {
                // The handler holds a Ref and tests it, so a click after the item is gone does
                // nothing.
                Ref<SkinItem> ref(item);
                button->onClick.Add([this, ref] {
                    if (ref) OnClickSkinItem(ref.get());
                },
                                    this);
            }
        } else if (i < static_cast<int>(skinItemList.size())) {
            item = skinItemList[static_cast<std::size_t>(i)].get();
        }
        if (!item) continue;
        const SkinData* row = SkinRow(i);
        if (!row) continue;  // an id without a row leaves its item as laid out
        const int owned = i < static_cast<int>(unlockList->size()) ? (*unlockList)[static_cast<std::size_t>(i)] : 0;
        const Sprite* sprite = nullptr;
        const std::string spriteName = "skinIndex_" + std::to_string(row->PrefabName());
        if (atlas_skin.atlas) sprite = atlas_skin.atlas->GetSprite(spriteName);
        if (!sprite) log::Warning(gameObject().Path() + ": SkinPanel.atlas_skin has no sprite " + spriteName);
        item->InitItem(row->ID(), row->UnlockDiamondNum(), owned, sprite);
        // Clears what the layout or an earlier call may have left; the equipped skin gets its
        // marks after the loop.
        item->ChangeSelectState(false);
        item->ChangeRightState(false);
    }

    if (SkinItem* current = ItemOf(currentSkinIndex)) {
        current->ChangeSelectState(true);
        current->ChangeRightState(true);
    }

    if (Transform* videoButton = btn_unlockTrans.get()) {
        // Starts from nothing. The pop takes 0.1 s and the breathing waits 0.2 s, so the two do
        // not overlap.
        videoButton->SetLocalScale(0);
        if (AniCollection* ani = videoButton->gameObject().GetComponent<AniCollection>()) ani->StartScaleAni(kVideoButtonBreathAfter);
        tween::Scale(*videoButton, kVideoButtonScale, kVideoButtonPop);
    }
    SetBuyButtonBlue(false);
    ShowPriceOrOwned(false);
}

// Uses the id as a list index, which holds as long as the table's ids run from 0 without gaps. Ids
// outside the list give null, so callers must test the result.
SkinItem* SkinPanel::ItemOf(int id) const {
    if (id < 0 || id >= static_cast<int>(skinItemList.size())) return nullptr;
    return skinItemList[static_cast<std::size_t>(id)].get();
}

void SkinPanel::SetBuyButtonBlue(bool blue) {
    Image* button = btn_videoTrans ? btn_videoTrans->gameObject().GetComponent<Image>() : nullptr;
    const Ref<Image>& source = blue ? im_blue : im_gray;
    if (button && source && source->GetSprite()) button->SetSprite(source->GetSprite());
}

void SkinPanel::ShowPriceOrOwned(bool price) {
    if (text_unlockNum)
        if (Transform* holder = text_unlockNum->transform().Parent()) holder->gameObject().SetActive(price);
    // Finds the label by the child name Owned, so a child renamed in the scene is no longer
    // switched.
    if (btn_videoTrans)
        for (int i = 0; i < btn_videoTrans->ChildCount(); ++i)
            if (GameObject& child = btn_videoTrans->GetChild(i)->gameObject(); child.Name() == "Owned") child.SetActive(!price);
}

void SkinPanel::PreviewSkin(int id) {
    SkinChangeManager* stage = SkinChangeManager::Instance();
    const SkinData* row = SkinRow(id);
    // The stage takes the row's PrefabName, which need not equal the skin id.
    if (stage && row) stage->ChangeOneOption(row->PrefabName());
}

void SkinPanel::ShowCoins() {
    GameData* data = GameData::Instance();
    if (text_coinAllNum && data) text_coinAllNum->SetText(std::to_string(data->coinAllNum));
}

// [SECTION] Items

void SkinPanel::OnClickSkinItem(SkinItem* item) {
    if (!isCanClick || !item) return;
    AudioManager::PlayButtonClick();
    if (item->ItemIndex() == currentSkinIndex) return;
    item->PlayItemClickAni();
    GameData* data = GameData::Instance();
    if (!data) return;

    // Done before currentSkinIndex changes, because the index is what finds the item that loses
    // its ring.
    if (SkinItem* previewed = ItemOf(currentSkinIndex)) previewed->ChangeSelectState(false);
    if (item->IsAleadyUnLock() == 1) {
        // Likewise the old tick must go before SetCurrentClothId overwrites the id that leads to
        // it.
        if (SkinItem* equipped = ItemOf(data->currentClothId)) equipped->ChangeRightState(false);
        currentSkinIndex = item->ItemIndex();
        data->SetCurrentClothId(currentSkinIndex);
        item->ChangeSelectState(true);
        item->ChangeRightState(true);
        PreviewSkin(currentSkinIndex);
        SetBuyButtonBlue(false);
        ShowPriceOrOwned(false);
        return;
    }
    // Locked: its price on the buy button; the equipped skin stays as it is.
    if (text_unlockNum) text_unlockNum->SetText(std::to_string(item->UnlockNum()));
    ShowPriceOrOwned(true);
    SetBuyButtonBlue(data->coinAllNum >= item->UnlockNum());
    currentSkinIndex = item->ItemIndex();
    item->ChangeSelectState(true);
    PreviewSkin(currentSkinIndex);
}

// [SECTION] Buttons

void SkinPanel::OnClickBtn(int btnIndex) {
    AudioManager::PlayButtonClick();
    switch (static_cast<SkinButton>(btnIndex)) {
        // Not held back by isCanClick: leaving during a burst is allowed, and OnHidden credits the
        // coins still in flight.
        case SkinButton::Back: {
            GameData* data = GameData::Instance();
            SDK_Event::Report(MissionCode::ScreenLeft, data ? data->levelId : 0, MissionPlace::Skin);
            HidePanelAndChangeLevelScene();
            break;
        }
        case SkinButton::Buy:
            if (isCanClick) UplockCurrent();
            break;
        case SkinButton::CoinsForVideo: {
            if (!isCanClick) break;
            // Only the SDK's answer pays these coins: the request names no kind for the host.
            NativeAdManger::RequestReward(OnClickAdTime, *this, AdPlacement::ShopCoins, CallBackType::None,
                                          [](SkinPanel& panel) {
                                              panel.HandleEventCallBackEvent(CallBackType::VedioSkinGetCoin, "");
                                          });
            break;
        }
        default:
            break;
    }
}

// [SECTION] Buying

void SkinPanel::UplockCurrent() {
    GameData* data = GameData::Instance();
    SkinItem* item = ItemOf(currentSkinIndex);
    if (!data || !item || !unlockList) return;
    const int price = item->UnlockNum();
    if (item->IsAleadyUnLock() == 1) return;
    // The button's colour is display only and a grey one still leads here, so the price is checked
    // again.
    if (data->coinAllNum < price) {
        // A refused press says why, as the home does.
        if (NativeAdManger* ads = NativeAdManger::Instance()) ads->PopTip(kCoinNotEnoughTip);
        return;
    }

    const int id = item->ItemIndex();
    // Coins, ownership and selection go to the store together: a purchase is never half-saved.
    data->Batch([&] {
        if (SkinItem* equipped = ItemOf(data->currentClothId)) equipped->ChangeRightState(false);
        data->SetCurrentClothId(id);
        // Grows a list too short for this id: with 4 entries and id 5 it becomes 6 long, entry 4
        // stays 0 and entry 5 is set to 1.
        if (id >= static_cast<int>(unlockList->size())) unlockList->resize(static_cast<std::size_t>(id) + 1, 0);
        (*unlockList)[static_cast<std::size_t>(id)] = 1;
        data->SaveClothLockListData();
        data->AddCoinAllNum(-price);
    });
    item->ChangeUnlCokeState();
    SDK_Event::Report(MissionCode::SkinBought, id, MissionPlace::None);
    item->ChangeRightState(true);

    GameData::AddStoredCount(StringManager::Unlockskin);
    if (PublisherSdk* sdk = PublisherSdk::Current()) sdk->SendEventLabel("Unlockskin", std::to_string(id));

    if (SkinChangeManager* stage = SkinChangeManager::Instance()) stage->PlaySuccessEffect();
    // Set after the purchase, so the button ends grey whatever a refresh during the coin change
    // has made of it.
    SetBuyButtonBlue(false);
    ShowPriceOrOwned(false);
}

// [SECTION] Leaving

void SkinPanel::HidePanelAndChangeLevelScene() {
    GameData* data = GameData::Instance();
    LoadSceneManager* loader = LoadSceneManager::Instance();
    if (loader) {
        const bool bonus = data && data->currentIsInBonusState;
        loader->LoadSceneDirect(bonus ? loader->GetBonusLevelId_SceneIndex() : loader->GetLevelId_SceneIndex());
    } else {
        log::Error("SkinPanel: no LoadSceneManager; the shop cannot go back to the level");
    }
    GlobalDate::gameState = GameState::MENU;
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->OpenPushView();
    // Kept for the end, as hiding brings on OnHidden, which unsubscribes and settles the coins.
    gameObject().SetActive(false);
}

void SkinPanel::OnHidden() {
    // Unsubscribed before the coins are credited, so the resulting data change no longer calls
    // this panel.
    if (subscribed_) {
        GameData::GameDataChangeEvent.Remove(this, &SkinPanel::HandleGameDataChangeEvent);
        GameBridge::CallBackEvent.Remove(this, &SkinPanel::HandleEventCallBackEvent);
        subscribed_ = false;
    }
    // Hiding stops the coins' flights; what they carried is the player's all the same.
    CreditCoinsInFlight();
}

// [SECTION] Coin burst

void SkinPanel::PlayDiamondFlyAni(int num, Image* beClonedCoin) {
    getDiaNum = std::max(0, num);
    if (!gameObject().ActiveInHierarchy()) {
        // A reward that arrives after the shop was left: no flight, the coins all the same.
        if (GameData* data = GameData::Instance()) data->AddCoinAllNum(getDiaNum);
        isCanClick = true;
        return;
    }
    PlaySound(SoundEffects::CoinExplore);
    StartSequence("PlayDiaFlyAni", PlayDiaFlyAni(Ref<Image>(beClonedCoin)));
}

Co SkinPanel::PlayDiaFlyAni(Ref<Image> beClonedCoin) {
    const int num = getDiaNum;
    if (Image* proto = beClonedCoin.get()) {
        Transform* parent = proto->transform().Parent();
        // Whole-number split: if kRegularCoins were 10, an amount of 57 would give ten shares of 5
        // and a last one of 7. The shares add up to num provided kBurstCoins is kRegularCoins + 1.
        const int regular = num / kRegularCoins;
        const int rest = num - kRegularCoins * regular;
        Random& random = engine().random();
        for (int i = 0; i < kBurstCoins; ++i) {
            GameObject* coin = engine().Instantiate(proto->gameObject(), parent);
            coin->SetActive(true);
            const int share = i < kRegularCoins ? regular : rest;
            // A remainder of 0 needs no coin. Regular coins fly even with a share of 0, as when
            // num is below kRegularCoins, and the last one then carries everything.
            if (i == kRegularCoins && share <= 0) {
                engine().Destroy(coin);
                continue;
            }
            const Vec3 local = coin->transform().LocalPosition();
            // The jump is relative to where the copy lies, in its parent's space, which is why
            // FlyOneCoin uses LocalMove for it.
            const Vec3 jumpTo = local + Vec3{static_cast<float>(random.Range(kJumpMinX, kJumpMaxX)),
                                             static_cast<float>(random.Range(kJumpMinY, kJumpMaxY)), 0};
            const float flySeconds = random.Range(kFlyMinSeconds, kFlyMaxSeconds);
            // Counted before the flight starts, so a hide at any later moment finds the share.
            coinsInFlight_ += share;
            // The flights run side by side under the burst's own name, so one StopSequence call
            // ends them all.
            StartSequence("PlayDiaFlyAni", FlyOneCoin(Ref<Transform>(&coin->transform()), share, jumpTo, flySeconds));
        }
    } else {
        // No picture to fly: the coins go straight to the counter.
        if (GameData* data = GameData::Instance()) data->AddCoinAllNum(num);
    }
    co_await WaitSeconds(kCollectSoundAfter);
    PlaySound(SoundEffects::CoinCollect);
    co_await WaitSeconds(kBurstTail);

    isCanClick = true;
    if (text_video)
        if (Transform* holder = text_video->transform().Parent()) holder->gameObject().SetActive(true);
    GameData* data = GameData::Instance();
    SkinItem* previewed = ItemOf(currentSkinIndex);
    // Coins may still be landing now; for those, RefreshBuyButton does the same check on the data
    // change.
    if (data && previewed && previewed->IsAleadyUnLock() != 1 && data->coinAllNum >= previewed->UnlockNum())
        SetBuyButtonBlue(true);
}

// Moves one coin and pays its share on landing. The payment does not depend on the coin object: if
// that has gone, the waits still run and the share is still credited.
Co SkinPanel::FlyOneCoin(Ref<Transform> coin, int share, Vec3 jumpTo, float flySeconds) {
    if (coin) {
        Tween jump = tween::LocalMove(*coin, jumpTo, kJumpSeconds);
        if (!aniCurve.Empty()) jump.SetEase(aniCurve);
    }
    co_await WaitSeconds(kJumpSeconds + kPauseSeconds);
    if (coin) {
        // World position, because the counter's icon may have another parent. Without an icon the
        // coin stays in place for the flight time and is paid as usual.
        Vec3 target = coinIconTrans ? coinIconTrans->Position() : coin->Position();
        Tween fly = tween::Move(*coin, target, flySeconds);
        if (!aniCurve.Empty()) fly.SetEase(aniCurve);
    }
    co_await WaitSeconds(flySeconds);
    // Taken off before AddCoinAllNum, in case a listener hides the panel; the other way round,
    // CreditCoinsInFlight would pay this share a second time.
    coinsInFlight_ -= share;
    if (GameData* data = GameData::Instance()) data->AddCoinAllNum(share);
    co_await WaitSeconds(kVanishSeconds);
    if (coin) engine().Destroy(&coin->gameObject());
}

// Pays at once what the flights still carry: with three shares of 10 and one landed, 20.
void SkinPanel::CreditCoinsInFlight() {
    if (coinsInFlight_ <= 0) return;
    const int owed = coinsInFlight_;
    coinsInFlight_ = 0;
    // Stopped before the payment, since a flight left running would pay its share again.
    StopSequence("PlayDiaFlyAni");
    if (GameData* data = GameData::Instance()) data->AddCoinAllNum(owed);
    isCanClick = true;
}

// [SECTION] Events

void SkinPanel::HandleGameDataChangeEvent(GameDataType type) {
    if (type != GameDataType::Diamond) return;
    ShowCoins();
    // The video's coins land after the burst has handed the buttons back; the buy button follows
    // them, so a skin that has become affordable shows it.
    if (isCanClick) RefreshBuyButton();
}

void SkinPanel::RefreshBuyButton() {
    GameData* data = GameData::Instance();
    SkinItem* previewed = ItemOf(currentSkinIndex);
    if (data && previewed && previewed->IsAleadyUnLock() != 1) SetBuyButtonBlue(data->coinAllNum >= previewed->UnlockNum());
}

// Reached from two sides, the video request's own callback and GameBridge::CallBackEvent, both
// with the same type.
void SkinPanel::HandleEventCallBackEvent(CallBackType type, std::string /*text*/) {
    if (type != CallBackType::VedioSkinGetCoin) return;
    // Used up here, so no later message of the same video pays again.
    if (GameBridge* bridge = GameBridge::Instance()) bridge->ConsumeVedioBackType();
    // Given back when the burst ends, when the panel is hidden with coins in flight, or at once if
    // it is already inactive.
    isCanClick = false;
    PlayDiamondFlyAni(videoGetCoinNum, coinImage_BeCloned.get());
}

}  // namespace hoist
