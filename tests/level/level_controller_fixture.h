#pragma once
// Base of the level-controller suites: the content tables, the run-wide state and the
// controller's process-wide events start empty in every test and are left empty.

#include "level/game_manager.h"
#include "profile/data_manager.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "tests/support/engine_fixture.h"

namespace hoist::test {

class LevelControllerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        DataManager::ResetForTests();
        GlobalDate::Reset();
        MyTool::Reset();
        ClearEvents();
    }
    void TearDown() override {
        ClearEvents();
        EngineTest::TearDown();
        DataManager::ResetForTests();
    }

private:
    static void ClearEvents() {
        GameManager::GameStateChangeEvent.Clear();
        GameManager::CalProcessHandleEvent.Clear();
        GameManager::MyEvent.Clear();
    }
};

}  // namespace hoist::test
