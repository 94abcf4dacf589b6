#pragma once
// Scene and template files: JSON that level designers read and edit.
//
//   {"objects": [                                       (a template file has "root": {...})
//     {"name": "Car", "active": true, "tag": "Player", "layer": "Sucker",
//      "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],   (local pose)
//      "components": [{"type": "Rope", "enabled": false, "plugSpeed": 0.8,
//                      "ropeRootPointTrans": "/Rig/HangPoint"}],
//      "children": [ ... ]},
//     {"template": "Prefab/OptionFloor", "name": "OptionFloor", "position": [0, -5, 0],
//      "set": {"Lever_1": {"active": false, "Lever": {"speed": 2}}},
//      "children": [ ... ]}
//   ]}
//
// A root marked "keptOnce": true is skipped when a kept object of the same name already
// survives from an earlier scene: every level scene can carry the start-up services and
// still be started on its own with --scene.
//
// References are object paths from the top of the file: "/Car/Wheel". In a template
// they start at the template's root. Every error is one line naming the file, the
// object path and the field; a file with errors builds nothing.

#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace hoist {

class Engine;
class GameObject;
class Scene;
struct FieldContext;

/// Extra per-object reading (the UI's "rect"). Runs for every object of a file after its pose
/// keys, components and "set", before its children, and for every object changed through
/// "set". `entry` is the object's JSON (or its settings in "set"); `copied` is true for an
/// object copied from a template (Refs to its parts may exist already). Errors go through
/// `where`, which names the file and the object path.
using ObjectReader = std::function<void(GameObject& object, const nlohmann::json& entry, bool copied,
                                        const FieldContext& where)>;
/// Adds a reader and the object keys it takes (they stop being "unknown key" errors).
void RegisterObjectReader(std::vector<std::string> keys, ObjectReader reader);

/// Builds a scene file's root objects into `scene` (no hooks run). On errors, returns
/// nothing and fills `errors`.
std::vector<GameObject*> BuildSceneFile(Engine& engine, const std::filesystem::path& file, Scene& scene,
                                        std::vector<std::string>& errors);

/// Builds a template file into a held, never-active prototype. Null on errors.
GameObject* BuildTemplateFile(Engine& engine, const std::filesystem::path& file, const std::string& displayName,
                              std::vector<std::string>& errors);

}  // namespace hoist
