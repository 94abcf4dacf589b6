/*
 * Escapes each message once, hands that text to the registered captures, then renders its markup
 * and prints it to stderr if the level and the switch allow. Captures enter a shared list in their
 * constructor and leave it in their destructor. Escaping must come before the markup step, which
 * adds real ANSI codes that escaping would spell out as text.
 */
#include "platform/core/log.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace hoist {
namespace {
// Built on first use, so a capture or a log call made during static initialisation of another
// source file finds a working list. The pointers are not owned.
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> captures;
    return captures;
}
LogLevel g_stderrLevel = LogLevel::Info;
bool g_stderrEnabled = true;

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "[info] ";
        case LogLevel::Warning: return "[warning] ";
        case LogLevel::Error: return "[error] ";
    }
    return "";
}
bool StderrIsTerminal() {
    // Asked once and cached, so redirecting stderr later does not change the choice of colours.
    static const bool terminal = isatty(fileno(stderr)) == 1;
    return terminal;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

/// "#RRGGBB" (or "#RRGGBBAA") -> the ANSI true-colour code; nullopt when it is not a colour.
std::optional<std::string> AnsiColour(std::string_view value) {
    if ((value.size() != 7 && value.size() != 9) || value[0] != '#') return std::nullopt;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        int hi = HexDigit(value[1 + 2 * i]), lo = HexDigit(value[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For #00C1FF the three pairs give 0, 193 (12 * 16 + 1) and 255.
        rgb[i] = hi * 16 + lo;
    }
    return "\x1b[38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]) + "m";
}

// Control characters become \n, \r, \xNN (tabs stay; newlines too when `keepNewlines`); UTF-8
// C1 controls become \u00NN.
std::string Escaped(std::string_view text, bool keepNewlines) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because where char is signed the bytes of non-ASCII text would be negative and
        // pass the c < 0x20 test below.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' && keepNewlines) {
            out.push_back('\n');
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            const auto d = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out.push_back(kHex[d >> 4]);
            out.push_back(kHex[d & 15]);
        } else {
            // Backslashes pass through as well, so text already treated by Outside does not change
            // when Write escapes the whole line.
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}
}  // namespace

namespace log {
std::string ConsoleText(std::string_view text, bool terminal) {
    std::string out;
    out.reserve(text.size());
    bool styled = false;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t close = text[i] == '<' ? text.find('>', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out.push_back(text[i++]);
            continue;
        }
        std::string_view tag = text.substr(i + 1, close - i - 1);
        // No value means the tag is not markup; an empty string means markup that is removed
        // without a code, as for size.
        std::optional<std::string> code;
        if (tag.rfind("color=", 0) == 0)
            code = AnsiColour(tag.substr(6));
        else if (tag == "/color")
            code = "\x1b[39m";
        else if (tag == "b")
            code = "\x1b[1m";
        else if (tag == "/b")
            code = "\x1b[22m";
        else if (tag == "i")
            code = "\x1b[3m";
        else if (tag == "/i")
            code = "\x1b[23m";
        else if (tag == "/size" || (tag.rfind("size=", 0) == 0 && tag.size() > 5 &&
                                    std::all_of(tag.begin() + 5, tag.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })))
            code = "";
        if (!code) {  // not markup: the text keeps it
            // Copies only the '<' and goes on from the next character, so a tag that begins inside
            // the rejected span is still recognised.
            out.push_back(text[i++]);
            continue;
        }
        if (terminal && !code->empty()) {
            out += *code;
            styled = true;
        }
        i = close + 1;
    }
    if (styled) out += "\x1b[0m";
    return out;
}

// The game's own lines may break (some are written that way), and go on indented on the console;
// an escape sequence never reaches the terminal, whatever the line holds.
void Write(LogLevel level, std::string_view raw) {
    const std::string text = Escaped(raw, true);
    for (LogCapture* capture : Captures()) capture->lines_.push_back({level, text});
    if (g_stderrEnabled && level >= g_stderrLevel) {
        std::string line = Prefix(level);
        line.append(ConsoleText(text, StderrIsTerminal()));
        // A line that breaks goes on indented, so no text inside it can pass for a line of its own.
        for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 1))
            line.insert(at + 1, "    ");
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }
std::string Outside(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return Escaped(text, false);
    // text[cut] is in range, since the text is longer than limit here. With limit 512 and a
    // three-byte character at bytes 511 to 513, cut steps back once to 511 and the character is
    // left out whole.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    // Cutting comes before escaping, so limit counts input bytes and the result can be longer; the
    // size given is that of the whole input.
    return Escaped(text.substr(0, cut), false) + "... (" + std::to_string(text.size()) + " bytes)";
}
void SetStderrLevel(LogLevel level) { g_stderrLevel = level; }
void SetStderrEnabled(bool enabled) { g_stderrEnabled = enabled; }
}  // namespace log

LogCapture::LogCapture() { Captures().push_back(this); }
LogCapture::~LogCapture() {
    auto& all = Captures();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}
bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }
// Counts lines, not occurrences: a line that holds the fragment twice adds one, and an empty
// fragment matches every line.
int LogCapture::Count(std::string_view fragment) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.text.find(fragment) != std::string::npos;
    }));
}
bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}
}  // namespace hoist
