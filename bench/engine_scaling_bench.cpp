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
//   other programs held the core on a shared machine. frame1_us is the first frame alone.
//   Heap allocations (bench/allocations.h): allocs_per_frame over the frames after the first,
//   lever_allocs_per_frame over the lever phase (the level in OptionFloor: the desk raised and
//   the player working the ropes), lever_frames how many frames that was, and
//   lever_alloc_frames how many of them allocated at all. With HOIST_ALLOC_TRACE set in the
//   environment, the call stacks of the first lever-phase allocations are written to stderr.
// BM_RopeVsBulletSoftRope: a 1,000 kg box hung at its corners from four 5 m ropes, ours (the
//   whole engine frame) and the library's (btSoftBody ropes anchored to a btRigidBody), compared
//   at equal stretch both ways. The Time column is ours at the game's 20 substeps.
//   - At our stretch: the library's cheapest iteration/substep setting whose worst frame
//     stretches no more than ours does (bullet_tight_*; bullet_tight_reaches = 0 when none of
//     the settings gets there, and the tightest is reported); ratio_at_our_stretch.
//   - At the library's stretch: its cheapest setting within 0.5 % in every frame (bullet_*), and
//     ours with the fewest substeps that still holds that (ours_relaxed_*); ratio_at_bullet_stretch.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "level/game_manager.h"
#include "bench/allocations.h"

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

/// Settles the scene, then times one whole engine frame per iteration; "us_per_rope" is the
/// frame divided by the `ropes` in it.
void RopeFrames(benchmark::State& state, Engine& engine, int ropes) {
    for (int i = 0; i < 120; ++i) engine.Step(kDt);  // settled
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        engine.Step(kDt);
        seconds += Since(start);
    }
    state.counters["ropes"] = engine.Service<RopeService>().RopeCount();
    state.counters["us_per_rope"] = seconds * 1e6 / static_cast<double>(state.iterations()) / ropes;
}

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
    RopeFrames(state, *engine, n);
}
BENCHMARK(BM_EngineRopeScaling)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// The same with ropes sharing bodies, as a level's ropes share its load: N ropes on N / 4
// boxes of 100 kg, each held at its four top corners (one group of four ropes per body).
void BM_EngineRopeScalingShared(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto engine = BareEngine("scaling-shared");
    for (int i = 0; i < n / 4; ++i) {
        // Four metres apart on a square grid: no body ever meets another.
        Vec3 at{4.0f * static_cast<float>(i % 8), 0, 4.0f * static_cast<float>(i / 8)};
        GameObject* load = engine->CreateObject("Load" + std::to_string(i));
        load->transform().SetPosition(at);
        load->AddComponent<BoxCollider>()->size = {2, 0.5f, 1};
        load->AddComponent<Rigidbody>()->mass = 100;
        load->AddComponent<SimRopeBodyAdapter>();
        for (float x : {-0.9f, 0.9f})
            for (float z : {-0.4f, 0.4f}) {
                GameObject* hang = engine->CreateObject("Rope");
                hang->transform().SetPosition(at + Vec3{x, 5.25f, z});
                auto* rope = hang->AddComponent<SimRope>();
                rope->attachedTo = &load->transform();
                rope->attachPoint = {x, 0.25f, z};
                rope->def.restLength = 5;
            }
    }
    RopeFrames(state, *engine, n);
}
BENCHMARK(BM_EngineRopeScalingShared)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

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
    double firstFrame = 0;       // microseconds, summed over iterations
    std::uint64_t allocs = 0, leverAllocs = 0;  // after frame 1; in the lever phase
    long long leverFrames = 0, leverAllocFrames = 0;
    const bool trace = std::getenv("HOIST_ALLOC_TRACE") != nullptr;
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
        bool inLeverPhase = false;
        for (long long f = 0; f < replay.frames; ++f) {
            if (trace && inLeverPhase) SetAllocationTrace(true);
            const std::uint64_t allocsBefore = AllocationCount();
            auto start = std::chrono::steady_clock::now();
            engine.Step(kDt);
            const double s = Since(start);
            const std::uint64_t made = AllocationCount() - allocsBefore;
            SetAllocationTrace(false);
            total += s;
            if (f == 0) firstFrame += s * 1e6;
            else allocs += made;
            const GameManager* level = GameManager::Instance();
            inLeverPhase = level && level->GameState() == GameManager::StateType::OptionFloor;
            if (trace && made > 0 && inLeverPhase && f > 0) std::fprintf(stderr, "frame %lld: %llu allocations\n", f + 1, static_cast<unsigned long long>(made));
            if (f > 0 && inLeverPhase) {
                ++leverFrames;
                leverAllocs += made;
                leverAllocFrames += made > 0;
            }
            if (s * 1e6 > worst) worst = s * 1e6, worstFrame = f + 1;
            frames.push_back(s * 1e6);
        }
        cpu += ThreadCpuSeconds() - cpuStart;
        if (trace) PrintAllocationTraces();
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
    const double iterations = static_cast<double>(state.iterations());
    state.counters["frame1_us"] = firstFrame / iterations;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / (iterations * static_cast<double>(replay.frames - 1));
    state.counters["lever_frames"] = static_cast<double>(leverFrames) / iterations;
    state.counters["lever_alloc_frames"] = static_cast<double>(leverAllocFrames) / iterations;
    state.counters["lever_allocs_per_frame"] =
        leverFrames ? static_cast<double>(leverAllocs) / static_cast<double>(leverFrames) : 0.0;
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

