#pragma once
// The bridge through which the phone host reports ad results back into the game, and the
// game-wide callback event that reward panels listen to. It also carries the language flag
// and a few switches set on the boot scene's object.
//
// Rewarded videos: a panel's request opens through BeginRewardedRequest (the ad facade does
// this for OpenAd); the reward of that request is granted at most once, either by the
// facade's success callback (ClaimRewardedGrant, then the panel's own handler, which consumes
// VedioBackType) or by the host's pair of messages "0" and "1" (then CallBackEvent carries the
// kind). Late, repeated or stray messages grant nothing.
//
// Host messages (object "GameBridge"): VedioComplete("0" watched, "1" closed, "2" failed) and
// InserComplete("1" watched, "2" skipped; "0" ignored). They are handled on the main thread.

#include <string>
#include <vector>

#include "ads/sdk_event.h"
#include "platform/core/event.h"
#include "platform/engine/reflect.h"

namespace hoist {

/// Reward or ad outcome carried by GameBridge::CallBackEvent.
enum class CallBackType {
    VedioGetCoinSuccess = 0,
    VedioGetSkin = 1,
    VedioRevive = 2,
    VedioBeforeBonus = 3,
    VedioGetAwardCoin = 4,
    VedioPlayFailed = 5,
    VedioClosed = 6,
    VedioSkipMainPanel = 7,
    VedioSkipFailedPanel = 8,
    VedioBuildBtn = 9,
    VedioSkinGetCoin = 10,
    VedioWWJGetSkin = 11,
    VedioWWJGetPayNum = 12,
    Vedio_House = 13,
    InserCallBack = 18,
    Inser_levelComplete = 19,
    InserFailure = 20,
    ShowADS = 21,
    ClothADS = 22,
    None = 23,
};

}  // namespace hoist

HOIST_ENUM_VALUES(hoist::CallBackType, {"VedioGetCoinSuccess", 0}, {"VedioGetSkin", 1}, {"VedioRevive", 2},
                  {"VedioBeforeBonus", 3}, {"VedioGetAwardCoin", 4}, {"VedioPlayFailed", 5}, {"VedioClosed", 6},
                  {"VedioSkipMainPanel", 7}, {"VedioSkipFailedPanel", 8}, {"VedioBuildBtn", 9},
                  {"VedioSkinGetCoin", 10}, {"VedioWWJGetSkin", 11}, {"VedioWWJGetPayNum", 12},
                  {"Vedio_House", 13}, {"InserCallBack", 18}, {"Inser_levelComplete", 19}, {"InserFailure", 20},
                  {"ShowADS", 21}, {"ClothADS", 22}, {"None", 23})

namespace hoist {

class GameBridge : public Component {
public:
    /// Name the phone host addresses its messages to.
    static constexpr const char* kHostObjectName = "GameBridge";

    /// Game-wide: the reward or ad outcome and a text (always "" from the bridge). Subscribe with
    /// an owner (Add(this, &Panel::HandleEventCallBackEvent)) so the handler dies with its panel.
    static inline Event<CallBackType, std::string> CallBackEvent;

    /// The live bridge, or null before the boot scene made one.
    static GameBridge* Instance() { return s_Instance.get(); }

    // Designer fields of the boot scene's object.
    bool IsNeedOpenABTestPanel = false;  ///< the loading screen's A/B panel chooses the A/B values
    Ref<SDK_Event> sDK_Event;            ///< the analytics hook panels report through (SDK_Event::Report)

    // Run state.
    CallBackType vedioBackType = CallBackType::None;  ///< reward kind of the open rewarded request; None once consumed
    CallBackType inserType = CallBackType::InserCallBack;  ///< raised when an interstitial ends
    int vedioJudgeNum = 0;           ///< completion messages ("0"/"1") of the current rewarded video
    bool IsChineseLanguage = false;  ///< device language is Chinese; set when created
    /// Consent region, as shipped (the last code is "Se", lower-case e).
    std::vector<std::string> GDPR_array = {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI",
                                           "FR", "DE", "GR", "HU", "IE", "IT", "LV", "LT", "LU",
                                           "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "Se"};

    /// The reward kind of the open request (None when consumed or never requested).
    CallBackType VedioBackType() const { return vedioBackType; }
    /// Set by a reward action or a button; only an open request can turn it into a grant.
    void SetVedioBackType(CallBackType type) { vedioBackType = type; }
    /// Marks the reward kind as used (back to None) and returns what it was. The granting
    /// handler calls it, so no later message replays the reward.
    CallBackType ConsumeVedioBackType();

    /// Opens a rewarded-video request for `kind`; an earlier open request is superseded (its
    /// callbacks grant nothing). Resets vedioJudgeNum to 0 and sets VedioBackType to `kind`.
    /// Returns the request's id (1, 2, ...).
    int BeginRewardedRequest(CallBackType kind);
    /// True exactly once for the open request `requestId`, and only if the host's messages did
    /// not grant it already; the caller then runs its reward action. False for a superseded,
    /// already granted or unknown id.
    bool ClaimRewardedGrant(int requestId);
    /// Id of the open, not yet granted request; 0 when none.
    int OpenRewardedRequest() const { return requestGranted_ ? 0 : requestId_; }

    /// Host entry: a rewarded video ended ("0" watched to the end, "1" closed, "2" failed).
    void VedioComplete(std::string info);
    /// Host entry: an interstitial ended ("1" watched, "2" skipped; others ignored).
    void InserComplete(std::string info);

    /// True when `code` is one of GDPR_array exactly (case matters).
    bool JugdeIsGDPRUser(const std::string& code) const;
    /// "zh" when the device language is Chinese, else "en".
    std::string GetLanguage() const;

    static void Describe(Fields<GameBridge>& f) {
        f.Field("IsNeedOpenABTestPanel", &GameBridge::IsNeedOpenABTestPanel).Field("sDK_Event", &GameBridge::sDK_Event);
        f.Method("VedioComplete", &GameBridge::VedioComplete).Method("InserComplete", &GameBridge::InserComplete);
    }

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    /// A rewarded video was watched: start the profile's rewarded-video cool-down.
    static void StartRewardedCooldown();
    /// An interstitial was watched: start the interstitial cool-down.
    static void StartInserCooldown();
    /// The host's pair of messages is complete: grant the open request if nothing did yet.
    void GrantFromMessages();

    static inline Ref<GameBridge> s_Instance;
    int requestId_ = 0;
    int nextRequestId_ = 0;
    CallBackType requestKind_ = CallBackType::None;
    bool requestGranted_ = true;
};

}  // namespace hoist
