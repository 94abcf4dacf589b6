// One fixed physics step with about fifty bodies: a pile that is still falling and hitting
// (every body awake), the same pile at rest (bodies asleep), and fifty kinematic bodies
// moved by their transforms through trigger zones (the tools-and-targets case).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace hoist {
namespace {

// The benchmark names carry this count as well, so changing it means renaming them.
constexpr int kBodies = 50;

// Pile is meant to run once per World: a second call would append fifty more crates, while Reset
// moves just the first fifty in the list.
struct World {
    std::unique_ptr<Engine> engine;
    // Plain pointers to objects made through the engine; World never deletes them.
    std::vector<GameObject*> crates;

    World() {
        log::SetStderrEnabled(false);
        auto dir = std::filesystem::temp_directory_path() / "hoist-bench-physics";
        std::filesystem::create_directories(dir / "Scenes");
        std::filesystem::create_directories(dir / "Resources");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the Engine is built on the folder.
        std::ofstream(dir / "project.json") << R"({"scenes": ["Bench"]})";
        EngineOptions o;
        o.assetsDir = dir;
        o.inMemoryPrefs = true;
        engine = std::make_unique<Engine>(o);
        GameObject* floor = engine->CreateObject("Floor");
        // Half of the one-unit thickness down, which puts the floor's top face at y = 0.
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
    }
    ~World() { log::SetStderrEnabled(true); }

