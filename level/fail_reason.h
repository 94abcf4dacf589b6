#pragma once
// What lost a level, named so the failure face can tell the player (in English or Chinese)
// and a replay's exit line can say it ("failReason": "tilt").
//
//   gm->FailFor(FailReason::Tilt, false);        // the tilt watcher
//   FailReasonText(gm->failReason, chinese);     // the failure face's line
//
// A hazard object tells which kind it is with a HazardKind component beside its "Death" tag;
// without one a character that touches it counts as FailReason::Hazard.

#include <string>
#include <string_view>

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace hoist {

enum class FailReason {
    None = 0,    ///< not lost, or lost through an entry point that did not say why
    Tilt = 1,    ///< the load tilted past its watcher
    Sea = 2,     ///< a character or the load went into the water
    Acid = 3,    ///< into the acid pool
    Shark = 4,   ///< the shark got a character
    Hazard = 5,  ///< any other "Death" object
    Hit = 6,     ///< the frame knocked a character over
    Time = 7,    ///< the countdown ran out
    Trap = 8,    ///< a rope on a loose part was worked too long or too short: the part gave way
    Marker = 9,  ///< a put-down missed its marker and could not be taken back
    Water = 10,  ///< into fresh water: a canal, a lock, a river, a pond, a hole in the ice (the sea says so itself)
};

/// The lower-case name used in exit lines and tests ("tilt", "sea", ...); "" for None.
std::string_view FailReasonName(FailReason reason);
/// The failure face's line for it, in Chinese or English; "" for None.
std::string FailReasonText(FailReason reason, bool chinese);

/// On a "Death" object (or an ancestor of its collider): which kind of hazard it is.
class HazardKind : public Component {
public:
    FailReason reason = FailReason::Hazard;  ///< what the failure face says when a character touches it

    static void Describe(Fields<HazardKind>& f);
    /// The reason for a touch of `object`: the nearest HazardKind on it or an ancestor, else Hazard.
    static FailReason Of(GameObject& object);
};

}  // namespace hoist

HOIST_ENUM_VALUES(hoist::FailReason, {"None", 0}, {"Tilt", 1}, {"Sea", 2}, {"Acid", 3}, {"Shark", 4},
                  {"Hazard", 5}, {"Hit", 6}, {"Time", 7}, {"Trap", 8}, {"Marker", 9},
                  {"Water", 10})
