/*
 * Turns the command line of one solve run into a SolveOptions, passes it to the solver and maps
 * the result to output and an exit code. IsSolveCommand and RunSolveCommand share SolveTakesValue,
 * so both pair options with their values in the same way. Usage mistakes leave through SolveBad
 * before the assets folder is looked up or a play starts. A solve writes its JSON line to out and
 * its summary, trace and errors to err, so out can be piped on.
 */
#include "app/solve_command.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/text.h"
#include "solve/solver.h"

namespace hoist {
namespace {

constexpr const char* kSolveUsage =
    "usage: hoist solve SCENE [--tries N] [--focus N] [--seed N] [--out FILE] [--assets DIR] [--screen WxH]\n"
    "                         [--lang zh|en] [--no-margins] [--no-checks] [--first-win] [--trace]\n"
    "  plays the level headless by a sampled player N times (default 200), then searches for a\n"
    "  clean win, and prints one JSON line: the share of plays that won, the best win with\n"
    "  the frames each hold and put-down may be off and still win, and whether an idle or a\n"
    "  one-sided play wins; exit 0 with a win, 1 without\n"
    "  --tries N       sampled plays (default 200)\n"
    "  --focus N       plays of the focused search at most (default 3 N, at least 60)\n"
    "  --seed N        the sampled players' and the game's random seed (default 1)\n"
    "  --out FILE      write the best win as an input script for `hoist --headless --input FILE`\n"
    "  --assets DIR    the assets folder (default: beside the executable)\n"
    "  --screen WxH    screen size in pixels (default 1080x1920)\n"
    "  --lang zh|en    language (default en)\n"
    "  --no-margins    skip measuring the margins of the best win\n"
    "  --no-checks     skip the idle and one-sided plays\n"
    "  --first-win     stop at the first win (a quick check that the level can be won)\n"
    "  --trace         one line per play on stderr: what it was, how it ended, what was done\n";

// Plays of the focused search when --focus is not given: enough for every shipped level.
constexpr int kLeastFocus = 60;

// --data-dir is listed although solve refuses it: its value must be skipped in the search for the
// command word, and RunSolveCommand can then give a message of its own. A new option with a value
// needs an entry here and a branch there, because the last else of that chain answers for
// --data-dir.
bool SolveTakesValue(const std::string& a) {
    return a == "--tries" || a == "--focus" || a == "--seed" || a == "--out" || a == "--assets" || a == "--screen" || a == "--lang" ||
           a == "--data-dir";
}

int SolveBad(std::ostream& err, const std::string& problem) {
    err << "hoist solve: " << problem << "\n" << kSolveUsage;
    return 2;
}

}  // namespace

// Steps over option values, so `--out solve` does not count as the command, while `--trace solve`
// does, because --trace takes no value.
bool IsSolveCommand(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (SolveTakesValue(args[i])) {
            ++i;
            continue;
        }
        if (args[i] == "solve") return true;
    }
    return false;
}

int RunSolveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    solve::SolveOptions o;
    std::optional<std::filesystem::path> assetsOption;
    std::optional<std::string> outFile;
    // Kept apart from o until all arguments are read, because its default depends on --tries,
    // which may come later.
    std::optional<int> focus;
    bool seenCommand = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only the first bare "solve" is the command word; a second one falls through and becomes
        // the scene name.
        if (a == "solve" && !seenCommand) {
            seenCommand = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            out << kSolveUsage;
            return 0;
        }
        if (a == "--no-margins") {
            o.margins = false;
            continue;
        }
        if (a == "--no-checks") {
            o.checks = false;
            continue;
        }
        if (a == "--first-win") {
            o.firstWin = true;
            continue;
        }
        if (a == "--trace") {
            o.trace = [&err](const std::string& line) { err << line << "\n"; };
            continue;
        }
        if (SolveTakesValue(a)) {
            if (i + 1 >= args.size()) return SolveBad(err, a + " needs a value");
            // The next argument is taken whatever it looks like: `--out --trace` names a file
            // "--trace" and switches no tracing on.
            const std::string& v = args[++i];
            if (a == "--tries" || a == "--focus" || a == "--seed") {
                auto n = ParseInt(v);
                // --tries starts at 1, --focus and --seed at 0. Negative numbers are turned away
                // here, so the cast of the seed to unsigned cannot wrap.
                const int least = a == "--tries" ? 1 : 0;
                if (!n || *n < least) return SolveBad(err, a + " takes a whole number from " + std::to_string(least));
                if (a == "--tries") o.tries = *n;
                else if (a == "--focus") focus = *n;
                else o.setup.seed = static_cast<std::uint64_t>(*n);
            } else if (a == "--out") {
                outFile = v;
            } else if (a == "--assets") {
                assetsOption = v;
            } else if (a == "--screen") {
                auto size = ParseScreenSize(v);
                if (!size) return SolveBad(err, "--screen takes a size such as 1080x1920");
                o.setup.screenWidth = size->first;
                o.setup.screenHeight = size->second;
            } else if (a == "--lang") {
                auto lang = ParseLanguage(v);
                if (!lang) return SolveBad(err, "--lang takes zh or en");
                o.setup.language = *lang;
            } else {
                return SolveBad(err, "--data-dir does not go with solve: every play starts on a fresh profile");
            }
            continue;
        }
        if (!a.empty() && a[0] == '-') return SolveBad(err, "unknown option '" + a + "'");
        if (!o.setup.scene.empty()) return SolveBad(err, "one scene at a time ('" + o.setup.scene + "' and '" + a + "')");
        o.setup.scene = a;
    }
    if (o.setup.scene.empty()) return SolveBad(err, "which scene? (a name from the build list, such as Scene_1)");
    auto assets = FindAssetsDir(assetsOption);
    if (!assets) {
        err << "hoist solve: no assets folder found" << (assetsOption ? " at " + assetsOption->string() : std::string())
            << "; pass --assets DIR\n";
        return 2;
    }
    o.setup.assets = *assets;
    // An explicit --focus wins, even 0. Otherwise --tries 10 gives max(60, 30) = 60 plays and
    // --tries 200 gives 600.
    o.focusPlays = focus.value_or(std::max(kLeastFocus, 3 * o.tries));
    // The plays' own log lines (thousands of level starts) would bury the result.
    log::SetStderrEnabled(false);
    solve::SolveResult result = solve::Solve(o);
    log::SetStderrEnabled(true);
    // Printed before the checks below, so out gets its line even when the solver reports an error
    // or finds no win; the exit code tells these apart.
    out << solve::ResultJson(o, result).dump() << std::endl;
    if (!result.error.empty()) {
        err << "hoist solve: " << log::Outside(result.error) << "\n";
        return 2;
    }
    // The cast cuts the time to tenths without rounding: 12.37 s becomes 123, then 12.3.
    err << "hoist solve: " << o.setup.scene << ": " << result.wins << " of " << result.tries << " sampled plays won, "
        << result.plays << " plays in " << static_cast<int>(result.seconds * 10) / 10.0 << " s\n";
    if (!result.best) {
        err << "hoist solve: no win found for " << o.setup.scene << " within " << result.plays << " plays\n";
        return 1;
    }
    // Reached only with a win, so a run without one leaves an existing file as it was.
    if (outFile) {
        std::ofstream file(*outFile, std::ios::binary | std::ios::trunc);
        file << solve::ScriptText(o.setup, result.best->events, result.best->frames + 300, true);
        // A failed open or write leaves the stream in a failed state, and flush pushes out what is
        // still buffered, so this one test covers all three.
        if (!file.flush()) {
            err << "hoist solve: " << *outFile << ": cannot be written\n";
            return 2;
        }
    }
    return 0;
}

}  // namespace hoist
