#include "app/validate_command.h"

#include <iostream>
#include <optional>

#include "validate/validate.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"

namespace hoist {
namespace {

constexpr const char* kUsage =
    "usage: hoist validate [--assets DIR]\n"
    "       hoist validate --rules\n"
    "  checks every scene of the build list, every template under Resources and the content\n"
    "  tables against the level rules; one line per finding; exit 1 on any error\n"
    "  --assets DIR  the assets folder (default: beside the executable)\n"
    "  --rules       list the rules instead: id, E (error) or W (warning), what each asks\n";

// Option names of the game's command line that take a value, so that a value spelled
// "validate" (a scene, a folder) is not the command word.
bool TakesValue(const std::string& a) {
    return a == "--data-dir" || a == "--assets" || a == "--scene" || a == "--input" || a == "--frames" ||
           a == "--seed" || a == "--lang" || a == "--screen" || a == "--window" || a == "--screenshot" ||
           a == "--channel" || a == "--record" || a == "--feed";
}

}  // namespace

bool IsValidateCommand(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (TakesValue(args[i])) {
            // Steps over the option's value: `--scene validate` gives false, `--scene Scene_1
            // validate` gives true.
            ++i;
            continue;
        }
        if (args[i] == "validate") return true;
    }
    return false;
}

int RunValidateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::filesystem::path> assetsOption;
    bool seenCommand = false, listRules = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "validate" && !seenCommand) {
            seenCommand = true;
        } else if (a == "--assets") {
            if (i + 1 >= args.size()) {
                err << "hoist validate: --assets needs a value\n" << kUsage;
                return 2;
            }
            assetsOption = args[++i];
        } else if (a == "--rules") {
            listRules = true;
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else {
            err << "hoist validate: unknown option '" << log::Outside(a) << "'\n" << kUsage;
            return 2;
        }
    }
    if (listRules) {
        for (const auto& rule : validate::Rules()) out << validate::FormatRule(rule) << "\n";
        return 0;
    }
    auto assets = FindAssetsDir(assetsOption);
    if (!assets) {
        err << "hoist validate: no assets folder found"
            << (assetsOption ? " at " + log::Outside(assetsOption->string()) : std::string())
            << "; pass --assets DIR\n";
        return 2;
    }
    // The findings are the output; the engine's own log lines (a template named by a scene that
    // does not build, ...) repeat them less clearly.
    log::SetStderrEnabled(false);
    std::vector<validate::Finding> findings = validate::ValidateAssets(*assets);
    log::SetStderrEnabled(true);
    // A finding names a file, an object path and a field: room for all three.
    for (const auto& f : findings) out << log::Outside(validate::Format(f), 4 * log::kOutsideBytes) << "\n";
    int errors = validate::ErrorCount(findings);
    err << "hoist validate: " << errors << " error(s), " << findings.size() - errors << " warning(s) in "
        << log::Outside(assets->string()) << "\n";
    return errors > 0 ? 1 : 0;
}

}  // namespace hoist
