#include "platform/host/frame_loop.h"

#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/state_hash.h"
#include "platform/host/headless.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui_rect.h"

namespace hoist {
namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<int()> finish;
};

// The running loop; it lives until the game quits (the page is then left as it is).
std::unique_ptr<Loop> loop;
Engine* exposed = nullptr;
bool stepping = false;  // the page's test hooks hold the animation frames and step themselves
bool shown = true;      // false for a stepped frame that another one follows in the same batch
std::string answer;     // the last text a hook handed to the page

// The page's measure of start-up: when the first frame has been drawn.
void NoteFirstFrame() {
    static bool noted = false;
    if (noted) return;
    noted = true;
    EM_ASM({ Module.firstFrameMs = performance.now(); });
}

void Tick() {
    if (stepping || !loop) return;
    const bool more = loop->frame();
    NoteFirstFrame();
    if (more) return;
    emscripten_cancel_main_loop();
    loop->finish();
    loop.reset();
}

}  // namespace

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    loop = std::make_unique<Loop>(Loop{std::move(frame), std::move(finish)});
    // 0 frames per second: the browser's animation frames (the display's rate, paused while
    // the page is hidden).
    emscripten_set_main_loop(Tick, 0, 0);
    return 0;
}

bool PageStepsFrames() { return stepping; }

bool FrameIsShown() { return shown; }

void ExposeToPage(Engine* engine) { exposed = engine; }

}  // namespace hoist

using hoist::exposed;

extern "C" {

// The browser's back gesture: the game's back key.
EMSCRIPTEN_KEEPALIVE void hoist_web_back() {
    if (exposed) exposed->input().FeedBackKey();
}

// The page is being hidden or left: everything waiting goes into the store's files now.
// Returns the writes still unsaved.
EMSCRIPTEN_KEEPALIVE int hoist_web_flush() {
    if (!exposed) return 0;
    exposed->prefs().Flush();
    return static_cast<int>(exposed->prefs().Unsaved());
}

// Test hooks: hold the animation frames (1) or give them back (0); run n frames now, 1/60 s
// each, and draw the last of them.
EMSCRIPTEN_KEEPALIVE void hoist_web_hold(int on) { hoist::stepping = on != 0; }

EMSCRIPTEN_KEEPALIVE int hoist_web_step(int frames) {
    int run = 0;
    for (; run < frames && hoist::loop; ++run) {
        hoist::shown = run + 1 == frames;
        const bool more = hoist::loop->frame();
        hoist::shown = true;
        hoist::NoteFirstFrame();
        if (more) continue;
        hoist::loop->finish();
        hoist::loop.reset();
    }
    return run;
}

// The exit line's fields now, as JSON: scene, frames, the state hashes, level state, coins, ...
EMSCRIPTEN_KEEPALIVE const char* hoist_web_state() {
    if (!exposed) return "{}";
    nlohmann::json j = hoist::headless::ExitFields(*exposed);
    j["scene"] = exposed->ActiveScene().Name();
    j["frames"] = exposed->time().frameCount;
    const hoist::StateHashes hashes = hoist::HashState(*exposed);
    j["hash"] = hashes.Combined();
    j["playHash"] = hashes.play;
    j["presentationHash"] = hashes.presentation;
    j["unsaved"] = exposed->prefs().Unsaved();
    hoist::answer = j.dump();
    return hoist::answer.c_str();
}

// The screen centre of the UI element at `path` as "[x, y]" in pixels with y up, or "" (no such
// element, or not a UI element): where a finger presses the button.
EMSCRIPTEN_KEEPALIVE const char* hoist_web_centre(const char* path) {
    hoist::answer.clear();
    if (!exposed) return "";
    hoist::GameObject* object = exposed->FindByPath(path);
    auto* rect = object ? dynamic_cast<hoist::RectTransform*>(&object->transform()) : nullptr;
    if (!rect) return "";
    hoist::Vec2 c = rect->ScreenCenter();
    hoist::answer = nlohmann::json::array({c.x, c.y}).dump();
    return hoist::answer.c_str();
}

}  // extern "C"
