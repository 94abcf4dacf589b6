#pragma once
// The countdown of timed crane levels. Shows the time left as "MM:SS" from its scene's first
// frame, counts down once play begins (the level controller calls StartCountDown when the
// start button is pressed, so a player still on the level's menu never loses to it) and, when
// it runs out, tells the level controller through TimeOverEvent. The level controller stops it
// when the level is won.
//
// The time is kept in `timeText` and written into the 3D text on `text_3D` (its TextMesh) and the
// screen text `text`, either of which may be left out.

#include <string>

#include "platform/core/event.h"
#include "platform/engine/reflect.h"
#include "platform/render/render.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

class Timer : public Component {
public:
    int num = 120;             ///< seconds left (game time); counts down by 1 each second
    Ref<GameObject> text_3D;   ///< object of the 3D text (a TextMesh); hidden when the timer is disabled
    Ref<Text> text;            ///< the screen text (may be empty)
    std::string timeText;      ///< what both texts show: minutes ":" seconds, two digits each ("02:05")

    /// Raised once when the time has run out (right after "00:00" is shown); the level
    /// controller fails the timed crane level on it.
    static inline Event<> TimeOverEvent;

    /// "MM:SS" for `seconds` (minutes of 100 or more keep all digits; below 0 shows 00:00).
    static std::string FormatTime(int seconds);

    /// Starts counting down from `num` (once; a second call does nothing).
    void StartCountDown();
    /// Stops counting; the time shown stays.
    void StopCountDown();
    bool IsCounting() const { return counting_; }

    static void Describe(Fields<Timer>& f);

protected:
    void OnFirstFrame() override;
    void OnHidden() override;

private:
    Co WaitCountDown();
    void ShowTime();
    bool counting_ = false;
    bool started_ = false;
};

}  // namespace hoist
