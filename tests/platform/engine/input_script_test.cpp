// Input scripts feed the pointer, touch count and back key frame by frame.

#include "platform/engine/input_script.h"
#include "platform/engine/reflect.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Records which of the three pointer branches the frame saw, as level input reads them.
class PointerProbe : public Component {
public:
    // One entry per frame as branch@x/touches, with "/back" added while the back key is reported:
    // "down@100/1" is a press at x 100 with one touch.
    std::vector<std::string> seen;
    void OnFrame() override {
        Input& in = engine().input();
        // The first branch that holds wins, so a frame reporting both a press and a held pointer
        // is recorded as "down".
        std::string branch = in.PointerDown() ? "down" : in.Pointer() ? "held" : in.PointerUp() ? "up" : "-";
        seen.push_back(branch + "@" + std::to_string(static_cast<int>(in.PointerPosition().x)) + "/" +
                       std::to_string(in.TouchCount()) + (in.BackKey() ? "/back" : ""));
    }
};
HOIST_COMPONENT(PointerProbe)

class InputScriptTest : public test::EngineTest {};

TEST_F(InputScriptTest, EventsReachInputOnTheirFrame) {
    std::vector<std::string> errors;
    // The comment line and the blank line must be skipped without an error. Frame 6 has two events
    // on separate lines, and both must apply.
    auto script = InputScript::Parse(R"(# a drag
{"frame": 2, "down": [100, 50]}
{"frame": 3, "move": [120, 50]}
{"frame": 4, "up": [130, 50]}

{"frame": 5, "touches": 2}
{"frame": 6, "touches": -1}
{"frame": 6, "back": true}
)",
                                     "drag.jsonl", errors);
    ASSERT_TRUE(script) << errors[0];
    Engine& e = Start();
    auto* probe = e.CreateObject("Probe")->AddComponent<PointerProbe>();
    // Events go in before the frame's hooks run, so the probe sees them in the frame they name.
    // The lambda holds `script` by reference, so frames may run only while it is in scope.
    e.beforeFrame = [&](Engine& eng) { script->ApplyFrame(eng, eng.time().frameCount); };
    Frames(6);
    // The position stays at 130 after the release. A touch count of 2 is reported with no pointer
    // down, and -1 brings the count back to 0.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"-@0/0", "down@100/1", "held@120/1", "up@130/0", "-@130/2",
                                                     "-@130/0/back"}));
    EXPECT_EQ(script->LastFrame(), 6);
}

TEST_F(InputScriptTest, ErrorsNameTheLine) {
    static const std::pair<const char*, const char*> kCases[] = {
        {"{\"frame\": 1, \"down\": [1]}", "drag.jsonl:1: down: expected a pixel position [x, y]"},
        {"not json", "drag.jsonl:1: not a JSON object"},
        {"{\"down\": [1, 2]}", "drag.jsonl:1: needs \"frame\""},
        {"{\"frame\": 0, \"down\": [1, 2]}", "needs \"frame\": a frame number from 1"},
        {"{\"frame\": 1, \"down\": [1, 2], \"up\": [1, 2]}", "one event per line"},
        {"{\"frame\": 1, \"touches\": 99}", "expected a touch count"},
    };
    for (const auto& [text, expected] : kCases) {
        std::vector<std::string> errors;
        EXPECT_FALSE(InputScript::Parse(text, "drag.jsonl", errors)) << text;
        // One bad line gives exactly one message; the assertion also guards the errors[0] below.
        ASSERT_EQ(errors.size(), 1u) << text;
        // Looks for a part of the message, so some rows leave out the file and line prefix.
        EXPECT_NE(errors[0].find(expected), std::string::npos) << errors[0];
    }
}

}  // namespace
}  // namespace hoist
