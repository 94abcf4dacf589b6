#include "app/runner.h"

#include "app/profile_command.h"
#include "app/validate_command.h"

#include <cstdio>
#include <iostream>
#include <optional>

#include "platform/audio.h"
#include "platform/desktop_backends.h"
#include "platform/engine.h"
#include "platform/headless.h"
#include "platform/input_script.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/text.h"
#include "platform/window.h"

namespace hoist {
namespace {

constexpr const char* kUsage =
    "usage: hoist [options]\n"
    "       hoist profile [--data-dir DIR] [--reset [--yes]]   show or clear the stored profile\n"
    "       hoist validate [--assets DIR]   check scenes, templates and tables against the level rules\n"
    "  --headless              run without a window at a fixed 1/60 s per frame\n"
    "  --scene NAME            start in this scene (default: the boot scene)\n"
    "  --frames N              headless: frames to run, then print the exit line\n"
    "  --input FILE            headless: a JSON-lines input script\n"
    "  --seed N                random seed (default 1)\n"
    "  --lang zh|en            language (default: from the locale)\n"
    "  --channel NAME          distribution channel the stand-in ad SDK reports (default csj)\n"
    "  --data-dir DIR          where the profile is stored\n"
    "  --assets DIR            the assets folder (default: beside the executable)\n"
    "  --screen WxH            screen size in pixels (default 1080x1920)\n"
    "  --trace-hash            headless: print the scene state hash after every frame\n"
    "  --window WxH            window size (default 540x960); without --headless\n"
    "  --screenshot FILE       window: after --frames N frames write a PNG of the window and exit\n"
    "  (without --headless a window opens; with --frames it steps 1/60 s per frame like headless\n"
    "   runs, plays --input, prints the exit line and closes)\n"
    "exit status: 0 done, 2 bad command line or content, 3 the profile is in use by another\n"
    "running copy, 4 progress could not be saved (the exit line then has \"unsaved\": N)\n";

constexpr int kExitProfileInUse = 3;
constexpr int kExitUnsaved = 4;

struct Options {
    bool headless = false;
    std::optional<std::string> scene;
    int frames = 0;
    std::optional<std::string> input;
    EngineOptions engine;
    std::optional<std::filesystem::path> assets;
    WindowOptions window;
    std::optional<std::string> screenshot;
    bool framesGiven = false;
    bool windowGiven = false;
    bool traceHash = false;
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
        } else if (a == "--trace-hash") {
            o.traceHash = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--scene" || a == "--input" || a == "--data-dir" || a == "--assets" || a == "--frames" ||
                   a == "--seed" || a == "--lang" || a == "--screen" || a == "--window" || a == "--screenshot" ||
                   a == "--channel") {
            auto v = value();
            if (!v) return Usage(a + " needs a value");
            if (a == "--scene") o.scene = *v;
            if (a == "--input") o.input = *v;
            if (a == "--data-dir") {
                if (std::string problem = DataDirProblem(*v); !problem.empty()) return Usage("--data-dir: " + problem);
                o.engine.dataDir = *v;
            }
            if (a == "--assets") o.assets = *v;
            if (a == "--frames") {
                auto n = ParseInt(*v);
                if (!n || *n < 0) return Usage("--frames takes a whole number of frames");
                o.frames = *n;
                o.framesGiven = true;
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
            if (a == "--screenshot") o.screenshot = *v;
            if (a == "--channel") o.engine.channel = *v;
            if (a == "--window") {
                auto size = ParseScreenSize(*v);
                if (!size) return Usage("--window takes a size such as 540x960");
                o.window.width = size->first;
                o.window.height = size->second;
                o.windowGiven = true;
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

// Loads --input if given. False (with the errors printed) if it cannot be used.
bool LoadScript(const Options& o, std::optional<InputScript>& script) {
    if (!o.input) return true;
    std::vector<std::string> errors;
    script = InputScript::Load(*o.input, errors);
    for (const auto& e : errors) std::cerr << "hoist: " << log::Outside(e) << "\n";
    return script.has_value();
}

// Starts --scene, or the boot scene. False (with the reason printed) if it cannot start.
bool StartFirstScene(Engine& engine, const Options& o) {
    if (!engine.ProjectError().empty()) {
        std::cerr << "hoist: " << log::Outside(engine.ProjectError()) << "\n";
        return false;
    }
    int startIndex = 0;
    if (o.scene) {
        auto index = engine.BuildIndexOf(*o.scene);
        if (!index) {
            std::cerr << "hoist: unknown scene '" << *o.scene << "'; scenes in the build list:";
            for (const auto& s : engine.BuildList()) std::cerr << " " << s;
            std::cerr << "\n";
            return false;
        }
        startIndex = *index;
    } else if (engine.BuildList().empty()) {
        std::cerr << "hoist: the build list in assets/project.json is empty\n";
        return false;
    }
    if (!engine.LoadSceneNow(startIndex)) {
        std::cerr << "hoist: scene '" << engine.BuildList()[startIndex] << "' has errors\n";
        return false;
    }
    return true;
}

// Feeds the script's events to each frame; errors are collected for the caller to report.
void PlayScript(Engine& engine, const std::optional<InputScript>& script, std::vector<std::string>& errors) {
    if (!script) return;
    engine.beforeFrame = [&script, &errors](Engine& e) {
        for (auto& err : script->ApplyFrame(e, e.time().frameCount)) errors.push_back(std::move(err));
    };
}

bool ReportScriptErrors(const std::vector<std::string>& errors) {
    for (const auto& e : errors) std::cerr << "hoist: " << log::Outside(e) << "\n";
    return !errors.empty();
}

// Prints the exit line; returns the writes still unsaved after a last try.
std::size_t PrintExitLine(Engine& engine) {
    engine.prefs().Flush();
    const std::size_t unsaved = engine.prefs().Unsaved();
    nlohmann::json exit = headless::ExitFields(engine);
    exit["scene"] = engine.ActiveScene().Name();
    exit["frames"] = engine.time().frameCount;
    exit["hash"] = headless::StateHash(engine);
    if (unsaved > 0) exit["unsaved"] = unsaved;
    std::cout << exit.dump() << std::endl;
    return unsaved;
}

// The exit status of a run that ended normally.
int ExitStatus(Engine& engine, std::size_t unsaved) {
    if (auto code = engine.QuitRequested(); code && *code != 0) return *code;
    return unsaved > 0 ? kExitUnsaved : 0;
}

int RunHeadless(Options& o) {
    std::optional<InputScript> script;
    if (!LoadScript(o, script)) return 2;
    Engine engine(o.engine);
    if (!StartFirstScene(engine, o)) return 2;
    std::vector<std::string> scriptErrors;
    PlayScript(engine, script, scriptErrors);
    // The game may end the run itself (the exit panel's quit button).
    for (int frame = 0; frame < o.frames && scriptErrors.empty() && !engine.QuitRequested(); ++frame) {
        engine.Step(1.0f / 60.0f);
        if (o.traceHash)
            std::cout << "{\"frame\":" << engine.time().frameCount << ",\"hash\":\"" << headless::StateHash(engine)
                      << "\"}" << std::endl;  // whole lines: the log writes to stderr in between
    }
    if (ReportScriptErrors(scriptErrors)) return 2;
    return ExitStatus(engine, PrintExitLine(engine));
}

// The window build: the same frames as headless, drawn after each step.
int RunWindowed(Options& o) {
    if (o.screenshot && (!o.framesGiven || o.frames < 1))
        return Usage("--screenshot needs --frames N (N from 1): the frame to take the picture after");
    std::optional<InputScript> script;
    if (!LoadScript(o, script)) return 2;
    std::string error;
    o.window.allowOffscreen = o.framesGiven;  // a replay or screenshot may run without a display
    // Scripts and raw-pixel rules (the aim offset, the lever's degrees per pixel) are in screen
    // pixels, so a replay plays on a window of the headless screen size unless told otherwise.
    if (o.framesGiven && !o.windowGiven) {
        o.window.width = o.engine.screenWidth;
        o.window.height = o.engine.screenHeight;
    }
    auto window = Window::Open(o.window, error);
    if (!window) {
        std::cerr << "hoist: " << error << "; run with --headless to play without a window\n";
        return 2;
    }
    o.engine.headless = false;
    o.engine.screenWidth = window->PixelWidth();
    o.engine.screenHeight = window->PixelHeight();
    Engine engine(o.engine);
    log::Info("window " + std::to_string(window->PixelWidth()) + "x" + std::to_string(window->PixelHeight()) + ", " +
              window->DriverName());
    if (std::string sound = InstallDesktopBackends(engine); !sound.empty()) log::Info("sound " + sound);
    // Only replays are inspected afterwards; a played session would record without end.
    if (!o.framesGiven) engine.Service<AudioService>().Recorder().SetRecording(false);
    if (!StartFirstScene(engine, o)) return 2;
    std::vector<std::string> scriptErrors;
    PlayScript(engine, script, scriptErrors);
    // A run of a given number of frames is a replay: fixed steps, so it ends where headless does.
    for (int frame = 0; (!o.framesGiven || frame < o.frames) && !engine.QuitRequested(); ++frame) {
        if (!window->PumpEvents(engine)) break;
        float dt = window->FrameSeconds();
        engine.Step(o.framesGiven ? 1.0f / 60.0f : dt);
        if (ReportScriptErrors(scriptErrors)) return 2;
        window->Render(engine);
        if (o.screenshot && frame + 1 == o.frames && !window->SaveScreenshot(*o.screenshot, error)) {
            std::cerr << "hoist: " << error << "\n";
            return 2;
        }
        window->Present();
    }
    std::size_t unsaved = 0;
    if (o.framesGiven) {
        unsaved = PrintExitLine(engine);
    } else {
        engine.prefs().Flush();
        unsaved = engine.prefs().Unsaved();
    }
    return ExitStatus(engine, unsaved);
}

}  // namespace

int RunMain(const std::vector<std::string>& args) {
    if (IsProfileCommand && IsProfileCommand(args))
        return RunProfileCommand ? RunProfileCommand(args, std::cin, std::cout, std::cerr)
                                 : (std::cerr << "hoist: this build has no profile command\n", 2);
    if (IsValidateCommand && IsValidateCommand(args))
        return RunValidateCommand ? RunValidateCommand(args, std::cout, std::cerr)
                                  : (std::cerr << "hoist: this build has no validate command\n", 2);
    Options o;
    if (auto code = ParseOptions(args, o)) return *code;
    auto assets = FindAssetsDir(o.assets);
    if (!assets) {
        std::cerr << "hoist: no assets folder found" << (o.assets ? " at " + o.assets->string() : std::string())
                  << "; pass --assets DIR\n";
        return 2;
    }
    o.engine.assetsDir = *assets;
    // One running copy per profile, for the whole run: a second copy would keep its own profile
    // in memory and overwrite the first one's progress.
    std::filesystem::path dataDir = o.engine.dataDir ? *o.engine.dataDir : DefaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    o.engine.dataDir = dataDir;
    bool inUse = false;
    std::string lockError;
    auto lock = DataDirLock::Acquire(dataDir, inUse, lockError);
    if (!lock) {
        const std::string text = inUse ? DataDirLock::InUseText(dataDir) : lockError;
        std::cerr << "hoist: " << text << "\n";
        if (inUse) {
            // A player who started the game from a menu sees no terminal; a replay waits for no click.
            if (!o.headless && !o.framesGiven) Window::ShowError("Hoist", text);
            return kExitProfileInUse;
        }
        // A folder that cannot be locked (a file system without locks) is still played on.
    }
    if (o.headless) return RunHeadless(o);
    return RunWindowed(o);
}

}  // namespace hoist
