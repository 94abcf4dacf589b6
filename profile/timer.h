#pragma once
// The countdown of timed crane levels. Starts with its scene, shows the time left as "MM:SS"
// and, when it runs out, tells the level controller through TimeOverEvent.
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

    static void Describe(Fields<Timer>& f);

protected:
    void OnFirstFrame() override;
    void OnHidden() override;

private:
    Co WaitCountDown();
    void ShowTime();
};

}  // namespace hoist
