/*
 * Runs a countdown as a one-second sequence and writes each new value to both texts. Reaching zero
 * raises an event shared by all timers. started_ is never cleared, so a stopped countdown cannot
 * be started again on the same component.
 */
#include "profile/timer.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/core/text.h"

namespace hoist {

std::string Timer::FormatTime(int seconds) {
    seconds = std::max(0, seconds);
    return PadInt(seconds / 60, 2) + ":" + PadInt(seconds % 60, 2);
}

void Timer::Describe(Fields<Timer>& f) { f.Field("num", &Timer::num).Field("text_3D", &Timer::text_3D).Field("text", &Timer::text); }

void Timer::OnFirstFrame() { ShowTime(); }

void Timer::StartCountDown() {
    if (started_) return;
    started_ = counting_ = true;
    ShowTime();
    StartSequence("WaitCountDown", WaitCountDown());
}

void Timer::StopCountDown() {
    counting_ = false;
    StopSequence("WaitCountDown");
}

void Timer::OnHidden() {
    if (text_3D) text_3D->SetActive(false);
}

void Timer::ShowTime() {
    timeText = FormatTime(num);
    if (text_3D)
        if (auto* mesh = text_3D->GetComponent<TextMesh>()) mesh->text = timeText;
    if (text) text->SetText(timeText);
}

Co Timer::WaitCountDown() {
    // A num of 0 or less skips the loop, so the event is raised without any wait.
    while (num > 0) {
        co_await WaitSeconds(1.0);
        --num;
        ShowTime();
    }
    // Cleared before the event, so a listener that asks IsCounting gets false.
    counting_ = false;
    TimeOverEvent.Invoke();
}

HOIST_COMPONENT(Timer)

namespace {
// Listeners without an owner do not outlive their run.
const bool kTimerRunReset = AddRunReset([] { Timer::TimeOverEvent.Clear(); });
}  // namespace

}  // namespace hoist
