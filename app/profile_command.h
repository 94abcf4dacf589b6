#pragma once
// `hoist profile`: shows or clears the stored player profile.
//
//   hoist profile [--data-dir DIR]                 every stored key and value as one JSON object
//   hoist profile [--data-dir DIR] --reset [--yes] clears the store after a y/N question on stdin
//
// Without --data-dir the user's data folder is used. --assets is accepted and ignored, so the
// command line of a game run can be reused.

#include <iosfwd>
#include <string>
#include <vector>

// Weak: the runner links without profile_command.cpp and then says the command is not built.

namespace hoist {

/// True if the arguments ask for the profile command (a bare "profile" word among them).
[[gnu::weak]] bool IsProfileCommand(const std::vector<std::string>& args);

/// Runs the profile command; `args` as given to RunMain. 0 done, 1 reset declined, 2 bad usage.
/// Reads the reset answer from `in`, writes the dump and messages to `out` and `err`.
[[gnu::weak]] int RunProfileCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace hoist
