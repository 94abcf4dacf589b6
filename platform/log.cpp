/*
 * Hands each log line to every live LogCapture and, when enabled and at or above the threshold, to
 * stderr. Info, Warning and Error all go through Write, while captures join and leave one shared
 * list as they are constructed and destroyed.
 */
#include "platform/log.h"

#include <algorithm>
#include <cstdio>

namespace hoist {
namespace {
// Built on first call, so a capture made during static initialization still finds a list. The
// pointers are not owned.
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
}  // namespace

namespace log {
void Write(LogLevel level, std::string_view text) {
    // Captures ignore the stderr switch and threshold, and store the text without prefix or
    // newline.
    for (LogCapture* capture : Captures()) capture->lines_.push_back({level, std::string(text)});
    if (g_stderrEnabled && level >= g_stderrLevel) {
        std::string line = Prefix(level);
        line.append(text);
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }
void SetStderrLevel(LogLevel level) { g_stderrLevel = level; }
void SetStderrEnabled(bool enabled) { g_stderrEnabled = enabled; }
}  // namespace log

LogCapture::LogCapture() { Captures().push_back(this); }
LogCapture::~LogCapture() {
    auto& all = Captures();
    // Removal is by address, so captures may end in any order.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}
bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }
// Counts matching lines, not occurrences: "a" in the single line "banana" gives 1.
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
