#pragma once
// Run-wide state shared by the panels: the screen the player is in, the distribution
// channel, the ad-button debounce time and the house picked in the home screen.
// Static fields, process-wide; Reset() puts them back to their start values, which the engine
// does when a run starts and when it ends (AddRunReset).

#include <string_view>

#include "platform/engine/reflect.h"

namespace hoist {

/// The screen the player is in.
enum class GameState { NONE, MENU, PLAY, SHOP, SUCCESS, FAIL };

/// Distribution channel of this build.
enum class Channel { VIVO, OPPO, XiaoMi, HuaWei, MeiZu, Ad4399, CSJ };

}  // namespace hoist

HOIST_ENUM(hoist::GameState, "NONE", "MENU", "PLAY", "SHOP", "SUCCESS", "FAIL")
HOIST_ENUM(hoist::Channel, "VIVO", "OPPO", "XiaoMi", "HuaWei", "MeiZu", "Ad4399", "CSJ")

namespace hoist {

class GlobalDate {
public:
    /// MENU before the start button, PLAY after it, SHOP in skin/home/building, SUCCESS/FAIL on results.
    static inline GameState gameState = GameState::NONE;
    /// Set once at start from the channel name the publisher reports.
    static inline Channel gameChannel = Channel::CSJ;
    /// The banner has been opened in this run.
    static inline bool isOpenBanner = false;
    /// Minimum time between two rewarded-video requests from one panel (seconds).
    static inline float onclickAdTime = 1.5f;
    /// House selected in the home screen; -1 = none.
    static inline int homeSelect = -1;

    /// Channel from its exact name ("vivo", "oppoml", "huaweisd" ...); any other name gives CSJ.
    static void SetGameChannel(std::string_view name);
    /// Listener volume 1 when the profile's sound-effects switch is on, else 0 (1 without a profile).
    static void Sound();
    /// Every field back to its start value.
    static void Reset();
};

}  // namespace hoist
