#include "app/runner.h"

#include <cstdio>
#include <iostream>
#include <optional>

#include "platform/engine.h"
#include "platform/headless.h"
#include "platform/input_script.h"
#include "platform/log.h"
#include "platform/text.h"

namespace hoist {
namespace {

constexpr const char* kUsage =
    "usage: hoist [options]\n"
    "  --headless              run without a window at a fixed 1/60 s per frame\n"
    "  --scene NAME            start in this scene (default: the boot scene)\n"
    "  --frames N              headless: frames to run, then print the exit line\n"
    "  --input FILE            headless: a JSON-lines input script\n"
    "  --seed N                random seed (default 1)\n"
    "  --lang zh|en            language (default: from the locale)\n"
    "  --data-dir DIR          where the profile is stored\n"
    "  --assets DIR            the assets folder (default: beside the executable)\n"
    "  --screen WxH            screen size in pixels (default 1080x1920)\n";

struct Options {
    bool headless = false;
    std::optional<std::string> scene;
    int frames = 0;
    std::optional<std::string> input;
    EngineOptions engine;
    std::optional<std::filesystem::path> assets;
};

int Usage(const std::string& problem) {
    std::cerr << "hoist: " << problem << "\n" << kUsage;
    return 2;
}

// Returns an exit code on a bad command line.
std::optional<int> ParseOptions(const std::vector<std::string>& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--scene" || a == "--input" || a == "--data-dir" || a == "--assets" || a == "--frames" ||
                   a == "--seed" || a == "--lang" || a == "--screen") {
            auto v = value();
            if (!v) return Usage(a + " needs a value");
            if (a == "--scene") o.scene = *v;
            if (a == "--input") o.input = *v;
            if (a == "--data-dir") o.engine.dataDir = *v;
            if (a == "--assets") o.assets = *v;
            if (a == "--frames") {
                auto n = ParseInt(*v);
                if (!n || *n < 0) return Usage("--frames takes a whole number of frames");
                o.frames = *n;
            }
            if (a == "--seed") {
                auto n = ParseInt(*v);
                if (!n || *n < 0) return Usage("--seed takes a whole number from 0");
                o.engine.seed = static_cast<std::uint64_t>(*n);
            }
            if (a == "--lang") {
                auto lang = ParseLanguage(*v);
                if (!lang) return Usage("--lang takes zh or en");
                o.engine.language = lang;
            }
            if (a == "--screen") {
                auto size = ParseScreenSize(*v);
                if (!size) return Usage("--screen takes a size such as 1080x1920");
                o.engine.screenWidth = size->first;
                o.engine.screenHeight = size->second;
            }
        } else {
            return Usage("unknown option '" + a + "'");
        }
    }
    return std::nullopt;
}

int RunHeadless(Options& o) {
    std::optional<InputScript> script;
    if (o.input) {
        std::vector<std::string> errors;
        script = InputScript::Load(*o.input, errors);
        if (!script) {
            for (const auto& e : errors) std::cerr << "hoist: " << e << "\n";
            return 2;
        }
    }
    Engine engine(o.engine);
    int startIndex = 0;
    if (o.scene) {
        auto index = engine.BuildIndexOf(*o.scene);
        if (!index) {
            std::cerr << "hoist: unknown scene '" << *o.scene << "'; scenes in the build list:";
            for (const auto& s : engine.BuildList()) std::cerr << " " << s;
            std::cerr << "\n";
            return 2;
        }
        startIndex = *index;
    } else if (engine.BuildList().empty()) {
        std::cerr << "hoist: the build list in assets/project.json is empty\n";
        return 2;
    }
    if (!engine.LoadSceneNow(startIndex)) {
        std::cerr << "hoist: scene '" << engine.BuildList()[startIndex] << "' has errors\n";
        return 2;
    }
    std::vector<std::string> scriptErrors;
    if (script)
        engine.beforeFrame = [&](Engine& e) {
            for (auto& err : script->ApplyFrame(e, e.time().frameCount)) scriptErrors.push_back(std::move(err));
        };
    for (int frame = 0; frame < o.frames && scriptErrors.empty(); ++frame) engine.Step(1.0f / 60.0f);
    if (!scriptErrors.empty()) {
        for (const auto& e : scriptErrors) std::cerr << "hoist: " << e << "\n";
        return 2;
    }
    nlohmann::json exit = headless::ExitFields(engine);
    exit["scene"] = engine.ActiveScene().Name();
    exit["frames"] = engine.time().frameCount;
    exit["hash"] = headless::StateHash(engine);
    std::cout << exit.dump() << std::endl;
    return 0;
}

}  // namespace

int RunMain(const std::vector<std::string>& args) {
    Options o;
    if (auto code = ParseOptions(args, o)) return *code;
    auto assets = FindAssetsDir(o.assets);
    if (!assets) {
        std::cerr << "hoist: no assets folder found" << (o.assets ? " at " + o.assets->string() : std::string())
                  << "; pass --assets DIR\n";
        return 2;
    }
    o.engine.assetsDir = *assets;
    if (o.headless) return RunHeadless(o);
    std::cerr << "hoist: this build has no window yet; run with --headless\n";
    return 2;
}

}  // namespace hoist
