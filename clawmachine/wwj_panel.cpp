/*
 * Runs the claw machine's screen: it spends plays, pays out the caught ball and leaves the scene
 * when no play is left. Pay raises the option floor, after which the machine works on its own
 * until its Success event opens the reward window; claiming the prize then leads back to the pay
 * button, to a one-time offer of extra plays, or out. playing_ covers the time from Pay to
 * Success, and prizeOpen_ the time from Success until a button claims the prize. Each claim clears
 * prizeOpen_ before it pays, which keeps one prize from being paid twice.
 */
#include "clawmachine/wwj_panel.h"

#include <algorithm>

#include "ads/ad_placements.h"
#include "ads/native_ad_manger.h"
#include "ads/sdk_event.h"
#include "flow/load_scene_manager.h"
#include "home/unlock_home_panel.h"
#include "level/option_floor.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "platform/anim/tween.h"
#include "profile/audio_manager.h"
#include "profile/data_manager.h"
#include "profile/my_tool.h"
#include "ui/ani_collection.h"
#include "ui/panel_helpers.h"

// Sections: [SECTION] Description, [SECTION] Showing, [SECTION] Buttons, [SECTION] Rewards,
//           [SECTION] Prize, [SECTION] Coin burst, [SECTION] Leaving.

namespace hoist {

namespace {

void ScaleTo(Transform* t, float s, float seconds, const Component* owner) {
    if (t) tween::Scale(*t, s, seconds).SetOwner(owner);
}

/// The breathing helper on a button, if it has one.
AniCollection* Breathing(Transform* t) { return t ? t->gameObject().GetComponent<AniCollection>() : nullptr; }

// The report carries the current level's id, so without GameData nothing is sent.
void ReportMission(int kind, int place) {
    if (GameData* data = GameData::Instance()) SDK_Event::Report(kind, data->levelId, place);
}

}  // namespace

// [SECTION] Description

void WWJPanel::Describe(Fields<WWJPanel>& f) {
    DescribeBase(f);
    f.Field("coinBgTrans", &WWJPanel::coinBgTrans)
        .Field("image_skinIcon", &WWJPanel::image_skinIcon)
        .Field("image_ball", &WWJPanel::image_ball)
        .Field("trans_btn_payCoin", &WWJPanel::trans_btn_payCoin)
        .Field("trans_btn_getCoin2", &WWJPanel::trans_btn_getCoin2)
        .Field("trans_btn_getCoin2_lost", &WWJPanel::trans_btn_getCoin2_lost)
        .Field("trans_btn_coinAni", &WWJPanel::trans_btn_coinAni)
        .Field("trans_getCoinContainer", &WWJPanel::trans_getCoinContainer)
        .Field("trans_getSkinContainer", &WWJPanel::trans_getSkinContainer)
        .Field("trans_noThanksCoin", &WWJPanel::trans_noThanksCoin)
        .Field("btn_back", &WWJPanel::btn_back)
        .Field("atals_skin", &WWJPanel::atals_skin)
        .Field("getCoinNum_max", &WWJPanel::getCoinNum_max)
        .Field("coinAllNumText", &WWJPanel::coinAllNumText)
        .Field("coinIconTrans", &WWJPanel::coinIconTrans)
        .Field("coinImage_BeCloned", &WWJPanel::coinImage_BeCloned)
        .Field("aniCurve", &WWJPanel::aniCurve);
    f.Method("OnClickBtn", &WWJPanel::OnClickBtn).Method("ChangeScene", &WWJPanel::ChangeScene);
}
HOIST_COMPONENT(WWJPanel)

// [SECTION] Showing

const Sprite* WWJPanel::AtlasSprite(const std::string& name) const {
    const Sprite* sprite = atals_skin.atlas ? atals_skin.atlas->GetSprite(name) : nullptr;
    if (!sprite) log::Warning("资源加载错误：" + name);
    return sprite;
}

// Both prize containers share one parent, the window itself. It is found through whichever
// container is assigned, the coin one first.
Transform* WWJPanel::RewardWindow() const {
    if (trans_getCoinContainer) return trans_getCoinContainer->Parent();
    return trans_getSkinContainer ? trans_getSkinContainer->Parent() : nullptr;
}

void WWJPanel::OnFirstFrame() {
    UIBase::OnFirstFrame();
    CoinNumController(num_canPay);
    // Drops the floor at once, without a tween, so that it is down until Pay raises it.
    if (WWJManager* m = WWJManager::Instance()) m->UpDownOptionFloor(false, false, m->OptionFloorTrans());

    // The skin to win is picked once per visit. A negative index means that there is none, and a
    // skin without a data row is turned into -1 below, so later code needs just the one test for
    // below zero.
    currSkin_needToBeUnlocked = MyTool::GetRanSkinIndex(false);
    const SkinData* skin = currSkin_needToBeUnlocked >= 0
                               ? DataManager::m_SkinDataManager.GetSkinData(currSkin_needToBeUnlocked)
                               : nullptr;
    if (currSkin_needToBeUnlocked >= 0 && !skin) {
        log::Warning("数据有误 skin " + std::to_string(currSkin_needToBeUnlocked) + " has no skin row");
        currSkin_needToBeUnlocked = -1;
    }
    if (!skin) {
        SetActive(image_skinIcon ? &image_skinIcon->transform() : nullptr, false);
        SetActive(image_ball ? &image_ball->transform() : nullptr, true);
    } else {
        SetActive(image_skinIcon ? &image_skinIcon->transform() : nullptr, true);
        SetActive(image_ball ? &image_ball->transform() : nullptr, false);
        if (Image* icon = image_skinIcon.get()) {
            if (const Sprite* s = AtlasSprite("skinIndex_" + std::to_string(skin->prefabName))) icon->SetSprite(s);
            icon->SetNativeSize();
        }
    }
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->OpenBanner();

    // The button stays active but has no size until WaitShowPanbel pops it up 0.3 s later.
    SetScale(trans_btn_payCoin.get(), 0);
    StartSequence("WaitShowPanbel", WaitShowPanbel());

    Subscribe(true);
    // Called by hand because no change event has come yet and the coin total would otherwise keep
    // the scene's placeholder text.
    HandleGameDataChangeEvent(GameDataType::Diamond);
    GameData* data = GameData::Instance();
    isCanPlayBGM = data ? data->isCanPlayBgm : true;
    if (auto* music = gameObject().GetComponent<AudioSource>()) {
        if (isCanPlayBGM)
            music->Play();
        else
            music->Pause();
    }
}

void WWJPanel::OnFrame() { ShowBackState(); }

void WWJPanel::ShowBackState() {
    Button* back = btn_back.get();
    if (!back) return;
    const bool live = CanLeave();
    // This runs every frame, so the button and its colour are touched only when the answer
    // changes.
    if (back->Interactable() == live) return;
    back->SetInteractable(live);
    // Greyed out while it takes no taps.
    if (Image* image = back->gameObject().GetComponent<Image>()) image->SetColor({1, 1, 1, live ? 1.0f : 0.35f});
}

Co WWJPanel::WaitShowPanbel() {
    co_await WaitSeconds(0.3);
    ScaleTo(trans_btn_payCoin.get(), 1, 0.2f, this);
}

void WWJPanel::Subscribe(bool on) {
    // The flag makes repeated calls harmless: handlers are not added twice, nor removed when they
    // were never added.
    if (on == subscribed_) return;
    subscribed_ = on;
    if (on) {
        WWJManager::GameStateChangeEvent.Add(this, &WWJPanel::HandGameStateChangeEvent);
        GameBridge::CallBackEvent.Add(this, &WWJPanel::HandleEventCallBackEvent);
        GameData::GameDataChangeEvent.Add(this, &WWJPanel::HandleGameDataChangeEvent);
    } else {
        WWJManager::GameStateChangeEvent.Remove(this, &WWJPanel::HandGameStateChangeEvent);
        GameBridge::CallBackEvent.Remove(this, &WWJPanel::HandleEventCallBackEvent);
        GameData::GameDataChangeEvent.Remove(this, &WWJPanel::HandleGameDataChangeEvent);
    }
}

void WWJPanel::OnHidden() { Subscribe(false); }

void WWJPanel::HandleGameDataChangeEvent(GameDataType type) {
    if (type != GameDataType::Diamond) return;
    GameData* data = GameData::Instance();
    if (Text* text = coinAllNumText.get(); text && data) text->SetText(std::to_string(data->coinAllNum));
}

void WWJPanel::CoinNumController(int index) {
    if (!coinBgTrans) return;
    // Child i stands for i plays left, for 0 to 2; any other count hides all three.
    for (int i = 0; i < 3; ++i) SetActive(coinBgTrans->GetChild(i), i == index);
}

void WWJPanel::ShowPayButton(float delay) {
    if (Transform* pay = trans_btn_payCoin.get()) tween::Scale(*pay, 1, 0.2f).SetDelay(delay).SetOwner(this);
}

// [SECTION] Buttons

void WWJPanel::OnClickBtn(int btnIndex) {
    AudioManager::PlayButtonClick();
    WWJManager* machine = WWJManager::Instance();
    switch (static_cast<WWJButton>(btnIndex)) {
        case WWJButton::Pay: {
            // A play needs one left, and no play or prize under way.
            if (num_canPay <= 0 || playing_ || prizeOpen_) {
                log::Info("WWJPanel: no play to spend now");
                return;
            }
            // Cleared when Success arrives and not on a miss, so one paid play lasts until a ball
            // is caught.
            playing_ = true;
            --num_canPay;
            CoinNumController(num_canPay);
            SetActive(trans_btn_coinAni.get(), true);
            ScaleTo(trans_btn_payCoin.get(), 0, 0.2f, this);
            // Raising the floor also puts the machine into OptionFloor, the one state in which its
            // put-down button works.
            if (machine) machine->UpDownOptionFloor(true, true, machine->OptionFloorTrans());
            StartSequence("WaitHideCoinAni", WaitHideCoinAni());
            PlaySound(SoundEffects::PayCoin);
            break;
        }
        case WWJButton::TwoMorePlays:
            // The offer holds once per visit. GrantTwoPlays tests the same flag again, because the
            // grant can reach it through this request's callback as well as through the bridge
            // event.
            if (isAleasyGetNewCoin) return;
            NativeAdManger::RequestReward(OnClickAdTime, *this, AdPlacement::ClawPlays, CallBackType::VedioWWJGetPayNum,
                                          [](WWJPanel& panel) { panel.GrantTwoPlays(); });
            break;
        case WWJButton::DeclineOffer:
            MyTool::ModifySkinRanIndex();
            ChangeScene();
            break;
        case WWJButton::CollectCoins:
            if (!prizeOpen_) return;
            // Cleared before the coins fly, so a second tap during the burst finds no prize to
            // pay.
            prizeOpen_ = false;
            PlayDiamondFlyAni(currentGetCoinNum, coinImage_BeCloned.get());
            break;
        case WWJButton::CollectSkin: {  // no video
            if (!prizeOpen_) return;
            GameBridge* bridge = GameBridge::Instance();
            if (bridge) bridge->SetVedioBackType(CallBackType::VedioWWJGetSkin);
            // The grant runs here and now, through the same handler that the bridge event uses.
            // The callback type is set before the call and consumed right after it.
            HandleEventCallBackEvent(CallBackType::VedioWWJGetSkin, "");
            if (bridge) bridge->ConsumeVedioBackType();
            ReportMission(MissionCode::VideoAsked, MissionPlace::WWJ_getSkin);
            break;
        }
        case WWJButton::GiveUpSkin:
            if (!prizeOpen_) return;
            prizeOpen_ = false;
            MyTool::ModifySkinRanIndex();
            if (NativeAdManger* ads = NativeAdManger::Instance()) ads->CloseNativeAd();
            SetActive(RewardWindow(), false);
            // With a play left the visit goes on from the pay button; otherwise giving up the skin
            // ends it.
            if (num_canPay <= 0)
                ChangeScene();
            else
                ShowPayButton();
            break;
        case WWJButton::DoubleCoins:
            if (!prizeOpen_) return;
            // prizeOpen_ stays set while the video runs, so the plain collect button still works
            // and whichever claim comes first wins.
            NativeAdManger::RequestReward(OnClickAdTime, *this, AdPlacement::ClawDoubleCoins, CallBackType::None,
                                          [](WWJPanel& panel) {
                                              // The prize may have been collected plainly while the video ran.
                                              if (!panel.prizeOpen_) return;
                                              panel.prizeOpen_ = false;
                                              ScaleTo(panel.trans_getCoin.get(), 0, 0.2f, &panel);
                                              // currentGetCoinNum itself stays as it was and the
                                              // doubling happens here: a prize of 600 sends out
                                              // 1200.
                                              panel.PlayDiamondFlyAni(2 * panel.currentGetCoinNum,
                                                                      panel.coinImage_BeCloned.get());
                                          });
            break;
        case WWJButton::Back:
            if (!CanLeave()) {
                log::Info("WWJPanel: a play or a prize is under way; the back button waits");
                return;
            }
            ChangeScene();
            break;
        default:
            log::Warning("WWJPanel: unknown button " + std::to_string(btnIndex));
            break;
    }
}

Co WWJPanel::WaitHideCoinAni() {
    co_await WaitSeconds(1);
    SetActive(trans_btn_coinAni.get(), false);
}

// [SECTION] Rewards

void WWJPanel::HandleEventCallBackEvent(CallBackType type, std::string /*info*/) {
    switch (type) {
        case CallBackType::VedioWWJGetPayNum:
            ReportMission(MissionCode::VideoRewarded, MissionPlace::WWJ_getPayNum);
            GrantTwoPlays();
            break;
        case CallBackType::VedioWWJGetSkin:
            GrantSkin();
            break;
        default:
            break;  // VedioPlayFailed, VedioClosed and the others change nothing here
    }
}

void WWJPanel::GrantTwoPlays() {
    // Once per visit, however many times the video reports back.
    if (isAleasyGetNewCoin) {
        log::Warning("WWJPanel: the extra plays were already granted in this visit");
        return;
    }
    // The breathing helper animates the button's scale too, so it is switched off before the
    // shrink tween starts.
    if (AniCollection* ani = Breathing(trans_btn_getCoin2.get())) ani->SetEnabled(false);
    ScaleTo(trans_btn_getCoin2.get(), 0, 0.1f, this);
    SetActive(trans_btn_getCoin2_lost.get(), false);
    isAleasyGetNewCoin = true;
    num_canPay += kPlaysForVideo;
    CoinNumController(num_canPay);
    // The delay equals the 0.1 s in which the offer shrinks, so the pay button grows only after
    // the offer has gone.
    ShowPayButton(0.1f);
}

void WWJPanel::GrantSkin() {
    // One skin per gift box: the prize must be on show and still open.
    if (!prizeOpen_ || currSkin_needToBeUnlocked < 0) {
        log::Warning("WWJPanel: no skin prize to grant");
        return;
    }
    // Cleared first, so a second report for the same prize stops at the test above.
    prizeOpen_ = false;
    ReportMission(MissionCode::VideoRewarded, MissionPlace::WWJ_getSkin);
    if (AniCollection* ani = Breathing(btn_collectSkin_withVideo.get())) ani->SetEnabled(false);
    ScaleTo(btn_collectSkin_withVideo.get(), 0, 0.1f, this);
    SetActive(trans_collectSkin_giveUp.get(), false);
    StartSequence("WaitShowLastGetSkinProcess", WaitShowLastGetSkinProcess());
    MyTool::TellGameDataSkinId(currSkin_needToBeUnlocked);
    GameData::AddStoredCount(StringManager::Unlockskin);
    if (PublisherSdk* sdk = PublisherSdk::Current())
        sdk->SendEventLabel("Unlockskin", std::to_string(currSkin_needToBeUnlocked));
    if (GameData* data = GameData::Instance()) data->isUnLockSkinByWWJ = true;
}

// Celebrates the new skin, then either leaves or makes the panel ready for the next play. Unlike
// the end of a coin prize, this path makes no offer of extra plays: with none left it goes
// straight out.
Co WWJPanel::WaitShowLastGetSkinProcess() {
    co_await WaitSeconds(0.2);
    PlaySound(SoundEffects::SuccessDlower);
    ScaleTo(Child(trans_getSkinContainer.get(), 0), 1, 0.5f, this);
    // Swapping in the spare floor takes about 0.5 s, which fits into the 1.5 s wait below, so the
    // new floor is in place before the pay button returns.
    if (WWJManager* m = WWJManager::Instance()) m->changeSkin(true);
    co_await WaitSeconds(1.5);
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->CloseNativeAd();
    if (num_canPay <= 0) {
        ChangeScene();
        co_return;
    }
    SetActive(RewardWindow(), false);
    ShowPayButton();
    co_await WaitSeconds(0.2);
    // The teaser picture changes from the skin, now won, to a ball. The icon shrinks for 0.15 s
    // and the wait below is just as long, so the two do not overlap.
    ScaleTo(image_skinIcon ? &image_skinIcon->transform() : nullptr, 0, 0.15f, this);
    co_await WaitSeconds(0.15);
    if (Image* ball = image_ball.get()) {
        ball->gameObject().SetActive(true);
        ball->transform().SetLocalScale(0.0f);
        ScaleTo(&ball->transform(), 0.8f, 0.15f, this);
    }
}

// [SECTION] Prize

void WWJPanel::HandGameStateChangeEvent(StateType state) {
    // The other states need nothing from the panel; after a miss the machine returns to
    // OptionFloor by itself and the play simply continues.
    if (state != StateType::Success) return;
    playing_ = false;
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->OpenNativeAd();
    WWJManager* machine = WWJManager::Instance();
    int index = machine ? machine->GetBallType() : -1;
    if (index == 100 && currSkin_needToBeUnlocked < 0) {
        // A gift box with no skin left to win pays as a common ball.
        log::Warning("WWJPanel: a gift box was caught but no skin is left to win; paying coins");
        index = -1;
    }
    // Set before either sequence starts, because the buttons they reveal do nothing while it is
    // false.
    prizeOpen_ = true;
    if (index == 100) {
        StartSequence("WaitShowOverProcess_Skin", WaitShowOverProcess_Skin());
        return;
    }
    // A perfect ball pays the fixed maximum, other balls 400, 600 or 800. The amount is drawn once
    // here, so the text on the plate and both collect buttons agree on it.
    currentGetCoinNum = index == 0 ? getCoinNum_max : 200 * engine().random().RangeInclusive(2, 4);
    StartSequence("WaitShowOverProcess_Ball", WaitShowOverProcess_Ball(index));
}

// Reveals a coin prize in steps. The container's children are used by position: 0 is the picture,
// 1 the plate, whose own child 1 is the amount, and 2 the button that doubles the coins.
// Everything is scaled to zero before the first wait, so nothing of an earlier prize flashes up.
Co WWJPanel::WaitShowOverProcess_Ball(int ballIndex) {
    Transform* coins = trans_getCoinContainer.get();
    SetActive(coins, true);
    SetActive(RewardWindow(), true);
    SetActive(trans_getSkinContainer.get(), false);
    Transform* picture = Child(coins, 0);
    Transform* plate = Child(coins, 1);
    SetScale(picture, 0);
    SetScale(trans_noThanksCoin.get(), 0);
    NativeAdManger* ads = NativeAdManger::Instance();
    trans_getCoin = Child(coins, 2);
    // Whether doubling is offered is settled at this moment: a video that becomes ready later does
    // not bring the button back for this prize.
    SetActive(trans_getCoin.get(), ads && ads->IsAdReady(AdPlacement::ClawDoubleCoins));
    // The doubling button starts to grow after about 0.6 s and this one after 2 s, so for a while
    // doubling is the one choice on show.
    if (Transform* noThanks = trans_noThanksCoin.get())
        tween::Scale(*noThanks, 1, 0.1f).SetDelay(2).SetEase(Ease::OutBack).SetUpdate(true).SetOwner(this);
    SetScale(plate, 0);
    SetScale(trans_getCoin.get(), 0);
    co_await WaitSeconds(0.1);

    if (Image* image = picture ? picture->gameObject().GetComponent<Image>() : nullptr) {
        // The name comes from GetBallType's index, so a red ball, index 1, shows "ball_1".
        if (const Sprite* s = AtlasSprite("ball_" + std::to_string(ballIndex))) image->SetSprite(s);
        image->SetNativeSize();
    }
    co_await WaitSeconds(0.1);
    ScaleTo(picture, 1, 0.2f, this);
    co_await WaitSeconds(0.2);
    if (Text* amount = Child(plate, 1) ? Child(plate, 1)->gameObject().GetComponent<Text>() : nullptr)
        amount->SetText("+" + std::to_string(currentGetCoinNum));
    ScaleTo(plate, 1, 0.2f, this);
    co_await WaitSeconds(0.2);
    ScaleTo(trans_getCoin.get(), 1, 0.2f, this);
}

// Reveals a skin prize; the container's children are the picture (0), the collect button (1) and
// the give-up button (2). The two buttons are kept in members because GrantSkin shrinks the one
// and hides the other later.
Co WWJPanel::WaitShowOverProcess_Skin() {
    Transform* skins = trans_getSkinContainer.get();
    SetActive(RewardWindow(), true);
    SetActive(skins, true);
    SetActive(trans_getCoinContainer.get(), false);
    Transform* picture = Child(skins, 0);
    SetScale(picture, 0);
    btn_collectSkin_withVideo = Child(skins, 1);
    trans_collectSkin_giveUp = Child(skins, 2);
    if (AniCollection* ani = Breathing(btn_collectSkin_withVideo.get())) ani->SetEnabled(false);
    SetScale(btn_collectSkin_withVideo.get(), 0);
    SetScale(trans_collectSkin_giveUp.get(), 0);
    // GrantSkin deactivates this button, so it has to be switched on again in case a second gift
    // box is caught in the same visit.
    SetActive(trans_collectSkin_giveUp.get(), true);
    co_await WaitSeconds(0.1);

    const SkinData* skin = DataManager::m_SkinDataManager.GetSkinData(currSkin_needToBeUnlocked);
    if (Image* image = picture ? picture->gameObject().GetComponent<Image>() : nullptr; image && skin) {
        const std::string number = std::to_string(skin->prefabName);
        // Looked up directly and not through AtlasSprite, so a missing big picture logs no warning
        // as long as the small one exists.
        const Sprite* s = atals_skin.atlas ? atals_skin.atlas->GetSprite("skinIndex_big_" + number) : nullptr;
        if (!s) s = AtlasSprite("skinIndex_" + number);  // the small picture stands in
        if (s) image->SetSprite(s);
        image->SetNativeSize();
    }
    co_await WaitSeconds(0.1);
    ScaleTo(picture, 0.7f, 0.2f, this);
    co_await WaitSeconds(0.2);
    ScaleTo(btn_collectSkin_withVideo.get(), 1.05f, 0.2f, this);
    if (AniCollection* ani = Breathing(btn_collectSkin_withVideo.get())) {
        ani->SetEnabled(true);
        ani->StartScaleAni(0.2f);
    }
    // Giving up becomes possible about 2.6 s after the window opens, well after the collect button
    // has appeared.
    co_await WaitSeconds(2.2);
    ScaleTo(trans_collectSkin_giveUp.get(), 1, 0.2f, this);
}

// [SECTION] Coin burst

void WWJPanel::PlayDiamondFlyAni(int num, Image* beClonedCoin) {
    // A negative amount becomes zero, so a burst can never take coins away.
    getDiaNum = std::max(0, num);
    diaFlyDestination = coinIconTrans;
    PlaySound(SoundEffects::CoinExplore);
    burst_.Play(*this, getDiaNum, beClonedCoin, diaFlyDestination.get(), aniCurve);
    StartSequence("PlayDiaFlyAni", PlayDiaFlyAni());
}

// Gives the coins 1.7 s to fly before the reward window closes, then decides how the visit goes
// on.
Co WWJPanel::PlayDiaFlyAni() {
    co_await WaitSeconds(0.2);
    PlaySound(SoundEffects::CoinCollect);
    co_await WaitSeconds(1.5);
    if (NativeAdManger* ads = NativeAdManger::Instance()) ads->CloseNativeAd();
    SetActive(RewardWindow(), false);
    NativeAdManger* ads = NativeAdManger::Instance();
    // A remaining play always comes first. With none left, the extra plays are offered if they
    // have not been granted in this visit and a video is ready; failing that, the scene changes.
    if (num_canPay > 0) {
        ShowPayButton();
    } else if (!isAleasyGetNewCoin && ads && ads->IsAdReady(AdPlacement::ClawPlays)) {
        StartSequence("WaitShowGetPayCoinNum2", WaitShowGetPayCoinNum2());
        co_await WaitSeconds(0.2);
        // Two more balls drop in as soon as the offer appears, before the player has accepted it.
        if (WWJManager* m = WWJManager::Instance()) m->Born2Ball(currSkin_needToBeUnlocked > 0);
    } else {
        ChangeScene();
    }
}

// Shows the offer at once and the button to decline it only after 2.2 s. GrantTwoPlays removes
// both when the plays are granted.
Co WWJPanel::WaitShowGetPayCoinNum2() {
    Transform* offer = trans_btn_getCoin2.get();
    Transform* decline = trans_btn_getCoin2_lost.get();
    SetActive(offer, true);
    SetActive(decline, true);
    SetScale(offer, 0);
    SetScale(decline, 0);
    ScaleTo(offer, 1.05f, 0.15f, this);
    if (AniCollection* ani = Breathing(offer)) {
        ani->SetEnabled(true);
        ani->StartScaleAni(0.15f);
    }
    co_await WaitSeconds(2.2);
    ScaleTo(decline, 1, 0.2f, this);
}

void WWJPanel::OnDestroyed() {
    // Coins still in flight when the scene goes are credited all the same.
    burst_.CreditInFlight();
}

// [SECTION] Leaving

void WWJPanel::ChangeScene() {
    leaving_ = true;
    if (LoadSceneManager* loader = LoadSceneManager::Instance())
        loader->LoadSceneDirect(loader->GetLevelId_SceneIndex());
    else
        log::Error("WWJPanel: no LoadSceneManager; the level scene is not loaded");
    gameObject().SetActive(false);
    UnlockHomePanel::OfferOnLeaving();
}

}  // namespace hoist
