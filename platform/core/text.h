#pragma once
// Strict text helpers for stored values and content tables: decimal integers,
// "True"/"False" flags, "/"-joined lists and zero-padded numbers.
// Nothing here looks at the locale, so results are the same on every device.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hoist {

/// Decimal 32-bit integer: an optional '+' or '-', then ASCII digits only; no blanks, no trailing
/// characters. Empty, sign-only or out-of-range (beyond -2147483648..2147483647) text -> nullopt.
std::optional<int> ParseInt(std::string_view s);

/// "True" or "False", ASCII case ignored ("TRUE", "false" ...); anything else -> nullopt.
std::optional<bool> ParseBool(std::string_view s);

/// "True" or "False", the stored spelling of a flag.
std::string BoolText(bool b);

/// Splits at every `sep`, keeping empty fields: "1//2" -> {"1", "", "2"}, "" -> {""}, "a/" -> {"a", ""}.
std::vector<std::string> Split(std::string_view s, char sep);

/// Joins the parts with `sep` between them; {} -> "". Inverse of Split for a one-char separator.
std::string Join(const std::vector<std::string>& parts, std::string_view sep);

/// Decimal `v` zero-padded to at least `width` digits (the sign does not count):
/// PadInt(7, 2) -> "07", PadInt(123, 2) -> "123", PadInt(-7, 2) -> "-07". width <= 1 pads nothing.
std::string PadInt(int v, int width);

/// The whole file as bytes, or nullopt if it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace hoist
