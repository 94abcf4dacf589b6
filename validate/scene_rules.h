#pragma once
// Level rules on one built scene or template file (V01, V03, V20-V39, V52-V56).

#include <string>
#include <utility>
#include <vector>

#include "validate/validate.h"

namespace hoist {
class Engine;
class GameObject;
}  // namespace hoist

namespace hoist::validate {

/// A scene file built by the scene-file reader with no hooks run (nothing is active).
struct BuiltScene {
    Engine* engine = nullptr;
    std::string file;                 ///< "Scenes/Scene_1.json"
    std::string sceneName;            ///< "Scene_1"
    std::vector<GameObject*> roots;   ///< the file's root objects, in file order
};

/// The level rules' ids and usual severities, in table order.
std::vector<std::pair<int, Severity>> SceneRuleIds();

/// True for the names of level scenes: "Scene_N" and "Bonus_N" (N decimal).
bool IsLevelSceneName(const std::string& sceneName);

/// Every level rule that applies. Level rules run for level scenes (by name, or any scene that
/// holds a GameManager); other scenes only get the tag spelling check.
void CheckScene(const BuiltScene& scene, std::vector<Finding>& out);

/// V56: ropes the solver would build cut or coarser than the file says, on every object under
/// `roots` (scenes and templates alike).
void CheckRopeBounds(const std::string& file, const std::vector<GameObject*>& roots, std::vector<Finding>& out);

/// V01 spelling part: tags that differ from a tag the game compares against only in case or
/// spaces ("player" for "Player"), on every object under `roots`.
void CheckTagSpelling(const std::string& file, const std::vector<GameObject*>& roots, std::vector<Finding>& out);

}  // namespace hoist::validate
