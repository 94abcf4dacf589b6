// What the profile folder's components add to the play part of the state hash
// (platform/engine/state_hash.h): the level countdown, which fails the level at zero.

#include "platform/engine/state_hash.h"
#include "profile/timer.h"

namespace hoist {
namespace {

const bool kTimerStateFields =
    AddStateFields<Timer>(StatePart::Play, [](const Timer& timer, StateFields& out) { out.Add("num", timer.num); });

}  // namespace
}  // namespace hoist
