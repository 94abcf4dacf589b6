#pragma once
// The engine log: one UTF-8 line per message, at three levels, to stderr (a message that breaks
// goes on indented there, so whatever a message holds, every line of the log that starts with a
// level is one the game wrote).
// Tests attach a LogCapture to read what was written.
//
// Lines may carry inline rich-text markup (`<color=#00C1FF><b>level:</b></color>1`). Captures
// keep it as written; the console shows the text without it, or, when stderr is a terminal,
// in the colours and bold type it asks for.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hoist {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);
/// The most bytes of one outside text a log line shows.
constexpr std::size_t kOutsideBytes = 512;
/// `text` from outside the program (a host message, a name from a file, an error about one) made
/// safe for one log line: newlines and other control characters written as escapes (\n, \x1b),
/// and a text longer than kOutsideBytes cut there (at a whole UTF-8 character) with its length
/// said: "abc... (10485760 bytes)". A line that holds several outside texts may pass a larger
/// `limit`.
std::string Outside(std::string_view text, std::size_t limit = kOutsideBytes);

/// Lines below this level are not printed to stderr (captures still see them). Default Info.
void SetStderrLevel(LogLevel level);
/// Turns stderr printing off or on (captures still see every line). On by default.
void SetStderrEnabled(bool enabled);
/// A line as the console shows it: `<color=#RRGGBB>`, `</color>`, `<b>`, `</b>` (also `<i>`,
/// `</i>`, `<size=N>`, `</size>`) removed, or on a `terminal` turned into ANSI colour and bold
/// codes (reset at the end of the line). Anything else that looks like a tag stays as it is.
std::string ConsoleText(std::string_view text, bool terminal);
}  // namespace log

/// Records every log line written while it lives. Captures nest; each sees all lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    /// True if any line contains `fragment`.
    bool Contains(std::string_view fragment) const;
    /// Number of lines that contain `fragment`.
    int Count(std::string_view fragment) const;
    /// True if a line at `level` contains `fragment`.
    bool Contains(LogLevel level, std::string_view fragment) const;
    void Clear() { lines_.clear(); }

private:
    friend void log::Write(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
};

}  // namespace hoist