    /// Five columns of ten boxes (some spheres, a few compound), slightly offset so they topple.
    void Pile() {
        for (int i = 0; i < kBodies; ++i) {
            GameObject* c = engine->CreateObject("Crate" + std::to_string(i));
            crates.push_back(c);
            // Tested before the sphere case, so crates 3, 24 and 45 become compound although they
            // also divide by three. The result is 7 compound bodies, 14 spheres and 29 boxes.
            if (i % 7 == 3) {
                // A compound body: two child boxes.
                for (float x : {-0.3f, 0.3f}) {
                    // Parented to the crate, so the parts follow when Reset places it; only the
                    // crate gets a Rigidbody.
                    GameObject* part = engine->CreateObject("Part", &c->transform());
                    part->transform().SetLocalPosition({x, 0, 0});
                    part->AddComponent<BoxCollider>()->size = {0.5f, 0.8f, 0.8f};
                }
            } else if (i % 3 == 0) {
                c->AddComponent<SphereCollider>()->radius = 0.45f;
            } else {
                c->AddComponent<BoxCollider>()->size = {0.9f, 0.9f, 0.9f};
            }
            // Masses cycle through 1, 2, 3 and 4.
            c->AddComponent<Rigidbody>()->mass = 1.0f + static_cast<float>(i % 4);
        }
        Reset();
    }
    // Needs the crates from Pile, since it indexes all fifty.
    void Reset() {
        for (int i = 0; i < kBodies; ++i) {
            // Integer division gives the layer: crate 49 is column 4, level 9, placed at (5.25,
            // 9.5, 0.27) and turned 45 degrees.
            int column = i % 5, level = i / 5;
            crates[i]->transform().SetPosition({1.2f * column + 0.05f * level, 0.5f + 1.0f * level, 0.03f * level});
            crates[i]->transform().SetRotation(Quat::Euler(0, 5.0f * level, 0));
            if (auto* rb = crates[i]->GetComponent<Rigidbody>()) {
                // Without clearing both velocities, a restarted fall would begin with the speed
                // left from the last one.
                rb->SetVelocity({});
                rb->SetAngularVelocity({});
            }
        }
    }
};

void BM_PhysicsStep50BodiesFalling(benchmark::State& state) {
    World w;
    w.Pile();
    auto& physics = w.engine->Service<PhysicsService>();
    int frame = 0;
    for (auto _ : state) {
        physics.Step(1.0f / 60.0f);
        if (++frame == 90) {  // the first second and a half: falling, toppling, hitting
            // Moving the pile back is kept out of the measured time.
            state.PauseTiming();
            w.Reset();
            frame = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PhysicsStep50BodiesFalling)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep50BodiesResting(benchmark::State& state) {
    World w;
    w.Pile();
    auto& physics = w.engine->Service<PhysicsService>();
    // Ten simulated seconds before timing starts, for the pile to settle.
    for (int i = 0; i < 600; ++i) physics.Step(1.0f / 60.0f);
    for (auto _ : state) physics.Step(1.0f / 60.0f);
}
BENCHMARK(BM_PhysicsStep50BodiesResting)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep50KinematicThroughTriggers(benchmark::State& state) {
    World w;
    std::vector<GameObject*> tools;
    for (int i = 0; i < kBodies; ++i) {
        GameObject* zone = w.engine->CreateObject("Zone" + std::to_string(i));
        zone->transform().SetPosition({2.0f * (i % 10), 3, 2.0f * (i / 10)});
        auto* box = zone->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {0.6f, 0.6f, 0.6f};
        GameObject* tool = w.engine->CreateObject("Tool" + std::to_string(i));
        tool->AddComponent<SphereCollider>()->radius = 0.3f;
        tool->AddComponent<Rigidbody>()->isKinematic = true;
        tools.push_back(tool);
    }
    auto& physics = w.engine->Service<PhysicsService>();
    int frame = 0;
    for (auto _ : state) {
        // Runs from 0 to 119/120 and wraps, carrying each tool from 1 unit left of its zone's
        // centre to about 0.98 right, then back to the start. With a 0.3 radius and a 0.3
        // half-width they overlap while the offset is under 0.6, roughly frames 24 to 96. Setting
        // the transforms is part of the measured time.
        float t = static_cast<float>(frame++ % 120) / 120.0f;
        for (int i = 0; i < kBodies; ++i)
            tools[i]->transform().SetPosition({2.0f * (i % 10) + 2 * t - 1, 3, 2.0f * (i / 10)});
        physics.Step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_PhysicsStep50KinematicThroughTriggers)->Unit(benchmark::kMicrosecond);

void BM_PhysicsRaycast(benchmark::State& state) {
    World w;
    w.Pile();
    auto& physics = w.engine->Service<PhysicsService>();
    for (int i = 0; i < 600; ++i) physics.Step(1.0f / 60.0f);
    for (auto _ : state) {
        // The direction is not unit length. From this origin the ray reaches y = 0 at (2.4, 0, 0),
        // the starting foot of the middle column, after about 22.4 units, well within 100.
        auto hit = physics.Raycast(Vec3{2.4f, 20, -10}, Vec3{0, -1, 0.5f}, 100);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_PhysicsRaycast)->Unit(benchmark::kMicrosecond);

// A whole engine frame of a world with 10,000 static colliders (a 100 x 100 field of posts) and
// one body resting among them: what the world pays per step for colliders nothing moves (the
// check that game code has not written their fields).
void BM_PhysicsFrame10000StaticColliders(benchmark::State& state) {
    World w;
    for (int i = 0; i < 10000; ++i) {
        GameObject* post = w.engine->CreateObject("Post" + std::to_string(i));
        post->transform().SetPosition({3.0f * static_cast<float>(i % 100) - 150, 0.5f, 3.0f * static_cast<float>(i / 100) - 150});
        post->AddComponent<BoxCollider>()->size = {0.5f, 1, 0.5f};
    }
    GameObject* crate = w.engine->CreateObject("Crate");
    crate->transform().SetPosition({1.5f, 0.5f, 1.5f});
    crate->AddComponent<BoxCollider>()->size = {0.9f, 0.9f, 0.9f};
    crate->AddComponent<Rigidbody>();
    for (int i = 0; i < 10; ++i) w.engine->Step(1.0f / 60.0f);
    for (auto _ : state) w.engine->Step(1.0f / 60.0f);
    state.counters["colliders"] = w.engine->Service<PhysicsService>().ColliderCount();
}
BENCHMARK(BM_PhysicsFrame10000StaticColliders)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hoist
