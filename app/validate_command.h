#pragma once
// `hoist validate`: checks every scene, template and content table against the level rules.
//
//   hoist validate [--assets DIR]
//
// One line per finding on stdout, "V23 E Scenes/Scene_1.json: /Level: GameManager.car_rigi: ...",
// then a count on stderr. Exit 0 with no errors (warnings allowed), 1 with errors, 2 on bad usage
// or when there is no assets folder. Without --assets the folder beside the executable is used.

#include <iosfwd>
#include <string>
#include <vector>

// Weak: the runner links without validate_command.cpp and then says the command is not built.

namespace hoist {

/// True if the arguments ask for the validate command (a bare "validate" word among them).
[[gnu::weak]] bool IsValidateCommand(const std::vector<std::string>& args);

/// Runs the validate command; `args` as given to RunMain. 0 clean, 1 errors found, 2 bad usage.
[[gnu::weak]] int RunValidateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace hoist
