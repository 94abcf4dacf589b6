#pragma once
// Base of the level-controller suites. The content tables, the run-wide state and the
// controller's process-wide events start empty in every test and are left empty by the engine
// itself (every run starts and ends with them reset).

#include "level/game_manager.h"
#include "tests/support/engine_fixture.h"

namespace hoist::test {

using LevelControllerTest = EngineTest;

}  // namespace hoist::test
