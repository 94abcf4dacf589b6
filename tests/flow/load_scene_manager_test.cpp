// Scene names from the order tables, their fallback, and loading by name, index and asynchronously.

#include "flow/load_scene_manager.h"

#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "tests/profile/profile_fixture.h"

namespace hoist {
namespace {

// Writes order tables and a small five-scene build as scratch files, starts the engine on them and
// checks which scene name the loader derives from a running number and how it then changes scenes.
// A test that needs tables writes them with Order before it calls Boot, which starts the engine
// and loads scene 0, where the profile and the loader live. A requested change is judged a frame
// later by the active scene's name.
class LoadSceneManagerTest : public test::DataTablesTest {
protected:
    /// An order table: its rows numbered from 1, each naming a level by `infos`.
    void Order(const std::string& name, const std::string& root, const std::string& row,
               std::initializer_list<const char*> infos) {
        std::vector<std::pair<std::string, std::string>> rows;
        // The size is read before the row is appended, so {"7", "23"} becomes row 1 with 7 and row
        // 2 with 23.
        for (const char* info : infos) rows.emplace_back(std::to_string(rows.size() + 1), info);
        LevelDoc(name, root, row, rows);
    }
    /// Boot scene with the profile and the loader; the build list holds a few level scenes.
    LoadSceneManager& Boot(bool isTest = false) {
        Scene("Boot", std::string(R"({"objects": [{"name": "Services", "components": [{"type": "GameData"}]},
            {"name": "Loader", "components": [{"type": "LoadSceneManager", "isTest": )") +
                          (isTest ? "true" : "false") + "}]}]}");
        // Scene_5 and Scene_99 are absent here and from the build list; the unknown-name and
        // fallback checks depend on that.
        for (const char* name : {"Loading", "Scene_7", "Scene_23", "Bonus_2"}) Scene(name, R"({"objects": []})");
        Engine& e = Start(R"({"scenes": ["Boot", "Loading", "Scene_7", "Scene_23", "Bonus_2"]})");
        EXPECT_TRUE(e.LoadSceneNow(0));
        LoadSceneManager* loader = LoadSceneManager::Instance();
        // EXPECT, because an ASSERT needs a function that returns void.
        EXPECT_NE(loader, nullptr);
        return *loader;
    }
};

TEST_F(LoadSceneManagerTest, NamesComeFromTheParsedNumberOfThePositionRow) {
    // rows:                                    1    2     3     4      5      6
    Order("LevelIDData", "LevelIDDatas", "LevelIDData", {"7", "23", "x7", "007", "+23", "99"});
    LoadSceneManager& loader = Boot();
    struct Case {
        int running, rows;
        const char* scene;
        bool broken;
    };
    // Running 8 of 6 rows gives (8 - 1) % 6 + 1 = 2. A row count of 0 leaves the running number
    // unwrapped, so 9 asks for row 9 while 2 still finds row 2.
    static const Case kCases[] = {
        {1, 6, "Scene_7", false},
        {2, 6, "Scene_23", false},
        {8, 6, "Scene_23", false},  // wraps to row 2
        {4, 6, "Scene_7", false},   // "007": the name is built from the number
        {5, 6, "Scene_23", false},  // "+23"
        {3, 6, "Scene_7", true},    // not a number: row 1 instead
        {6, 6, "Scene_7", true},    // Scene_99 is no scene of the build: row 1 instead
        {9, 0, "Scene_7", true},    // no row count: row 9, which is missing
        {2, 0, "Scene_23", false},
    };
    for (const Case& c : kCases) {
        // Without this, the error line of an earlier case would count against a later one that
        // must stay silent.
        logs.Clear();
        EXPECT_EQ(loader.SceneNameFor(false, c.running, c.rows), c.scene) << c.running;
        EXPECT_EQ(logs.Contains("数据有误"), c.broken) << c.running;
    }
}

TEST_F(LoadSceneManagerTest, CurrentLevelAndBonusScenesFollowTheProfile) {
    Order("LevelIDData_New", "LevelIDDatas", "LevelIDData", {"7", "23"});
    Order("LevelIDData", "LevelIDDatas", "LevelIDData", {"7", "23"});
    Order("BonusLevelIDData_New", "BonusLevelIDDatas", "BonusLevelIDData", {"2"});
    Order("BonusLevelIDData", "BonusLevelIDDatas", "BonusLevelIDData", {"2"});
    LoadSceneManager& loader = Boot();
    GameData* data = GameData::Instance();
    ASSERT_NE(data, nullptr);
    data->StartLoadData();
    ASSERT_EQ(data->allnum, 2);
    // Both ids run past their tables: level 4 over two rows lands on row 2, which names 23, and
    // bonus 3 over one row lands on row 1, which names 2.
    data->SetLevelID(4);
    data->SetBonusLevelId(3);
    EXPECT_EQ(loader.GetLevelId_SceneIndex(), "Scene_23");
    EXPECT_EQ(loader.GetBonusLevelId_SceneIndex(), "Bonus_2");
}

TEST_F(LoadSceneManagerTest, WithNoUsableRowTheNameIsEmptyAndTheSceneStays) {
    Order("LevelIDData", "LevelIDDatas", "LevelIDData", {"x"});
    LoadSceneManager& loader = Boot();
    // Row 3 is missing and the fallback row 1 holds no number either, so both attempts fail.
    EXPECT_EQ(loader.SceneNameFor(false, 3, 0), "");
    EXPECT_TRUE(logs.Contains("no level scene for running number 3"));
    EXPECT_EQ(loader.SceneNameFor(true, 1, 0), "");  // no bonus table at all
    loader.LoadSceneDirect(loader.SceneNameFor(false, 1, 1));
    Frames(1);
    EXPECT_EQ(engine->ActiveScene().Name(), "Boot");
}

TEST_F(LoadSceneManagerTest, LoadsByNameAndIndexAndSurvivesTheLoad) {
    LoadSceneManager& loader = Boot();
    loader.LoadSceneDirect("Scene_23");
    Frames(1);
    EXPECT_EQ(engine->ActiveScene().Name(), "Scene_23");
    EXPECT_EQ(LoadSceneManager::Instance(), &loader);
    loader.LoadSceneDirect(1);
    Frames(1);
    EXPECT_EQ(engine->ActiveScene().Name(), "Loading");
    loader.LoadSceneDirect("Scene_5");  // not in the build: logged, nothing changes
    Frames(1);
    EXPECT_EQ(engine->ActiveScene().Name(), "Loading");
    EXPECT_TRUE(logs.Contains("Scene_5"));
}

TEST_F(LoadSceneManagerTest, ATestCopyIsNotKept) {
    Boot(/*isTest=*/true);
    LoadSceneManager::Instance()->LoadSceneDirect(1);
    Frames(1);
    EXPECT_EQ(LoadSceneManager::Instance(), nullptr);
}

TEST_F(LoadSceneManagerTest, AsyncLoadHoldsItsOperationAndProgressReadsZero) {
    LoadSceneManager& loader = Boot();
    loader.LoadEasyScene(1, "LoadingPanel");
    ASSERT_NE(loader.async, nullptr);
    // The test keeps its own share of the operation, because loader.async is null once the load is
    // over.
    std::shared_ptr<AsyncLoad> load = loader.async;
    int frames = 0;
    while (!load->IsDone() && frames < 120) {
        EXPECT_EQ(loader.LoadProgress(), 0.0f);
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(load->IsDone());
    Frames(1);
    EXPECT_EQ(engine->ActiveScene().Name(), "Loading");
    EXPECT_EQ(loader.async, nullptr);
    EXPECT_EQ(loader.LoadProgress(), 0.0f);
}

}  // namespace
}  // namespace hoist
