#pragma once
// `hoist solve`: searches the inputs a player has for wins of one level and measures how
// forgiving the level is.
//
//   SolveOptions o;
//   o.setup = {assets, "Scene_4"};
//   o.tries = 200;
//   SolveResult r = Solve(o);
//   std::cout << ResultJson(r).dump() << "\n";      // one line
//
// The search:
//   1. `tries` sampled plays (SampledPlayer, one seed each, from the search's seed): the share of
//      them that win is the level's measure of how easy it is.
//   2. A focused search for a clean win, up to `focusPlays` plays: tools onto points of the load
//      itself before loose parts, each onto the point nearest it first. Rope levels: a pattern
//      search over how far each rope is let out or pulled in, played in rounds of short holds
//      and judged by where the progress bar settles. Crane steps: each of the lever's four ways
//      held until the load has passed its nearest to the marker, the best length of the best
//      way kept, a lit marker put down.
//   3. The best win (fewest holds and put-downs, then fewest frames) is played blind from its
//      script, so what is reported is what `hoist --headless --input` plays.
//   4. Its margins: for every hold, how many frames shorter and longer it may be and the level is
//      still won (the rest of the script moving with it), and for every put-down how many frames
//      earlier and later it may come; each up to kMarginCap.
//   5. The plays the level must not be won by: the idle play (the tools on their points as in the
//      best win, a lever touched without tilting, a crane load put down where it hangs) and the
//      one-sided plays (one lever held one way to the end; a crane lever held one way at every
//      step and put down).
//
// Every play starts a fresh engine on a fresh profile and ends as soon as its outcome is
// decided; nothing reads the clock, so the same options give the same result.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "solve/play.h"

namespace hoist::solve {

struct SolveOptions {
    Setup setup;
    int tries = 200;        ///< sampled plays
    int focusPlays = 600;   ///< plays of the focused search at most
    bool margins = true;
    bool checks = true;     ///< the idle and one-sided plays
    bool firstWin = false;  ///< stop at the first win found (a quick "can it be won?")
    /// Told one line per play (what it was, how it ended), for a designer asking why.
    std::function<void(const std::string&)> trace;
};

/// Frames past which a margin is not measured further.
inline constexpr int kMarginCap = 60;

struct Margin {
    std::size_t action = 0;  ///< index into the best win's actions
    int less = 0, more = 0;  ///< frames shorter / earlier and longer / later that still win
};

struct SolveResult {
    std::string error;             ///< the level cannot be played (the scene does not load)
    LevelFacts facts;
    std::string place, twist;      ///< from the scene file's "about"
    int tries = 0, wins = 0;       ///< sampled plays and how many won
    int plays = 0;                 ///< plays run in all
    std::optional<PlayResult> best;  ///< the best win, as played blind from its script
    std::vector<Margin> margins;
    std::optional<int> margin;     ///< the smallest margin of any hold or put-down (frames)
    bool checked = false;
    bool idleWins = false;
    std::vector<std::string> oneSided;  ///< the one-sided plays that win ("lever 0 shorten", ...)
    double seconds = 0;
};

SolveResult Solve(const SolveOptions& options);

/// The result as the command prints it (one JSON object).
nlohmann::ordered_json ResultJson(const SolveOptions& options, const SolveResult& result);

}  // namespace hoist::solve
