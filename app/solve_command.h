#pragma once
// `hoist solve`: searches a level for wins and says how forgiving it is.
//
//   hoist solve SCENE [--tries N] [--seed N] [--out FILE] [--assets DIR] [--screen WxH] [--lang zh|en]
//                     [--no-margins] [--no-checks]
//
// One JSON line on stdout: the level's kind, place and twist, the share of sampled plays that
// won, the best win (its actions with their margins, and its input script), whether an idle or a
// one-sided play wins. --out writes the best win as an input script that `hoist --headless
// --input FILE` plays as it is. Exit 0 with a win, 1 without one, 2 on bad usage or a level that
// does not load.

#include <iosfwd>
#include <string>
#include <vector>

// Weak: the runner links without solve_command.cpp and then says the command is not built.

namespace hoist {

/// True if the arguments ask for the solve command (a bare "solve" word among them).
[[gnu::weak]] bool IsSolveCommand(const std::vector<std::string>& args);

/// Runs the solve command; `args` as given to RunMain. 0 a win found, 1 none, 2 bad usage.
[[gnu::weak]] int RunSolveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace hoist
