// The debug panel inside the ad facade: opening it, clearing every stored key and the old save
// file, and checking a typed level number.

#include "ui/gm_panel.h"

#include <filesystem>
#include <string>

#include "ads/native_ad_manger.h"
#include "platform/host/publisher_sdk.h"
#include "platform/ui/ui.h"
#include "tests/profile/profile_fixture.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

// Boots a small scene around the game's own ad facade template, opens the debug panel in it and
// presses its buttons. The fixture copies the needed templates into the test's asset folder, so
// they must be there before the scene loads. Tests seed the store and the save file before
// booting, then compare the panel, the stored keys, the log and the profile in memory after a
// click.
const fs::path kGameAssets = fs::path(HOIST_SOURCE_DIR) / "assets";
constexpr const char* kPanel = "/Services/NativeAdManger/GMPanel";
constexpr const char* kCleanUpBtn = "/Services/NativeAdManger/GMPanel/Frame/CleanUpBtn";
constexpr const char* kSkipLevelBtn = "/Services/NativeAdManger/GMPanel/Frame/SkipLevelBtn";
constexpr const char* kAddCoinBtn = "/Services/NativeAdManger/GMPanel/Frame/AddCoinBtn";
constexpr const char* kLevelField = "/Services/NativeAdManger/GMPanel/Frame/Level";

class GMPanelTest : public test::ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        PublisherSdk::UseStandIn();
        // copy_file does not create parent directories, so they must exist before the copies.
        fs::create_directories(assets / "Resources/Prefab/common");
        fs::create_directories(assets / "Resources/Prefab/Panel");
        fs::copy_file(kGameAssets / "Resources/Prefab/common/NativeAdManger.json",
                      assets / "Resources/Prefab/common/NativeAdManger.json");
        fs::copy_file(kGameAssets / "Resources/Prefab/Panel/GMPanel.json", assets / "Resources/Prefab/Panel/GMPanel.json");
        fs::copy(kGameAssets / "Resources/UI", assets / "Resources/UI", fs::copy_options::recursive);
    }
    void TearDown() override {
        ProfileTest::TearDown();
        PublisherSdk::UseStandIn();
    }
    /// The boot scene with the profile and the facade from the game's template, the panel opened.
    NativeAdManger& BootAndOpen() {
        // The object names Services and NativeAdManger form the paths in the constants above, so
        // renaming one here breaks the lookups.
        Scene("Boot", R"({"objects": [{"name": "Services", "children": [
            {"name": "GameData", "components": [{"type": "GameData"}]},
            {"template": "Prefab/common/NativeAdManger", "name": "NativeAdManger"}]}]})");
        StartOnStore();
        // EXPECT rather than ASSERT, because GoogleTest's fatal checks need a function that
        // returns void; a failed load is recorded and the code runs on.
        EXPECT_TRUE(engine->LoadSceneNow(0)) << ::testing::PrintToString(engine->SceneErrors());
        Frames(1);
        NativeAdManger* ads = NativeAdManger::Instance();
        EXPECT_TRUE(ads);
        EXPECT_FALSE(Panel().ActiveSelf()) << "inactive at start";
        ads->OpenGM();
        Frames(1);
        return *ads;
    }
    // Valid only once the scene is loaded; the panel is found by its path whether it is active or
    // not.
    GameObject& Panel() { return *engine->FindByPath(kPanel); }
    void Click(const char* path) {
        const std::string refused = engine->Service<UiService>().ClickByPath(path);
        // A failure here leaves only Click; the calling test runs on.
        ASSERT_TRUE(refused.empty()) << refused;
        Frames(2);
    }
    void Type(const std::string& text) {
        engine->FindByPath(kLevelField)->GetComponent<InputField>()->SetText(text);
    }
    fs::path SaveFile() { return data / "Save" / "Save.save"; }
};

TEST_F(GMPanelTest, OpeningHoldsThePushViewUntilThePanelHides) {
    NativeAdManger& ads = BootAndOpen();
    EXPECT_TRUE(Panel().ActiveSelf());
    EXPECT_EQ(ads.GM.get(), &Panel());
    EXPECT_EQ(ads.closePushPanel, 1);
    Click(kAddCoinBtn);  // does nothing
    EXPECT_TRUE(Panel().ActiveSelf());
    Type("3");
    Click(kSkipLevelBtn);
    EXPECT_FALSE(Panel().ActiveSelf());
    EXPECT_EQ(ads.closePushPanel, 0);
}

