// Run-wide state registered with AddRunReset goes back to its start values when a run starts
// and when it ends; a scratch engine inside a running one leaves it alone.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

int g_runCounter = 0;
const bool kRunReset = AddRunReset([] { g_runCounter = 0; });

EngineOptions Options() {
    EngineOptions options;
    options.assetsDir = test::MakeScratchDir("assets");
    options.inMemoryPrefs = true;
    return options;
}

TEST(RunReset, RunsWhenTheOutermostEngineStartsAndEndsOnly) {
    ASSERT_TRUE(kRunReset);
    g_runCounter = 5;  // left by something before this run
    {
        Engine run(Options());
        EXPECT_EQ(g_runCounter, 0) << "a run starts on the start value";
        g_runCounter = 7;
        {
            Engine scratch(Options());  // the live reload's check of a changed file
            EXPECT_EQ(g_runCounter, 7);
        }
        EXPECT_EQ(g_runCounter, 7) << "the scratch engine's end is not the run's end";
        EXPECT_EQ(Engine::Current(), &run);
        g_runCounter = 9;
    }
    EXPECT_EQ(g_runCounter, 0) << "nothing the run left reaches the next";
}

}  // namespace
}  // namespace hoist
