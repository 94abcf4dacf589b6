// Whole rope levels: one frame of level play, and a winning replay against real time.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/input_script.h"
#include "platform/core/log.h"

namespace hoist {
namespace {

const std::filesystem::path kAssets = HOIST_SOURCE_DIR "/assets";
const std::filesystem::path kReplays = HOIST_SOURCE_DIR "/tests/replays";

struct ReplayRun {
    std::unique_ptr<Engine> engine;
    std::optional<InputScript> script;

    ReplayRun(const std::string& scene, const std::string& replay) {
        log::SetStderrEnabled(false);
        EngineOptions options;
        options.assetsDir = kAssets;
        options.inMemoryPrefs = true;
        engine = std::make_unique<Engine>(options);
        std::vector<std::string> errors;
        script = InputScript::Load((kReplays / scene / replay).string(), errors);
        if (!script || !engine->LoadSceneNow(*engine->BuildIndexOf(scene))) return;
        engine->beforeFrame = [this](Engine& e) { script->ApplyFrame(e, e.time().frameCount); };
    }
    bool Ok() const { return script && !engine->ActiveScene().Roots().empty(); }
};

/// Plays `scene`'s winning replay to `frame`, then measures one frame per iteration while the
/// replay goes on playing.
void LeverPhaseFrames(benchmark::State& state, const char* scene, int frame) {
    ReplayRun run(scene, "win.jsonl");
    if (!run.Ok()) {
        state.SkipWithError((std::string(scene) + " or its replay did not load").c_str());
        return;
    }
    for (int i = 0; i < frame; ++i) run.engine->Step(1.0f / 60.0f);
    for (auto _ : state) run.engine->Step(1.0f / 60.0f);
}

// One frame while the player works a lever: physics, two ropes and the level logic. Frame 440 of
// the Scene_2 replay is inside its lever phase.
void BM_LevelFrameScene2LeverPhase(benchmark::State& state) { LeverPhaseFrames(state, "Scene_2", 440); }
BENCHMARK(BM_LevelFrameScene2LeverPhase)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The heaviest rope level: Scene_4's three ropes and a load worked at frame 1200 of its replay.
void BM_LevelFrameScene4LeverPhase(benchmark::State& state) { LeverPhaseFrames(state, "Scene_4", 1200); }
BENCHMARK(BM_LevelFrameScene4LeverPhase)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The heaviest crane level: Scene_10's cage swung over the sea from frame 1060 of its replay,
// with two characters aboard, the circling shark, the smoke and the sea and shore triggers.
void BM_LevelFrameScene10LeverPhase(benchmark::State& state) { LeverPhaseFrames(state, "Scene_10", 1060); }
BENCHMARK(BM_LevelFrameScene10LeverPhase)->Unit(benchmark::kMicrosecond)->Iterations(140);

// The whole winning replay of Scene_1, headless; "realtime" is played seconds per second taken.
void BM_WinningReplayScene1(benchmark::State& state) {
    constexpr int kFrames = 900;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReplayRun run("Scene_1", "win.jsonl");
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) run.engine->Step(1.0f / 60.0f);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        run.engine.reset();
        state.ResumeTiming();
    }
    state.counters["realtime"] = benchmark::Counter(kFrames / 60.0 * state.iterations() / seconds);
}
BENCHMARK(BM_WinningReplayScene1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace hoist
