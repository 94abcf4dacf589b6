// Props in the game's own level scenes, played through their replays.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/physics/ragdoll.h"
#include "props/player_control.h"
#include "props/puppet_help.h"
#include "tests/ui/result_panel_fixture.h"

namespace hoist::test {
namespace {

using StateType = GameManager::StateType;
using ScenePropsTest = ResultPanelTest;

// The replay runs until the level is won, and the later checks are timed from that moment: still
// standing at 0.5 s, walking at 1.2 s, and cheering at the marker by 2.7 s.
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
    // The cheer object must stay off until the worker sets off, so it is checked before and after.
    EXPECT_FALSE(Active("/Crowd/Cheer"));
    Seconds(0.5f);
    EXPECT_TRUE(standing());
    Seconds(0.7f);  // turned to the car, setting off
    // The wide tolerance allows for a turn that is not quite finished.
    EXPECT_NEAR(worker.EulerAngles().y, 270, 20);
    EXPECT_TRUE(Active("/Crowd/Cheer"));
    EXPECT_EQ(worker.gameObject().GetComponent<Animator>()->CurrentState(), "walk");
    Seconds(1.5f);
    const Vec3 spot = Obj("/Crowd/NearCar")->transform().Position();
    // Only x and z are compared, because the animation moves the worker's height.
    EXPECT_NEAR(worker.Position().x, spot.x, 1e-3);
    EXPECT_NEAR(worker.Position().z, spot.z, 1e-3);
    EXPECT_EQ(worker.gameObject().GetComponent<Animator>()->CurrentState(), "win_1");
}

TEST_F(ScenePropsTest, Scene5SecondDiverAnimatesAtFourFifthsAndRidesTheClampToTheBeach) {
    Start();
    Load("Scene_5");
    ASSERT_NE(Gm().playerControl_1.get(), nullptr);
    EXPECT_FLOAT_EQ(Obj("/Island/Player_0/Look")->GetComponent<Animator>()->speed, 1);
    EXPECT_FLOAT_EQ(Obj("/Island/Player_1/Look")->GetComponent<Animator>()->speed, 0.8f);
    Play("Scene_5", "win");
    ASSERT_TRUE(RunUntil([&] { return Gm().GameState() == StateType::Success; }, 60));
    const Vec3 drop = Obj("/Targets/Tar_2")->transform().Position();
    // Both rode in the clamp's seat to the beach and were let off there when it opened: neither
    // rides it back up behind the result panel.
    for (const char* diver : {"/Player_0", "/Player_1"}) {
        GameObject* o = Obj(diver);
        ASSERT_NE(o, nullptr) << diver << " was not let off the clamp";
        const Vec3 at = o->transform().Position();
        EXPECT_LT(std::hypot(at.x - drop.x, at.z - drop.z), 0.8f) << diver << " was not brought to the beach marker";
    }
    EXPECT_EQ(Obj("/Clamp/Seat")->transform().ChildCount(), 0) << "nobody is left in the seat";
}

// No replay is played: the fall comes from loading the scene alone.
TEST_F(ScenePropsTest, Scene5BystanderFallsLimpAtTheStartAndComesToRestOnTheBeach) {
    Start();
    Load("Scene_5");
    Ragdoll* guest = Obj("/Guest")->GetComponent<Ragdoll>();
    ASSERT_NE(guest, nullptr);
    ASSERT_NE(Obj("/Guest")->GetComponent<PuppetHelp>(), nullptr);
    EXPECT_EQ(guest->state, Ragdoll::State::Dead);
    EXPECT_EQ(guest->mode, Ragdoll::Mode::Active);
    EXPECT_FALSE(guest->animator->Enabled()) << "the physics poses it now, not its idle animation";
    const std::vector<Rigidbody*> parts = guest->Parts();
    ASSERT_EQ(parts.size(), 7u) << "hips, chest, head, two arms, two legs";
    // A kinematic part would hang in place and hold up the others instead of falling.
    for (Rigidbody* part : parts) EXPECT_FALSE(part->isKinematic) << part->gameObject().Path();
    // Taken right after loading, before the body has had time to drop, as the height to compare
    // with at the end.
    const float standingHead = Obj("/Guest/Look/Hips/Chest/Head")->transform().Position().y;

    ASSERT_TRUE(RunUntil([&] { return guest->IsAtRest(); }, 8)) << "still tumbling after 8 s";
    // Lying on the sand (its top at y 0.35): every part within its own thickness above it.
    const GameObject* beach = Obj("/World/Beach");
    // The top surface is the centre plus half the height, which holds for a box one unit high
    // before scaling.
    const float sand = beach->transform().Position().y + beach->transform().LossyScale().y / 2;
    for (Rigidbody* part : parts) {
        const auto* collider = part->gameObject().GetComponent<Collider>();
        // A part's origin need not be the middle of its collider, so the collider's centre is
        // converted to world space. At most one of the casts below succeeds; with another kind of
        // collider the origin is used.
        Vec3 middle = part->transform().Position();
        if (auto* box = dynamic_cast<const BoxCollider*>(collider)) middle = part->transform().TransformPoint(box->center);
        if (auto* ball = dynamic_cast<const SphereCollider*>(collider)) middle = part->transform().TransformPoint(ball->center);
        if (auto* capsule = dynamic_cast<const CapsuleCollider*>(collider))
            middle = part->transform().TransformPoint(capsule->center);
        EXPECT_GT(middle.y, sand) << part->gameObject().Path() << " sank into the sand";
        // Together with the check above, this keeps each middle between 0 and 0.2 over the sand,
        // so a part propped up in the air fails too.
        EXPECT_LT(middle.y, sand + 0.2f) << part->gameObject().Path() << " is not lying on the sand";
    }
    // Being at rest is not enough, as a body that stayed upright would be too; the head must have
    // dropped by more than 0.4.
    EXPECT_LT(Obj("/Guest/Look/Hips/Chest/Head")->transform().Position().y, standingHead - 0.4f);
    // The level goes on around it: nothing was decided by the fall.
    EXPECT_EQ(Gm().GameState(), StateType::BeforeStart);
}

}  // namespace
}  // namespace hoist::test
