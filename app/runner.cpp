// Sections: [SECTION] The command line, [SECTION] Scripts, recordings and feeds,
//           [SECTION] The run, [SECTION] Headless and window runs, [SECTION] Entry.

#include "app/runner.h"

#include "app/profile_command.h"
#include "app/solve_command.h"
#include "app/validate_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>

#include "platform/audio/audio.h"
#include "platform/host/desktop_backends.h"
#include "platform/engine/engine.h"
#include "platform/host/frame_loop.h"
#include "platform/host/headless.h"
#include "platform/host/input_record.h"
#include "platform/engine/input_script.h"
#include "platform/core/log.h"
#include "platform/host/scene_reload.h"
#include "platform/store/prefs.h"
#include "platform/core/text.h"
#include "platform/engine/state_hash.h"
#include "platform/gl/window.h"

namespace hoist {
namespace {

// [SECTION] The command line

constexpr const char* kUsage =
    "usage: hoist [options]\n"
    "       hoist profile [--data-dir DIR] [--reset [--yes]]   show or clear the stored profile\n"
    "       hoist validate [--assets DIR]   check scenes, templates and tables against the level rules\n"
    "       hoist solve SCENE [--tries N] [--seed N] [--out FILE]   search a level for wins (hoist solve --help)\n"
    "  --headless              run without a window at a fixed 1/60 s per frame\n"
    "  --scene NAME            start in this scene (default: the boot scene)\n"
    "  --frames N              headless: frames to run, then print the exit line\n"
    "  --input FILE            a JSON-lines input script; a recording's header also gives the\n"
    "                          scene, seed, language, screen size and frame count left unsaid\n"
    "  --seed N                random seed (default 1)\n"
    "  --lang zh|en            language (default: from the locale)\n"
    "  --channel NAME          distribution channel the stand-in ad SDK reports (default csj)\n"
    "  --data-dir DIR          where the profile is stored\n"
    "  --assets DIR            the assets folder (default: beside the executable)\n"
    "  --screen WxH            the phone screen in pixels (default 1080x1920); input scripts,\n"
    "                          recordings and the layout are in its pixels, a window shows it scaled\n"
    "                          (a played window without it, no script or recording: its own size)\n"
    "  --trace-hash            print the state hashes (both, play, presentation) after every frame\n"
    "  --trace-fields N[-M]    print every field of the state after frames N to M (default N)\n"
    "  --trace-changes         print the fields of the state that changed after every frame\n"
    "  --trace-state           headless: print the level state after every frame\n"
    "  --step-times            headless: after the exit line, print what the frames' steps took\n"
    "                          (a JSON line on stderr: mean, median, 99th percentile, the first)\n"
    "  --window WxH            window size (default: the screen's shape, 960 high; with --frames\n"
    "                          the screen's own size); without --headless\n"
    "  --screenshot FILE       window: after --frames N frames write a PNG of the window and exit\n"
    "                          (only the last frames before it are drawn)\n"
    "  --record FILE           window: write what the player does as an input script (steps 1/60 s)\n"
    "  --feed FILE             window: push a script's pointer and back-key events through the\n"
    "                          window's event queue as a player's hand would (tests of --record)\n"
    "  (the window reloads the scene when its file, a template, an animation file or a sprite\n"
    "   changes, or on F5; not with --input or --record)\n"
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
    std::optional<std::pair<int, int>> traceFields;  // first and last frame
    std::shared_ptr<StateTracker> traceChanges;        // set by --trace-changes
    bool seedGiven = false;
    bool screenGiven = false;
    std::optional<std::string> record;
    std::optional<std::string> feed;
    bool recorded = false;  // --input is a recording: its header filled in the run
    bool traceState = false;
    bool stepTimes = false;
};

int Usage(const std::string& problem) {
    std::cerr << "hoist: " << problem << "\n" << kUsage;
    return 2;
}

// "N" or "N-M": frames from 1, N <= M.
std::optional<std::pair<int, int>> ParseFrameRange(std::string_view text) {
    const std::size_t dash = text.find('-');
    auto first = ParseInt(text.substr(0, dash));
    auto last = dash == std::string_view::npos ? first : ParseInt(text.substr(dash + 1));
    if (!first || !last || *first < 1 || *last < *first) return std::nullopt;
    return std::pair{*first, *last};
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
        } else if (a == "--trace-state") {
            o.traceState = true;
        } else if (a == "--step-times") {
            o.stepTimes = true;
        } else if (a == "--trace-changes") {
            o.traceChanges = std::make_shared<StateTracker>();
        } else if (a == "--trace-fields") {
            auto v = value();
            auto range = v ? ParseFrameRange(*v) : std::nullopt;
            if (!range) return Usage("--trace-fields takes a frame or a range of frames such as 120-125");
            o.traceFields = range;
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--scene" || a == "--input" || a == "--data-dir" || a == "--assets" || a == "--frames" ||
                   a == "--seed" || a == "--lang" || a == "--screen" || a == "--window" || a == "--screenshot" ||
                   a == "--channel" || a == "--record" || a == "--feed") {
            auto v = value();
            if (!v) return Usage(log::Outside(a) + " needs a value");
            if (a == "--scene") o.scene = *v;
            if (a == "--input") o.input = *v;
            if (a == "--record") o.record = *v;
            if (a == "--feed") o.feed = *v;
            if (a == "--data-dir") {
                if (std::string problem = DataDirProblem(*v); !problem.empty())
                    return Usage("--data-dir: " + log::Outside(problem));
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
                o.seedGiven = true;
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
                o.screenGiven = true;
            }
        } else {
            // The browser build leaves the level designers' tools out.
            if (a == "solve" || a == "validate") return Usage("this build has no " + a + " command; the desktop's has");
            return Usage("unknown option '" + log::Outside(a) + "'");
        }
    }
    return std::nullopt;
}

