// The road from a won level to the take-coins button: a winning replay drives the level through
// the input layer, and the frames from the first frame in Success to the first frame the button
// catches a press at its centre are counted (1/60 s each). They must stay within what the level's
// and the panels' own waits add up to:
//
//   rope levels (cups, hooks, the Plane)          crane levels (frame, clamp)
//     1 s      the tools let go of the load         -
//     T        the success panel sequence, its two halves (T = the level's timeWaitShowSuccessPanel)
//     0.1 s    the result panel's opening wait
//   result panel after a normal level (the tool progress, while a tool is still to come):
//     0.2 s    title, tool and percentage shrink
//     1.2 s    the progress row steps forward
//     0.15 s   the title grows
//     0.15 s   the tool and its percentage grow
//     1.2 s    the percentage fills
//     0.6 s    the final step's wait
//   reward panel after a bonus level instead:
//     0.5 s    title (0.1 + 0.2), light and box (0.2)
//   multi-coin block, on both panels:
//     2.2 s    the base reward is offered 2.2 s after the multiplied one
//     0.2 s    its button grows in
//
// So a rope level with T = 2 gets 1 + 2 + 0.1 + 3.5 + 2.4 = 9.0 s, a crane level 8.0 s, a bonus
// rope level 6.0 s and a bonus crane level 5.0 s. A wait ends on the first frame at or after its
// time, so each of the waits on the road may add one frame.

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/ui/result_panel_fixture.h"

namespace hoist::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Road {
    const char* scene;
    bool bonus;
};

class ResultRoadTest : public ResultPanelTest, public ::testing::WithParamInterface<Road> {
protected:
    /// The waits on the road after the level controller's, with the number of waits they hold.
    struct Sum {
        float seconds = 0;
        int waits = 0;
        void Add(float s) {
            seconds += s;
            ++waits;
        }
    };
    Sum Expected(bool bonus, bool toolProgress) {
        Sum sum;
        if (!Gm().isKuangziOrGouZi) sum.Add(1);  // the tools let go of the load
        sum.Add(Gm().timeWaitShowSuccessPanel * 0.5f);
        sum.Add(Gm().timeWaitShowSuccessPanel * 0.5f);
        sum.Add(0.1f);  // opening wait
        if (bonus) {
            for (float s : {0.1f, 0.2f, 0.2f}) sum.Add(s);
        } else if (toolProgress) {
            for (float s : {0.2f, 1.2f, 0.15f, 0.15f, 1.2f, 0.6f}) sum.Add(s);
        }
        sum.Add(2.2f);  // the base reward follows the multiplied one
        sum.Add(0.2f);  // and grows in
        return sum;
    }
};

TEST_P(ResultRoadTest, TheTakeCoinsButtonIsPressableWithinTheWaitsOfTheRoad) {
    const Road road = GetParam();
    Start(road.bonus ? Profile{.levelId = 3, .bonusLevelId = 1, .bonusState = true} : Profile{});
    Load(road.scene);
    Play(road.scene, "win");
    ASSERT_TRUE(RunUntil([&] { return Gm().GameState() == StateType::Success; }, 60))
        << road.scene << ": the winning replay never won";

    const std::string panel = road.bonus ? "/UIRoot/AwardPanel" : kOver;
    const std::string take = panel + (road.bonus ? "/MultiCoin/NoVideoBtn" : "/Success/MultiCoin/NoVideoBtn");
    UiService& ui = engine->Service<UiService>();
    int frames = 0;
    bool toolProgress = false;
    while (!ui.CheckClickable(take).empty() && frames < 30 * 60) {
        Frames(1);
        ++frames;
        if (!road.bonus && Active(kOver) && Over().currentTooInex < Data().toolNum) toolProgress = true;
    }
    ASSERT_TRUE(ui.CheckClickable(take).empty()) << ui.CheckClickable(take);

    const Sum sum = Expected(road.bonus, toolProgress);
    if (!road.bonus) {
        EXPECT_TRUE(toolProgress) << "the road is meant to hold the tool progress, the longest one";
    }
    const float measured = frames * kFrame;
    EXPECT_LE(measured, sum.seconds + sum.waits * kFrame) << road.scene << ": " << frames << " frames";
    // Nothing on the road may be cut either: the button comes once its last wait began.
    EXPECT_GE(measured, sum.seconds - 0.2f - 2 * kFrame) << road.scene << ": " << frames << " frames";
    RecordProperty("seconds", std::to_string(measured));
    std::printf("%s: the take-coins button is pressable %.2f s after the success (waits add up to %.2f s)\n",
                road.scene, measured, sum.seconds);

    // The press lands: the base reward is credited and the next scene follows.
    const int coins = Data().coinAllNum;
    Click(take);
    EXPECT_TRUE(RunUntil([&] { return Data().coinAllNum == coins + 500; }, 2)) << "the press was not taken";
}

INSTANTIATE_TEST_SUITE_P(Levels, ResultRoadTest,
                         ::testing::Values(Road{"Scene_1", false}, Road{"Scene_3", false}, Road{"Bonus_1", true},
                                           Road{"Bonus_2", true}),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace hoist::test
