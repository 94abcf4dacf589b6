#pragma once
// The countdown of timed crane levels. Starts with its scene, shows the time left as "MM:SS"
// and, when it runs out, tells the level controller through TimeOverEvent.
//
// No text component exists yet: the time is kept in `timeText`, which the 3D text and the
// screen text show once the renderer draws texts.

#include <string>

#include "platform/event.h"
#include "platform/reflect.h"

namespace hoist {

class Timer : public Component {
public:
    int num = 120;             ///< seconds left (game time); counts down by 1 each second
    Ref<GameObject> text_3D;   ///< object of the 3D text; hidden when the timer is disabled
    std::string timeText;      ///< what both texts show: minutes ":" seconds, two digits each ("02:05")

    /// Raised once when the time has run out (right after "00:00" is shown); the level
    /// controller fails the timed crane level on it.
    static inline Event<> TimeOverEvent;

    /// "MM:SS" for `seconds` (minutes of 100 or more keep all digits; below 0 shows 00:00).
    static std::string FormatTime(int seconds);

    static void Describe(Fields<Timer>& f);

protected:
    void OnFirstFrame() override;
    void OnHidden() override;

private:
    Co WaitCountDown();
    void ShowTime();
};

}  // namespace hoist