// [SECTION] Scripts, recordings and feeds

// A recording's header starts the run the way it was recorded wherever the command line says
// nothing else. Returns an exit code when the header is malformed.
std::optional<int> ApplyRecordingHeader(Options& o) {
    if (!o.input) return std::nullopt;
    std::string error;
    auto header = ReadRecordingHeader(*o.input, error);
    if (!error.empty()) {
        std::cerr << "hoist: " << log::Outside(error) << "\n";
        return 2;
    }
    if (!header) return std::nullopt;
    o.recorded = true;
    if (!o.scene) o.scene = header->scene;
    if (!o.seedGiven) o.engine.seed = header->seed;
    if (!o.engine.language) o.engine.language = header->language;
    if (!o.screenGiven) {
        o.engine.screenWidth = header->screenWidth;
        o.engine.screenHeight = header->screenHeight;
    }
    if (!o.framesGiven && header->frames) {
        o.frames = static_cast<int>(std::min<std::int64_t>(*header->frames, 1 << 30));
        o.framesGiven = true;
    }
    return std::nullopt;
}

// Loads --input if given. False (with the errors printed) if it cannot be used. A recording cut
// short (no closing line) runs to its last event.
bool LoadScript(Options& o, std::optional<InputScript>& script) {
    if (!o.input) return true;
    std::vector<std::string> errors;
    script = InputScript::Load(*o.input, errors);
    for (const auto& e : errors) std::cerr << "hoist: " << log::Outside(e) << "\n";
    if (script && o.recorded && !o.framesGiven) {
        o.frames = static_cast<int>(std::min<std::int64_t>(script->LastFrame(), 1 << 30));
        o.framesGiven = true;
    }
    return script.has_value();
}

// --feed: pointer and back-key events by frame, for the window's own event queue.
using Feed = std::multimap<std::int64_t, FedInput>;

std::optional<Feed> LoadFeed(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "hoist: " << log::Outside(file) << ": cannot be read\n";
        return std::nullopt;
    }
    Feed feed;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        auto point = [&](const char* key) {
            const auto& p = j[key];
            return p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number();
        };
        std::optional<FedInput> event;
        if (j.is_object() && j.contains("frame") && j["frame"].is_number_integer() && j["frame"].get<long long>() >= 1) {
            if (j.contains("down") && point("down"))
                event = FedInput{FedInput::Kind::Down, {j["down"][0].get<float>(), j["down"][1].get<float>()}};
            else if (j.contains("move") && point("move"))
                event = FedInput{FedInput::Kind::Move, {j["move"][0].get<float>(), j["move"][1].get<float>()}};
            else if (j.contains("up") && point("up"))
                event = FedInput{FedInput::Kind::Up, {j["up"][0].get<float>(), j["up"][1].get<float>()}};
            else if (j.contains("back") && j["back"] == true)
                event = FedInput{FedInput::Kind::Back, {}};
        }
        if (!event) {
            std::cerr << "hoist: " << log::Outside(file) << ":" << number
                      << ": --feed takes {\"frame\": N} with \"down\", \"move\" or \"up\" [x, y], or \"back\": true\n";
            return std::nullopt;
        }
        feed.emplace(j["frame"].get<std::int64_t>(), *event);
    }
    return feed;
}

