/*
 * Checks the start-up choices and the random numbers that the game takes from its device layer.
 * Language detection runs against a made-up environment passed in as a function, so the real one
 * has no influence. The random tests use fixed seeds, which makes even the statistical checks give
 * the same result on each run. They cover the raw sequence first and then the ranges, floats and
 * coin flips drawn from it, so a change to the generator or its seeding can fail many of them at
 * once. Screen size parsing and the default device come last.
 */
#include "platform/core/device.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace hoist {
namespace {

// A fake environment: only the listed variables are set.
struct FakeEnv {
    std::map<std::string, std::string> vars;
    // Follows getenv: null for a variable that is not set, an empty text for one set to nothing.
    // The function refers to this object and returns pointers into its map, so the FakeEnv must
    // outlive it; the tests keep it in a named variable for that reason.
    std::function<const char*(const char*)> Getenv() const {
        return [this](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
    }
};

TEST(DeviceParseLanguage, KnowsZhAndEnOnly) {
    EXPECT_EQ(ParseLanguage("zh"), Language::Chinese);
    EXPECT_EQ(ParseLanguage("ZH"), Language::Chinese);
    EXPECT_EQ(ParseLanguage("en"), Language::English);
    EXPECT_EQ(ParseLanguage("En"), Language::English);
    // Letter case is ignored, but the whole text has to be the code. A locale such as zh_CN is
    // refused here and understood by DetectLanguage instead.
    for (const char* bad : {"", "cn", "zh_CN", "english", " zh", "fr"}) {
        EXPECT_EQ(ParseLanguage(bad), std::nullopt) << '"' << bad << '"';
    }
}

TEST(DeviceDetectLanguage, LocaleTable) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> vars;
        Language expected;
    };
    // The first non-empty variable decides, in the order LC_ALL, LC_MESSAGES, LANG, LANGUAGE. So
    // an empty LC_ALL with LANG zh_CN gives Chinese, while LANG en_US hides a Chinese LANGUAGE. Of
    // a LANGUAGE list the first entry counts. The language part must be exactly zh, in either case
    // and with or without a suffix: zhx and zu_ZA fall to English, as does everything else.
    const Case kCases[] = {
        {"LANG zh_CN.UTF-8", {{"LANG", "zh_CN.UTF-8"}}, Language::Chinese},
        {"LANG zh_TW", {{"LANG", "zh_TW"}}, Language::Chinese},
        {"LANG zh_HK.Big5", {{"LANG", "zh_HK.Big5"}}, Language::Chinese},
        {"LANG zh-Hant", {{"LANG", "zh-Hant"}}, Language::Chinese},
        {"LANG zh-Hans", {{"LANG", "zh-Hans"}}, Language::Chinese},
        {"LANG zh", {{"LANG", "zh"}}, Language::Chinese},
        {"LANG ZH_cn", {{"LANG", "ZH_cn"}}, Language::Chinese},
        {"LANG zh_CN@pinyin", {{"LANG", "zh_CN@pinyin"}}, Language::Chinese},
        {"LANG en_US.UTF-8", {{"LANG", "en_US.UTF-8"}}, Language::English},
        {"LANG C", {{"LANG", "C"}}, Language::English},
        {"LANG POSIX", {{"LANG", "POSIX"}}, Language::English},
        {"LANG C.UTF-8", {{"LANG", "C.UTF-8"}}, Language::English},
        {"LANG zu_ZA (starts with z)", {{"LANG", "zu_ZA"}}, Language::English},
        {"LANG zhx", {{"LANG", "zhx"}}, Language::English},
        {"nothing set", {}, Language::English},
        {"LANG empty", {{"LANG", ""}}, Language::English},
        {"LANGUAGE list", {{"LANGUAGE", "zh_CN:en"}}, Language::Chinese},
        {"LANGUAGE list en first", {{"LANGUAGE", "en:zh_CN"}}, Language::English},
        {"LC_ALL beats LANG", {{"LC_ALL", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::Chinese},
        {"LC_ALL beats LC_MESSAGES", {{"LC_ALL", "en_GB"}, {"LC_MESSAGES", "zh_CN"}}, Language::English},
        {"LC_MESSAGES beats LANG", {{"LC_MESSAGES", "zh_TW"}, {"LANG", "en_US"}}, Language::Chinese},
        {"empty LC_ALL is unset", {{"LC_ALL", ""}, {"LANG", "zh_CN"}}, Language::Chinese},
        {"LANG beats LANGUAGE", {{"LANG", "en_US"}, {"LANGUAGE", "zh_CN:en"}}, Language::English},
        {"empty LANG falls to LANGUAGE", {{"LANG", ""}, {"LANGUAGE", "zh_CN:en"}}, Language::Chinese},
    };
    for (const Case& c : kCases) {
        const FakeEnv env{c.vars};
        EXPECT_EQ(DetectLanguage(std::nullopt, env.Getenv()), c.expected) << c.name;
    }
}

TEST(DeviceDetectLanguage, ExplicitChoiceWins) {
    // Each environment says the opposite of the choice tested with it, so a right answer cannot
    // come from the locale.
    const FakeEnv chinese{{{"LC_ALL", "zh_CN.UTF-8"}}};
    const FakeEnv english{{{"LC_ALL", "en_US.UTF-8"}}};
    EXPECT_EQ(DetectLanguage(Language::English, chinese.Getenv()), Language::English);
    EXPECT_EQ(DetectLanguage(Language::Chinese, english.Getenv()), Language::Chinese);
}

TEST(DeviceRandom, SameSeedSameSequenceAndReseedRestarts) {
    Random a(12345), b(12345), c(12346);
    std::vector<uint64_t> first;
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint64_t x = a.Next64();
        first.push_back(x);
        EXPECT_EQ(x, b.Next64());
        // Unlike ||, |= draws from c on each pass, so the sequences are compared at equal
        // positions.
        differs |= x != c.Next64();
    }
    EXPECT_TRUE(differs);
    // Seeding again after 100 draws must replace the whole state, or the replay would not match
    // from its first value.
    a.Seed(12345);
    for (uint64_t x : first) EXPECT_EQ(a.Next64(), x);
}

// Pinned outputs, computed by a separate script from the published splitmix64 and
// xoshiro256** definitions. splitmix64 from 0 first gives 0xE220A8397B1DCDAF (its published
// vector). A change here changes every seeded sequence the game has.
TEST(DeviceRandom, GoldenValues) {
    // Seed 0 is a case of its own: xoshiro256** cannot leave an all-zero state, so the seed has to
    // be spread by splitmix64 first.
    Random zero(0);
    EXPECT_EQ(zero.Next64(), 0x99EC5F36CB75F2B4ull);
    EXPECT_EQ(zero.Next64(), 0xBF6E1F784956452Aull);

    Random r(42);
    EXPECT_EQ(r.Next64(), 0x15780B2E0C2EC716ull);
    EXPECT_EQ(r.Next64(), 0x6104D9866D113A7Eull);
    EXPECT_EQ(r.Next64(), 0xAE17533239E499A1ull);
    EXPECT_EQ(r.Next64(), 0xECB8AD4703B360A1ull);

    // Pins the mapping from raw draws to 0..9 as well. Another way of reducing to a range would
    // change these rolls even with the generator untouched.
    Random dice(7);
    std::vector<int> rolls;
    for (int i = 0; i < 8; ++i) rolls.push_back(dice.Range(0, 10));
    EXPECT_EQ(rolls, (std::vector<int>{4, 4, 8, 4, 4, 1, 6, 6}));

    // A fresh generator, because the rolls above have moved dice on from the start of seed 7.
    Random unit(7);
    EXPECT_FLOAT_EQ(unit.Value(), 0.70057646f);
    EXPECT_FLOAT_EQ(unit.Value(), 0.27875121f);
}

TEST(DeviceRandom, IntRangesStayInBoundsAndHitEveryValue) {
    struct Case {
        int lo, hi;  // Range(lo, hi), exclusive end
    };
    // The last case starts at the smallest int, written as a subtraction because 2147483648 does
    // not fit in an int. Its end is -2147483642, so it holds six values. {10, 11} can give nothing
    // but 10.
    static const Case kCases[] = {{0, 2}, {0, 7}, {-3, 4}, {10, 11}, {-2147483647 - 1, -2147483647 + 5}};
    Random r(99);
    for (const Case& c : kCases) {
        std::set<int> seen;
        for (int i = 0; i < 5000; ++i) {
            const int v = r.Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LT(v, c.hi);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo)) << c.lo << ".." << c.hi;
    }
}

