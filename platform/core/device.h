#pragma once
// What the game knows about the device it runs on: the player's language, the screen, the
// product name and version, and the game's own random number generator.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace hoist {

enum class Language { Chinese, English };

/// "zh" -> Chinese, "en" -> English, ASCII case ignored; anything else -> nullopt.
std::optional<Language> ParseLanguage(std::string_view s);

/// The explicit choice (from "--lang") if given; else the first non-empty of LC_ALL, LC_MESSAGES,
/// LANG and the first entry of LANGUAGE decides: any Chinese locale ("zh", "zh_CN.UTF-8",
/// "zh-Hant", "zh_TW" ...) is Chinese, every other value or none at all is English.
/// `getenv` reads one variable (nullptr when unset); tests pass a table instead of the real one.
Language DetectLanguage(const std::optional<Language>& explicitLang,
                        const std::function<const char*(const char*)>& getenv = ::getenv);

/// The game's random numbers: xoshiro256** seeded through splitmix64, so one seed gives the same
/// sequence on every platform and standard library. Ranges are drawn without modulo bias.
class Random {
public:
    explicit Random(uint64_t seed) { Seed(seed); }
    /// Restarts the sequence as if newly made with `seed` (any value, 0 included).
    void Seed(uint64_t seed);
    /// Integer in [minInclusive, maxExclusive); returns minInclusive when maxExclusive <= minInclusive.
    int Range(int minInclusive, int maxExclusive);
    /// Integer in [lo, hi], both ends possible; returns lo when hi <= lo.
    int RangeInclusive(int lo, int hi);
    /// Float in [lo, hi], both ends possible (also for hi < lo: then in [hi, lo]).
    float Range(float lo, float hi);
    /// Float in [0, 1], both ends possible, on an even grid of 2^24 steps.
    float Value();
    /// true or false, each half the time.
    bool CoinFlip();
    /// The next raw 64-bit output of the generator.
    uint64_t Next64();
    /// A fresh random 128-bit key (two raw outputs), e.g. to shuffle by sorting on keys.
    std::array<uint64_t, 2> Key128();

private:
    /// Uniform in [0, n) for 1 <= n <= 2^32, by rejection so every value is equally likely.
    uint64_t Below(uint64_t n);
    std::array<uint64_t, 4> state_{};
};

/// Fixed facts about the running device and build, filled at start-up.
struct Device {
    Language language = Language::English;
    int screenWidth = 1080;   ///< pixels, 1..16384
    int screenHeight = 1920;  ///< pixels, 1..16384
    std::string productName = "Hoist";
    std::string version = HOIST_VERSION;
};

/// "WxH" in pixels, e.g. "540x960" (an 'X' also separates) -> {540, 960}. Both sides plain ASCII
/// digits in 1..16384; signs, blanks or anything else -> nullopt.
std::optional<std::pair<int, int>> ParseScreenSize(std::string_view s);

}  // namespace hoist
