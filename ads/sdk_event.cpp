#include "ads/sdk_event.h"

#include "platform/log.h"

namespace hoist {

void SDK_Event::Mission_Custom(int, int, int) {}

void SDK_Event::Report(int name, int level, int value_2_index) {
    log::Info("Mission_Custom " + std::to_string(name) + " " + std::to_string(level) + " " +
              std::to_string(value_2_index));
}

void SDK_Event::OnFirstFrame() {}

HOIST_COMPONENT(SDK_Event)

}  // namespace hoist