TEST(DeviceRandom, EmptyOrReversedRangeGivesTheLowEnd) {
    Random r(1);
    EXPECT_EQ(r.Range(5, 5), 5);
    // The result is the first argument, not the smaller of the two.
    EXPECT_EQ(r.Range(5, 2), 5);
    EXPECT_EQ(r.RangeInclusive(5, 5), 5);
    EXPECT_EQ(r.RangeInclusive(5, 2), 5);
}

TEST(DeviceRandom, RangeInclusiveHitsBothEnds) {
    Random r(5);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.RangeInclusive(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
}

TEST(DeviceRandom, FullIntRangesDoNotOverflow) {
    Random r(8);
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // This range holds 2^32 values, one more than a 32-bit unsigned count can express, and its
        // width overflows an int.
        const int v = r.RangeInclusive(-2147483647 - 1, 2147483647);
        negative |= v < 0;
        positive |= v > 0;
        const int w = r.Range(-2147483647 - 1, 2147483647);
        EXPECT_LT(w, 2147483647);
    }
    EXPECT_TRUE(negative && positive);
}

// A biased mapping (e.g. x % 3 on a small draw) shows up as unequal counts; with 30000 draws
// each bucket should be within about 5 standard deviations (~ 400) of 10000.
TEST(DeviceRandom, SmallRangeIsEven) {
    Random r(2024);
    int counts[3] = {};
    for (int i = 0; i < 30000; ++i) ++counts[r.Range(0, 3)];
    for (int n : counts) EXPECT_NEAR(n, 10000, 400);
}

