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
// References are object paths from the top of the file: "/Car/Wheel". In a template
// they start at the template's root. Every error is one line naming the file, the
// object path and the field; a file with errors builds nothing.

#include <filesystem>
#include <string>
#include <vector>

namespace hoist {

class Engine;
class GameObject;
class Scene;

/// Builds a scene file's root objects into `scene` (no hooks run). On errors, returns
/// nothing and fills `errors`.
std::vector<GameObject*> BuildSceneFile(Engine& engine, const std::filesystem::path& file, Scene& scene,
                                        std::vector<std::string>& errors);

/// Builds a template file into a held, never-active prototype. Null on errors.
GameObject* BuildTemplateFile(Engine& engine, const std::filesystem::path& file, const std::string& displayName,
                              std::vector<std::string>& errors);

}  // namespace hoist
