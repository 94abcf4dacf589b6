/*
 * Keeps one process-wide table of named callbacks and asks them in key order to build a JSON
 * object.
 */
#include "platform/host/headless.h"

#include <map>

#include "platform/engine/engine.h"

namespace hoist::headless {
namespace {
std::map<std::string, std::function<nlohmann::json(Engine&)>>& Fields() {
    // Built on first use, so static initialisers in other source files can add fields before main.
    static std::map<std::string, std::function<nlohmann::json(Engine&)>> fields;
    return fields;
}
}  // namespace

void AddExitField(std::string key, std::function<nlohmann::json(Engine&)> value) {
    // Adding a key again replaces its earlier callback.
    Fields()[std::move(key)] = std::move(value);
}

nlohmann::json ExitFields(Engine& engine) {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [key, value] : Fields()) {
        nlohmann::json v = value(engine);
        if (!v.is_null()) out[key] = std::move(v);  // null: that subsystem is not in this run
    }
    return out;
}

}  // namespace hoist::headless
