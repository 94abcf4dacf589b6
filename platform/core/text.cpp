#include "platform/core/text.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace hoist {

std::optional<int> ParseInt(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size()) return std::nullopt;
    // Accumulate in 64 bits and stop as soon as the value leaves the int32 range, so that a
    // very long digit string cannot overflow the accumulator either.
    constexpr int64_t kLimitPositive = 2147483647;
    constexpr int64_t kLimitNegative = 2147483648;
    const int64_t limit = negative ? kLimitNegative : kLimitPositive;
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        // Only ASCII digits: std::isdigit would depend on the locale and take a plain char.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

namespace {
bool EqualsIgnoreCase(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerB[i]) return false;
    }
    return true;
}
}  // namespace

std::optional<bool> ParseBool(std::string_view s) {
    if (EqualsIgnoreCase(s, "true")) return true;
    if (EqualsIgnoreCase(s, "false")) return false;
    return std::nullopt;
}

std::string BoolText(bool b) { return b ? "True" : "False"; }

std::vector<std::string> Split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = s.find(sep, start);
        if (end == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

std::string PadInt(int v, int width) {
    // Through 64 bits so that the magnitude of INT_MIN is representable.
    const int64_t wide = v;
    std::string digits = std::to_string(wide < 0 ? -wide : wide);
    if (width > 0 && digits.size() < static_cast<size_t>(width))
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return wide < 0 ? "-" + digits : digits;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return std::move(buffer).str();
}

}  // namespace hoist
