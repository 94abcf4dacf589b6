// Timed sequences: waits, names, and what stops them.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/reflect.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// A component whose sequences append to `marks` around their waits, so the list shows how far each
// one got and in what order.
class Runner : public Component {
public:
    std::vector<std::string> marks;

    // Never ends by itself: it marks first and then waits, so "t" gives "t0" at the start and "t1"
    // after the first wait. `tag` is taken by value because the coroutine keeps using it long
    // after the string built for the call is gone.
    Co Ticker(std::string tag, double every) {
        for (int i = 0;; ++i) {
            marks.push_back(tag + std::to_string(i));
            co_await WaitSeconds(every);
        }
    }
    Co OneFrame() {
        marks.push_back("before");
        co_await WaitFrame();
        marks.push_back("after");
    }
    Co Inner() {
        marks.push_back("inner-start");
        co_await WaitSeconds(0.1);
        marks.push_back("inner-end");
    }
    // Awaits Inner directly, without StartSequence, so both count as one running sequence.
    Co Outer() {
        marks.push_back("outer-start");
        co_await Inner();
        marks.push_back("outer-end");
    }
    // `flag` by value puts one copy in the coroutine frame, and the lambda captures another.
    // WaitUntilChecksOncePerFrameFromTheNext reads the use count to see that both are released.
    Co WaitsForFlag(std::shared_ptr<bool> flag) {
        // The condition owns a shared pointer, so it is a named awaiter (see WaitUntil).
        WaitUntil raised([flag] { return *flag; });
        co_await raised;
        marks.push_back("flag");
    }
    // Reads the caller's int through a raw pointer, so that int has to live for as long as frames
    // may still ask the condition.
    Co WaitsForCount(const int* count) {
        co_await WaitUntil([count] { return *count >= 3; });
        marks.push_back("count");
    }
    /// Waits for ever, counting how often the condition is asked.
    Co CountsChecks(int* checks) {
        // The count only goes up from 0, so the comparison stays false; the increment is the
        // point, one for each time the condition is asked.
        co_await WaitUntil([checks] { return ++*checks < 0; });
    }
    bool ended = false;  // what WaitSecondsUnless asks when its seconds are over
    // A plain function with an untyped argument. The cast is right only if the pointer passed
    // along with it is a Runner, as `this` is in InnerUnless and OuterUnless.
    static bool Ended(const void* self) { return static_cast<const Runner*>(self)->ended; }
    Co InnerUnless() {
        marks.push_back("inner-start");
        co_await WaitSecondsUnless(0.1, &Runner::Ended, this);
        marks.push_back("inner-end");
    }
    // Has two guarded waits, one inside the awaited sequence and one of its own, so a test can end
    // it at either and tell from the marks which it was.
    Co OuterUnless() {
        marks.push_back("outer-start");
        co_await InnerUnless();
        marks.push_back("outer-end");
        co_await WaitSecondsUnless(0.1, &Runner::Ended, this);
        marks.push_back("last");
    }
    // Stops its own sequence while its body is still running. The body goes on to the next
    // co_await and must not be resumed from there, so "never" may not appear.
    Co StopsItself() {
        marks.push_back("a");
        StopAllSequences();
        co_await WaitFrame();
        marks.push_back("never");
    }
};
HOIST_COMPONENT(Runner)

class SequenceTest : public test::EngineTest {
protected:
    // Starts the engine and puts a fresh Runner on a new object. Call it before touching `engine`
    // or `object`; each call gives a Runner with empty marks.
    Runner& Make() {
        Start();
        object = engine->CreateObject("Host");
        return *object->AddComponent<Runner>();
    }
    GameObject* object = nullptr;
};

TEST_F(SequenceTest, RunsToFirstWaitAtOnceAndWaitsScaledSeconds) {
    Runner& r = Make();
    r.StartSequence(r.Ticker("t", 0.5));
    EXPECT_EQ(r.marks, std::vector<std::string>{"t0"});
    Frames(29);  // 29/60 s: not yet half a second
    EXPECT_EQ(r.marks.size(), 1u);
    // The 30th frame makes 30/60 = 0.5 s, just enough for the second mark.
    Frames(1);
    EXPECT_EQ(r.marks.size(), 2u);
}

TEST_F(SequenceTest, TimeScaleZeroHoldsScaledWaits) {
    Runner& r = Make();
    r.StartSequence(r.Ticker("t", 0.1));
    engine->time().timeScale = 0;
    // At normal scale 60 frames are a full second, ten times the wait, so a wait that ignored the
    // scale would show up here.
    Frames(60);
    EXPECT_EQ(r.marks.size(), 1u);
    engine->time().timeScale = 1;
    // 6/60 s is the whole 0.1 s wait, so the held frames added nothing to it.
    Frames(6);
    EXPECT_EQ(r.marks.size(), 2u);
}

