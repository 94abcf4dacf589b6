// Input scripts and host messages: the bytes are a script; its first events (host messages among
// them) are played on a level scene that stays loaded between runs.
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/engine/engine.h"
#include "platform/engine/input_script.h"

HOIST_FUZZ_TARGET(input_script) {
    std::vector<std::string> errors;
    auto script = hoist::InputScript::Parse(hoist::fuzz::Text(data, size), "fuzz.jsonl", errors);
    if (!script) return 0;
    hoist::Engine& engine = hoist::fuzz::SharedEngine(true);
    // Each event on its own frame, a few frames per run.
    int frames = 0;
    for (std::int64_t frame = 1; frame <= script->LastFrame() && frames < 8; ++frame, ++frames) {
        auto problems = script->ApplyFrame(engine, frame);
        (void)problems;
        engine.Step(1.0f / 60.0f);
    }
    return 0;
}
