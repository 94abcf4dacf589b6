/*
 * Runs the frames on the calling thread, so RunFrameLoop returns only after the game ends.
 */
#include "platform/host/frame_loop.h"

namespace hoist {

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    while (frame()) {
    }
    return finish();
}

bool PageStepsFrames() { return false; }

bool FrameIsShown() { return true; }

void ExposeToPage(Engine*) {}

}  // namespace hoist
