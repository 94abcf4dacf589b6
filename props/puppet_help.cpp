/*
 * Lets the character's ragdoll collapse on the first frame; without one it logs a warning and
 * changes nothing.
 */
#include "props/puppet_help.h"

#include "platform/core/log.h"

namespace hoist {

void PuppetHelp::Describe(Fields<PuppetHelp>& f) { f.Field("pu", &PuppetHelp::pu); }
HOIST_COMPONENT(PuppetHelp)

void PuppetHelp::OnFirstFrame() {
    if (!pu) {
        log::Warning(gameObject().Path() + ": PuppetHelp.pu: no ragdoll to let go");
        return;
    }
    pu->SetState(Ragdoll::State::Dead);
    pu->SetMode(Ragdoll::Mode::Active);
}

}  // namespace hoist
