// The console sink: the ads' and analytics' rich-text markup never reaches the console as
// tags; captures keep the line as it was written.

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace hoist {
namespace {

struct ConsoleCase {
    const char* written;
    const char* plain;     // stderr is a file or a pipe
    const char* terminal;  // stderr is a terminal
};

const ConsoleCase kConsoleCases[] = {
    {"<color=#00C1FF><b>level:</b></color>1", "level:1", "\x1b[38;2;0;193;255m\x1b[1mlevel:\x1b[22m\x1b[39m1\x1b[0m"},
    {"<color=#21FF16><b>广告曝光:: </b></color>pass_kwupTrue", "广告曝光:: pass_kwupTrue",
     "\x1b[38;2;33;255;22m\x1b[1m广告曝光:: \x1b[22m\x1b[39mpass_kwupTrue\x1b[0m"},
    {"plain line", "plain line", "plain line"},
    {"<size=30>big</size> <i>slanted</i>", "big slanted", "big \x1b[3mslanted\x1b[23m\x1b[0m"},
    // Not markup: kept as written.
    {"a < b > c", "a < b > c", "a < b > c"},
    {"<color=red>x</color>", "<color=red>x", "<color=red>x\x1b[39m\x1b[0m"},
    {"Scenes/Scene_1.json: <unknown> field", "Scenes/Scene_1.json: <unknown> field",
     "Scenes/Scene_1.json: <unknown> field"},
    {"unclosed <b", "unclosed <b", "unclosed <b"},
};

TEST(ConsoleText, StripsMarkupOrTurnsItIntoTerminalColours) {
    for (const ConsoleCase& c : kConsoleCases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(log::ConsoleText(c.written, false), c.plain);
        EXPECT_EQ(log::ConsoleText(c.written, true), c.terminal);
    }
}

TEST(ConsoleText, CapturesKeepTheLineAsWritten) {
    LogCapture capture;
    log::SetStderrEnabled(false);
    log::Info("<color=#00C1FF><b>level:</b></color>1");
    log::SetStderrEnabled(true);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "<color=#00C1FF><b>level:</b></color>1");
}

TEST(OutsideText, EscapesControlsAndCutsLongTextsSayingTheirLength) {
    const std::string longWord(600, 'a');
    const std::string chinese = std::string(511, 'a') + "数据";  // the cut would fall inside 数
    const struct {
        const char* what;
        std::string text;
        std::string logged;
    } kCases[] = {
        {"plain", "Scene_1", "Scene_1"},
        {"a forged line", "x\n[info] forged\r\x1b[2J\a", "x\\n[info] forged\\r\\x1b[2J\\x07"},
        {"a NUL", std::string("a\0b", 3), "a\\x00b"},
        {"512 bytes", std::string(512, 'a'), std::string(512, 'a')},
        {"600 bytes", longWord, std::string(512, 'a') + "... (600 bytes)"},
        {"cut at a whole character", chinese, std::string(511, 'a') + "... (517 bytes)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(log::Outside(c.text), c.logged);
    }
}

}  // namespace
}  // namespace hoist