// --record: the recorder, its header from the run as it starts, listening to every event the
// window hands to Input. Null with the reason printed if the file cannot be written.
std::unique_ptr<InputRecorder> StartRecording(Engine& engine, const Options& o) {
    RecordingHeader header;
    header.scene = engine.ActiveScene().Name();
    header.seed = o.engine.seed;
    header.language = engine.device().language;
    header.screenWidth = engine.device().screenWidth;
    header.screenHeight = engine.device().screenHeight;
    std::string error;
    auto recorder = InputRecorder::Open(*o.record, header, error);
    if (!recorder) {
        std::cerr << "hoist: " << log::Outside(error) << "\n";
        return nullptr;
    }
    InputRecorder* r = recorder.get();
    engine.input().onFeed = [r, &engine](const FedInput& e) { r->Feed(engine.time().frameCount + 1, e); };
    log::Info("recording to " + log::Outside(*o.record));
    return recorder;
}

// [SECTION] The run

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
            // The name may come from a recording's header as well as from the command line.
            std::cerr << "hoist: unknown scene '" << log::Outside(*o.scene) << "'; scenes in the build list:";
            for (const auto& s : engine.BuildList()) std::cerr << " " << log::Outside(s);
            std::cerr << "\n";
            return false;
        }
        startIndex = *index;
    } else if (engine.BuildList().empty()) {
        std::cerr << "hoist: the build list in assets/project.json is empty\n";
        return false;
    }
    if (!engine.LoadSceneNow(startIndex)) {
        std::cerr << "hoist: scene '" << log::Outside(engine.BuildList()[startIndex]) << "' has errors\n";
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

// Ends the run: the game's state as it stands, then the engine shut down, so that what its
// teardown writes is counted and the store's last try at saving has been made. The exit line
// (when `printLine`) says how many writes the file lacks. Returns the exit status.
int EndRun(Engine& engine, bool printLine) {
    nlohmann::json exit;
    if (printLine) {
        exit = headless::ExitFields(engine);
        exit["scene"] = engine.ActiveScene().Name();
        exit["frames"] = engine.time().frameCount;
        const StateHashes hashes = HashState(engine);
        exit["hash"] = hashes.Combined();
        exit["playHash"] = hashes.play;
        exit["presentationHash"] = hashes.presentation;
    }
    const std::optional<int> quit = engine.QuitRequested();
    const std::size_t unsaved = engine.Shutdown();
    if (printLine) {
        if (unsaved > 0) exit["unsaved"] = unsaved;
        std::cout << exit.dump() << std::endl;
    }
    if (quit && *quit != 0) return *quit;
    return unsaved > 0 ? kExitUnsaved : 0;
}

// Live reload between frames: a changed scene file, template, animation file or sprite (or F5)
// rebuilds the scene at the start of the next frame; files with errors leave it running and
// put their error lines on screen.
void LiveReload(SceneReloader& reloader, Window& window, Engine& engine) {
    const bool asked = window.TakeReloadRequest();
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (!reloader.Changed(now) && !asked) return;
    if (reloader.Reload()) {
        window.ForgetPictures();
        window.ShowNotice({});
        return;
    }
    std::vector<std::string> lines = {"Scenes/" + engine.ActiveScene().Name() +
                                      ".json does not build; the running scene stays (save a fix or press F5):"};
    lines.insert(lines.end(), reloader.Errors().begin(), reloader.Errors().end());
    window.ShowNotice(std::move(lines));
}

// After a frame: its hashes, every field in the asked range, the fields that changed
// (--trace-hash, --trace-fields, --trace-changes). Whole lines: the log writes to stderr in between.
void TraceFrame(Engine& engine, const Options& o) {
    const long long frame = engine.time().frameCount;
    std::vector<StateChange> changes;
    if (o.traceHash || o.traceChanges) {
        const StateHashes hashes = o.traceChanges ? o.traceChanges->Look(engine, changes) : HashState(engine);
        if (o.traceHash)
            std::cout << "{\"frame\":" << frame << ",\"hash\":\"" << hashes.Combined() << "\",\"playHash\":\""
                      << hashes.play << "\",\"presentationHash\":\"" << hashes.presentation << "\"}\n";
    }
    if (o.traceFields && frame >= o.traceFields->first && frame <= o.traceFields->second)
        for (const StateField& f : DumpState(engine))
            std::cout << StateFieldLine(frame, f.part, f.object, f.field, &f.value) << "\n";
    for (const StateChange& c : changes)
        std::cout << StateFieldLine(frame, c.part, c.object, c.field, c.value ? &*c.value : nullptr) << "\n";
    std::cout.flush();
}

// What each frame's step took, for the benchmarks of the two builds (the same clock, the same
// frames): printed as one JSON line on stderr, in microseconds.
void PrintStepTimes(std::vector<double> us) {
    if (us.empty()) return;
    const double first = us.front();
    // The first frame builds what the scene needs; the steady frames are the rest.
    if (us.size() > 1) us.erase(us.begin());
    double sum = 0;
    for (double t : us) sum += t;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
    nlohmann::json line = {{"steps", us.size()}, {"meanUs", sum / us.size()}, {"medianUs", at(0.5)},
                           {"p99Us", at(0.99)}, {"firstUs", first}};
    std::cerr << line.dump() << std::endl;
}

// [SECTION] Headless and window runs

int RunHeadless(Options& o) {
    std::optional<InputScript> script;
    if (!LoadScript(o, script)) return 2;
    Engine engine(o.engine);
    if (!StartFirstScene(engine, o)) return 2;
    std::vector<std::string> scriptErrors;
    PlayScript(engine, script, scriptErrors);
    std::vector<double> stepUs;
    if (o.stepTimes) stepUs.reserve(static_cast<std::size_t>(o.frames));
    // The game may end the run itself (the exit panel's quit button).
    for (int frame = 0; frame < o.frames && scriptErrors.empty() && !engine.QuitRequested(); ++frame) {
        const auto started = std::chrono::steady_clock::now();
        engine.Step(1.0f / 60.0f);
        if (o.stepTimes)
            stepUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        TraceFrame(engine, o);
        if (o.traceState)
            std::cout << "{\"frame\":" << engine.time().frameCount << ",\"state\":"
                      << headless::ExitFields(engine).value("state", nlohmann::json("")).dump() << "}" << std::endl;
    }
    if (ReportScriptErrors(scriptErrors)) return 2;
    const int status = EndRun(engine, true);
    if (o.stepTimes) PrintStepTimes(std::move(stepUs));
    return status;
}

// Frames a screenshot run draws before it takes the picture.
constexpr int kScreenshotDrawnFrames = 3;

// The window build's run: everything its frames use, on the heap, since in a browser the
// page's animation frames call Frame() after RunWindowed has returned.
struct WindowedRun {
    Options o;
    std::optional<InputScript> script;
    std::optional<Feed> feed;
    std::unique_ptr<Window> window;
    std::unique_ptr<Engine> engine;
    std::vector<std::string> scriptErrors;
    std::unique_ptr<InputRecorder> recorder;
    std::unique_ptr<SceneReloader> reloader;
    bool fixedSteps = false;
    int firstDrawn = 0;
    int frame = 0;
    std::optional<int> failed;  // an exit code from inside a frame

    // One frame: events, the step, drawing. False when the run is over.
    bool Frame() {
        if (o.framesGiven && frame >= o.frames) return false;
        if (engine->QuitRequested()) return false;
        std::string error;
        if (feed)
            for (auto [it, end] = feed->equal_range(engine->time().frameCount + 1); it != end; ++it)
                window->QueueEvent(engine->device(), it->second);
        if (!window->PumpEvents(*engine)) return false;
        if (reloader) LiveReload(*reloader, *window, *engine);
        // Written before the frame runs: a crash inside it still leaves what led there.
        if (recorder && !recorder->EndFrame()) {
            log::Error(recorder->Error());
            engine->input().onFeed = nullptr;
            recorder.reset();
        }
        float dt = window->FrameSeconds();
        engine->Step(fixedSteps || PageStepsFrames() ? 1.0f / 60.0f : dt);
        if (ReportScriptErrors(scriptErrors)) {
            failed = 2;
            return false;
        }
        TraceFrame(*engine, o);
        const int drawn = frame++;
        if (drawn < firstDrawn || !FrameIsShown()) return true;
        window->Render(*engine);
        if (o.screenshot && drawn + 1 == o.frames && !window->SaveScreenshot(*o.screenshot, error)) {
            std::cerr << "hoist: " << log::Outside(error) << "\n";
            failed = 2;
            return false;
        }
        window->Present();
        return true;
    }

    int Finish() {
        ExposeToPage(nullptr);
        if (failed) return *failed;
        if (recorder) {
            recorder->Finish(engine->time().frameCount);
            engine->input().onFeed = nullptr;
        }
        return EndRun(*engine, o.framesGiven);
    }
};

// The window build: the same frames as headless, drawn after each step.
int RunWindowed(Options& options) {
    auto run = std::make_shared<WindowedRun>();
    run->o = options;
    Options& o = run->o;
    if (o.screenshot && (!o.framesGiven || o.frames < 1))
        return Usage("--screenshot needs --frames N (N from 1): the frame to take the picture after");
    if (!LoadScript(o, run->script)) return 2;
    if (o.feed && !(run->feed = LoadFeed(*o.feed))) return 2;
    std::string error;
    o.window.allowOffscreen = o.framesGiven;  // a replay or screenshot may run without a display
    o.window.screenFromWindow = !o.screenGiven && !o.input && !o.record && !o.feed && !o.framesGiven;
    // Otherwise the window shows the screen scaled (scripts, recordings and the layout stay in
    // screen pixels whatever its size): by default a window of the screen's shape, the
    // screen's own size for a replay or a screenshot.
    if (!o.windowGiven) {
        const int kPlayedHeight = 960;
        o.window.width = o.framesGiven ? o.engine.screenWidth
                                       : std::max(1, o.engine.screenWidth * kPlayedHeight / std::max(o.engine.screenHeight, 1));
        o.window.height = o.framesGiven ? o.engine.screenHeight : kPlayedHeight;
    }
    run->window = Window::Open(o.window, error);
    if (!run->window) {
        std::cerr << "hoist: " << log::Outside(error) << "; run with --headless to play without a window\n";
        return 2;
    }
    Window& window = *run->window;
    o.engine.headless = false;
    // A played session plays on the window's own shape (a phone's browser page, a resized
    // desktop window); replays, recordings and a given --screen keep their screen.
    if (o.window.screenFromWindow) {
        o.engine.screenWidth = window.PixelWidth();
        o.engine.screenHeight = window.PixelHeight();
    }
    run->engine = std::make_unique<Engine>(o.engine);
    Engine& engine = *run->engine;
    log::Info("window " + std::to_string(window.PixelWidth()) + "x" + std::to_string(window.PixelHeight()) +
              " showing a " + std::to_string(o.engine.screenWidth) + "x" + std::to_string(o.engine.screenHeight) +
              " screen, " + window.DriverName());
    if (std::string sound = InstallDesktopBackends(engine); !sound.empty()) log::Info("sound " + sound);
    // Only replays are inspected afterwards; a played session would record without end.
    if (!o.framesGiven) engine.Service<AudioService>().Recorder().SetRecording(false);
    if (!StartFirstScene(engine, o)) return 2;
    PlayScript(engine, run->script, run->scriptErrors);
    if (o.record && !(run->recorder = StartRecording(engine, o))) return 2;
    // Scripts and recordings must play as the files stood when they began: no reload then.
    if (!run->script && !run->recorder) run->reloader = std::make_unique<SceneReloader>(engine);
    // A run of a given number of frames is a replay, and a recording is to become one: fixed
    // steps, so either ends where headless does.
    run->fixedSteps = o.framesGiven || run->recorder;
    // A screenshot run fast-forwards: drawing changes nothing in the game, so only the last few
    // frames before the picture are drawn (software GL spends nearly all the time of such a run
    // on frames nobody sees).
    run->firstDrawn = o.screenshot ? std::max(0, o.frames - kScreenshotDrawnFrames) : 0;
    ExposeToPage(&engine);
    return RunFrameLoop([run] { return run->Frame(); }, [run] { return run->Finish(); });
}

}  // namespace

