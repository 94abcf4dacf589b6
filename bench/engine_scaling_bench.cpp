// Whole-engine cost against the work in it: N ropes on N bodies, every level's winning replay
// frame by frame, and our ropes against the physics library's soft-body ropes.
//
// BM_EngineRopeScaling/N: whole engine frames (physics, contacts, ropes, frame work) with N
//   independent 10 kg boxes, each hanging from its own 5 m rope; "us_per_rope" is the frame
//   divided by N (linear scaling keeps it flat).
// BM_LevelReplay/<scene>: the scene's winning replay from a fresh profile, every frame timed
//   on its own (the run lasts 300 frames past the last event, as in the replay test);
//   mean_us, p99_us and worst_us per frame (worst_frame: its frame number), x_realtime =
//   16,667 us / mean; cpu_mean_us is the mean in thread CPU time, which leaves out the time
//   other programs held the core on a shared machine.
// BM_RopeVsBulletSoftRope: a 1,000 kg box hung at its corners from four 5 m ropes, ours (the
//   whole engine frame) and the library's (btSoftBody ropes anchored to a btRigidBody, the
//   cheapest of a few iteration/substep settings whose stretch stays <= 0.5 % in every frame).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input_script.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/rope.h"
#include "platform/physics/soft_rope_reference.h"
#include "profile/game_data.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60.0f;
const fs::path kAssets = HOIST_SOURCE_DIR "/assets";
const fs::path kReplays = HOIST_SOURCE_DIR "/tests/replays";

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Seconds of CPU this thread has used: on a shared machine the wall clock also counts the
/// time other programs held the core.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// An empty project to build scenes in code.
std::unique_ptr<Engine> BareEngine(const std::string& tag) {
    log::SetStderrEnabled(false);
    auto dir = fs::temp_directory_path() / ("hoist-bench-" + tag);
    fs::create_directories(dir / "Scenes");
    fs::create_directories(dir / "Resources");
    std::ofstream(dir / "project.json") << R"({"scenes": ["Bench"]})";
    EngineOptions options;
    options.assetsDir = dir;
    options.inMemoryPrefs = true;
    return std::make_unique<Engine>(options);
}

// [SECTION] Ropes on bodies

void BM_EngineRopeScaling(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto engine = BareEngine("scaling");
    for (int i = 0; i < n; ++i) {
        // Two metres apart on a square grid: no body ever meets another.
        Vec3 at{2.0f * static_cast<float>(i % 8), 0, 2.0f * static_cast<float>(i / 8)};
        GameObject* load = engine->CreateObject("Load" + std::to_string(i));
        load->transform().SetPosition(at);
        load->AddComponent<BoxCollider>()->size = {0.6f, 0.4f, 0.6f};
        load->AddComponent<Rigidbody>()->mass = 10;
        load->AddComponent<SimRopeBodyAdapter>();
        GameObject* hang = engine->CreateObject("Rope" + std::to_string(i));
        hang->transform().SetPosition(at + Vec3{0, 5.2f, 0});
        auto* rope = hang->AddComponent<SimRope>();
        rope->attachedTo = &load->transform();
        rope->attachPoint = {0, 0.2f, 0};
        rope->def.restLength = 5;
    }
    for (int i = 0; i < 120; ++i) engine->Step(kDt);  // settled
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        engine->Step(kDt);
        seconds += Since(start);
    }
    state.counters["ropes"] = engine->Service<RopeService>().RopeCount();
    state.counters["us_per_rope"] = seconds * 1e6 / static_cast<double>(state.iterations()) / n;
}
BENCHMARK(BM_EngineRopeScaling)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// [SECTION] Level replays

struct ReplayFile {
    std::string scene;
    fs::path file;
    long long frames = 0;  // last event + 300
};

std::optional<ReplayFile> WinningReplay(const std::string& scene) {
    ReplayFile r{scene, kReplays / scene / "win.jsonl", 0};
    std::ifstream in(r.file);
    if (!in) return std::nullopt;
    long long last = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_object() && event.contains("frame") && event["frame"].is_number_integer())
            last = std::max(last, event["frame"].get<long long>());
    }
    r.frames = last + 300;
    return r;
}

void LevelReplay(benchmark::State& state, const ReplayFile& replay) {
    std::vector<double> frames;  // microseconds, every frame of every iteration
    long long worstFrame = 0;    // frame number of the heaviest one
    double worst = -1;
    double cpu = 0;              // seconds of thread CPU over every frame
    for (auto _ : state) {
        log::SetStderrEnabled(false);
        EngineOptions options;
        options.assetsDir = kAssets;
        options.inMemoryPrefs = true;
        Engine engine(options);
        // A bonus level is played from a profile that says so, as the result panel leaves it.
        if (replay.scene.rfind("Bonus_", 0) == 0) engine.prefs().SetInt(StringManager::BonusState, 1);
        std::vector<std::string> errors;
        auto script = InputScript::Load(replay.file.string(), errors);
        auto index = engine.BuildIndexOf(replay.scene);
        if (!script || !index || !engine.LoadSceneNow(*index)) {
            state.SkipWithError((replay.scene + " or its replay did not load").c_str());
            return;
        }
        engine.beforeFrame = [&](Engine& e) { script->ApplyFrame(e, e.time().frameCount); };
        double total = 0;
        const double cpuStart = ThreadCpuSeconds();
        for (long long f = 0; f < replay.frames; ++f) {
            auto start = std::chrono::steady_clock::now();
            engine.Step(kDt);
            const double s = Since(start);
            total += s;
            if (s * 1e6 > worst) worst = s * 1e6, worstFrame = f + 1;
            frames.push_back(s * 1e6);
        }
        cpu += ThreadCpuSeconds() - cpuStart;
        state.SetIterationTime(total / static_cast<double>(replay.frames));
    }
    if (frames.empty()) return;
    double sum = 0;
    for (double f : frames) sum += f;
    const double mean = sum / static_cast<double>(frames.size());
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(sorted.size())))];
    state.counters["mean_us"] = mean;
    state.counters["cpu_mean_us"] = cpu * 1e6 / static_cast<double>(frames.size());
    state.counters["p99_us"] = p99;
    state.counters["worst_us"] = sorted.back();
    state.counters["worst_frame"] = static_cast<double>(worstFrame);
    state.counters["x_realtime"] = 1e6 / 60.0 / mean;
    state.counters["frames"] = static_cast<double>(replay.frames);
}

