/*
 * Logs one warning per dropped callback, calling it "a callback" when unlabelled.
 */
#include "platform/event.h"

#include "platform/log.h"

namespace hoist {

void DroppedLine(const std::string& label) {
    log::Warning("Dropped " + (label.empty() ? std::string("a callback") : label) + ": the object that asked for it is gone");
}

}  // namespace hoist
