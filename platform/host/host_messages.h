#pragma once
// Messages from the phone host: a method name and a text sent to a named object, the way
// the Android side reports ad results ("GameBridge", "VedioComplete", "0").
//
//   HostMessages::Register("GameBridge", "VedioComplete", [this](const std::string& s) { ... }, this);
//   HostMessages::Deliver("GameBridge", "VedioComplete", "0");   // any thread
//
// Deliver only queues; the queue is handled on the main thread during the frame loop's
// service step (step 7), in arrival order. A message to an object or method nobody registered
// gives one log line and is dropped. Headless input scripts send messages with
//   {"frame": 12, "host": ["GameBridge", "VedioComplete", "0"]}

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace hoist {

class Object;

class HostMessages {
public:
    using Handler = std::function<void(const std::string& text)>;

    /// Main thread, with a running engine. Routes `methodName` of `objectName` to `fn` until
    /// `owner` dies (or until the engine ends when `owner` is null). A later registration of the
    /// same object and method takes over while it lives.
    static void Register(const std::string& objectName, const std::string& methodName, Handler fn,
                         const Object* owner = nullptr);
    /// Any thread. Queues the message for the main thread's next frame.
    static void Deliver(std::string objectName, std::string methodName, std::string text);
    /// Main thread. Handles every queued message now (the frame loop calls this once a frame).
    static void Pump();
    /// Messages waiting for the next frame.
    static std::size_t Pending();
};

/// Engine service that pumps the host message queue once a frame. Created by the first
/// Register (or scripted message) on an engine; ending the engine drops the queue.
class HostMessagePump : public EngineService {
public:
    explicit HostMessagePump(Engine& engine);
    ~HostMessagePump() override;
    void Frame() override;

private:
    friend class HostMessages;
    struct Routes;
    std::unique_ptr<Routes> routes_;
};

}  // namespace hoist
