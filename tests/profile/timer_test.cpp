// The level countdown: what it shows each second and when the level fails.

#include <cstdio>
#include <string>
#include <vector>

#include "profile/timer.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

TEST(Timer, FormatsMinutesAndSecondsWithTwoDigits) {
    struct Case {
        int seconds;
        const char* text;
    };
    // Minutes are not carried into hours and may take more than two digits: 6061 is 101 * 60 + 1,
    // so it reads 101:01. A time below zero reads as zero.
    const Case kCases[] = {{120, "02:00"}, {125, "02:05"}, {119, "01:59"}, {9, "00:09"},
                           {0, "00:00"},   {-4, "00:00"},  {6000, "100:00"}, {6061, "101:01"}};
    for (const Case& c : kCases) EXPECT_EQ(Timer::FormatTime(c.seconds), c.text) << c.seconds;
}

class TimerTest : public test::EngineTest {};

TEST_F(TimerTest, ShowsItsTimeButWaitsForPlayThenCountsDownEverySecondAndFailsRightAfterZero) {
    Start();
    Scene("Scene_1", R"({"objects": [{"name": "Timer", "components": [{"type": "Timer", "num": 120, "text_3D": "/Text"}]},
                                     {"name": "Text"}]})");
    ASSERT_TRUE(engine->LoadSceneNow(2));
    int failed = 0;
    std::vector<std::string> shownAtFail;
    Timer* timer = engine->FindObjectOfType<Timer>();
    // The handler copies the text at the moment the event fires, so the check further down proves
    // that zero was already showing by then, not just some frames later.
    Timer::TimeOverEvent.Add([&] { ++failed; shownAtFail.push_back(timer->timeText); }, timer);
    // On the level's menu the time shows and stands still, however long the player waits.
    Frames(1);
    EXPECT_EQ(timer->timeText, "02:00");
    Frames(60 * 200);
    EXPECT_EQ(timer->timeText, "02:00");
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(timer->IsCounting());

    timer->StartCountDown();
    timer->StartCountDown();  // a second start neither restarts nor doubles the pace
    // Checked half-way between ticks, so no check sits on a tick's frame.
    Frames(1);
    EXPECT_EQ(timer->timeText, "02:00");
    // With the frame before it this makes 31 frames, about half a second. The 60-frame steps below
    // then land midway between two ticks, at frames 91, 151 and so on.
    Frames(30);
    EXPECT_EQ(timer->timeText, "02:00");
    for (int left = 119; left >= 1; --left) {
        Frames(60);
        char shown[8];
        std::snprintf(shown, sizeof shown, "%02d:%02d", left / 60, left % 60);
        ASSERT_EQ(timer->timeText, shown) << "every second shows";
    }
    EXPECT_EQ(timer->timeText, "00:01");
    EXPECT_EQ(failed, 0);
    Frames(60);
    EXPECT_EQ(timer->timeText, "00:00");
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(shownAtFail, std::vector<std::string>{"00:00"});
    // Three seconds past zero the event must not have fired again, and num must rest at 0 instead
    // of going negative.
    Frames(180);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(timer->num, 0);

    timer->SetEnabled(false);
    EXPECT_FALSE(engine->FindByPath("/Text")->ActiveSelf());
}

TEST_F(TimerTest, StoppedItKeepsItsTimeAndNeverRunsOut) {
    Start();
    // There is no text_3D here, so timeText has to be kept up without an object to show it.
    Scene("Scene_1", R"({"objects": [{"name": "Timer", "components": [{"type": "Timer", "num": 3}]}]})");
    ASSERT_TRUE(engine->LoadSceneNow(2));
    int failed = 0;
    Timer* timer = engine->FindObjectOfType<Timer>();
    Timer::TimeOverEvent.Add([&] { ++failed; }, timer);
    timer->StartCountDown();
    // 90 frames are one and a half seconds, so one tick has passed and 3 has become 2.
    Frames(90);
    EXPECT_EQ(timer->timeText, "00:02");
    timer->StopCountDown();
    // Five seconds is longer than the two still left, so a countdown that kept running would have
    // fired the event by now.
    Frames(60 * 5);
    EXPECT_EQ(timer->timeText, "00:02");
    EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace hoist
