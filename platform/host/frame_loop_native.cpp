#include "platform/host/frame_loop.h"

namespace hoist {

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    while (frame()) {
    }
    return finish();
}

bool PageStepsFrames() { return false; }

void ExposeToPage(Engine*) {}

}  // namespace hoist
