#include "ads/game_bridge.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/host/host_messages.h"
#include "platform/core/log.h"
#include "profile/game_data.h"

namespace hoist {

void GameBridge::OnCreated() {
    if (s_Instance && s_Instance.get() != this) {
        // The kept bridge already answers the host; a copy brought in by a scene stays silent.
        log::Warning("instance is aleady exist");
        engine().Destroy(this);
        return;
    }
    vedioBackType = CallBackType::None;
    s_Instance = Ref<GameBridge>(this);
    engine().DontDestroyOnLoad(&transform().Root()->gameObject());
    IsChineseLanguage = GetLanguage() != "en";
    HostMessages::Register(kHostObjectName, "VedioComplete", [this](const std::string& info) { VedioComplete(info); },
                           this);
    HostMessages::Register(kHostObjectName, "InserComplete", [this](const std::string& info) { InserComplete(info); },
                           this);
}

void GameBridge::OnDestroyed() {
    if (s_Instance.get() == this) s_Instance.Reset();
}

std::string GameBridge::GetLanguage() const {
    return engine().device().language == Language::Chinese ? "zh" : "en";
}

bool GameBridge::JugdeIsGDPRUser(const std::string& code) const {
    return std::find(GDPR_array.begin(), GDPR_array.end(), code) != GDPR_array.end();
}

// [SECTION] Rewarded requests

CallBackType GameBridge::ConsumeVedioBackType() {
    CallBackType was = vedioBackType;
    vedioBackType = CallBackType::None;
    return was;
}

int GameBridge::BeginRewardedRequest(CallBackType kind) {
    requestId_ = ++nextRequestId_;
    requestKind_ = kind;
    requestGranted_ = false;
    vedioBackType = kind;
    // Each video reports its own pair of messages; counting from 0 again lets every video of a
    // run reach the pair, not only the first.
    vedioJudgeNum = 0;
    return requestId_;
}

bool GameBridge::ClaimRewardedGrant(int requestId) {
    if (requestId == 0 || requestId != requestId_ || requestGranted_) return false;
    requestGranted_ = true;
    return true;
}

void GameBridge::GrantFromMessages() {
    if (requestId_ == 0) return;  // a pair with no request behind it: nothing was asked for
    StartRewardedCooldown();
    // Only a request nobody has granted yet, with its kind not used up by a handler, pays out.
    if (requestGranted_ || vedioBackType == CallBackType::None) return;
    requestGranted_ = true;
    ConsumeVedioBackType();
    CallBackEvent.Invoke(requestKind_, "");
}

// [SECTION] Host entry points

void GameBridge::VedioComplete(std::string info) {
    if (CallBackEvent.Empty()) return;
    if (info == "0") {
        if (++vedioJudgeNum == 2) GrantFromMessages();
    } else if (info == "1") {
        CallBackEvent.Invoke(CallBackType::ClothADS, "");
        ++vedioJudgeNum;
        CallBackEvent.Invoke(CallBackType::VedioClosed, "");
        if (vedioJudgeNum == 2) GrantFromMessages();
    } else if (info == "2") {
        CallBackEvent.Invoke(CallBackType::ClothADS, "");
        CallBackEvent.Invoke(CallBackType::VedioPlayFailed, "");
    }
}

void GameBridge::InserComplete(std::string info) {
    if (CallBackEvent.Empty()) return;
    if (info == "1") {
        StartInserCooldown();
        CallBackEvent.Invoke(inserType, "");
        CallBackEvent.Invoke(CallBackType::ClothADS, "");
    } else if (info == "2") {
        CallBackEvent.Invoke(inserType, "");
    }
}

void GameBridge::StartRewardedCooldown() {
    if (GameData* data = GameData::Instance()) data->SetIsCanPlayRVAds(false);
}

void GameBridge::StartInserCooldown() {
    if (GameData* data = GameData::Instance()) data->SetIsCanPlayInserAds(false);
}

HOIST_COMPONENT(GameBridge)

namespace {
// Listeners without an owner do not outlive their run.
const bool kGameBridgeRunReset = AddRunReset([] { GameBridge::CallBackEvent.Clear(); });
}  // namespace

}  // namespace hoist
