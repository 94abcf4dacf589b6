// The A/B values: fixed on the boot scene's first frame, or left to the loading screen's panel.

#include "profile/player_config.h"

#include "ads/game_bridge.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

class PlayerConfigManagerTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto order = [&](const std::string& name, const char* info) {
            test::WriteFile(assets / "Resources" / "Config" / (name + ".xml"),
                            "<LevelIDDatas><LevelIDData ID=\"1\" Info=\"" + std::string(info) +
                                "\"/><LevelIDData ID=\"2\" Info=\"" + info + "\"/></LevelIDDatas>");
        };
        order("LevelIDData", "100");
        order("LevelIDData_New", "200");
    }
    /// Boot scene: profile, bridge (with or without the A/B test panel) and the A/B manager.
    /// `stored` is written into the store before the scene starts, as a previous run would have.
    void Boot(bool testPanel, int stored, int frames = 1) {
        Scene("Boot", std::string(R"({"objects": [{"name": "Services", "components": [
            {"type": "GameData"}, {"type": "GameBridge", "IsNeedOpenABTestPanel": )") +
                          (testPanel ? "true" : "false") + R"(}]},
            {"name": "AB", "components": [{"type": "PlayerConfigManager"}]}]})");
        Scene("Loading", R"({"objects": []})");
        Engine& e = Start();
        e.prefs().SetInt("player_ab_1", stored);
        e.prefs().SetInt("bonus_ab_1", stored);
        ASSERT_TRUE(e.LoadSceneNow(0));
        Frames(frames);
    }
    Prefs& Store() { return engine->prefs(); }
};

TEST_F(PlayerConfigManagerTest, WithoutTheTestPanelTheIndexIsOneAndTheNewTablesAreRead) {
    Boot(/*testPanel=*/false, /*stored=*/0);
    PlayerConfigManager* config = PlayerConfigManager::Instance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetSorderIndex(), 1);
    EXPECT_EQ(config->GetBonusIndex(), 1);
    EXPECT_FALSE(config->IsNeedGetFromServer());
    EXPECT_EQ(Store().GetInt("player_ab_1"), 1);
    EXPECT_EQ(Store().GetInt("bonus_ab_1"), 1);
    EXPECT_EQ(Store().GetInt("GetABDone_1"), 1);
    EXPECT_EQ(DataManager::m_LevelDataManager.GetIDData(1)->LevelStr(), "200");
    GameData* data = GameData::Instance();
    EXPECT_EQ(data->allnum, 2);
    EXPECT_EQ(data->level_enterStage_2, 16);  // the second pacing set
}

TEST_F(PlayerConfigManagerTest, TheTablesTheFirstFrameReadsAreReadWhenTheSceneHasLoaded) {
    Boot(/*testPanel=*/false, /*stored=*/0, /*frames=*/0);
    // Before the first frame: the order tables of the index that frame is about to fix.
    const LevelDataManager& tables = DataManager::m_LevelDataManager;
    ASSERT_EQ(tables.m_LevelIDDic.size(), 2u);
    EXPECT_EQ(tables.m_LevelIDDic.at(1).LevelStr(), "200");
    EXPECT_EQ(PlayerConfigManager::Instance()->GetSorderIndex(), 0) << "the index itself is still the first frame's";
    Frames(1);
    EXPECT_EQ(PlayerConfigManager::Instance()->GetSorderIndex(), 1);
    EXPECT_EQ(DataManager::m_LevelDataManager.GetIDData(1)->LevelStr(), "200");
    EXPECT_EQ(GameData::Instance()->allnum, 2);
}

TEST_F(PlayerConfigManagerTest, WithTheTestPanelTheTesterChoosesAndTheOldTablesStay) {
    Boot(/*testPanel=*/true, /*stored=*/1);
    PlayerConfigManager* config = PlayerConfigManager::Instance();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->IsNeedGetFromServer());
    EXPECT_FALSE(Store().HasKey("GetABDone_1"));
    EXPECT_TRUE(DataManager::m_LevelDataManager.m_LevelIDDic.empty());  // nothing loaded yet
    // The panel's confirm button.
    config->SetSorderIndex(0, 1);
    GameData::Instance()->StartLoadData();
    EXPECT_EQ(Store().GetInt("player_ab_1"), 0);
    EXPECT_EQ(Store().GetInt("bonus_ab_1"), 1);
    EXPECT_EQ(Store().GetInt("GetABDone_1"), 1);
    EXPECT_EQ(DataManager::m_LevelDataManager.GetIDData(1)->LevelStr(), "100");
    EXPECT_EQ(GameData::Instance()->level_enterStage_2, 14);  // default pacing stays
}

TEST_F(PlayerConfigManagerTest, StaysReachableAfterTheBootSceneIsReplaced) {
    Boot(false, 0);
    PlayerConfigManager* config = PlayerConfigManager::Instance();
    engine->LoadScene(1);
    Frames(2);
    EXPECT_EQ(engine->ActiveScene().Name(), "Loading");
    EXPECT_EQ(PlayerConfigManager::Instance(), config);
    EXPECT_EQ(PlayerConfigManager::CurrentSorderIndex(), 1);
}

}  // namespace
}  // namespace hoist
