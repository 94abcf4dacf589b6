/*
 * Prints the stored profile as JSON or deletes it, without starting an engine. IsProfileCommand
 * decides whether the arguments are meant for this command, and RunProfileCommand then parses them
 * again in full. Printing opens the store read-only and takes no lock, while a reset first takes
 * the data folder's lock, then opens the store for writing, asks, deletes and flushes. An absent
 * store file ends either path early with status 0.
 */
#include "app/profile_command.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/store/prefs.h"

namespace hoist {
namespace {

constexpr const char* kUsage =
    "usage: hoist profile [--data-dir DIR] [--reset [--yes]]\n"
    "  (no option)     print every stored key and value as JSON\n"
    "  --data-dir DIR  the folder the game stores the profile in (default: the user's data folder)\n"
    "  --reset         delete the whole profile, after asking\n"
    "  --yes           do not ask\n";

// The engine keeps its store under this name in the data folder (see Engine's constructor).
constexpr const char* kStoreFile = "prefs.sqlite";

// Option names that take a value, so that a value spelled "profile" is not the command word.
bool TakesValue(const std::string& a) {
    return a == "--data-dir" || a == "--assets" || a == "--scene" || a == "--input" || a == "--frames" ||
           a == "--seed" || a == "--lang" || a == "--screen" || a == "--window" || a == "--screenshot";
}

nlohmann::json Dump(const Prefs& prefs) {
    // Starting from an object rather than a null value makes a store without keys print as {}.
    nlohmann::json out = nlohmann::json::object();
    for (const Prefs::Entry& e : prefs.All()) {
        switch (e.kind) {
            case Prefs::Entry::Kind::Int: out[e.key] = prefs.GetInt(e.key); break;
            case Prefs::Entry::Kind::Float: out[e.key] = prefs.GetFloat(e.key); break;
            case Prefs::Entry::Kind::String: out[e.key] = e.text; break;
        }
    }
    return out;
}

}  // namespace

bool IsProfileCommand(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (TakesValue(args[i])) {
            // Steps over the option's value, so "--scene profile" does not select this command.
            ++i;
            continue;
        }
        if (args[i] == "profile") return true;
    }
    return false;
}

int RunProfileCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    std::optional<std::filesystem::path> dataDir;
    bool reset = false, yes = false, seenCommand = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only the first "profile" is the command word; a second one falls through to the unknown
        // option error.
        if (a == "profile" && !seenCommand) {
            seenCommand = true;
        } else if (a == "--data-dir" || a == "--assets") {
            if (i + 1 >= args.size()) {
                err << "hoist profile: " << log::Outside(a) << " needs a value\n" << kUsage;
                return 2;
            }
            if (a == "--data-dir") {
                if (std::string problem = DataDirProblem(args[i + 1]); !problem.empty()) {
                    err << "hoist profile: --data-dir: " << log::Outside(problem) << "\n";
                    return 2;
                }
                dataDir = args[i + 1];
            }
            // The value is consumed for --assets too, or the next turn would refuse it as an
            // unknown option.
            ++i;
        } else if (a == "--reset") {
            reset = true;
        } else if (a == "--yes" || a == "-y") {
            yes = true;
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else {
            err << "hoist profile: unknown option '" << log::Outside(a) << "'\n" << kUsage;
            return 2;
        }
    }
    // Tested after the loop, so --yes may come before --reset.
    if (yes && !reset) {
        err << "hoist profile: --yes goes with --reset\n" << kUsage;
        return 2;
    }
    const std::filesystem::path dir = dataDir ? *dataDir : DefaultDataDir();
    std::filesystem::path file = dir / kStoreFile;
    std::error_code ec;
    // With an error code passed in, a failed check returns false instead of throwing.
    if (!std::filesystem::exists(file, ec)) {
        // Nothing stored yet; do not create a store just to look at it.
        if (reset) err << "hoist profile: no profile at " << log::Outside(file.string()) << "; nothing to clear\n";
        else out << "{}\n";
        return 0;
    }
    if (!reset) {
        // Only read: a running game may be using the store, and a read-only folder is fine.
        Prefs prefs(file, Prefs::Access::ReadOnly);
        // Without this test an unreadable store could not be told from an empty one in the output.
        if (!prefs.ReadOnlyCopy()) {
            err << "hoist profile: the profile at " << log::Outside(file.string()) << " cannot be read (see above)\n";
            return 2;
        }
        // The replace handler puts a substitute character where a stored string is not valid
        // UTF-8; the default handler would throw and print nothing. Other non-ASCII text is
        // printed unescaped.
        out << Dump(prefs).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return 0;
    }
    // Clearing writes: not while a game plays on this profile (it would write it all back).
    bool inUse = false;
    std::string lockError;
    // Stays in scope until the function returns, so it spans the wait for the answer as well as
    // the deletion.
    auto lock = DataDirLock::Acquire(dir, inUse, lockError);
    if (inUse) {
        err << "hoist profile: " << DataDirLock::InUseText(dir) << "\n";
        return 3;
    }
    Prefs prefs(file);
    // Comes before the question, so nobody is asked to confirm a deletion that cannot be written.
    if (!prefs.OnDisk()) {
        err << "hoist profile: the profile at " << log::Outside(file.string())
            << " cannot be opened for writing (see above)\n";
        return 2;
    }
    // Counted before DeleteAll, since the closing message still reports how many keys there were.
    std::size_t keys = prefs.All().size();
    if (!yes) {
        out << "Delete the whole profile in " << file.string() << " (" << keys << " keys)? [y/N] " << std::flush;
        std::string answer;
        std::getline(in, answer);
        // Anything but these spellings keeps the profile, including an empty line or the end of
        // input, which leaves the answer empty.
        if (answer != "y" && answer != "Y" && answer != "yes" && answer != "YES" && answer != "Yes") {
            out << "profile kept\n";
            return 1;
        }
    }
    prefs.DeleteAll();
    prefs.Flush();
    // Success is judged by the writes still pending after the flush, so "profile cleared" is
    // printed only when none are left.
    if (prefs.Unsaved() > 0) {
        err << "hoist profile: the profile at " << log::Outside(file.string()) << " could not be cleared (see above)\n";
        return 2;
    }
    out << "profile cleared (" << keys << " keys)\n";
    return 0;
}

}  // namespace hoist
