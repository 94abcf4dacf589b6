#pragma once
// What a headless run reports when it ends: one JSON line. Subsystems add their own
// keys (the level state, the profile's level number and coins); the state hashes come from
// state_hash.h.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace hoist {

class Engine;

namespace headless {
/// Adds a key to the exit line; `value` is asked once, when the run ends (null leaves it out).
void AddExitField(std::string key, std::function<nlohmann::json(Engine&)> value);
/// The exit line's fields from every subsystem (not the runner's own).
nlohmann::json ExitFields(Engine& engine);
}  // namespace headless

}  // namespace hoist