// [SECTION] Entry

int RunMain(const std::vector<std::string>& args) {
    if (IsSolveCommand && IsSolveCommand(args))
        return RunSolveCommand ? RunSolveCommand(args, std::cout, std::cerr)
                               : (std::cerr << "hoist: this build has no solve command\n", 2);
    if (IsProfileCommand && IsProfileCommand(args))
        return RunProfileCommand ? RunProfileCommand(args, std::cin, std::cout, std::cerr)
                                 : (std::cerr << "hoist: this build has no profile command\n", 2);
    if (IsValidateCommand && IsValidateCommand(args))
        return RunValidateCommand ? RunValidateCommand(args, std::cout, std::cerr)
                                  : (std::cerr << "hoist: this build has no validate command\n", 2);
    Options o;
    if (auto code = ParseOptions(args, o)) return *code;
    if ((o.record || o.feed) && o.headless)
        return Usage(std::string(o.record ? "--record" : "--feed") + " is for the window build; leave out --headless");
    if ((o.record || o.feed) && o.input)
        return Usage(std::string(o.record ? "--record" : "--feed") + " and --input do not go together");
    if (auto code = ApplyRecordingHeader(o)) return *code;
    auto assets = FindAssetsDir(o.assets);
    if (!assets) {
        std::cerr << "hoist: no assets folder found" << (o.assets ? " at " + log::Outside(o.assets->string()) : std::string())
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
        std::cerr << "hoist: " << log::Outside(text) << "\n";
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
