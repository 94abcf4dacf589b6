#pragma once
// Multicast events: handlers run synchronously, in subscription order.
//
// A handler may subscribe or unsubscribe (itself or others) during a dispatch: handlers
// added during a dispatch are first called by the next one; a handler removed during a
// dispatch is not called if it has not been reached yet. A handler owned by an object
// (a component method) is dropped once its owner is destroyed, so a long-lived event
// source never calls into a dead subscriber.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace hoist {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    /// Subscribes a member function of an engine object; it lives no longer than `owner`.
    template <class C>
    Token Add(C* owner, void (C::*method)(Args...)) {
        auto entry = NewEntry([owner, method](Args... args) { (owner->*method)(args...); },
                              static_cast<const Object*>(owner));
        static_assert(sizeof(method) <= sizeof(entry->methodKey), "member pointer too large");
        std::memcpy(entry->methodKey, &method, sizeof(method));
        entry->methodKeySize = sizeof(method);
        return entry->token;
    }
    /// Removes the most recent subscription of that owner and method (like `-=`); no-op if absent.
    template <class C>
    void Remove(C* owner, void (C::*method)(Args...)) {
        unsigned char key[kMethodKeySize] = {};
        std::memcpy(key, &method, sizeof(method));
        const Object* ownerObject = static_cast<const Object*>(owner);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            Entry& e = **it;
            if (!e.removed && e.owner.lock().get() == ownerObject->Life().get() &&
                e.methodKeySize == sizeof(method) && std::memcmp(e.methodKey, key, sizeof(method)) == 0) {
                e.removed = true;
                Prune();
                return;
            }
        }
    }
    /// Subscribes a free handler. With an `owner`, it is dropped when the owner dies.
    Token Add(Handler handler, const Object* owner = nullptr) {
        return NewEntry(std::move(handler), owner)->token;
    }
    void Remove(Token token) {
        for (auto& e : entries_)
            if (e->token == token) e->removed = true;
        Prune();
    }
    /// Handlers that would be called now (live owners only).
    int Count() const {
        int n = 0;
        for (const auto& e : entries_)
            if (Callable(*e)) ++n;
        return n;
    }
    bool Empty() const { return Count() == 0; }
    void Clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
        ++clears_;
    }

    /// Calls every handler subscribed when the dispatch starts, in subscription order.
    void Invoke(Args... args) {
        // By index over the handlers there when the dispatch starts, without a copy of the list:
        // nothing is pruned while a dispatch runs, so subscriptions made meanwhile are appended
        // after them (and wait for the next dispatch), removals only mark their entry, and a
        // Clear() ends the dispatch.
        const std::size_t count = entries_.size();
        const std::uint64_t clears = clears_;
        ++dispatchDepth_;
        for (std::size_t i = 0; i < count && clears == clears_; ++i) {
            const std::shared_ptr<Entry> e = entries_[i];  // lives on while its handler runs
            if (Callable(*e)) e->handler(args...);
        }
        --dispatchDepth_;
        Prune();
    }
    void operator()(Args... args) { Invoke(args...); }

private:
    static constexpr std::size_t kMethodKeySize = 32;
    struct Entry {
        Token token = 0;
        Handler handler;
        bool owned = false;
        std::weak_ptr<LifeBlock> owner;
        unsigned char methodKey[kMethodKeySize] = {};
        std::size_t methodKeySize = 0;
        bool removed = false;
    };

    static bool Callable(const Entry& e) {
        if (e.removed) return false;
        if (!e.owned) return true;
        auto life = e.owner.lock();
        return life && life->object;
    }

    std::shared_ptr<Entry> NewEntry(Handler handler, const Object* owner) {
        auto e = std::make_shared<Entry>();
        e->token = ++nextToken_;
        e->handler = std::move(handler);
        if (owner) {
            e->owned = true;
            e->owner = owner->Life();
        }
        Prune();
        entries_.push_back(e);
        return e;
    }

    void Prune() {
        if (dispatchDepth_ > 0) return;
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !Callable(*e); });
    }

    std::vector<std::shared_ptr<Entry>> entries_;
    Token nextToken_ = 0;
    int dispatchDepth_ = 0;
    std::uint64_t clears_ = 0;  // Clear() calls, so that a dispatch sees one made by a handler
};

/// Writes the warning for an OwnedCallback whose owner died.
void DroppedLine(const std::string& label);

/// A single-target action bound to the object that asked for it (a panel's reward
/// action). Called after that object is gone, it is dropped with a log line instead.
template <class... Args>
class OwnedCallback {
public:
    OwnedCallback() = default;
    OwnedCallback(std::function<void(Args...)> fn, const Object* owner, std::string label)
        : fn_(std::move(fn)), owned_(owner != nullptr), label_(std::move(label)) {
        if (owner) owner_ = owner->Life();
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    /// Runs the action if its owner still lives; false (and a warning line) if it was dropped.
    bool Invoke(Args... args) const {
        if (!fn_) return false;
        if (owned_) {
            auto life = owner_.lock();
            if (!life || !life->object) {
                DroppedLine(label_);
                return false;
            }
        }
        fn_(args...);
        return true;
    }

private:
    std::function<void(Args...)> fn_;
    bool owned_ = false;
    std::weak_ptr<LifeBlock> owner_;
    std::string label_;
};

}  // namespace hoist
