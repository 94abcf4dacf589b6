// A whole first session on a fresh profile, headless and through the input layer only: from
// the boot screen through the thirty levels with their winning replays, the popups on the way,
// the claw machines and the bonus levels, until level 31's menu. One test, one run of the game:
// each step fails with a line naming the level and what it waited for. While the order table
// has fewer than thirty rows the walk plays its first rows again (as the game does past its
// last row) and ends skipped, naming the scenes that are not built yet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flow/load_scene_manager.h"
#include "level/game_manager.h"
#include "level/option_floor.h"
#include "platform/engine/input_script.h"
#include "platform/render/render.h"
#include "platform/ui/ui_service.h"
#include "profile/game_data.h"
#include "ui/main_panel.h"
#include "tests/support/game_scene_fixture.h"

namespace hoist::test {
namespace {

using StateType = GameManager::StateType;

constexpr const char* kTakeCoins = "/UIRoot/OverPanel/Success/MultiCoin/NoVideoBtn";
constexpr const char* kTakeBonusCoins = "/UIRoot/AwardPanel/MultiCoin/NoVideoBtn";
constexpr const char* kRatePromptLater = "/APPReview/Frame/CloseBtn";
constexpr const char* kSkinPopupNo = "/UIRoot/UnlockSkinPanel/Frame/LoseBtn";
constexpr const char* kHomePopupNo = "/UIRoot/UnlockHomePanel/Frame/LoseBtn";
const std::string kClaw = "/WWJCanvas/WWJPanel";

/// A level's winning replay against the scene that has just started: its frame 1 is the
/// scene's first frame. While a popup keeps the level from starting after the replay's start
/// click, the replay's clock holds still, so its moves keep their timing from the start.
struct Replay {
    std::optional<InputScript> script;
    std::int64_t clock = 0;
    std::int64_t startClick = -1;  // the replay's frame of the menu's start click
};

class FirstSession : public GameSceneTest {
protected:
    // [SECTION] Frames and what they show

