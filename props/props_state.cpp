// What the level's characters and props add to the play part of the state hash
// (platform/engine/state_hash.h); their bodies and ragdolls add their own.

#include "platform/engine/state_hash.h"
#include "props/player_control.h"
#include "props/puppet_help.h"
#include "props/shark.h"

namespace hoist {
namespace {

const bool kPlayerControlStateFields =
    AddStateFields<PlayerControl>(StatePart::Play, [](const PlayerControl& player, StateFields& out) {
        out.Add("isNeedCheckFail", player.isNeedCheckFail);
    });
const bool kPuppetHelpStateFields = AddStateFields<PuppetHelp>(StatePart::Play);
const bool kSharkStateFields = AddStateFields<Shark>(StatePart::Play, [](const Shark& shark, StateFields& out) {
    out.Add("isNeedCheckFly", shark.isNeedCheckFly);
});

}  // namespace
}  // namespace hoist
