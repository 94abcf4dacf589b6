// The engine's fixed steps on a real rope level: a long frame takes its steps one after the
// other, each with physics, then contacts, then ropes, so one frame of 1/30 s leaves the bodies
// and ropes exactly where two frames of 1/60 s do.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input_script.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/rope.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

/// Every number the simulation carries from step to step: body poses and velocities, rope
/// particles, in scene order.
std::vector<float> SimulationState(Engine& engine) {
    std::vector<float> out;
    auto add = [&](Vec3 v) { out.insert(out.end(), {v.x, v.y, v.z}); };
    for (Scene* scene : {&engine.ActiveScene(), &engine.KeptScene()})
        for (const auto& root : scene->Roots()) {
            for (Rigidbody* rb : root->GetComponentsInChildren<Rigidbody>()) {
                add(rb->transform().Position());
                Quat q = rb->transform().Rotation();
                out.insert(out.end(), {q.x, q.y, q.z, q.w});
                add(rb->Velocity());
                add(rb->AngularVelocity());
            }
            for (SimRope* rope : root->GetComponentsInChildren<SimRope>())
                for (Vec3 p : rope->Positions()) add(p);
        }
    return out;
}

struct LeverPhaseRun {
    // Scene_2's winning replay: the red lever is let go at frame 470 and the yellow one taken at
    // 486, so frames 476 to 478 are lever-phase frames with both ropes pulling the hanging car
    // and no hand on the desk.
    static constexpr int kQuietFrame = 476;

    std::vector<float> After(const std::vector<float>& frames) {
        log::SetStderrEnabled(false);
        EngineOptions options;
        options.assetsDir = fs::path(HOIST_SOURCE_DIR) / "assets";
        options.inMemoryPrefs = true;
        Engine engine(options);
        std::vector<std::string> errors;
        auto script = InputScript::Load((fs::path(HOIST_SOURCE_DIR) / "tests/replays/Scene_2/win.jsonl").string(), errors);
        EXPECT_TRUE(script.has_value());
        if (!script || !engine.LoadSceneNow(*engine.BuildIndexOf("Scene_2"))) return {};
        engine.beforeFrame = [&](Engine& e) { script->ApplyFrame(e, e.time().frameCount); };
        for (int i = 0; i < kQuietFrame; ++i) engine.Step(1.0f / 60.0f);
        EXPECT_EQ(engine.Service<RopeService>().RopeCount(), 2) << "the level should be in its lever phase";
        std::int64_t steps = engine.FixedStepCount();
        for (float dt : frames) engine.Step(dt);
        EXPECT_EQ(engine.FixedStepCount(), steps + 2);
        auto state = SimulationState(engine);
        log::SetStderrEnabled(true);
        return state;
    }
};

TEST(FixedSteps, OneLongFrameEqualsTwoShortOnesInTheLeverPhase) {
    LeverPhaseRun run;
    const std::vector<float> twoShort = run.After({1.0f / 60.0f, 1.0f / 60.0f});
    const std::vector<float> oneLong = run.After({1.0f / 30.0f});
    ASSERT_FALSE(twoShort.empty());
    ASSERT_EQ(oneLong.size(), twoShort.size());
    for (std::size_t i = 0; i < twoShort.size(); ++i)
        ASSERT_EQ(oneLong[i], twoShort[i]) << "value " << i << " of the bodies and ropes differs";
}

}  // namespace
}  // namespace hoist
