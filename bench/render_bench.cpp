// Renderer cost per frame for a level-sized scene: CPU time spent issuing the frame and the
// draw calls it takes. Needs a display: run as `xvfb-run -a scripts/bench --benchmark_filter=Render`
// (Mesa's software GL); without one the benchmark reports an error and is skipped.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/window.h"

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

void BM_RenderLevelFrame(benchmark::State& state) {
    log::SetStderrEnabled(false);
    std::string error;
    WindowOptions wo;
    wo.vsync = false;
    auto window = Window::Open(wo, error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    auto dir = std::filesystem::temp_directory_path() / "hoist-bench-render";
    std::filesystem::create_directories(dir / "Scenes");
    std::filesystem::create_directories(dir / "Resources");
    std::ofstream(dir / "project.json") << R"({"scenes": ["Bench"]})";
    std::ofstream(dir / "Scenes" / "Bench.json") << R"({"objects": []})";
    EngineOptions options;
    options.assetsDir = dir;
    options.inMemoryPrefs = true;
    options.headless = false;
    options.screenWidth = window->PixelWidth();
    options.screenHeight = window->PixelHeight();
    Engine engine(options);
    engine.LoadSceneNow(0);
    BuildLevel(engine, static_cast<int>(state.range(0)));
    engine.Step(1.0f / 60.0f);
    window->Render(engine);  // uploads the meshes once
    window->Present();

    RenderService& render = engine.Service<RenderService>();
    double cpu = 0;
    int drawCalls = 0;
    for (auto _ : state) {
        window->Render(engine);
        cpu += render.stats.cpuMilliseconds;
        drawCalls = render.stats.drawCalls;
        window->Present();
    }
    state.counters["renderer_cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = drawCalls;
    state.counters["triangles"] = render.stats.triangles;
    log::SetStderrEnabled(true);
}
BENCHMARK(BM_RenderLevelFrame)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hoist
