#include "platform/core/device.h"

#include <algorithm>

namespace hoist {

// [SECTION] Language

namespace {
std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A locale name is language[_territory][.codeset][@modifier]; BCP 47 style tags use '-'
// ("zh-Hans"). Only the language part matters here. "chinese" is the glibc alias spelling.
bool IsChineseLocale(std::string_view locale) {
    const std::string lower = LowerAscii(locale);
    const size_t end = lower.find_first_of("_-.@");
    const std::string_view language = std::string_view(lower).substr(0, end);
    return language == "zh" || language == "chinese";
}
}  // namespace

std::optional<Language> ParseLanguage(std::string_view s) {
    const std::string lower = LowerAscii(s);
    if (lower == "zh") return Language::Chinese;
    if (lower == "en") return Language::English;
    return std::nullopt;
}

Language DetectLanguage(const std::optional<Language>& explicitLang,
                        const std::function<const char*(const char*)>& getenv) {
    if (explicitLang) return *explicitLang;
    if (!getenv) return Language::English;
    // The POSIX order for message texts: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    // An empty variable counts as unset, as it does for setlocale.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value) return IsChineseLocale(value) ? Language::Chinese : Language::English;
    }
    // LANGUAGE is a colon-separated preference list ("zh_CN:en"); its first entry is the wish.
    if (const char* value = getenv("LANGUAGE")) {
        const std::string_view list(value);
        std::string_view first = list.substr(0, list.find(':'));
        if (!first.empty()) return IsChineseLocale(first) ? Language::Chinese : Language::English;
    }
    return Language::English;
}

// [SECTION] Random

namespace {
uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
    // splitmix64's mixing is a bijection fed four distinct counters, so at most one of the four
    // words is zero: the xoshiro state is never all zero (the one state it cannot leave).
    uint64_t x = seed;
    for (uint64_t& word : state_) word = SplitMix64(x);
}

uint64_t Random::Next64() {
    // xoshiro256** 1.0.
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
}

uint64_t Random::Below(uint64_t n) {
    // 2^64 mod n: drawing from [threshold, 2^64) leaves a count of values that is a whole
    // multiple of n, so the remainder is exactly uniform. At most n / 2^64 of draws are thrown
    // away (under one in four billion for n <= 2^32).
    const uint64_t threshold = (0 - n) % n;
    while (true) {
        const uint64_t x = Next64();
        if (x >= threshold) return x % n;
    }
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(Below(span)));
}

int Random::RangeInclusive(int lo, int hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;  // up to 2^32
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(Below(span)));
}

float Random::Value() {
    // The top 24 bits over 2^24 - 1 (not 2^24) so that 1 itself is reachable; every step is
    // exactly representable in a float.
    constexpr uint32_t kSteps = (1u << 24) - 1;
    return static_cast<float>(Next64() >> 40) / static_cast<float>(kSteps);
}

float Random::Range(float lo, float hi) {
    const double v = Value();
    // In double, so hi - lo cannot overflow for extreme floats; the clamp removes the rounding
    // that could otherwise step a hair past an end.
    const double value = static_cast<double>(lo) + (static_cast<double>(hi) - lo) * v;
    const float result = static_cast<float>(value);
    return std::clamp(result, std::min(lo, hi), std::max(lo, hi));
}

bool Random::CoinFlip() { return (Next64() >> 63) != 0; }

std::array<uint64_t, 2> Random::Key128() {
    const uint64_t high = Next64();
    return {high, Next64()};
}

// [SECTION] Screen

namespace {
std::optional<int> ParseSide(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 16384) return std::nullopt;  // early, so long digit runs cannot overflow
    }
    if (value < 1) return std::nullopt;
    return value;
}
}  // namespace

std::optional<std::pair<int, int>> ParseScreenSize(std::string_view s) {
    const size_t x = s.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<int> width = ParseSide(s.substr(0, x));
    const std::optional<int> height = ParseSide(s.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

}  // namespace hoist
