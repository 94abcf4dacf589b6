// Rope simulation cost: four ropes holding a 1,000 kg load, per rope per frame.
// BM_RopeSolverFourRopesTonne: the solver alone (20 substeps) against a plain rigid box.
// BM_RopeServiceFourRopesTonne: the scene components on the physics world, the rope step only
// (building the body group, reading and writing the bodies included; the physics step is not).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/rope.h"
#include "platform/physics/rope_solver.h"

namespace hoist {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class Box final : public RopeBodyLink {
public:
    Vec3 x, v, w;
    RopeBodyState ReadState() override {
        RopeBodyState s;
        s.centerOfMass = x;
        s.linearVelocity = v;
        s.angularVelocity = w;
        s.inverseMass = 1.0f / 1000;
        s.inverseInertia = RopeMat3::Diagonal({12.0f / (1000 * 5), 12.0f / (1000 * 20), 12.0f / (1000 * 17)});
        s.gravity = {0, -9.81f, 0};
        return s;
    }
    void AddVelocityChange(Vec3 linear, Vec3 angular) override {
        v += linear;
        w += angular;
    }
};

const Vec3 kCorners[] = {{-2, 0.5f, -1}, {2, 0.5f, -1}, {2, 0.5f, 1}, {-2, 0.5f, 1}};

/// Four 5 m ropes from their hang points to the corners of a free tonne, solved alone.
struct TonneOnFourRopes {
    Box box;
    std::vector<std::unique_ptr<RopeChain>> ropes;
    std::vector<RopeChain*> list;
    std::vector<RopeBodyLink*> bodies{&box};
    RopeStepSettings settings;
    RopeSolver solver;  // keeps its working memory, as the game's does

    explicit TonneOnFourRopes(int substeps, int iterations = 1) {
        RopeDef def;
        def.restLength = 5;
        for (Vec3 c : kCorners) ropes.push_back(std::make_unique<RopeChain>(def, c + Vec3{0, 5, 0}, c));
        for (auto& r : ropes) list.push_back(r.get());
        settings.substeps = substeps;
        settings.iterations = iterations;
        for (int i = 0; i < 120; ++i) Frame();  // settled
    }
    void Frame() {
        for (int i = 0; i < 4; ++i) {
            ropes[i]->SetHang(kCorners[i] + Vec3{0, 5, 0});
            ropes[i]->AttachEndToBody(0, box.x + kCorners[i]);
        }
        solver.Step(kDt, list, bodies, {}, settings);
        box.v += Vec3{0, -9.81f, 0} * kDt;
        box.x += box.v * kDt;
    }
    /// Path length over rest length, less one, over the four ropes.
    double MeanStretch() const {
        double s = 0;
        for (const auto& r : ropes) s += r->PathLength() / r->RestLength() - 1;
        return s / 4;
    }
};

void BM_RopeSolverFourRopesTonne(benchmark::State& state) {
    TonneOnFourRopes rig(20);
    for (auto _ : state) rig.Frame();
    state.SetLabel("one frame of 4 ropes; divide by 4 per rope");
}
BENCHMARK(BM_RopeSolverFourRopesTonne);

// What fewer substeps buy: the solver alone on the same tonne, at N substeps a frame and I
// passes over the constraints in each (BM_RopeSolverSubsteps/N/I); counters give the time per
// rope and the stretch (mean and worst frame).
void BM_RopeSolverSubsteps(benchmark::State& state) {
    TonneOnFourRopes rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double meanStretch = 0, worstStretch = 0, seconds = 0;
    long frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        rig.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double s = rig.MeanStretch();
        meanStretch += s;
        worstStretch = std::max(worstStretch, s);
        ++frames;
    }
    state.counters["us_per_rope"] = frames ? seconds * 1e6 / static_cast<double>(frames) / 4 : 0;
    state.counters["stretch_mean_pct"] = frames ? 100 * meanStretch / static_cast<double>(frames) : 0;
    state.counters["stretch_worst_pct"] = 100 * worstStretch;
}
BENCHMARK(BM_RopeSolverSubsteps)
    ->Args({20, 1})
    ->Args({10, 1})
    ->Args({10, 2})
    ->Args({5, 1})
    ->Args({5, 2})
    ->Args({5, 4})
    ->Args({2, 1})
    ->Args({2, 4})
    ->Unit(benchmark::kMicrosecond);

void BM_RopeServiceFourRopesTonne(benchmark::State& state) {
    log::SetStderrEnabled(false);
    auto dir = std::filesystem::temp_directory_path() / "hoist-bench-rope";
    std::filesystem::create_directories(dir / "Scenes");
    std::filesystem::create_directories(dir / "Resources");
    std::ofstream(dir / "project.json") << R"({"scenes": ["Bench"]})";
    EngineOptions options;
    options.assetsDir = dir;
    options.inMemoryPrefs = true;
    Engine engine(options);
    GameObject* load = engine.CreateObject("Load");
    load->AddComponent<BoxCollider>()->size = {4, 1, 2};
    auto* loadBody = load->AddComponent<Rigidbody>();
    loadBody->mass = 1000;
    for (Vec3 c : kCorners) {
        GameObject* tool = engine.CreateObject("Tool");
        tool->transform().SetPosition(c + Vec3{0, 0.1f, 0});
        tool->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
        tool->AddComponent<Rigidbody>()->mass = 1;
        tool->AddComponent<SimRopeBodyAdapter>();
        tool->AddComponent<FixedJoint>()->connectedBody = loadBody;
        GameObject* hang = engine.CreateObject("Rope");
        hang->transform().SetPosition(c + Vec3{0, 5.1f, 0});
        auto* rope = hang->AddComponent<SimRope>();
        rope->attachedTo = &tool->transform();
        rope->def.restLength = 5;
    }
    for (int i = 0; i < 120; ++i) engine.Step(kDt);  // settled
    auto& ropes = engine.Service<RopeService>();
    auto& physics = engine.Service<PhysicsService>();
    for (auto _ : state) {
        physics.Step(kDt);
        auto start = std::chrono::steady_clock::now();
        ropes.StepAll(kDt);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel("one frame of 4 ropes; divide by 4 per rope");
}
BENCHMARK(BM_RopeServiceFourRopesTonne)->UseManualTime();

}  // namespace
}  // namespace hoist
