#pragma once
// The names of the ad placements, one each: the publisher SDK knows every ad by this name, the
// stand-in SDK of the tests and input scripts too ("*_kwup" are rewarded videos).
//
//   NativeAdManger::Instance()->IsAdReady(AdPlacement::SkipLevel);

namespace hoist::AdPlacement {

// [SECTION] Rewarded videos
inline constexpr const char* SkipLevel = "pass_kwup";       ///< skip the level: in-level and result panels
inline constexpr const char* NewSkin = "skin_kwup";         ///< the result panel's new skin
inline constexpr const char* UnlockSkin = "mission_kwup";   ///< the skin offer before a level starts
inline constexpr const char* UnlockStyle = "gift_kwup";     ///< the house style offer on the way to a level
inline constexpr const char* MultiCoin = "buff_kwup";       ///< the multiplied coins of the result and reward panels
inline constexpr const char* ShopCoins = "shop_kwup";       ///< coins in the skin shop
inline constexpr const char* HouseStyle = "box_kwup";       ///< a video style of the home
inline constexpr const char* Building = "build_kwup";       ///< a building upgrade
inline constexpr const char* ClawPlays = "dj_kwup";         ///< two more claw-machine plays
inline constexpr const char* ClawDoubleCoins = "double_kwup";  ///< the claw machine's coins doubled

// [SECTION] Interstitials
inline constexpr const char* LevelWin = "level_win";    ///< the base reward of the multi-coin block
inline constexpr const char* LevelFail = "level_fail";  ///< playing a lost level again
inline constexpr const char* ExtraWin = "extra_win";    ///< the result panel's success face
inline constexpr const char* ExtraFail = "extra_fail";  ///< the result panel's failure face
inline constexpr const char* ExitGame = "exit_game";    ///< the back key's exit panel

// [SECTION] Banner, native ad and push view
inline constexpr const char* Banner = "banner";
inline constexpr const char* NativeAd = "load_msg";
inline constexpr const char* PushView = "mini_video";

}  // namespace hoist::AdPlacement
