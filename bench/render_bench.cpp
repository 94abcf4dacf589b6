// Renderer cost per frame for a level-sized scene and for a panel-heavy UI screen: CPU time
// spent issuing the frame and the draw calls it takes. Needs a display: run as `xvfb-run -a scripts/bench --benchmark_filter=Render`
// (Mesa's software GL); without one the benchmark reports an error and is skipped.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/core/png.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/gl/window.h"
#include "ui/ui_manager.h"

namespace hoist {
namespace {

// ~200 objects as a level has them: scenery and props of every primitive, a few see-through
// markers with outlines, a camera, a light and a coin burst.
void BuildLevel(Engine& engine, int objects) {
    GameObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 6, -14});
    cam->transform().SetEulerAngles({20, 0, 0});
    cam->AddComponent<Camera>()->clearFlags = CameraClearFlags::Skybox;
    GameObject* sun = engine.CreateObject("Sun");
    sun->transform().SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>();
    const char* meshes[] = {"box", "sphere", "cylinder", "capsule", "cone"};
    Random random(3);
    for (int i = 0; i < objects; ++i) {
        GameObject* o = engine.CreateObject("Prop" + std::to_string(i));
        o->transform().SetPosition({random.Range(-8.0f, 8.0f), random.Range(0.0f, 4.0f), random.Range(-4.0f, 10.0f)});
        o->transform().SetEulerAngles({random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f), 0});
        o->transform().SetLocalScale(random.Range(0.3f, 1.2f));
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetMesh(i == 0 ? "plane" : meshes[i % 5]);
        Material& m = r->material();
        m.color = {random.Value(), random.Value(), random.Value(), 1};
        if (i % 25 == 0) {
            m.transparent = true;
            m.color.a = 0.6f;
            m.SetFloat("_Outline", 2.88f);
        }
    }
    GameObject* burst = engine.CreateObject("Coins");
    auto* ps = burst->AddComponent<ParticleSystem>();
    ps->burstCount = 60;
    ps->looping = true;
    ps->Play();
}

// A window without vsync, and an engine sized to it on an empty scene, its assets in a scratch
// folder under the temp directory. Declared window first: the engine goes before its window.
struct RenderRig {
    std::unique_ptr<Window> window;
    std::unique_ptr<Engine> engine;
    std::filesystem::path resources;  // the scratch assets' Resources folder
};

// A window for one repetition. The display may refuse a connection for a moment when the
// machine is busy (seen as the first benchmark of a run failing to open its window), and a
// repetition skipped for it would abort the statistics of --benchmark_repetitions, so a few
// tries are made; a window that still does not open is reported on stderr as well.
std::unique_ptr<Window> OpenWindow(std::string& error) {
    WindowOptions wo;
    wo.vsync = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (auto window = Window::Open(wo, error)) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::cerr << "render bench: no window: " << error << std::endl;
    return nullptr;
}

// Opens the rig on the assets folder `name`, with `resourceFolder` made under its Resources
// ("" for none). False, with the benchmark skipped, where no window opens.
bool OpenRig(benchmark::State& state, const char* name, const char* resourceFolder, RenderRig& rig) {
    std::string error;
    rig.window = OpenWindow(error);
    if (!rig.window) {
        state.SkipWithError(("no window: " + error).c_str());
        return false;
    }
    auto dir = std::filesystem::temp_directory_path() / name;
    rig.resources = dir / "Resources";
    std::filesystem::create_directories(dir / "Scenes");
    std::filesystem::create_directories(*resourceFolder ? rig.resources / resourceFolder : rig.resources);
    std::ofstream(dir / "project.json") << R"({"scenes": ["Bench"]})";
    std::ofstream(dir / "Scenes" / "Bench.json") << R"({"objects": []})";
    EngineOptions options;
    options.assetsDir = dir;
    options.inMemoryPrefs = true;
    options.headless = false;
    options.screenWidth = rig.window->PixelWidth();
    options.screenHeight = rig.window->PixelHeight();
    rig.engine = std::make_unique<Engine>(options);
    rig.engine->LoadSceneNow(0);
    return true;
}

