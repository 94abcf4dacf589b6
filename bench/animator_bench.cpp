// The animator under load: 500 animated objects advancing every frame.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"

namespace hoist {
namespace {

// 500 characters on the game's own Anim/Character file, spread over its four states (two
// relative tracks each), as a crowded home or bonus scene would have them.
void BM_Animators500Characters(benchmark::State& state) {
    log::SetStderrEnabled(false);
    EngineOptions options;
    options.assetsDir = std::filesystem::path(HOIST_SOURCE_DIR) / "assets";
    options.inMemoryPrefs = true;
    Engine engine(options);
    std::vector<std::string> errors;
    AnimControllerRef character = engine.Service<AnimatorService>().LoadController("Anim/Character", errors);
    if (!character) {
        state.SkipWithError("Anim/Character did not load");
        return;
    }
    const char* triggers[] = {"tri_idle", "tri_walk", "tri_win_1", "tri_win_2"};
    for (int i = 0; i < 500; ++i) {
        GameObject* o = engine.CreateObject("Npc" + std::to_string(i));
        o->transform().SetLocalPosition({static_cast<float>(i % 25), 0, static_cast<float>(i / 25)});
        auto* a = o->AddComponent<Animator>();
        a->SetController(character);
        a->SetTrigger(triggers[i % 4]);
        a->speed = 0.8f + 0.001f * static_cast<float>(i);
    }
    engine.Step(1.0f / 60.0f);
    for (auto _ : state) engine.Step(1.0f / 60.0f);
    state.counters["animators"] = engine.Service<AnimatorService>().ActiveCount();
}
BENCHMARK(BM_Animators500Characters)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hoist
