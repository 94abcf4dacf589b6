#pragma once
// Who drives the window build's frames. On the desktop the game's own loop runs them one after
// the other; in a browser the page's animation frames call them, so the loop returns at once
// and whatever a frame uses must live on the heap.
//
//   auto run = std::make_shared<Run>(...);              // the loop's state, on the heap
//   return RunFrameLoop([run] { return run->Frame(); }, [run] { return run->Finish(); });

#include <functional>

namespace hoist {

class Engine;

/// Calls `frame` once a display frame until it returns false, then `finish` once. On the
/// desktop returns finish's result; in a browser returns 0 at once.
int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish);

/// True while the page steps frames itself (its test hooks; never on the desktop): frames
/// then advance a fixed 1/60 s each, as headless runs do.
bool PageStepsFrames();

/// False for a frame the page steps that is not the last of its batch: nobody sees it, and a
/// software rasteriser would spend seconds on a replay's worth of unseen frames. Always true
/// on the desktop and in the page's own animation frames.
bool FrameIsShown();

/// Makes `engine` the one the page's hooks reach (the back gesture, saving on hiding, the test
/// hooks); null when it goes. Nothing on the desktop.
void ExposeToPage(Engine* engine);

}  // namespace hoist
