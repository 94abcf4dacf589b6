#pragma once
// Base of the suites that play the game's own scenes from its assets folder on an in-memory
// store: the content tables, the run-wide state and the SDK stand-in start fresh in every test.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "platform/ui/ui.h"
#include "profile/data_manager.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"

namespace hoist::test {

class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetStderrEnabled(false);
        PublisherSdk::UseStandIn();
    }
    void TearDown() override {
        engine.reset();
        log::SetStderrEnabled(true);
    }

    /// An engine on the game's assets and an empty in-memory store, with `options` otherwise.
    void MakeEngine(EngineOptions options = {}) {
        options.assetsDir = std::filesystem::path(HOIST_SOURCE_DIR) / "assets";
        options.inMemoryPrefs = true;
        // The old engine first: the run-wide state resets between the two only when none runs.
        engine.reset();
        engine = std::make_unique<Engine>(options);
    }
    /// Loads the build-list scene `name` at once; a failure names the scene's errors.
    void LoadNow(const std::string& name) {
        std::optional<int> index = engine->BuildIndexOf(name);
        ASSERT_TRUE(index) << name << " is not in the build list";
        ASSERT_TRUE(engine->LoadSceneNow(*index)) << ::testing::PrintToString(engine->SceneErrors());
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(1.0f / 60.0f);
    }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60))); }
    /// A click on the element at `path` through the real pointer, then two frames.
    void Click(const std::string& path) {
        ASSERT_EQ(engine->Service<UiService>().ClickByPath(path), "") << path;
        Frames(2);
    }
    GameObject& Obj(const std::string& path) {
        GameObject* o = engine->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }

    std::unique_ptr<Engine> engine;
};

}  // namespace hoist::test
