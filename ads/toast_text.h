#pragma once
// The toasts the player reads, in the game's language. Callers pass the Chinese text (the form
// the log keeps); an English game shows the English line of the table instead.

#include <string>
#include <string_view>
#include <utility>

namespace hoist {

/// The toast of a purchase refused for want of coins (the skin shop, the building site).
inline constexpr const char* kToastNotEnoughCoins = "金币不足";

/// The toasts with their English lines.
inline constexpr std::pair<std::string_view, std::string_view> kToastTexts[] = {
    {"操作过于频繁", "Too many taps, try again in a moment"},
    {"视频广告未加载完成，请稍后再试！", "The video is not ready yet, please try again later!"},
    {"视频广告未观看完整！", "The video was not watched to the end!"},
    {"金币不足", "Not enough coins"},
    {"输入关卡数需要大于1", "Enter a level number of 1 or more"},
};

/// `text` as an English game shows it when `chinese` is false: the table's English line, or
/// `text` itself when it is not in the table (already English, or a tester's message).
std::string ToastInLanguage(std::string_view text, bool chinese);

}  // namespace hoist
