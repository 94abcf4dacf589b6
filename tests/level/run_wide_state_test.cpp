// What the game keeps outside its objects (static events, the run-wide fields, the content
// tables, the registered instances) starts fresh with every engine run and is left fresh when
// the run ends, without a test or a tool resetting it by hand.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/game_bridge.h"
#include "level/game_manager.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "profile/timer.h"
#include "ui/ad_click_guard.h"
#include "tests/support/engine_fixture.h"

namespace hoist::test {
namespace {

struct Leftover {
    const char* what;
    std::function<void()> leave;   // what a run leaves behind
    std::function<bool()> fresh;   // the start value is back
};

const std::vector<Leftover>& Leftovers() {
    static const std::vector<Leftover> cases = {
        {"GlobalDate", [] { GlobalDate::gameState = GameState::PLAY; GlobalDate::homeSelect = 3; },
         [] { return GlobalDate::gameState == GameState::NONE && GlobalDate::homeSelect == -1; }},
        {"MyTool", [] { MyTool::isAleadyUnlockAllSkin = true; MyTool::currentSelectSkinIndex = 4; },
         [] { return !MyTool::isAleadyUnlockAllSkin && MyTool::currentSelectSkinIndex == 0; }},
        {"DataManager", [] { DataManager::m_LevelDataManager.m_LevelDataDic[1] = LevelData(); },
         [] { return DataManager::m_LevelDataManager.m_LevelDataDic.empty(); }},
        {"GameManager events",
         [] {
             GameManager::GameStateChangeEvent.Add([](GameManager::StateType) {});
             GameManager::CalProcessHandleEvent.Add([](float) {});
             GameManager::MyEvent.Add([](GameManager::MyEventType) {});
         },
         [] {
             return GameManager::GameStateChangeEvent.Empty() && GameManager::CalProcessHandleEvent.Empty() &&
                    GameManager::MyEvent.Empty();
         }},
        {"GameBridge::CallBackEvent", [] { GameBridge::CallBackEvent.Add([](CallBackType, std::string) {}); },
         [] { return GameBridge::CallBackEvent.Empty(); }},
        {"GameData events", [] { GameData::LoadDataDoneEvent.Add([] {}); }, [] { return GameData::LoadDataDoneEvent.Empty(); }},
        {"Timer::TimeOverEvent", [] { Timer::TimeOverEvent.Add([] {}); }, [] { return Timer::TimeOverEvent.Empty(); }},
        {"AdClickGuard::popTip", [] { AdClickGuard::popTip = [](std::string) {}; }, [] { return !AdClickGuard::popTip; }},
    };
    return cases;
}

class RunWideStateTest : public EngineTest {};

TEST_F(RunWideStateTest, EveryRunStartsAndEndsFresh) {
    for (const Leftover& c : Leftovers()) {
        c.leave();  // before any engine: what a tool or an earlier test left
        Start();
        EXPECT_TRUE(c.fresh()) << c.what << " at the start of a run";
        c.leave();
        engine.reset();
        EXPECT_TRUE(c.fresh()) << c.what << " after the run";
    }
}

TEST_F(RunWideStateTest, ARegisteredLevelControllerIsForgottenWithItsRun) {
    Scene("Scene_1", R"({"objects": [{"name": "Level", "components": [{"type": "GameManager", "levelType": "XiPan"}]}]})");
    Start();
    ASSERT_TRUE(engine->LoadSceneNow(2));
    EXPECT_NE(GameManager::Instance(), nullptr);
    engine.reset();
    EXPECT_EQ(GameManager::Instance(), nullptr);
    // A new run registers its own controller, not a leftover "instance is aleady exist".
    Scene("Scene_1", R"({"objects": [{"name": "Level2", "components": [{"type": "GameManager", "levelType": "GouZi"}]}]})");
    Start();
    ASSERT_TRUE(engine->LoadSceneNow(2));
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance()->gameObject().Name(), "Level2");
    EXPECT_FALSE(logs.Contains("instance is aleady exist"));
}

}  // namespace
}  // namespace hoist::test