TEST(DeviceRandom, FloatRangeIsInclusiveAndInBounds) {
    Random r(3);
    // Each starts at the opposite end, so that the first draws replace them.
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const float f = r.Range(-2.5f, 7.25f);
        ASSERT_GE(f, -2.5f);
        ASSERT_LE(f, 7.25f);
    }
    EXPECT_LT(lo, 0.0001f);
    EXPECT_GT(hi, 0.9999f);
    EXPECT_EQ(r.Range(3.0f, 3.0f), 3.0f);
    // Reversed ends are not collapsed to the first one as with ints; the test asks just for a
    // value between them.
    const float reversed = r.Range(4.0f, 1.0f);
    EXPECT_GE(reversed, 1.0f);
    EXPECT_LE(reversed, 4.0f);
    // The width, 6.8e38, is beyond the largest float (about 3.4e38). Computed in float it would be
    // infinite and push the result out of bounds.
    const float huge = r.Range(-3.4e38f, 3.4e38f);
    EXPECT_GE(huge, -3.4e38f);
    EXPECT_LE(huge, 3.4e38f);
}

// Each end of Value() is one grid point in 2^24, too rare to wait for in a random run. The
// script behind GoldenValues found where the top 24 bits of a raw output are all 0 (seed 129,
// draw 1171) and all 1 (seed 295, draw 16714); those draws must give exactly 0 and 1.
TEST(DeviceRandom, ValueReachesExactlyZeroAndOne) {
    struct Case {
        uint64_t seed;
        // Counted from 0: this many draws are skipped and the next one is tested.
        int draw;
        float expected;
    };
    static const Case kCases[] = {{129, 1171, 0.0f}, {295, 16714, 1.0f}};
    for (const Case& c : kCases) {
        Random r(c.seed);
        for (int i = 0; i < c.draw; ++i) r.Value();
        EXPECT_EQ(r.Value(), c.expected) << "seed " << c.seed;
        r.Seed(c.seed);
        // Skipping with Next64() must arrive at the same place as skipping with Value(), so
        // Value() has to use exactly one raw draw. The extreme draws must then give the range's
        // ends exactly, with no rounding past them.
        for (int i = 0; i < c.draw; ++i) r.Next64();
        EXPECT_EQ(r.Range(-2.0f, 6.0f), c.expected == 0.0f ? -2.0f : 6.0f) << "seed " << c.seed;
    }
}

TEST(DeviceRandom, CoinFlipAndKeysVary) {
    Random r(77);
    int heads = 0;
    for (int i = 0; i < 10000; ++i) heads += r.CoinFlip() ? 1 : 0;
    // The standard deviation is 50 for 10000 fair flips, so 300 allows six of them.
    EXPECT_NEAR(heads, 5000, 300);
    const auto k1 = r.Key128();
    const auto k2 = r.Key128();
    EXPECT_NE(k1, k2);
    EXPECT_NE(k1[0], k1[1]);
}

TEST(DeviceScreenSize, ParsesWidthByHeight) {
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> expected;
    };
    // Each side runs from 1 to 16384, with x or X between them. Signs, spaces and trailing text
    // are refused, and a number too large for an int gives no size instead of a wrapped one.
    static const Case kCases[] = {
        {"540x960", std::pair{540, 960}},
        {"1080X1920", std::pair{1080, 1920}},
        {"1x1", std::pair{1, 1}},
        {"16384x16384", std::pair{16384, 16384}},
        {"16385x100", std::nullopt},
        {"100x16385", std::nullopt},
        {"0x100", std::nullopt},
        {"100x0", std::nullopt},
        {"-540x960", std::nullopt},
        {"+540x960", std::nullopt},
        {"540 x 960", std::nullopt},
        {"540x960 ", std::nullopt},
        {"540", std::nullopt},
        {"540x", std::nullopt},
        {"x960", std::nullopt},
        {"540x960x2", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999x1", std::nullopt},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ParseScreenSize(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(DeviceDefaults, PortraitPhoneAndBuildVersion) {
    const Device d;
    EXPECT_EQ(d.language, Language::English);
    EXPECT_EQ(d.screenWidth, 1080);
    EXPECT_EQ(d.screenHeight, 1920);
    EXPECT_EQ(d.productName, "Hoist");
    EXPECT_EQ(d.version, HOIST_VERSION);
    // If the build defined the version as an empty text, the comparison above would still hold;
    // this line catches that.
    EXPECT_FALSE(d.version.empty());
}

}  // namespace
}  // namespace hoist