/// One benchmark per level scene of the build list that has a winning replay.
const bool kLevelReplaysRegistered = [] {
    std::ifstream in(kAssets / "project.json");
    auto project = nlohmann::json::parse(in, nullptr, false);
    if (!project.is_object() || !project.contains("scenes")) return false;
    for (const auto& entry : project["scenes"]) {
        if (!entry.is_string()) continue;
        const std::string scene = entry.get<std::string>();
        if (scene.rfind("Scene_", 0) != 0 && scene.rfind("Bonus_", 0) != 0) continue;
        auto replay = WinningReplay(scene);
        if (!replay) continue;
        benchmark::RegisterBenchmark(("BM_LevelReplay/" + scene).c_str(),
                                     [r = *replay](benchmark::State& s) { LevelReplay(s, r); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(3);
    }
    return true;
}();

// [SECTION] Ours against the library's soft ropes

struct StretchFigures {
    double microsPerFrame = 0, meanStretch = 0, worstStretch = 0;
};

StretchFigures OurTonneOnFourRopes(const SoftRopeScene& scene) {
    auto engine = BareEngine("rope-vs-soft");
    GameObject* load = engine->CreateObject("Load");
    load->AddComponent<BoxCollider>()->size = {4, 1, 2};
    auto* body = load->AddComponent<Rigidbody>();
    body->mass = scene.loadMass;
    load->AddComponent<SimRopeBodyAdapter>();
    std::vector<SimRope*> ropes;
    for (float x : {-1.8f, 1.8f})
        for (float z : {-0.8f, 0.8f}) {
            GameObject* hang = engine->CreateObject("Rope");
            hang->transform().SetPosition({x, 0.5f + scene.ropeLength, z});
            auto* rope = hang->AddComponent<SimRope>();
            rope->attachedTo = &load->transform();
            rope->attachPoint = {x, 0.5f, z};
            rope->def.restLength = scene.ropeLength;
            rope->def.spacing = scene.ropeLength / static_cast<float>(scene.segments);
            rope->def.massPerLength = scene.ropeMassPerLength;
            ropes.push_back(rope);
        }
    for (int i = 0; i < scene.settleFrames; ++i) engine->Step(kDt);
    StretchFigures out;
    double seconds = 0;
    for (int i = 0; i < scene.frames; ++i) {
        auto start = std::chrono::steady_clock::now();
        engine->Step(kDt);
        seconds += Since(start);
        double s = 0;
        for (SimRope* r : ropes) s += r->PathLength() / r->RestLength() - 1;
        s /= static_cast<double>(ropes.size());
        out.meanStretch += s;
        out.worstStretch = std::max(out.worstStretch, s);
    }
    out.meanStretch /= scene.frames;
    out.microsPerFrame = seconds * 1e6 / scene.frames;
    return out;
}

void BM_RopeVsBulletSoftRope(benchmark::State& state) {
    SoftRopeScene scene;
    // The cheapest setting that holds 0.5 % in every frame, cheapest first by iterations × substeps.
    const SoftRopeSetting settings[] = {{4, 1},  {8, 1},  {4, 4},   {16, 1},  {8, 4},   {16, 4},  {4, 16},
                                        {32, 4}, {8, 16}, {16, 16}, {4, 64},  {32, 16}, {8, 64},  {16, 64},
                                        {64, 16}, {32, 64}, {64, 64}};
    std::optional<SoftRopeSetting> chosen;
    for (SoftRopeSetting s : settings) {
        SoftRopeScene probe = scene;
        probe.frames = 120;
        if (RunSoftRopeReference(s, probe).worstStretch <= 0.005) {
            chosen = s;
            break;
        }
    }
    if (!chosen) chosen = settings[std::size(settings) - 1];
    StretchFigures ours;
    SoftRopeFigures theirs;
    for (auto _ : state) {
        ours = OurTonneOnFourRopes(scene);
        theirs = RunSoftRopeReference(*chosen, scene);
        state.SetIterationTime((ours.microsPerFrame + theirs.microsPerFrame) * 1e-6);
    }
    state.counters["ours_us"] = ours.microsPerFrame;
    state.counters["ours_stretch_mean_pct"] = ours.meanStretch * 100;
    state.counters["ours_stretch_worst_pct"] = ours.worstStretch * 100;
    state.counters["bullet_us"] = theirs.microsPerFrame;
    state.counters["bullet_stretch_mean_pct"] = theirs.meanStretch * 100;
    state.counters["bullet_stretch_worst_pct"] = theirs.worstStretch * 100;
    state.counters["bullet_iterations"] = chosen->iterations;
    state.counters["bullet_substeps"] = chosen->substeps;
    state.counters["bullet_over_ours"] = theirs.microsPerFrame / std::max(ours.microsPerFrame, 1e-9);
}
BENCHMARK(BM_RopeVsBulletSoftRope)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
}  // namespace hoist