TEST_F(SequenceTest, WaitFrameResumesOnTheNextFrameNotTheSame) {
    Runner& r = Make();
    r.StartSequence(r.OneFrame());
    EXPECT_EQ(r.marks, std::vector<std::string>{"before"});
    Frames(1);
    EXPECT_EQ(r.marks, (std::vector<std::string>{"before", "after"}));
}

TEST_F(SequenceTest, AwaitedSequenceRunsInline) {
    Runner& r = Make();
    r.StartSequence(r.Outer());
    EXPECT_EQ(r.marks, (std::vector<std::string>{"outer-start", "inner-start"}));
    // Seven frames are about 0.117 s, one frame more than the 0.1 s wait needs.
    Frames(7);
    EXPECT_EQ(r.marks, (std::vector<std::string>{"outer-start", "inner-start", "inner-end", "outer-end"}));
    EXPECT_EQ(r.RunningSequences(), 0);
}

TEST_F(SequenceTest, StopByNameStopsEveryInstanceOfThatNameOnly) {
    Runner& r = Make();
    r.StartSequence("Blink", r.Ticker("a", 0.1));
    // Starting a second sequence under a name already in use adds to the first and does not
    // replace it.
    r.StartSequence("Blink", r.Ticker("b", 0.1));
    r.StartSequence(r.Ticker("h", 0.1));     // by handle
    r.StartSequence("Other", r.Ticker("o", 0.1));
    EXPECT_EQ(r.RunningSequences("Blink"), 2);
    r.StopSequence("Blink");
    EXPECT_EQ(r.RunningSequences("Blink"), 0);
    // The unnamed ticker "h" and the one named "Other" are left.
    EXPECT_EQ(r.RunningSequences(), 2);
    // Drops the marks made at the start, a0 and b0 among them, so whatever appears from here on
    // comes from a sequence that survived the stop.
    r.marks.clear();
    Frames(7);
    for (const auto& m : r.marks) EXPECT_TRUE(m[0] == 'h' || m[0] == 'o') << m;
    // Without a single mark the loop above would pass while checking nothing.
    EXPECT_FALSE(r.marks.empty());
}

TEST_F(SequenceTest, WaitUntilChecksOncePerFrameFromTheNext) {
    Runner& r = Make();
    auto flag = std::make_shared<bool>(true);
    r.StartSequence(r.WaitsForFlag(flag));
    EXPECT_TRUE(r.marks.empty());  // not even when the condition already holds
    Frames(1);
    EXPECT_EQ(r.marks, std::vector<std::string>{"flag"});
    *flag = false;
    r.StartSequence(r.WaitsForFlag(flag));
    Frames(5);
    EXPECT_EQ(r.marks.size(), 1u);
    *flag = true;
    Frames(1);
    EXPECT_EQ(r.marks.size(), 2u);
    EXPECT_EQ(flag.use_count(), 1);  // every copy the sequences held is gone, once each
    int count = 0;
    r.StartSequence(r.WaitsForCount(&count));
    // Set after the start: the condition reads the int anew when asked, and 3 >= 3 lets the
    // sequence go on in the next frame.
    count = 3;
    Frames(1);
    EXPECT_EQ(r.marks.back(), "count");

    int checks = 0;
    r.StartSequence(r.CountsChecks(&checks));
    EXPECT_EQ(checks, 0) << "not in the frame it starts";
    Frames(4);
    EXPECT_EQ(checks, 4) << "once in each frame after";
}

TEST_F(SequenceTest, StopByHandle) {
    Runner& r = Make();
    SequenceHandle h = r.StartSequence(r.Ticker("a", 0.1));
    r.StartSequence(r.Ticker("b", 0.1));
    r.StopSequence(h);
    EXPECT_EQ(r.RunningSequences(), 1);
}

// One way to interrupt a host with two running sequences, and whether it should stop them.
struct StopCase {
    const char* what;
    bool stops;
};

