/*
 * Carries text messages from any thread to handlers on the main thread through one locked queue.
 * Deliver appends to it; the pump service's Frame calls Pump, which empties the queue under the
 * lock and then dispatches each message by its object and method name. Without a pump on the
 * current engine, messages stay queued; destroying the pump clears them.
 */
#include "platform/host/host_messages.h"

#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/engine/input_script.h"
#include "platform/core/log.h"
#include "platform/core/object.h"

namespace hoist {
namespace {

struct Message {
    std::string object, method, text;
};

// The queue is process-wide and locked because the host may call from its own thread; the
// routes live with the engine's pump and are only touched on the main thread.
std::mutex g_queueMutex;
std::deque<Message> g_queue;

struct Route {
    HostMessages::Handler fn;
    // Tells a route registered without an owner from one whose owner has gone: the weak pointer is
    // empty in both cases.
    bool owned = false;
    std::weak_ptr<LifeBlock> owner;
    bool Alive() const {
        if (!owned) return true;
        auto life = owner.lock();
        // A life block that still exists counts as dead once its object pointer is null.
        return life && life->object;
    }
};

using RouteTable = std::map<std::pair<std::string, std::string>, std::vector<Route>>;

void Dispatch(RouteTable& routes, const Message& m) {
    auto it = routes.find({m.object, m.method});
    if (it != routes.end()) {
        auto& list = it->second;
        // Dead routes are dropped only here, when a message for their pair arrives. If A registers
        // and then B, B gets the messages; once B's owner dies, the next message goes to A.
        std::erase_if(list, [](const Route& r) { return !r.Alive(); });
        if (!list.empty()) {
            // Copy: the handler may register or end its owner while it runs.
            HostMessages::Handler fn = list.back().fn;
            fn(m.text);
            return;
        }
    }
    // Reached when the pair is unknown or all its routes have died. The scan over the object's
    // other methods only picks the wording of the warning; the message is dropped either way.
    bool objectKnown = false;
    for (auto& [target, list] : routes)
        if (target.first == m.object)
            for (const Route& r : list)
                if (r.Alive()) objectKnown = true;
    if (objectKnown)
        log::Warning(log::Outside("host message ignored: " + m.object + " has no method " + m.method + " (text \"" +
                                  m.text + "\")"));
    else
        log::Warning(log::Outside("host message ignored: no object " + m.object + " for " + m.method + " (text \"" +
                                  m.text + "\")"));
}

// {"frame": n, "host": ["GameBridge", "VedioComplete", "0"]}
const bool g_scriptKind = [] {
    InputScript::RegisterKind(
        "host",
        [](const nlohmann::json& p) -> std::string {
            if (!p.is_array() || p.size() != 3 || !p[0].is_string() || !p[1].is_string() || !p[2].is_string())
                return "expected [object, method, text], three strings";
            return {};
        },
        [](Engine& engine, const nlohmann::json& ev) -> std::string {
            // Makes sure the pump exists before queueing, because Pump leaves the queue untouched
            // without one.
            engine.Service<HostMessagePump>();
            const auto& p = ev["host"];
            HostMessages::Deliver(p[0].get<std::string>(), p[1].get<std::string>(), p[2].get<std::string>());
            return {};
        });
    return true;
}();

}  // namespace

struct HostMessagePump::Routes {
    RouteTable byTarget;
};

void HostMessages::Register(const std::string& objectName, const std::string& methodName, Handler fn,
                            const Object* owner) {
    Engine& engine = Engine::Get();
    HostMessagePump& pump = engine.Service<HostMessagePump>();
    Route route;
    route.fn = std::move(fn);
    if (owner) {
        route.owned = true;
        route.owner = owner->Life();
    }
    pump.routes_->byTarget[{objectName, methodName}].push_back(std::move(route));
}

void HostMessages::Deliver(std::string objectName, std::string methodName, std::string text) {
    std::lock_guard lock(g_queueMutex);
    g_queue.push_back({std::move(objectName), std::move(methodName), std::move(text)});
}

void HostMessages::Pump() {
    Engine* engine = Engine::Current();
    HostMessagePump* pump = engine ? engine->FindService<HostMessagePump>() : nullptr;
    if (!pump) return;
    // Messages that arrive while handling wait for the next frame, so one frame's work is bounded.
    // A frame with none takes no memory (an empty deque would).
    std::vector<Message> batch;
    {
        std::lock_guard lock(g_queueMutex);
        if (g_queue.empty()) return;
        batch.assign(std::make_move_iterator(g_queue.begin()), std::make_move_iterator(g_queue.end()));
        g_queue.clear();
    }
    // The lock is already released here: a handler that calls Deliver would otherwise lock the
    // same non-recursive mutex twice.
    for (const Message& m : batch) Dispatch(pump->routes_->byTarget, m);
}

std::size_t HostMessages::Pending() {
    std::lock_guard lock(g_queueMutex);
    return g_queue.size();
}

HostMessagePump::HostMessagePump(Engine&) : routes_(std::make_unique<Routes>()) {}

HostMessagePump::~HostMessagePump() {
    // The queue outlives the engine, so leftover messages would otherwise reach the next engine's
    // handlers in this process.
    std::lock_guard lock(g_queueMutex);
    g_queue.clear();
}

void HostMessagePump::Frame() { HostMessages::Pump(); }

}  // namespace hoist
