// Messages from the phone host: queued from any thread, handled on the frame loop.

#include "platform/host/host_messages.h"

#include <thread>
#include <vector>

#include "platform/engine/input_script.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Checks that messages addressed by object and method name wait in a queue until a frame runs,
// then reach the matching handler in delivery order on the thread that runs the frame. Record
// builds handlers that append to one shared list, so a test reads order, route and thread from it
// after Frames. Register and Deliver are static and work on the engine begun by Start, so Start
// comes before them. The last two tests take the same path from an input script line and check how
// malformed lines are refused.
class HostMessagesTest : public test::EngineTest {
protected:
    struct Received {
        std::string route, text;
        std::thread::id thread;
    };
    // The handler captures the fixture, and it notes the thread it runs on, not the one that
    // called Deliver.
    HostMessages::Handler Record(std::string route) {
        return [this, route](const std::string& text) { received.push_back({route, text, std::this_thread::get_id()}); };
    }
    std::vector<Received> received;
};

TEST_F(HostMessagesTest, MessagesWaitForTheFrameAndKeepTheirOrder) {
    Start();
    HostMessages::Register("Bridge", "A", Record("A"));
    HostMessages::Register("Bridge", "B", Record("B"));
    HostMessages::Deliver("Bridge", "A", "0");
    HostMessages::Deliver("Bridge", "B", "1");
    HostMessages::Deliver("Bridge", "A", "2");
    // Deliver only queues: no handler has run inside it, and Pending counts the messages of both
    // routes together.
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(HostMessages::Pending(), 3u);
    Frames(1);
    ASSERT_EQ(received.size(), 3u);
    // One queue serves both routes. Handling route by route would give A0, A2, B1 instead.
    EXPECT_EQ(received[0].route + received[0].text, "A0");
    EXPECT_EQ(received[1].route + received[1].text, "B1");
    EXPECT_EQ(received[2].route + received[2].text, "A2");
    EXPECT_EQ(HostMessages::Pending(), 0u);
}

TEST_F(HostMessagesTest, AMessageFromAnotherThreadIsHandledOnTheMainThread) {
    Start();
    HostMessages::Register("Bridge", "A", Record("A"));
    std::thread host([] { HostMessages::Deliver("Bridge", "A", "0"); });
    // Joined before the frame, so the message is surely queued by then and the list is not read
    // while the other thread runs.
    host.join();
    EXPECT_TRUE(received.empty());
    Frames(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].thread, std::this_thread::get_id());
}

TEST_F(HostMessagesTest, UnknownObjectOrMethodIsLoggedOnceAndDropped) {
    Start();
    HostMessages::Register("Bridge", "A", Record("A"));
    HostMessages::Deliver("Bridge", "Nope", "0");
    HostMessages::Deliver("Nobody", "A", "1");
    Frames(1);
    EXPECT_TRUE(received.empty());
    // One line per message: the first has a known object without that method, the second an
    // unknown object.
    EXPECT_EQ(logs.Count("host message ignored"), 2);
    EXPECT_TRUE(logs.Contains("Bridge has no method Nope"));
    EXPECT_TRUE(logs.Contains("no object Nobody"));
    Frames(1);
    EXPECT_EQ(logs.Count("host message ignored"), 2);  // dropped, not retried
}

TEST_F(HostMessagesTest, ARouteDiesWithItsOwnerAndTheLatestLiveOneTakesTheMessage) {
    Engine& e = Start();
    GameObject* first = e.CreateObject("First");
    GameObject* second = e.CreateObject("Second");
    HostMessages::Register("Bridge", "A", Record("first"), first);
    HostMessages::Register("Bridge", "A", Record("second"), second);
    HostMessages::Deliver("Bridge", "A", "0");
    // Both owners are alive here, so the later registration takes message 0.
    Frames(1);
    e.DestroyImmediate(second);
    HostMessages::Deliver("Bridge", "A", "1");
    Frames(1);
    // With its last owner gone the object itself is unknown, so message 2 is logged and dropped,
    // which leaves two received.
    e.DestroyImmediate(first);
    HostMessages::Deliver("Bridge", "A", "2");
    Frames(1);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].route, "second");
    EXPECT_EQ(received[1].route, "first");
    EXPECT_TRUE(logs.Contains("no object Bridge"));
}

TEST_F(HostMessagesTest, AnEndedEngineLeavesNoMessagesForTheNextOne) {
    Start();
    HostMessages::Register("Bridge", "A", Record("old"));
    HostMessages::Deliver("Bridge", "A", "0");
    Start();  // a new engine: the old routes and queue are gone
    // The same names are registered again, so a message left over from the first engine would find
    // a handler and show up.
    HostMessages::Register("Bridge", "A", Record("new"));
    Frames(1);
    EXPECT_TRUE(received.empty());
}

TEST_F(HostMessagesTest, InputScriptSendsAHostMessageAtItsFrame) {
    Engine& e = Start();
    std::vector<std::string> errors;
    auto script = InputScript::Parse(R"({"frame": 2, "host": ["GameBridge", "VedioComplete", "0"]})", "run.jsonl", errors);
    ASSERT_TRUE(script) << (errors.empty() ? "" : errors[0]);
    HostMessages::Register("GameBridge", "VedioComplete", Record("video"));
    // The hook runs ahead of the frame's own work, so a message scripted for frame 2 is delivered
    // and handled within frame 2.
    e.beforeFrame = [&](Engine& en) {
        for (const auto& error : script->ApplyFrame(en, en.time().frameCount)) ADD_FAILURE() << error;
    };
    Frames(1);
    EXPECT_TRUE(received.empty());
    Frames(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].route + received[0].text, "video0");
}

TEST_F(HostMessagesTest, InputScriptRejectsAMalformedHostLine) {
    // The array is one item short, then its third item is a number instead of a text, then the
    // value is no array at all.
    static const char* kBad[] = {
        R"({"frame": 1, "host": ["GameBridge", "VedioComplete"]})",
        R"({"frame": 1, "host": ["GameBridge", "VedioComplete", 0]})",
        R"J({"frame": 1, "host": "GameBridge.VedioComplete(0)"})J",
    };
    for (const char* line : kBad) {
        std::vector<std::string> errors;
        EXPECT_FALSE(InputScript::Parse(line, "run.jsonl", errors)) << line;
        ASSERT_EQ(errors.size(), 1u) << line;
        EXPECT_NE(errors[0].find("run.jsonl:1: host:"), std::string::npos) << errors[0];
    }
}

}  // namespace
}  // namespace hoist
