// Input-script kind "invoke": calls a bound method of a component, the way a panel button does.
//
//   {"frame": 5, "invoke": "/Level/GameManager", "component": "GameManager", "method": "TriggerStartBtn"}
//   {"frame": 9, "invoke": "/Level/GameManager", "component": "GameManager", "method": "ForceFailed", "arg": false}
//
// "arg" is optional: a whole number, true/false, a number or a string, matching the method.

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/input_script.h"
#include "platform/engine/reflect.h"

namespace hoist {
namespace {

// Without an "arg" key, arg stays as the caller made it, and InvokeMethod decides whether that
// suits the method. Whole numbers are tested before numbers in general, because is_number() is
// true for both: 3 is stored as an int, 3.0 as a float.
std::string ReadArg(const nlohmann::json& event, MethodArg& arg) {
    if (!event.contains("arg")) return {};
    const auto& a = event["arg"];
    if (a.is_boolean())
        arg = a.get<bool>();
    else if (a.is_number_integer())
        arg = a.get<int>();
    else if (a.is_number())
        arg = a.get<float>();
    else if (a.is_string())
        arg = a.get<std::string>();
    else
        return "\"arg\" must be a whole number, true/false, a number or a string";
    return {};
}

// The lambda is called on the spot, so the kind is registered as part of this file's static
// initialisation.
const bool kInvokeKindRegistered = [] {
    InputScript::RegisterKind(
        "invoke",
        [](const nlohmann::json& payload) -> std::string {
            // The empty test has to come before the look at the first character. Only the path can
            // be checked at load, since a validator is not given the other keys; "component" and
            // "method" are therefore checked when the event runs.
            if (!payload.is_string() || payload.get<std::string>().empty() || payload.get<std::string>()[0] != '/')
                return "expected an object path such as \"/Level/GameManager\" (with \"component\" and \"method\")";
            return {};
        },
        [](Engine& engine, const nlohmann::json& event) -> std::string {
            const std::string path = event["invoke"].get<std::string>();
            if (!event.contains("component") || !event["component"].is_string())
                return "invoke " + path + ": needs \"component\": a component class name";
            if (!event.contains("method") || !event["method"].is_string())
                return "invoke " + path + ": needs \"method\": a bound method name";
            const std::string componentName = event["component"].get<std::string>();
            const std::string method = event["method"].get<std::string>();
            MethodArg arg;
            // The argument is read before the object is looked up, so a bad "arg" is reported even
            // if the path leads nowhere.
            if (std::string problem = ReadArg(event, arg); !problem.empty()) return "invoke " + path + ": " + problem;
            GameObject* object = engine.FindByPath(path);
            if (!object) return "invoke " + path + ": no such object";
            for (const auto& component : object->Components()) {
                // A component waiting to be destroyed is passed over, so a live one of the same
                // type later in the list can take the call. Only the first match is called.
                if (component->IsDestroyPending() || component->TypeName() != componentName) continue;
                std::string problem = InvokeMethod(*component, method, arg);
                return problem.empty() ? std::string() : "invoke " + path + ": " + problem;
            }
            return "invoke " + path + ": no component " + componentName + " on the object";
        });
    return true;
}();

}  // namespace
}  // namespace hoist