StretchFigures OurTonneOnFourRopes(const SoftRopeScene& scene, int substeps) {
    auto engine = BareEngine("rope-vs-soft");
    engine->Service<RopeService>().substeps = substeps;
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

/// The library's cheapest setting, by iterations × substeps, whose worst frame of a 120-frame
/// probe stretches no more than `limit`; the tightest of them when none does (`reached` false).
SoftRopeSetting CheapestSoftRopeWithin(const SoftRopeScene& scene, double limit, bool& reached) {
    const SoftRopeSetting settings[] = {{4, 1},  {8, 1},  {4, 4},   {16, 1},  {8, 4},   {16, 4},  {4, 16},
                                        {32, 4}, {8, 16}, {16, 16}, {4, 64},  {32, 16}, {8, 64},  {16, 64},
                                        {64, 16}, {32, 64}, {64, 64}};
    SoftRopeScene probe = scene;
    probe.frames = 120;
    SoftRopeSetting tightest = settings[0];
    double tightestStretch = 1e9;
    for (SoftRopeSetting s : settings) {
        const double worst = RunSoftRopeReference(s, probe).worstStretch;
        if (worst <= limit) {
            reached = true;
            return s;
        }
        if (worst < tightestStretch) tightestStretch = worst, tightest = s;
    }
    reached = false;
    return tightest;
}

void BM_RopeVsBulletSoftRope(benchmark::State& state) {
    SoftRopeScene scene;
    constexpr int kGameSubsteps = 20;
    const StretchFigures ourProbe = OurTonneOnFourRopes(scene, kGameSubsteps);
    bool tightReached = false, looseReached = false;
    const SoftRopeSetting tight = CheapestSoftRopeWithin(scene, ourProbe.worstStretch, tightReached);
    const SoftRopeSetting loose = CheapestSoftRopeWithin(scene, 0.005, looseReached);

    StretchFigures ours, relaxed;
    SoftRopeFigures theirsTight, theirs;
    int relaxedSubsteps = kGameSubsteps;
    for (auto _ : state) {
        ours = OurTonneOnFourRopes(scene, kGameSubsteps);
        theirsTight = RunSoftRopeReference(tight, scene);
        theirs = RunSoftRopeReference(loose, scene);
        // Ours relaxed to the library's stretch: the fewest substeps that still hold it.
        relaxed = ours;
        relaxedSubsteps = kGameSubsteps;
        for (int n : {10, 5, 4, 3, 2, 1}) {
            StretchFigures f = OurTonneOnFourRopes(scene, n);
            if (f.worstStretch > theirs.worstStretch) break;
            relaxed = f;
            relaxedSubsteps = n;
        }
        state.SetIterationTime(ours.microsPerFrame * 1e-6);
    }
    state.counters["ours_us"] = ours.microsPerFrame;
    state.counters["ours_stretch_mean_pct"] = ours.meanStretch * 100;
    state.counters["ours_stretch_worst_pct"] = ours.worstStretch * 100;
    state.counters["bullet_tight_us"] = theirsTight.microsPerFrame;
    state.counters["bullet_tight_stretch_worst_pct"] = theirsTight.worstStretch * 100;
    state.counters["bullet_tight_iterations"] = tight.iterations;
    state.counters["bullet_tight_substeps"] = tight.substeps;
    state.counters["bullet_tight_reaches"] = tightReached ? 1 : 0;
    state.counters["ratio_at_our_stretch"] = theirsTight.microsPerFrame / std::max(ours.microsPerFrame, 1e-9);
    state.counters["bullet_us"] = theirs.microsPerFrame;
    state.counters["bullet_stretch_mean_pct"] = theirs.meanStretch * 100;
    state.counters["bullet_stretch_worst_pct"] = theirs.worstStretch * 100;
    state.counters["bullet_iterations"] = loose.iterations;
    state.counters["bullet_substeps"] = loose.substeps;
    state.counters["ours_relaxed_us"] = relaxed.microsPerFrame;
    state.counters["ours_relaxed_substeps"] = relaxedSubsteps;
    state.counters["ours_relaxed_stretch_worst_pct"] = relaxed.worstStretch * 100;
    state.counters["ratio_at_bullet_stretch"] = theirs.microsPerFrame / std::max(relaxed.microsPerFrame, 1e-9);
}
BENCHMARK(BM_RopeVsBulletSoftRope)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
}  // namespace hoist
