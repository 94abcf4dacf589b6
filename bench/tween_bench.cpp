// The tween layer under load: a thousand tweens running at once.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"

namespace hoist {
namespace {

std::filesystem::path EmptyAssets() {
    auto dir = std::filesystem::temp_directory_path() / "hoist-bench-tweens";
    std::filesystem::create_directories(dir / "Resources");
    std::filesystem::create_directories(dir / "Scenes");
    std::ofstream(dir / "project.json") << R"({"scenes": []})";
    return dir;
}

// 1,000 objects each with an endless move and a breathing scale loop (2,000 tweens in 1,000
// sequences), as the coin bursts and panel animations would add up.
void BM_Tweens1000Concurrent(benchmark::State& state) {
    log::SetStderrEnabled(false);
    EngineOptions options;
    options.assetsDir = EmptyAssets();
    options.inMemoryPrefs = true;
    Engine engine(options);
    for (int i = 0; i < 1000; ++i) {
        Transform& t = engine.CreateObject("Coin" + std::to_string(i))->transform();
        tween::NewSequence()
            .Append(tween::LocalMove(t, Vec3{static_cast<float>(i % 30), 5, 0}, 0.5f))
            .Append(tween::Scale(t, 1.05f, 0.5f))
            .SetLoops(-1);
    }
    engine.Step(1.0f / 60.0f);
    for (auto _ : state) engine.Step(1.0f / 60.0f);
    state.counters["tweens"] = 2000;
}
BENCHMARK(BM_Tweens1000Concurrent)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hoist
