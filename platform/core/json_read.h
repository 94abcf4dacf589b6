#pragma once
// Reading JSON that comes from outside the program (asset files, scripts, host messages):
// every failure of the JSON library becomes an error text instead of an exception, and
// documents may nest only so deep, so that no reader that walks them recursively can run out
// of stack.
//
//   std::string error;
//   auto doc = ParseOutsideJson<Json>(text, error);
//   if (!doc) errors.push_back(file + ": " + error);

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hoist {

/// How deep objects and lists may nest in files read from outside. The shipped content nests
/// at most 19 deep; a scene object in a scene costs two levels (the object and its "children").
constexpr int kMaxJsonDepth = 128;

/// Parses `text`; on failure returns nothing and sets `error` to a sentence such as
/// "not valid JSON: ... number overflow parsing '1e+380'" or "nests deeper than 128 levels".
template <class J>
std::optional<J> ParseOutsideJson(std::string_view text, std::string& error, int maxDepth = kMaxJsonDepth) {
    struct TooDeep {};
    try {
        // The parser itself keeps its own stack; this stops it before the tree gets too deep.
        return J::parse(text, [maxDepth](int depth, typename J::parse_event_t event, J&) {
            if (depth >= maxDepth &&
                (event == J::parse_event_t::object_start || event == J::parse_event_t::array_start))
                throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        error = "nests deeper than " + std::to_string(maxDepth) + " levels of objects and lists";
    } catch (const typename J::exception& e) {
        error = std::string("not valid JSON: ") + e.what();
    }
    return std::nullopt;
}

}  // namespace hoist
