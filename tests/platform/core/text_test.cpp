/*
 * Pins down the text helpers: strict parsing of ints and bools, splitting and joining, and zero
 * padding. Most cases sit in tables that a loop runs through, printing the input on failure so
 * that the row can be found. Parsers answer nullopt for text they refuse, which keeps a refusal
 * apart from a parsed 0 or false. Where two helpers are inverses, the tests also run the result
 * back through the other one.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hoist {
namespace {

TEST(TextParseInt, AcceptsOnlyStrictDecimalInInt32Range) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // The range applies to the value, not the length: 2147483647 behind twenty zeros still parses.
    // The lowest int is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
    static const Case kCases[] = {
        {"0", 0},
        {"7", 7},
        {"-0", 0},
        {"+5", 5},
        {"007", 7},
        {"-120", -120},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"000000000000000000002147483647", 2147483647},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1a", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\xd9\xa3", std::nullopt},     // Arabic-Indic digit three
        {"\xef\xbc\x91", std::nullopt}, // fullwidth digit one
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ParseInt(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(TextParseInt, StopsAtEmbeddedNul) {
    // The length 4 is given because a view made from the bare literal would end at the NUL. The
    // literal is in two pieces because "\03" would be read as a single octal escape.
    EXPECT_EQ(ParseInt(std::string_view("12\0" "3", 4)), std::nullopt);
}

TEST(TextParseBool, AcceptsTrueAndFalseInAnyCaseOnly) {
    struct Case {
        const char* text;
        std::optional<bool> expected;
    };
    static const Case kCases[] = {
        {"True", true},   {"true", true},   {"TRUE", true},   {"tRuE", true},
        {"False", false}, {"false", false}, {"FALSE", false},
        {"", std::nullopt},      {"yes", std::nullopt},   {"1", std::nullopt},
        {"0", std::nullopt},     {" True", std::nullopt}, {"True ", std::nullopt},
        {"Tru", std::nullopt},   {"Truee", std::nullopt},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ParseBool(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(TextBoolText, RoundTripsThroughParseBool) {
    EXPECT_EQ(BoolText(true), "True");
    EXPECT_EQ(BoolText(false), "False");
    EXPECT_EQ(ParseBool(BoolText(true)), true);
    EXPECT_EQ(ParseBool(BoolText(false)), false);
}

TEST(TextSplit, KeepsEveryEmptyField) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        V expected;
    };
    // n separators give n + 1 fields, so "/" gives two empty ones and empty text gives one empty
    // field, not an empty list.
    const Case kCases[] = {
        {"", V{""}},
        {"1", V{"1"}},
        {"1/2/3", V{"1", "2", "3"}},
        {"1//2", V{"1", "", "2"}},
        {"/", V{"", ""}},
        {"a/", V{"a", ""}},
        {"/a", V{"", "a"}},
        {"True/False/", V{"True", "False", ""}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Split(c.text, '/'), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(Join(c.expected, "/"), c.text) << "join back of \"" << c.text << '"';
    }
}

TEST(TextJoin, HandlesEmptyListAndLongSeparator) {
    // Joining no fields gives the same text as joining one empty field, so Split cannot bring an
    // empty list back.
    EXPECT_EQ(Join({}, "/"), "");
    EXPECT_EQ(Join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(Join({"a", "b"}, ""), "ab");
}

TEST(TextPadInt, PadsDigitsNotSign) {
    struct Case {
        int value, width;
        const char* expected;
    };
    // The width counts digits only: -7 at width 2 becomes "-07", three characters. The lowest int
    // has ten digits, so width 12 adds two zeros after the sign. A width of zero or less pads
    // nothing, and longer numbers are never cut.
    static const Case kCases[] = {
        {7, 2, "07"},        {123, 2, "123"},  {0, 3, "000"}, {-7, 2, "-07"},
        {-123, 2, "-123"},   {5, 0, "5"},      {5, -3, "5"},  {42, 2, "42"},
        {-2147483647 - 1, 12, "-002147483648"},
        {2147483647, 1, "2147483647"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(PadInt(c.value, c.width), c.expected) << c.value << " width " << c.width;
    }
}

}  // namespace
}  // namespace hoist
