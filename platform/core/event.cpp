/*
 * Warns that a callback outlived the object that requested it.
 */
#include "platform/core/event.h"

#include "platform/core/log.h"

namespace hoist {

void DroppedLine(const std::string& label) {
    // An empty label gives "Dropped a callback: ...".
    log::Warning("Dropped " + (label.empty() ? std::string("a callback") : label) + ": the object that asked for it is gone");
}

}  // namespace hoist