/// CPU milliseconds of the whole process, every thread (the software rasteriser draws on
/// threads of its own).
double ProcessCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Steps once and draws a first frame (what is loaded or uploaded once is then in place), then
// times one frame per iteration; sets renderer_cpu_ms (the main thread's CPU in the renderer,
// mean), process_cpu_ms (the CPU of every thread of the process over the frame, drawing and
// presenting: the rasteriser's own threads included) and draw_calls (the last frame's).
void DrawFrames(benchmark::State& state, RenderRig& rig) {
    rig.engine->Step(1.0f / 60.0f);
    rig.window->Render(*rig.engine);
    rig.window->Present();

    RenderService& render = rig.engine->Service<RenderService>();
    double cpu = 0, process = 0;
    int drawCalls = 0;
    for (auto _ : state) {
        const double started = ProcessCpuMilliseconds();
        rig.window->Render(*rig.engine);
        cpu += render.stats.cpuMilliseconds;
        drawCalls = render.stats.drawCalls;
        rig.window->Present();
        process += ProcessCpuMilliseconds() - started;
    }
    state.counters["renderer_cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = process / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = drawCalls;
}

void BM_RenderLevelFrame(benchmark::State& state) {
    log::SetStderrEnabled(false);
    RenderRig rig;
    if (!OpenRig(state, "hoist-bench-render", "", rig)) return;
    BuildLevel(*rig.engine, static_cast<int>(state.range(0)));
    DrawFrames(state, rig);  // the first frame uploads the meshes
    state.counters["triangles"] = rig.engine->Service<RenderService>().stats.triangles;
    log::SetStderrEnabled(true);
}
BENCHMARK(BM_RenderLevelFrame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(20);

// A shop-like screen of ~300 widgets: four panels, each a frame, a header and a title, and
// twelve rows of a row background, an icon, a progress bar filled part way, a label mixing
// Chinese and Latin letters, a coin and a price. Sprites are flat PNGs of the bench's own.
void BuildPanels(Engine& engine, const std::filesystem::path& resources) {
    const char* names[] = {"frame", "header", "row", "icon", "bar", "coin"};
    for (int i = 0; i < 6; ++i) {
        std::vector<std::uint8_t> rgba(96 * 96 * 4);
        for (std::size_t p = 0; p < rgba.size(); p += 4)
            rgba[p] = static_cast<std::uint8_t>(40 * i), rgba[p + 1] = 200, rgba[p + 2] = 120, rgba[p + 3] = 255;
        std::string error;
        WritePng(resources / "UI" / (std::string(names[i]) + ".png"), 96, 96, rgba.data(), error);
    }
    GameObject* cam = engine.CreateObject("Main Camera");
    cam->AddComponent<Camera>()->clearFlags = CameraClearFlags::SolidColor;
    GameObject* root = CreateUiObject(engine, "UIRoot");
    root->AddComponent<Canvas>();
    auto place = [](GameObject* o, Vec2 at, Vec2 size) {
        auto* rect = RectTransform::Of(&o->transform());
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(at);
    };
    auto image = [&](Transform* parent, const char* sprite, Vec2 at, Vec2 size) {
        GameObject* o = CreateUiObject(engine, sprite, parent);
        place(o, at, size);
        auto* img = o->AddComponent<Image>();
        img->SetSprite(std::string("UI/") + sprite);
        return img;
    };
    auto text = [&](Transform* parent, std::string s, Vec2 at, Vec2 size, int fontSize) {
        GameObject* o = CreateUiObject(engine, "Text", parent);
        place(o, at, size);
        auto* t = o->AddComponent<Text>();
        t->SetText(std::move(s));
        t->SetFontSize(fontSize);
        t->SetAlignment(TextAlignment::MiddleLeft);
    };
    for (int p = 0; p < 4; ++p) {
        Vec2 centre{p % 2 == 0 ? -270.0f : 270.0f, p < 2 ? 450.0f : -450.0f};
        Image* frame = image(&root->transform(), "frame", centre, {520, 880});
        Transform* panel = &frame->transform();
        image(panel, "header", {0, 400}, {480, 70});
        text(panel, "商店 Shop " + std::to_string(p + 1), {0, 400}, {440, 60}, 40);
        for (int r = 0; r < 12; ++r) {
            float y = 330 - 62.0f * static_cast<float>(r);
            image(panel, "row", {0, y}, {480, 56});
            image(panel, "icon", {-210, y}, {48, 48});
            Image* bar = image(panel, "bar", {-60, y - 18}, {180, 12});
            bar->SetType(ImageType::Filled);
            bar->SetFillAmount(static_cast<float>(r) / 12.0f);
            text(panel, "皮肤 Skin " + std::to_string(p * 12 + r), {-60, y + 6}, {200, 40}, 26);
            image(panel, "coin", {120, y}, {40, 40});
            text(panel, std::to_string(100 * (r + 1)) + " 金币", {190, y}, {120, 40}, 26);
        }
    }
}

void BM_RenderPanelFrame(benchmark::State& state) {
    log::SetStderrEnabled(false);
    RenderRig rig;
    if (!OpenRig(state, "hoist-bench-panels", "UI", rig)) return;
    BuildPanels(*rig.engine, rig.resources);
    DrawFrames(state, rig);  // the first frame loads the sprites and letters
    state.counters["widgets"] = static_cast<double>(rig.engine->Service<UiService>().DrawList().size());
    log::SetStderrEnabled(true);
}
BENCHMARK(BM_RenderPanelFrame)->Unit(benchmark::kMillisecond)->Iterations(100);

// Every render benchmark names its iteration count: the statistics of --benchmark_repetitions
// need the same count in every repetition, which the timed estimate does not give a frame
// whose cost swings with the machine's load.
//
// The game's own screens from its assets: the heaviest rope level (Scene_4, three ropes) with
// the level menu over it once the title has popped in (0), and with the result panel opened
// over that (1). The profile lives in memory; the window is the phone-shaped default.
void BM_RenderGameScreen(benchmark::State& state) {
    log::SetStderrEnabled(false);
    std::string error;
    std::unique_ptr<Window> window = OpenWindow(error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    EngineOptions options;
    options.assetsDir = HOIST_SOURCE_DIR "/assets";
    options.inMemoryPrefs = true;
    options.headless = false;
    options.screenWidth = window->PixelWidth();
    options.screenHeight = window->PixelHeight();
    auto engine = std::make_unique<Engine>(options);
    auto scene = engine->BuildIndexOf("Scene_4");
    if (!scene || !engine->LoadSceneNow(*scene)) {
        std::cerr << "render bench: Scene_4 did not load" << std::endl;
        state.SkipWithError("Scene_4 did not load");
        return;
    }
    for (int i = 0; i < 90; ++i) engine->Step(1.0f / 60.0f);
    if (state.range(0) == 1) {
        if (UIManager* ui = UIManager::Instance()) ui->ShowHidePanel("OverPanel", true, UIManager::kTweenStateDefault);
        for (int i = 0; i < 150; ++i) engine->Step(1.0f / 60.0f);
    }
    RenderRig rig{std::move(window), std::move(engine), {}};
    DrawFrames(state, rig);
    state.counters["widgets"] = static_cast<double>(rig.engine->Service<UiService>().DrawList().size());
    state.counters["triangles"] = rig.engine->Service<RenderService>().stats.triangles;
    log::SetStderrEnabled(true);
}
BENCHMARK(BM_RenderGameScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
}  // namespace hoist
