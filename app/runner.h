#pragma once
// The `hoist` command line: headless runs, the profile tool, and (later) the window.

#include <string>
#include <vector>

namespace hoist {

/// Runs the program with its arguments (without argv[0]); returns the exit code.
int RunMain(const std::vector<std::string>& args);

}  // namespace hoist