TEST_F(SequenceTest, DeactivationAndDestructionStopAllButDisablingDoesNot) {
    static const StopCase kCases[] = {{"deactivate", true}, {"disable", false}, {"destroy component", true},
                                      {"deactivate parent", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Start();
        GameObject* parent = engine->CreateObject("Parent");
        // Host is a child, so that switching off the parent can be tried without touching the
        // host's own flag.
        GameObject* host = engine->CreateObject("Host", &parent->transform());
        Runner* r = host->AddComponent<Runner>();
        r->StartSequence("Blink", r->Ticker("a", 0.1));
        r->StartSequence(r->Ticker("b", 0.1));
        std::string what = c.what;
        if (what == "deactivate") host->SetActive(false);
        if (what == "disable") r->SetEnabled(false);
        if (what == "destroy component") engine->DestroyImmediate(r);
        if (what == "deactivate parent") parent->SetActive(false);
        Frames(10);  // stopped frames are freed without resuming (ASan checks the rest)
        // After "destroy component" `r` points to a deleted object and must not be read; that case
        // only has to get through the frames.
        if (what != "destroy component") {
            EXPECT_EQ(r->RunningSequences(), c.stops ? 0 : 2);
            // Two marks come from the starts, a0 and b0. Ten frames are longer than the 0.1 s
            // wait, so running tickers add more and stopped ones stay at two.
            if (!c.stops) { EXPECT_GT(r->marks.size(), 2u); }
            if (c.stops) { EXPECT_EQ(r->marks.size(), 2u); }
        }
        // Ends this case's engine before the next turn starts its own.
        engine.reset();
    }
}

TEST_F(SequenceTest, InactiveObjectStartsNothing) {
    Runner& r = Make();
    object->SetActive(false);
    // The handle converts to false when nothing was started. Calling Ticker only creates the
    // coroutine; its body has not run, which is why there is not even an "a0".
    EXPECT_FALSE(r.StartSequence(r.Ticker("a", 0.1)));
    EXPECT_TRUE(r.marks.empty());
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "not started"));
}

TEST_F(SequenceTest, StoppingItselfMidRunIsSafe) {
    Runner& r = Make();
    r.StartSequence(r.StopsItself());
    Frames(3);
    EXPECT_EQ(r.marks, std::vector<std::string>{"a"});
}

TEST_F(SequenceTest, WaitSecondsUnlessEndsTheWholeSequenceWhereItWouldResume) {
    // Plays OuterUnless for 20 frames; `ended` is true from frame `from` up to frame `until`.
    // Gives the frame each mark appeared in and the frame the sequence was over in.
    int firstWaitOver = -1;  // the frame "inner-end" appeared in
    auto play = [&](int from, int until, std::vector<std::string>& marks) {
        Runner& r = Make();
        r.StartSequence("Put", r.OuterUnless());
        int overAt = -1;
        for (int frame = 1; frame <= 20; ++frame) {
            // Set before the frame runs, so the waits see it in that same frame. `from` is
            // included and `until` is not: play(2, 4, ...) has it true in frames 2 and 3.
            r.ended = frame >= from && frame < until;
            Frames(1);
            // The third mark is "inner-end". Only the first play sets this; the later ones compare
            // against it.
            if (firstWaitOver < 0 && r.marks.size() >= 3) firstWaitOver = frame;
            if (overAt < 0 && r.RunningSequences("Put") == 0) overAt = frame;
        }
        marks = r.marks;
        return overAt;
    };
    std::vector<std::string> marks;
    // An empty range beyond frame 20 keeps `ended` false throughout, which gives the undisturbed
    // timing the other plays are measured against.
    const int plainEnd = play(100, 100, marks);
    EXPECT_EQ(marks, (std::vector<std::string>{"outer-start", "inner-start", "inner-end", "outer-end", "last"}));
    // The last play takes its decision back in frame 4, so the first wait must not be over by
    // frame 3.
    ASSERT_GT(firstWaitOver, 3);
    ASSERT_GT(plainEnd, firstWaitOver);

    // Decided while the inline sequence waits: neither it nor its caller goes on, and the
    // sequence is over in the frame the wait would have resumed in.
    EXPECT_EQ(play(2, 100, marks), firstWaitOver);
    EXPECT_EQ(marks, (std::vector<std::string>{"outer-start", "inner-start"}));
    // Decided during the second wait.
    EXPECT_EQ(play(firstWaitOver + 1, 100, marks), plainEnd);
    EXPECT_EQ(marks, (std::vector<std::string>{"outer-start", "inner-start", "inner-end", "outer-end"}));
    // Asked only when the wait is over: a decision taken back before then ends nothing.
    EXPECT_EQ(play(2, 4, marks), plainEnd);
    EXPECT_EQ(marks.size(), 5u);
}

TEST_F(SequenceTest, EndOfFrameResumesWithinTheSameFrame) {
    Runner& r = Make();
    struct Local {
        // `host` is a reference and the coroutine does not copy what it refers to, so the Runner
        // has to outlive the sequence.
        static Co Run(Runner& host) {
            host.marks.push_back("start");
            co_await WaitEndOfFrame();
            host.marks.push_back("end-of-frame");
        }
    };
    r.StartSequence(Local::Run(r));
    Frames(1);
    EXPECT_EQ(r.marks, (std::vector<std::string>{"start", "end-of-frame"}));
}

}  // namespace
}  // namespace hoist
