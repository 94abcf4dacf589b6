// The game's resource loader: folders, and the log lines for missing assets.

#include "profile/resources_manager.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Checks in which folder each loader method looks and what it reports when nothing is there. A
// miss never stops the game: the caller gets an empty result and the log an error naming the path,
// so callers have to test what they get.
class ResourcesManagerTest : public test::EngineTest {};

TEST_F(ResourcesManagerTest, TablesComeFromConfig) {
    test::WriteFile(assets / "Resources/Config/LevelData.xml", "<LevelDatas/>");
    Start();
    auto text = ResourcesManager::Instance().GetDataAsset("LevelData");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "<LevelDatas/>");
    EXPECT_FALSE(ResourcesManager::Instance().GetDataAsset("SkinData"));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "加载资源没成功，请检查路径：Config/SkinData"));
}

TEST_F(ResourcesManagerTest, TemplatesComeFromTheirFoldersAndMissingOnesAreLogged) {
    Template("Prefab/Button_1", R"({"root": {"name": "Button_1"}})");
    Template("Prefab/common/APPReview", R"({"root": {"name": "APPReview"}})");
    Engine& e = Start();
    auto& rm = ResourcesManager::Instance();
    GameObject* button = rm.GetPrefab("Button_1");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->IsPrototype());
    EXPECT_TRUE(rm.GetCommonPrefab("APPReview"));
    // GetPrefab doesn't search the common subfolder; the logged path shows where it did look.
    EXPECT_FALSE(rm.GetPrefab("APPReview"));  // wrong folder
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "资源加载错误：Prefab/APPReview"));
    EXPECT_FALSE(rm.GetPrefab("Button_9"));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "资源加载错误：Prefab/Button_9"));
    EXPECT_FALSE(rm.GetPrefab("../common/APPReview"));  // no way out of the folder tree
    // What the loader returns is the shared prototype. Only a copy made from it is a live object
    // in the scene.
    GameObject* copy = e.Instantiate(*button);
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_FALSE(copy->IsPrototype());
}

TEST_F(ResourcesManagerTest, EmptyTextureFolderIsLoggedWithTheFolder) {
    Start();
    // An empty list is the sign of failure here, as there is no pointer to test.
    EXPECT_TRUE(ResourcesManager::Instance().GetFreeTextures().empty());
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "资源加载错误：Tex"));
}

}  // namespace
}  // namespace hoist
