#pragma once
// Timed sequences: C++20 coroutines owned by a component and resumed by the engine's
// frame loop.
//
//   Co WaitShowPanel() {
//       co_await WaitSeconds(1.5f);   // scaled game time; time scale 0 holds it
//       panel->SetActive(true);
//   }
//   StartSequence("WaitShowPanel", WaitShowPanel());
//
// A sequence runs synchronously up to its first wait. Waits in seconds and one-frame
// waits resume after the per-frame work of a later frame; end-of-frame waits resume at
// the end of the current frame. A sequence may await another Co, which runs inline.
//
// A wait can also end its sequence: WaitSecondsUnless(s, end, context) waits like
// WaitSeconds, and when the wait is over and end(context) holds, the sequence (with every Co
// it awaits inline) ends there instead of going on, in the frame it would have resumed in.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace hoist {

class Component;
struct SequenceRecord;

/// A timed sequence's coroutine. Move-only; does nothing until started or awaited.
class Co {
public:
    struct promise_type {
        SequenceRecord* record = nullptr;         // the sequence this frame belongs to
        std::coroutine_handle<> parent = nullptr;  // the Co awaiting this one, if any
        Co get_return_object() { return Co(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Co() = default;
    explicit Co(Handle h) : handle_(h) {}
    Co(Co&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Co& operator=(Co&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    ~Co() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, nullptr); }

    /// Awaiting a Co runs it inline; the awaiting sequence goes on when it ends.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const& noexcept { return {handle_}; }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    Handle handle_;
};

/// What a suspended sequence waits for.
enum class WaitKind { None, Seconds, Frame, EndOfFrame, Until };

/// Identifies one started sequence; 0 is "none".
struct SequenceHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

struct SequenceRecord {
    std::uint64_t id = 0;
    std::string name;                 // empty when started by handle
    Component* owner = nullptr;
    Co::Handle root;
    std::coroutine_handle<> leaf;     // innermost suspended coroutine
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;              // scaled time, for WaitKind::Seconds
    std::int64_t waitFrame = 0;       // frame in which the wait began
    std::function<bool()> until;
    bool (*endIf)(const void*) = nullptr;  // for this wait: ends the sequence instead of resuming
    const void* endContext = nullptr;
    bool running = false;             // inside a resume right now
    bool stopped = false;             // asked to stop; freed once it is suspended
    bool finished = false;

    SequenceRecord() = default;
    SequenceRecord(const SequenceRecord&) = delete;
    SequenceRecord& operator=(const SequenceRecord&) = delete;
    ~SequenceRecord() {
        if (root) root.destroy();  // also destroys any Co it was awaiting
    }
};

namespace detail {
/// Records the wait of the sequence whose coroutine `h` is, at the engine's current frame.
void SetWait(std::coroutine_handle<Co::promise_type> h, WaitKind kind, double seconds,
             std::function<bool()> until, bool (*endIf)(const void*) = nullptr, const void* endContext = nullptr);
}  // namespace detail

/// Waits `seconds` of scaled game time (0 or less: until the next frame).
struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Co::promise_type> h) const {
        detail::SetWait(h, WaitKind::Seconds, seconds, nullptr);
    }
    void await_resume() const noexcept {}
};

/// Waits `seconds` like WaitSeconds; once they are over, the sequence ends instead of going
/// on when `end(context)` holds then. For sequences that must stop where the game has moved on
/// without them (an outcome decided elsewhere); `end` is asked once, when the wait is over.
struct WaitSecondsUnless {
    WaitSecondsUnless(double s, bool (*end)(const void*), const void* context) : seconds(s), end(end), context(context) {}
    double seconds;
    bool (*end)(const void*);
    const void* context;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Co::promise_type> h) const {
        detail::SetWait(h, WaitKind::Seconds, seconds, nullptr, end, context);
    }
    void await_resume() const noexcept {}
};

/// Waits one frame.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Co::promise_type> h) const {
        detail::SetWait(h, WaitKind::Frame, 0, nullptr);
    }
    void await_resume() const noexcept {}
};

/// Waits until the end of the current frame (after the per-frame work and drawing).
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Co::promise_type> h) const {
        detail::SetWait(h, WaitKind::EndOfFrame, 0, nullptr);
    }
    void await_resume() const noexcept {}
};

/// Waits until `condition` holds; checked once per frame from the next frame on.
///
/// g++ 12 destroys the temporaries of a `co_await` expression twice. A condition that only
/// captures pointers, references or numbers may be written in place; one that owns something
/// (a shared_ptr, a string) must be a named awaiter: `WaitUntil ready([p] {...}); co_await ready;`.
struct WaitUntil {
    template <class F>
    explicit WaitUntil(F&& c) : condition(new std::function<bool()>(std::forward<F>(c))) {}
    WaitUntil(const WaitUntil&) = delete;
    WaitUntil& operator=(const WaitUntil&) = delete;
    ~WaitUntil() {
        delete condition;
        condition = nullptr;  // survives the double destruction above
    }
    std::function<bool()>* condition;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Co::promise_type> h) const {
        detail::SetWait(h, WaitKind::Until, 0, condition ? std::move(*condition) : std::function<bool()>());
    }
    void await_resume() const noexcept {}
};

}  // namespace hoist
