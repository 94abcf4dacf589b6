#pragma once
// The game's own level scenes, headless, for the result and reward panels: the kept services
// and UI root come with every level scene, the ad SDK is the stand-in (every placement ready,
// a video ends with success on the next frame unless told otherwise).
//
//   Start(Profile{.levelId = 6});   // a stored profile, then the engine
//   Load("Scene_1");
//   WinByState();                   // what the level controller does at the end of a won level
//   RunUntil([&] { return Block()->gameObject().ActiveSelf(); });
//   Click("/UIRoot/OverPanel/Success/MultiCoin/NoVideoBtn");

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "flow/load_scene_manager.h"
#include "level/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input_script.h"
#include "platform/core/log.h"
#include "platform/host/publisher_sdk.h"
#include "platform/ui/ui_service.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "profile/player_config.h"
#include "ui/ad_click_guard.h"
#include "ui/over_panel.h"
#include "ui/special_multi_coin.h"
#include "ui/ui_manager.h"

namespace hoist::test {

inline const std::filesystem::path kGameAssets = std::filesystem::path(HOIST_SOURCE_DIR) / "assets";

/// The stored profile a test starts from.
struct Profile {
    int levelId = 1;
    int coins = 50;
    int bonusLevelId = 1;
    bool bonusState = false;
};

class ResultPanelTest : public ::testing::Test {
protected:
    using StateType = GameManager::StateType;
    static constexpr const char* kOver = "/UIRoot/OverPanel";
    static constexpr const char* kBlock = "/UIRoot/OverPanel/Success/MultiCoin";

    void SetUp() override {
        log::SetStderrEnabled(false);
        ResetRunState();
    }
    void TearDown() override {
        engine.reset();
        ResetRunState();
        log::SetStderrEnabled(true);
    }
    static void ResetRunState() {
        PublisherSdk::UseStandIn();
    }

    /// A fresh engine on `assets` with `profile` in its store.
    Engine& Start(const Profile& profile = {}, const std::filesystem::path& assets = kGameAssets) {
        EngineOptions options;
        options.assetsDir = assets;
        options.inMemoryPrefs = true;
        options.language = Language::English;
        engine.reset();
        engine = std::make_unique<Engine>(options);
        engine->prefs().SetString(StringManager::GameMainData, std::to_string(profile.levelId) + "/" +
                                                                   std::to_string(profile.coins) + "/" +
                                                                   std::to_string(profile.bonusLevelId));
        engine->prefs().SetInt(StringManager::BonusState, profile.bonusState ? 1 : 0);
        return *engine;
    }
    /// Loads a scene of the build list and runs its first frames (the tables are then loaded).
    void Load(const std::string& scene) {
        std::optional<int> index = engine->BuildIndexOf(scene);
        ASSERT_TRUE(index) << scene;
        ASSERT_TRUE(engine->LoadSceneNow(*index)) << ::testing::PrintToString(engine->SceneErrors());
        Frames(2);
        ASSERT_NE(GameManager::Instance(), nullptr);
        ASSERT_NE(GameData::Instance(), nullptr);
    }
    /// Plays a replay of tests/replays/<scene>/<name>.jsonl from the next frame on.
    void Play(const std::string& scene, const std::string& name) {
        std::vector<std::string> errors;
        script = InputScript::Load((std::filesystem::path(HOIST_SOURCE_DIR) / "tests/replays" / scene /
                                    (name + ".jsonl")).string(),
                                   errors);
        ASSERT_TRUE(script) << ::testing::PrintToString(errors);
        engine->beforeFrame = [this](Engine& e) {
            for (auto& err : script->ApplyFrame(e, e.time().frameCount)) ADD_FAILURE() << err;
        };
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(1.0f / 60.0f);
    }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60))); }
    /// Steps until `done` holds (true) or `maxSeconds` of frames went by (false).
    bool RunUntil(const std::function<bool()>& done, float maxSeconds = 20) {
        for (int i = 0; i < static_cast<int>(maxSeconds * 60); ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    /// Clicks a button by its object path as the pointer would; the click lands in the next frame.
    void Click(const std::string& path) {
        std::string refusal = engine->Service<UiService>().ClickByPath(path);
        ASSERT_EQ(refusal, "") << path;
        Frames(2);
    }

    GameObject* Obj(const std::string& path) { return engine->FindByPath(path); }
    bool Active(const std::string& path) {
        GameObject* o = Obj(path);
        return o && o->ActiveInHierarchy();
    }
    GameData& Data() { return *GameData::Instance(); }
    GameManager& Gm() { return *GameManager::Instance(); }
    OverPanel& Over() { return *Obj(kOver)->GetComponent<OverPanel>(); }
    SpecialMultiCoin& Block() { return *Obj(kBlock)->GetComponent<SpecialMultiCoin>(); }
    SdkStandInState& Sdk() { return SdkStandIn::State(*engine); }
    std::string SceneName() { return engine->ActiveScene().Name(); }
    /// The scene the loader names for running level `levelId` (the order table grows with the game).
    std::string LevelScene(int levelId) {
        return LoadSceneManager::Instance()->SceneNameFor(false, levelId, Data().allnum);
    }
    std::string BonusScene(int bonusLevelId) {
        return LoadSceneManager::Instance()->SceneNameFor(true, bonusLevelId, Data().bonusLevelAllNum);
    }

    /// The controller's end of a won normal level: state Success, the level number one on, the
    /// result panel up.
    void WinByState() {
        Gm().SetGameState(StateType::Success);
        Gm().AdvanceLevelOnce();
        UIManager::Instance()->ShowHidePanel("OverPanel", true, 3);
    }
    /// The default pacing numbers (the first set of the profile) in place of the A/B index 1 ones.
    void UseDefaultPacing() {
        GameData& d = Data();
        d.levelNumToChangeTool_0 = 2;
        d.levelNumToPopBonusLevel_0 = 1;
        d.level_enterStage_1 = 2;
        d.levelNumToChangeTool = 3;
        d.levelNumToPopBonusLevel = 1;
        d.level_enterStage_2 = 14;
        d.levelNumToChangeTool_stage_2 = 4;
        d.levelNumToPopBonusLevel_stage_2 = 2;
    }
    /// Waits for the multi-coin block of the result panel to be in (its buttons grown).
    void WaitForBlock() {
        ASSERT_TRUE(RunUntil([&] { return Active(kBlock); })) << "the multi-coin block never came";
        Seconds(0.3f);
    }

    LogCapture logs;
    std::unique_ptr<Engine> engine;
    std::optional<InputScript> script;
};

}  // namespace hoist::test
