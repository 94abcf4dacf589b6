#pragma once
// The game's own level scenes and panels, played headless: a scratch project that links the
// game's Resources and scene files and lists the scenes a test wants in its build list (the
// home and skin scenes as empty stand-ins), a profile written before the services read it,
// and the stand-in publisher SDK steered per placement.
//
//   LoadLevel("Scene_1", {.level = 13});
//   Click("/UIRoot/MainPanel/StartArea/StartBtn");
//   EXPECT_EQ(Gm()->GameState(), StateType::Game);

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/game_bridge.h"
#include "level/game_manager.h"
#include "platform/host/publisher_sdk.h"
#include "platform/ui/ui.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "tests/support/engine_fixture.h"
#include "ui/ad_click_guard.h"
#include "ui/main_panel.h"
#include "ui/ui_manager.h"

namespace hoist::test {

/// The profile a level starts with.
struct LevelProfile {
    int level = 1;
    int coins = 50;
    int bonusLevel = 1;
    bool inBonus = false;
};

class MainPanelLevelTest : public EngineTest {
protected:
    using StateType = GameManager::StateType;
    using Json = nlohmann::json;
    using Profile = LevelProfile;

    static constexpr const char* kPanel = "/UIRoot/MainPanel";

    void SetUp() override {
        EngineTest::SetUp();
        ResetRunWideState();
    }
    void TearDown() override {
        EngineTest::TearDown();
        ResetRunWideState();
    }
    static void ResetRunWideState() {
        PublisherSdk::UseStandIn();
    }

    /// The scratch project: Resources linked to the game's, the named scenes linked (or written,
    /// for `written`), and a build list of Boot, Loading, the level scenes and `extra` (the home
    /// "Game_1" and skin "Game_2" scenes are empty stand-ins).
    void Project(const std::vector<std::string>& extra = {}, const std::vector<std::pair<std::string, Json>>& written = {}) {
        namespace fs = std::filesystem;
        ResetRunWideState();  // a new project is a new run
        const fs::path game = fs::path(HOIST_SOURCE_DIR) / "assets";
        fs::remove_all(assets / "Resources");
        fs::create_directory_symlink(game / "Resources", assets / "Resources");
        std::vector<std::string> scenes = {"Boot", "Loading", "Scene_1", "Scene_2", "Scene_4", "Scene_7", "Bonus_1"};
        for (const std::string& s : scenes)
            if (!fs::exists(assets / "Scenes" / (s + ".json")))
                fs::create_symlink(game / "Scenes" / (s + ".json"), assets / "Scenes" / (s + ".json"));
        for (const std::string& s : extra) {
            scenes.push_back(s);
            Scene(s, R"({"objects": [{"name": "Stage"}]})");
        }
        for (const auto& [name, json] : written) {
            fs::remove(assets / "Scenes" / (name + ".json"));
            Scene(name, json.dump());
            if (std::find(scenes.begin(), scenes.end(), name) == scenes.end()) scenes.push_back(name);
        }
        Start(Json{{"scenes", scenes}, {"layers", {{"8", "Sucker"}, {"9", "SuckerPos"}, {"10", "Bg"}, {"11", "OptionFloor"}}}}
                  .dump());
    }

    /// The game's scene file as JSON (to change a copy of it).
    static Json GameScene(const std::string& name) {
        std::ifstream in(std::filesystem::path(HOIST_SOURCE_DIR) / "assets/Scenes" / (name + ".json"));
        return Json::parse(in);
    }

    /// Writes the profile, loads `scene` and runs its first frames (the panel is shown and set up).
    void LoadLevel(const std::string& scene, Profile p = {}, Language language = Language::English,
                   int screenWidth = 1080, int screenHeight = 1920) {
        if (!engine) Project();
        engine->prefs().SetString(StringManager::GameMainData, std::to_string(p.level) + "/" + std::to_string(p.coins) +
                                                                    "/" + std::to_string(p.bonusLevel));
        engine->prefs().SetInt(StringManager::BonusState, p.inBonus ? 1 : 0);
        engine->device().language = language;
        engine->device().screenWidth = screenWidth;
        engine->device().screenHeight = screenHeight;
        auto index = engine->BuildIndexOf(scene);
        ASSERT_TRUE(index) << scene;
        ASSERT_TRUE(engine->LoadSceneNow(*index)) << ::testing::PrintToString(engine->SceneErrors());
        Frames(3);
        // Reports go to the log, where the tests read them.
        if (GameBridge* bridge = GameBridge::Instance()) bridge->sDK_Event.Reset();
        ASSERT_NE(Panel(), nullptr);
    }

    SdkStandInState& Sdk() {
        if (!engine) Project();
        return SdkStandIn::State(*engine);
    }
    MainPanel* Panel() {
        GameObject* o = engine->FindByPath(kPanel);
        return o ? o->GetComponent<MainPanel>() : nullptr;
    }
    GameManager* Gm() { return GameManager::Instance(); }
    GameData* Data() { return GameData::Instance(); }
    GameObject* Obj(const std::string& path) {
        GameObject* o = engine->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    /// Under the main panel: Of("/StartArea") is "/UIRoot/MainPanel/StartArea".
    GameObject* Of(const std::string& path) { return Obj(kPanel + path); }
    RectTransform* RectOf(const std::string& path) { return RectTransform::Of(&Of(path)->transform()); }
    bool Active(const std::string& path) {
        GameObject* o = engine->FindByPath(path);
        return o && o->ActiveInHierarchy();
    }
    bool PanelShown(const char* name) { return UIManager::Instance() && UIManager::Instance()->panelHaveShow(name); }

    /// A click on the object at `path` through the UI service: press now, release on the next
    /// frame; then `settle` more frames.
    void Click(const std::string& path, int settle = 1) {
        std::string refusal = engine->Service<UiService>().ClickByPath(path);
        ASSERT_EQ(refusal, "") << path;
        Frames(2 + settle);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    /// The start button, then a frame for the level to take it.
    void StartLevelByButton() { Click(std::string(kPanel) + "/StartArea/StartBtn"); }
    int Prefs(std::string_view key, int absent = -999) { return engine->prefs().GetInt(key, absent); }
};

}  // namespace hoist::test
