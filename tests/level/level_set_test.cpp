// The game's own crane levels played in-process with their winning replays, watched at the
// moments a replay cannot show: who the load is at the glider's put-down, and what the scrap
// magnet holds while it swings and after it lets go.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "level/game_manager.h"
#include "level/level_triggers.h"
#include "platform/engine/input_script.h"
#include "platform/physics/physics.h"
#include "props/player_control.h"
#include "tests/support/game_scene_fixture.h"

namespace hoist::test {
namespace {

using StateType = GameManager::StateType;

// Runs a whole level from recorded input. A test calls Play first, since gm stays null until the
// scene is loaded, and then moves forward with RunUntil, stopping at the states it wants to look
// at.
class LevelSetTest : public GameSceneTest {
protected:
    /// Loads `scene` with the input script tests/replays/<scene>/<replay>.jsonl feeding its frames.
    void Play(const std::string& scene, const std::string& replay) {
        MakeEngine();
        const auto file = std::filesystem::path(HOIST_SOURCE_DIR) / "tests/replays" / scene / (replay + ".jsonl");
        std::vector<std::string> errors;
        script = InputScript::Load(file.string(), errors);
        ASSERT_TRUE(script) << ::testing::PrintToString(errors);
        // Set before LoadNow, so any frame run during loading is fed too. Input is picked by frame
        // number, and the lambda reads the script through the fixture, so script must stay filled
        // while frames run.
        engine->beforeFrame = [this](Engine& e) { script->ApplyFrame(e, e.time().frameCount); };
        LoadNow(scene);
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
    }
    /// Steps until `done` holds, at most `limit` frames; false when it never did.
    bool RunUntil(const std::function<bool()>& done, int limit) {
        // The condition is tested before each step, so one that already holds costs no frame, and
        // a state lasting a single frame is still seen.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        // Checks the result of the last step, which the loop has not looked at; a limit of 2000
        // means 2000 frames but up to 2001 checks.
        return done();
    }
    bool InState(StateType s) const { return gm->GameState() == s; }

    std::optional<InputScript> script;
    GameManager* gm = nullptr;
};

TEST_F(LevelSetTest, GliderPilotBecomesTheLoadAtThePutDownAndTheLevelIsWon) {
    Play("Scene_6", "win");
    // Taken from car_rigi up front, because carTransForm is the very thing expected to change
    // hands below.
    Transform& glider = gm->car_rigi->transform();
    ASSERT_TRUE(RunUntil([&] { return InState(StateType::PutDown); }, 2000)) << "the put-down button was pressed";
    Transform& pilot = gm->playerControl->transform();
    EXPECT_EQ(gm->carTransForm.get(), &glider) << "the glider is the load until the put-down is judged";
    ASSERT_TRUE(RunUntil([&] { return InState(StateType::JustCompetePutDown); }, 600));
    EXPECT_EQ(gm->carTransForm.get(), &pilot) << "the pilot became the load";
    EXPECT_TRUE(pilot.gameObject().GetComponent<Rigidbody>()->isKinematic);
    EXPECT_NE(pilot.Parent(), gm->car_rigi->transform().GetChild(0)) << "walked off the glider's seat";
    ASSERT_TRUE(RunUntil([&] { return InState(StateType::Success); }, 600));
    EXPECT_TRUE(gm->IsSuccessDecided());
}

TEST_F(LevelSetTest, ScrapMagnetCarriesItsItemsToTheTruckAndLetsThemGoAtTheEnd) {
    Play("Scene_8", "win");
    HelpMagnetFunc* magnet = nullptr;
    ASSERT_TRUE(RunUntil([&] { return InState(StateType::JustCompetePutDown_1); }, 2000));
    EXPECT_FALSE(gm->isInState_Step_2) << "the magnet level does not go on to step 2 by itself";
    // Both parts are needed: the lever state alone would not show that the level has moved on to
    // step 2.
    ASSERT_TRUE(RunUntil([&] { return gm->isInState_Step_2 && InState(StateType::OptionFloor); }, 600))
        << "step 2 comes after the magnet switched on";
    magnet = Obj("/Magnet/Field").GetComponent<HelpMagnetFunc>();
    ASSERT_NE(magnet, nullptr);
    // Without this count an empty list would pass the loops below without checking anything.
    ASSERT_EQ(magnet->garbageList.size(), 2u);
    for (const auto& item : magnet->garbageList) {
        SCOPED_TRACE(item->gameObject().Name());
        EXPECT_EQ(item->Parent()->gameObject().Name(), item->gameObject().Name()) << "rides in its namesake slot";
        EXPECT_TRUE(item->gameObject().GetComponent<Rigidbody>()->isKinematic);
    }

    // Carried along while the magnet swings over to the truck.
    ASSERT_TRUE(RunUntil([&] { return InState(StateType::PutDown); }, 2000));
    // A copy of the target's position at put-down; the landing checks after the release measure
    // against this same value.
    const Vec3 bed = Obj("/Targets/Tar_2").transform().Position();
    for (const auto& item : magnet->garbageList) {
        const Vec3 p = item->Position();
        // Sums the x and z distances and ignores height: 1.5 and 0.8 off gives 2.3 and passes, 1.5
        // and 1.2 gives 2.7 and fails.
        EXPECT_LT(std::abs(p.x - bed.x) + std::abs(p.z - bed.z), 2.5f) << item->gameObject().Name() << " came along";
        EXPECT_TRUE(item->gameObject().GetComponent<Rigidbody>()->isKinematic) << "still held";
    }

    ASSERT_TRUE(RunUntil([&] { return InState(StateType::JustCompetePutDown); }, 600));
    // The state marks the release, not the landing, so the items get 90 more frames to fall.
    Frames(90);
    ASSERT_EQ(magnet->garbageList.size(), 2u) << "the worker climbing off under it is no catch";
    for (const auto& item : magnet->garbageList) {
        SCOPED_TRACE(item->gameObject().Name());
        auto* body = item->gameObject().GetComponent<Rigidbody>();
        EXPECT_FALSE(body->isKinematic) << "let go";
        EXPECT_FALSE(item->gameObject().GetComponent<BoxCollider>()->isTrigger) << "solid, so it lands";
        const Vec3 p = item->Position();
        // Each axis now has its own limit, so an item has to lie within a box around the target.
        EXPECT_LT(std::abs(p.x - bed.x), 1.1f) << "landed in the truck bed";
        EXPECT_LT(std::abs(p.z - bed.z), 1.3f);
        // Only a lower bound: an item resting on top of another still passes.
        EXPECT_GT(p.y, bed.y - 0.5f) << "on the bed, not through it";
    }
}

}  // namespace
}  // namespace hoist::test
