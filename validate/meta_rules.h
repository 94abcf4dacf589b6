#pragma once
// Rules of the screens around the levels (V04-V15, V60-V77, V80): the boot scene's services,
// the panels under the kept UI root, the home, skin, claw-machine and building scenes.

#include <filesystem>
#include <utility>
#include <vector>

#include "validate/scene_rules.h"

namespace hoist::validate {

/// The id and severity of every rule here, for the rule list.
std::vector<std::pair<int, Severity>> MetaRuleIds();

/// The boot-scene rules for the first scene of the build list, and the home, skin, claw-machine
/// and building rules for scenes of those names or holding their controller. The house table is
/// read from `assetsDir`.
void CheckMetaScene(const BuiltScene& scene, bool bootScene, const std::filesystem::path& assetsDir,
                    std::vector<Finding>& out);

/// The panel rules on a template whose root carries UIManager (the kept UI root).
void CheckUiRootTemplate(const std::string& file, GameObject& root, std::vector<Finding>& out);

}  // namespace hoist::validate
