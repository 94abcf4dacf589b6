// Multicast events: order, changes during dispatch, and dead subscribers.

#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/engine/reflect.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

class Listener : public Component {
public:
    std::vector<int> seen;
    void Handle(int v) { seen.push_back(v); }
};
HOIST_COMPONENT(Listener)

TEST(Event, CallsInSubscriptionOrderAndAllowsDuplicates) {
    Event<int> e;
    std::vector<std::string> calls;
    e.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    e.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    auto again = e.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    e.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a1"}));
    EXPECT_EQ(e.Count(), 3);
    e.Remove(again);
    EXPECT_EQ(e.Count(), 2);
}

TEST(Event, ChangesDuringDispatch) {
    Event<int> e;
    std::vector<std::string> calls;
    Event<int>::Token second = 0;
    e.Add([&](int) {
        calls.push_back("first");
        e.Remove(second);                                    // not reached yet: skipped now
        e.Add([&](int) { calls.push_back("added"); });       // first called next time
    });
    second = e.Add([&](int) { calls.push_back("second"); });
    e.Add([&](int) { calls.push_back("third"); });
    e.Invoke(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    calls.clear();
    e.Invoke(0);
    // The handler added by the first dispatch runs; the one added just now waits again.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "added"}));
}

TEST(Event, ReentrantDispatch) {
    Event<int> e;
    std::vector<int> seen;
    e.Add([&](int v) {
        seen.push_back(v);
        if (v < 3) e.Invoke(v + 1);
    });
    e.Invoke(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

class EventOwnerTest : public test::EngineTest {};

TEST_F(EventOwnerTest, MemberHandlersDieWithTheirComponent) {
    Engine& eng = Start();
    Event<int> e;
    GameObject* o = eng.CreateObject("Panel");
    auto* a = o->AddComponent<Listener>();
    auto* b = o->AddComponent<Listener>();
    e.Add(a, &Listener::Handle);
    e.Add(b, &Listener::Handle);
    e.Add(a, &Listener::Handle);
    e.Invoke(1);
    EXPECT_EQ(a->seen, (std::vector<int>{1, 1}));
    e.Remove(a, &Listener::Handle);  // one of a's two subscriptions
    e.Invoke(2);
    EXPECT_EQ(a->seen, (std::vector<int>{1, 1, 2}));
    eng.DestroyImmediate(a);
    EXPECT_EQ(e.Count(), 1);
    e.Invoke(3);  // would be a use-after-free if a's handler were still called
    EXPECT_EQ(b->seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(EventOwnerTest, HandlerDestroyingALaterSubscriberDuringDispatch) {
    Engine& eng = Start();
    Event<int> e;
    GameObject* o = eng.CreateObject("Panel");
    auto* victim = o->AddComponent<Listener>();
    e.Add([&](int) { eng.DestroyImmediate(o); });
    e.Add(victim, &Listener::Handle);
    e.Invoke(1);
    EXPECT_EQ(e.Count(), 1);
}

TEST_F(EventOwnerTest, SourceDyingFirstLeavesSubscriberUnharmed) {
    Engine& eng = Start();
    GameObject* o = eng.CreateObject("Panel");
    auto* l = o->AddComponent<Listener>();
    Event<int> lasting;
    lasting.Add(l, &Listener::Handle);
    {
        Event<int> shortLived;
        shortLived.Add(l, &Listener::Handle);
        shortLived.Invoke(1);
    }
    lasting.Invoke(2);
    EXPECT_EQ(l->seen, (std::vector<int>{1, 2})) << "the subscriber still hears the event that lives";
    // The subscriber's death must not reach back into the dead event: such a write is a
    // use-after-free, which only a sanitizer build (the test command's) reports.
    eng.DestroyImmediate(o);
    EXPECT_EQ(lasting.Count(), 0);
    lasting.Invoke(3);
}

}  // namespace
}  // namespace hoist

namespace hoist {
namespace {

TEST_F(EventOwnerTest, OwnedCallbackIsDroppedWithALineOnceItsOwnerIsGone) {
    Engine& eng = Start();
    GameObject* panel = eng.CreateObject("OverPanel");
    int granted = 0;
    OwnedCallback<> reward([&] { ++granted; }, panel, "the reward of OverPanel");
    EXPECT_TRUE(reward.Invoke());
    eng.DestroyImmediate(panel);
    EXPECT_FALSE(reward.Invoke());
    EXPECT_EQ(granted, 1);
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "Dropped the reward of OverPanel"));
}

}  // namespace
}  // namespace hoist
