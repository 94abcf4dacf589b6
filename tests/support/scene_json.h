#pragma once
// Scene objects for scene files written by tests.

#include <string>

#include <nlohmann/json.hpp>

namespace hoist::test {

/// A list of one written as {{...}} arrives as that one object with clang (nlohmann's brace
/// rules differ between compilers): one object is taken as a list of one.
inline nlohmann::json ListOf(nlohmann::json list) {
    return list.is_object() ? nlohmann::json::array({std::move(list)}) : list;
}

/// {"name", "position", "components", "children"}.
inline nlohmann::json SceneObject(const std::string& name, nlohmann::json pos, nlohmann::json components,
                                  nlohmann::json children) {
    return {{"name", name},
            {"position", std::move(pos)},
            {"components", ListOf(std::move(components))},
            {"children", ListOf(std::move(children))}};
}

}  // namespace hoist::test