    /// One frame, then a look at what it shows.
    void Frame() {
        engine->Step(1.0f / 60.0f);
        Observe();
    }
    /// Steps until `done`, at most `seconds`; false when the time ran out.
    bool Until(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    std::string Scene() { return engine->ActiveScene().Name(); }
    bool Shown(const std::string& path) {
        GameObject* o = engine->FindByPath(path);
        return o && o->ActiveInHierarchy();
    }
    bool Clickable(const std::string& path) {
        return engine->Service<UiService>().CheckClickable(path).empty() && !engine->input().Pointer();
    }
    StateType State() { return GameManager::Instance() ? GameManager::Instance()->GameState() : StateType::None; }
    /// Where the run is, for the failure lines.
    std::string Where() {
        std::string panels;
        if (GameObject* ui = engine->FindByPath("/UIRoot"))
            for (int i = 0; i < ui->transform().ChildCount(); ++i)
                if (GameObject& p = ui->transform().GetChild(i)->gameObject(); p.ActiveSelf()) panels += " " + p.Name();
        return "in " + Scene() + " at frame " + std::to_string(engine->time().frameCount) + ", level state " +
               std::to_string(static_cast<int>(State())) + ", panels shown:" + panels;
    }

    /// Writes what the player reaches into `trail`: each scene as it starts, and in it the
    /// tutorial pointer and the popups over a level's menu, once each.
    void Observe() {
        if (Scene() != scene_) {
            scene_ = Scene();
            seen_.clear();
            trail.push_back(scene_);
        }
        auto note = [this](const std::string& what, bool now) {
            if (now && std::find(seen_.begin(), seen_.end(), what) == seen_.end()) {
                seen_.push_back(what);
                trail.push_back("  " + what);
            }
        };
        GameManager* gm = GameManager::Instance();
        if (!gm) return;
        // A guide hand of the tutorial: where to drag a tool, which lever to tilt, the button.
        if (const MainPanel* menu = engine->FindObjectOfType<MainPanel>(); menu && menu->isNeedDirect)
            for (const Ref<Transform>* hand :
                 {&menu->trans_direct, &menu->trans_direct_2, &menu->trans_direct_3, &menu->trans_direct_4})
                note("tutorial", *hand && (*hand)->gameObject().ActiveInHierarchy());
        // The popups of a level's menu (not the last frames of the level being left).
        if (gm->GameState() != StateType::BeforeStart) return;
        note("rate prompt", Shown("/APPReview"));
        note("skin popup", Shown("/UIRoot/UnlockSkinPanel"));
        note("home popup", Shown("/UIRoot/UnlockHomePanel"));
    }

    // [SECTION] Steps

    /// Waits for `scene` to start; a failure names the step.
    void Reach(const std::string& scene, const std::string& step) {
        ASSERT_TRUE(Until([&] { return Scene() == scene; }, 15)) << step << ": " << scene << " never came; " << Where();
    }

    /// Plays the scene's winning replay from its first frame to the won level's result panel
    /// and takes the coins, closing the popups of the menu on the way.
    void WinLevel(const std::string& step) {
        const std::string scene = Scene();
        const auto file = std::filesystem::path(HOIST_SOURCE_DIR) / "tests/replays" / scene / "win.jsonl";
        Replay replay;
        std::vector<std::string> errors;
        replay.script = InputScript::Load(file.string(), errors);
        ASSERT_TRUE(replay.script) << step << ": " << ::testing::PrintToString(errors);
        std::ifstream lines(file);
        for (std::string line; std::getline(lines, line) && replay.startClick < 0;) {
            if (line.empty() || line[0] == '#') continue;
            auto event = nlohmann::json::parse(line);
            // The start button of a level's menu, or the bonus level's.
            if (event.contains("click") && event["click"].get<std::string>().starts_with("/UIRoot/MainPanel/"))
                replay.startClick = event["frame"].get<std::int64_t>();
        }
        ASSERT_GE(replay.startClick, 0) << step << ": " << file << " never clicks the menu's start button";
        // This frame was the scene's first: the replay's frame 1.
        replay.clock = 1;
        std::vector<std::string> scriptErrors;
        engine->beforeFrame = [&](Engine& e) {
            // Held before the start click while a popup covers the menu (the player turns it
            // down first), and once the level should have started until it does (the skin
            // popup comes with the click).
            if (replay.clock + 1 == replay.startClick && (Shown("/UIRoot/UnlockHomePanel") || Shown("/APPReview")))
                return;
            if (replay.clock >= replay.startClick + startDelay_ && State() == StateType::BeforeStart) return;
            ++replay.clock;
            for (auto& err : replay.script->ApplyFrame(e, replay.clock)) scriptErrors.push_back(err);
        };
        const std::int64_t firstFrame = engine->time().frameCount;
        bool started = false;
        const bool won = Until(
            [&] {
                if (!scriptErrors.empty() || State() == StateType::Failed) return true;
                if (!started && State() != StateType::BeforeStart) {
                    started = true;
                    if (startDelay_ > replay.clock - replay.startClick) startDelay_ = replay.clock - replay.startClick;
                }
                // The menu's popups: the rate prompt and the home offer cover the start button;
                // the skin offer comes with its click and starts the level when turned down.
                for (const char* no : {kRatePromptLater, kHomePopupNo, kSkinPopupNo})
                    if (State() == StateType::BeforeStart && Clickable(no)) {
                        EXPECT_EQ(engine->Service<UiService>().ClickByPath(no), "") << step;
                        break;
                    }
                return State() == StateType::Success;
            },
            90);
        // The rest of the replay (the lever let go) plays out too.
        Until([&] { return replay.clock >= replay.script->LastFrame(); }, 30);
        engine->beforeFrame = nullptr;
        ASSERT_TRUE(scriptErrors.empty()) << step << ": " << ::testing::PrintToString(scriptErrors) << "; " << Where();
        ASSERT_TRUE(won && State() == StateType::Success)
            << step << ": the winning replay of " << scene << " did not win ("
            << (engine->time().frameCount - firstFrame) << " frames); " << Where();
        // A level's result panel, or a bonus level's reward panel: the same coin block.
        const char* takeCoins = scene.starts_with("Bonus_") ? kTakeBonusCoins : kTakeCoins;
        ASSERT_TRUE(Until([&] { return Clickable(takeCoins); }, 30))
            << step << ": the take-the-coins button never took clicks ("
            << engine->Service<UiService>().CheckClickable(takeCoins) << "); " << Where();
        ASSERT_EQ(engine->Service<UiService>().ClickByPath(takeCoins), "") << step;
        Frame();
    }

    /// One play of the claw machine, its prize taken or given up, and the visit left.
    void VisitClawMachine(const std::string& step) {
        ASSERT_TRUE(Until([&] { return Clickable(kClaw + "/PayBtn"); }, 10)) << step << ": no pay button; " << Where();
        ASSERT_EQ(engine->Service<UiService>().ClickByPath(kClaw + "/PayBtn"), "") << step;
        OptionFloor* floor = nullptr;
        ASSERT_TRUE(Until([&] { return (floor = OptionFloor::Instance()) && floor->OptionCamera(); }, 2)) << step;
        for (int i = 0; i < 72; ++i) Frame();  // the desk comes up
        GameObject* button = engine->FindByPath(floor->gameObject().Path() + "/Desk/ButtonBase/Button");
        ASSERT_NE(button, nullptr) << step << ": the claw desk has no put-down button; " << Where();
        const Vec3 s = floor->OptionCamera()->WorldToScreenPoint(button->transform().Position());
        engine->input().FeedPointerDown({s.x, s.y});
        Frame();
        engine->input().FeedPointerUp({s.x, s.y});
        const std::string coins = kClaw + "/RewardWindow/CoinPrize/NoThanks";
        const std::string skin = kClaw + "/RewardWindow/SkinPrize/GiveUpBtn";
        ASSERT_TRUE(Until([&] { return Clickable(coins) || Clickable(skin); }, 20))
            << step << ": the claw's prize never showed; " << Where();
        ASSERT_EQ(engine->Service<UiService>().ClickByPath(Clickable(coins) ? coins : skin), "") << step;
        // With no play left the machine offers two more for a video: turned down, the visit ends.
        const std::string decline = kClaw + "/DeclineBtn";
        ASSERT_TRUE(Until([&] { return Clickable(decline) || Scene() != "Game_wwj"; }, 15))
            << step << ": the claw machine was never left; " << Where();
        if (Scene() == "Game_wwj") {
            ASSERT_EQ(engine->Service<UiService>().ClickByPath(decline), "") << step;
        }
    }

    std::vector<std::string> trail;

private:
    std::string scene_;
    std::vector<std::string> seen_;
    std::int64_t startDelay_ = 1 << 20;  // frames from the start click to the level's start, measured on level 1
};

/// The meta-game's cadence on the release pacing: what comes after winning a level and what
/// greets the player entering one.
constexpr int kLevels = 30;
bool ClawMachineAfter(int level) { return level >= 5 && (level - 5) % 4 == 0; }   // 5, 9 ... 29
bool BonusLevelAfter(int level) { return level >= 6 && (level - 6) % 4 == 0; }    // 6, 10 ... 30
int BonusIdAfter(int level) { return (level - 2) / 4; }                              // 1, 2 ... 7
bool RatePromptEntering(int level) { return level == 5; }
bool HomePopupEntering(int level) { return level > 6 && level % 5 == 2; }          // 7, 12 ... 27
bool SkinPopupEntering(int level) { return level % 5 == 3; }                       // 3, 8 ... 28

/// Whether a scene's level shows the guide hands (its GameManager asks for them).
bool HasTutorial(const std::string& scene) {
    std::ifstream in(std::filesystem::path(HOIST_SOURCE_DIR) / "assets/Scenes" / (scene + ".json"));
    const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
    bool found = false;
    std::function<void(const nlohmann::json&)> look = [&](const nlohmann::json& objects) {
        if (!objects.is_array()) return;
        for (const auto& o : objects) {
            if (o.contains("components"))
                for (const auto& c : o["components"])
                    if (c.value("type", "") == "GameManager" && c.value("isNeedDirect", false)) found = true;
            if (o.contains("children")) look(o["children"]);
        }
    };
    if (file.is_object() && file.contains("objects")) look(file["objects"]);
    return found;
}

TEST_F(FirstSession, BootToLevelThirtyOneThroughEveryLevelTheClawMachinesAndTheBonusLevels) {
    MakeEngine();
    ASSERT_TRUE(engine->LoadSceneNow(0)) << ::testing::PrintToString(engine->SceneErrors());
    Observe();
    std::vector<std::string> expected = {"Boot", "Loading"};
    auto levelScene = [&](int level) {
        return LoadSceneManager::Instance()->SceneNameFor(false, level, GameData::Instance()->allnum);
    };
    auto bonusScene = [&](int bonus) {
        return LoadSceneManager::Instance()->SceneNameFor(true, bonus, GameData::Instance()->bonusLevelAllNum);
    };
    ASSERT_TRUE(Until([&] { return Scene() != "Boot" && Scene() != "Loading"; }, 10)) << "boot: " << Where();
    ASSERT_EQ(Scene(), levelScene(1)) << "boot: a fresh profile starts on level 1";

    // Past the order table's last row the game starts it again from its first: while the table
    // has fewer than thirty rows the walk plays its levels again, the meta steps all the same.
    for (int level = 1; level <= kLevels; ++level) {
        const std::string step = "level " + std::to_string(level);
        const std::string scene = levelScene(level);
        ASSERT_FALSE(scene.empty()) << step << ": no scene in the order table";
        ASSERT_NO_FATAL_FAILURE(Reach(scene, step));
        expected.push_back(scene);
        // Over the menu first, then the level's own tutorial.
        if (RatePromptEntering(level)) expected.push_back("  rate prompt");
        if (HomePopupEntering(level)) expected.push_back("  home popup");
        if (SkinPopupEntering(level)) expected.push_back("  skin popup");
        if (HasTutorial(scene)) expected.push_back("  tutorial");
        ASSERT_NO_FATAL_FAILURE(WinLevel(step));
        ASSERT_EQ(GameData::Instance()->levelId, level + 1) << step << ": won, the profile moves on";
        if (ClawMachineAfter(level)) {
            const std::string claw = "the claw machine after " + step;
            ASSERT_NO_FATAL_FAILURE(Reach("Game_wwj", claw));
            expected.push_back("Game_wwj");
            ASSERT_NO_FATAL_FAILURE(VisitClawMachine(claw));
        }
        if (BonusLevelAfter(level)) {
            const int bonus = BonusIdAfter(level);
            const std::string bonusStep = "bonus " + std::to_string(bonus) + " after " + step;
            ASSERT_NO_FATAL_FAILURE(Reach(bonusScene(bonus), bonusStep));
            EXPECT_EQ(GameData::Instance()->bonusLevelId, bonus) << bonusStep;
            expected.push_back(bonusScene(bonus));
            ASSERT_NO_FATAL_FAILURE(WinLevel(bonusStep));
        }
    }
    const int next = kLevels + 1;
    ASSERT_NO_FATAL_FAILURE(Reach(levelScene(next), "level " + std::to_string(next)));
    expected.push_back(levelScene(next));
    // The level after the last row is the first one again, tutorial and all.
    if (trail.back() == "  tutorial") trail.pop_back();

    auto joined = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& line : v) s += line + "\n";
        return s;
    };
    EXPECT_EQ(joined(trail), joined(expected)) << "what the player reached, in order";
    engine->prefs().Flush();
    EXPECT_EQ(engine->prefs().GetString("GameMainData_Velmora").substr(0, 3), std::to_string(next) + "/")
        << "the stored profile: " << engine->prefs().GetString("GameMainData_Velmora");

    if (const int rows = GameData::Instance()->allnum; rows < kLevels) {
        std::string missing;
        for (int n = 1; n <= kLevels; ++n)
            if (!engine->BuildIndexOf("Scene_" + std::to_string(n))) missing += " Scene_" + std::to_string(n);
        GTEST_SKIP() << "the order table has " << rows << " rows, so levels " << rows + 1 << " to " << kLevels
                     << " played its first rows again; not in the build list yet:"
                     << (missing.empty() ? " (none)" : missing);
    }
}

}  // namespace
}  // namespace hoist::test
