// Props in the game's own level scenes, played through their replays.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/animator.h"
#include "tests/ui/result_panel_fixture.h"

namespace hoist::test {
namespace {

using StateType = GameManager::StateType;
using ScenePropsTest = ResultPanelTest;

TEST_F(ScenePropsTest, Scene1WorkerWalksToTheSavedCarAndCheers) {
    Start();
    Load("Scene_1");
    Transform& worker = Obj("/Crowd/Worker")->transform();
    const Vec3 start = worker.Position();
    Play("Scene_1", "win");
    ASSERT_TRUE(RunUntil([&] { return Gm().GameState() == StateType::Success; }));
    // The idle animation bobs it up and down; it stays where it stands.
    auto standing = [&] { return std::abs(worker.Position().x - start.x) < 1e-4 && std::abs(worker.Position().z - start.z) < 1e-4; };
    EXPECT_TRUE(standing()) << "standing by while the player works";
    EXPECT_FALSE(Active("/Crowd/Cheer"));
    Seconds(0.5f);
    EXPECT_TRUE(standing());
    Seconds(0.7f);  // turned to the car, setting off
    EXPECT_NEAR(worker.EulerAngles().y, 270, 20);
    EXPECT_TRUE(Active("/Crowd/Cheer"));
    EXPECT_EQ(worker.gameObject().GetComponent<Animator>()->CurrentState(), "walk");
    Seconds(1.5f);
    const Vec3 spot = Obj("/Crowd/NearCar")->transform().Position();
    EXPECT_NEAR(worker.Position().x, spot.x, 1e-3);
    EXPECT_NEAR(worker.Position().z, spot.z, 1e-3);
    EXPECT_EQ(worker.gameObject().GetComponent<Animator>()->CurrentState(), "win_1");
}

}  // namespace
}  // namespace hoist::test
