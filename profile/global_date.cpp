/*
 * Turns a channel name into a Channel value, passes the profile's sound switch to the audio
 * service and restores the shared start values. The reset is registered by initialising a constant
 * at program load, so no caller has to run it.
 */
#include "profile/global_date.h"

#include <utility>

#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "profile/game_data.h"

namespace hoist {

void GlobalDate::SetGameChannel(std::string_view name) {
    static constexpr std::pair<std::string_view, Channel> kNames[] = {
        {"vivo", Channel::VIVO},       {"vivoml", Channel::VIVO},     {"vivosd", Channel::VIVO},
        {"oppo", Channel::OPPO},       {"oppoml", Channel::OPPO},     {"xiaomi", Channel::XiaoMi},
        {"xiaomily", Channel::XiaoMi}, {"xiaomimj", Channel::XiaoMi}, {"huawei", Channel::HuaWei},
        {"huaweisd", Channel::HuaWei}, {"meizu", Channel::MeiZu},     {"ad4399", Channel::Ad4399},
    };
    // Set before the search, so an unmatched name gives CSJ even if an earlier call chose another
    // channel. The match is case-sensitive: "Vivo" ends as CSJ.
    gameChannel = Channel::CSJ;
    for (const auto& [known, channel] : kNames)
        if (known == name) gameChannel = channel;
}

void GlobalDate::Sound() {
    Engine* engine = Engine::Current();
    if (!engine) return;
    GameData* data = GameData::Instance();
    bool on = !data || data->IsCanPlaySounEffect();
    engine->Service<AudioService>().SetListenerVolume(on ? 1.0f : 0.0f);
}

// Repeats the initialisers in the header; a changed default has to be changed in both places.
void GlobalDate::Reset() {
    gameState = GameState::NONE;
    gameChannel = Channel::CSJ;
    isOpenBanner = false;
    onclickAdTime = 1.5f;
    homeSelect = -1;
}

namespace {
// A run starts on the start values, whatever the one before left (tests, a new engine).
const bool kGlobalDateRunReset = AddRunReset(&GlobalDate::Reset);
}  // namespace

}  // namespace hoist
