// Frame overhead and scene-file loading of the engine core.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/engine/reflect.h"

namespace hoist {
namespace {

// A component with a little per-frame work, like most of the game's.
class Spinner : public Component {
public:
    float speed = 30;  ///< degrees per second
    static void Describe(Fields<Spinner>& f) { f.Field("speed", &Spinner::speed); }
    void OnFrame() override { transform().Rotate(Vec3::Up(), speed * engine().time().deltaTime); }
};
HOIST_COMPONENT(Spinner)

// Per-frame work as small as it gets, to measure what the engine itself costs.
class Idle : public Component {
public:
    int value = 0;
    static void Describe(Fields<Idle>& f) { f.Field("value", &Idle::value); }
    void OnFrame() override { ++value; }
};
HOIST_COMPONENT(Idle)

std::filesystem::path MakeAssets(int objects, const char* worker = "Spinner") {
    auto dir = std::filesystem::temp_directory_path() / ("hoist-bench-" + std::to_string(objects) + worker);
    std::filesystem::create_directories(dir / "Scenes");
    std::filesystem::create_directories(dir / "Resources");
    std::ofstream(dir / "project.json") << R"({"scenes": ["Bench"]})";
    std::ofstream scene(dir / "Scenes" / "Bench.json");
    scene << R"({"objects": [)";
    // Groups of ten: a parent with nine children, three components each.
    for (int g = 0; g < objects / 10; ++g) {
        scene << (g ? "," : "") << R"({"name": "Group)" << g << R"(", "position": [)" << g << R"(, 0, 0],
            "components": [{"type": ")" << worker << R"("}, {"type": "Idle", "value": 1}, {"type": "Idle"}],
            "children": [)";
        for (int c = 0; c < 9; ++c)
            scene << (c ? "," : "") << R"({"name": "Item)" << c << R"(", "position": [0, )" << c
                  << R"(, 0], "components": [{"type": ")" << worker
                  << R"("}, {"type": "Idle"}, {"type": "Idle", "value": 2}]})";
        scene << "]}";
    }
    scene << "]}";
    return dir;
}

EngineOptions Options(const std::filesystem::path& assets) {
    EngineOptions o;
    o.assetsDir = assets;
    o.inMemoryPrefs = true;
    return o;
}

// The engine's own cost of a frame: 1,000 objects with 3 components that each do almost nothing.
void BM_FrameOverhead1000Objects3Components(benchmark::State& state) {
    log::SetStderrEnabled(false);
    auto assets = MakeAssets(1000, "Idle");
    Engine engine(Options(assets));
    engine.LoadSceneNow(0);
    engine.Step(1.0f / 60.0f);
    for (auto _ : state) engine.Step(1.0f / 60.0f);
}
BENCHMARK(BM_FrameOverhead1000Objects3Components)->Unit(benchmark::kMicrosecond);

// The same with one component per object turning its transform every frame.
void BM_Frame1000Objects3Components(benchmark::State& state) {
    log::SetStderrEnabled(false);
    auto assets = MakeAssets(1000);
    Engine engine(Options(assets));
    engine.LoadSceneNow(0);
    engine.Step(1.0f / 60.0f);
    for (auto _ : state) engine.Step(1.0f / 60.0f);
}
BENCHMARK(BM_Frame1000Objects3Components)->Unit(benchmark::kMicrosecond);

void BM_LoadScene500Objects(benchmark::State& state) {
    log::SetStderrEnabled(false);
    auto assets = MakeAssets(500);
    Engine engine(Options(assets));
    for (auto _ : state) {
        engine.LoadSceneNow(0);  // tears the previous copy down, reads and builds the file
        benchmark::DoNotOptimize(engine.ActiveScene().Roots().size());
    }
}
BENCHMARK(BM_LoadScene500Objects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hoist