TEST_F(GMPanelTest, CleanUpDeletesEveryKeyAndTheOldSaveFile) {
    for (bool saveFile : {true, false}) {
        SCOPED_TRACE(saveFile);
        Seed([](Prefs& p) {
            p.SetString("Music", "False/True/True");
            p.SetString("GameMainData_Velmora", "9/700/2");
            p.SetString("Skin_SelectedID", "2/0");
            p.SetInt("Tj_EnterLevel", 7);
            p.SetString("Skin_3", "True");
        });
        if (saveFile) test::WriteFile(SaveFile(), "old progress");
        // Emptied so that the second pass, which has no save file, cannot match the deletion line
        // logged by the first.
        logs.Clear();
        BootAndOpen();
        // Stopped time makes the reset visible: cleaning up must bring the scale back to 1.
        engine->time().timeScale = 0;
        Click(kCleanUpBtn);
        EXPECT_FALSE(Panel().ActiveSelf());
        EXPECT_FLOAT_EQ(engine->time().timeScale, 1);
        EXPECT_FALSE(fs::exists(SaveFile()));
        EXPECT_EQ(logs.Contains(" Logic.DeleteFileSave"), saveFile);
        // Every key went, whoever wrote it: what is left is only what a first start writes.
        std::vector<std::string> left;
        for (const Prefs::Entry& e : Store().All()) left.push_back(e.key);
        // Both names were seeded too, so the list alone does not prove a rewrite; the values
        // checked below do, with 9/700/2 turned into 1/50/1.
        EXPECT_EQ(left, (std::vector<std::string>{"GameMainData_Velmora", "Music"}));
        // The profile in memory is a new player's at once, with the two records a first start
        // writes, so nothing of the old profile is written back by a later setter.
        GameData& now = *GameData::Instance();
        EXPECT_TRUE(now.IsCanPlayBgm());
        EXPECT_EQ(now.LevelID(), 1);
        EXPECT_EQ(now.CoinAllNum(), 50);
        EXPECT_EQ(Store().GetString("Music"), "True/True/True");
        EXPECT_EQ(Store().GetString("GameMainData_Velmora"), "1/50/1");
        // The setter writes the whole Music record from memory. Had the seeded False/True/True
        // survived there, this would store False/True/False instead.
        now.SetIsCanShake(false);
        EXPECT_EQ(Store().GetString("Music"), "True/True/False");
        EXPECT_EQ(Store().GetString("GameMainData_Velmora"), "1/50/1");
        now.SetIsCanShake(true);
        // The engine goes before the second boot, so the values read next come from the store and
        // not from the old profile object.
        engine.reset();
        GameData& fresh = Boot();
        EXPECT_TRUE(fresh.IsCanPlayBgm());
        EXPECT_EQ(fresh.LevelID(), 1);
    }
}

TEST_F(GMPanelTest, ALevelNumberBelowOneOrNoNumberIsRefused) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    // 1 is the lowest number accepted, and 2x shows that a leading digit is not enough.
    const Case cases[] = {{"0", false}, {"-3", false}, {"", false}, {"abc", false}, {"2x", false},
                          {"1", true},  {"12", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        logs.Clear();
        BootAndOpen();
        // Half speed differs from both a stopped and a normal game, so a refused number shows as
        // 0.5 left alone and an accepted one as 1.
        engine->time().timeScale = 0.5f;
        Type(c.typed);
        Click(kSkipLevelBtn);
        EXPECT_EQ(Panel().ActiveSelf(), !c.accepted);
        EXPECT_EQ(logs.Contains("toast: 输入关卡数需要大于1"), !c.accepted);
        EXPECT_FLOAT_EQ(engine->time().timeScale, c.accepted ? 1.0f : 0.5f);
        EXPECT_EQ(GameData::Instance()->LevelID(), 1) << "only checked, never applied";
    }
}

}  // namespace
}  // namespace hoist
