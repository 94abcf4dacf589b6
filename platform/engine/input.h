#pragma once
// One pointer (mouse or first finger), the touch count and the back key, as seen by the
// frame in progress. Backends (the window, the headless input script) feed it.

#include <functional>

#include "platform/core/math.h"

namespace hoist {

/// One event as a backend fed it to Input (what the window build's recorder writes down).
struct FedInput {
    enum class Kind { Down, Move, Up, Touches, Back };
    Kind kind;
    Vec2 position;    ///< Down, Move, Up
    int touches = 0;  ///< Touches
};

class Input {
public:
    /// Pressed during this frame.
    bool PointerDown() const { return down_; }
    /// Held: pressed now (also on the frame it went down).
    bool Pointer() const { return held_; }
    /// Released during this frame.
    bool PointerUp() const { return up_; }
    /// Screen pixels, origin bottom-left, y up.
    Vec2 PointerPosition() const { return position_; }
    /// Fingers on the screen; the mouse counts as one while pressed.
    int TouchCount() const { return touchOverride_ >= 0 ? touchOverride_ : (held_ ? 1 : 0); }
    /// The back key (Escape, the phone's back button) went down this frame.
    bool BackKey() const { return back_; }

    // Fed by backends between frames.
    void FeedPointerDown(Vec2 p) {
        Tell({FedInput::Kind::Down, p});
        position_ = p;
        if (!held_) { down_ = true; held_ = true; }
    }
    void FeedPointerMove(Vec2 p) { Tell({FedInput::Kind::Move, p}); position_ = p; }
    void FeedPointerUp(Vec2 p) {
        Tell({FedInput::Kind::Up, p});
        position_ = p;
        if (held_) { up_ = true; held_ = false; }
    }
    /// Forces the touch count (a script's multi-touch); a negative value returns to the pointer's own.
    void FeedTouchCount(int n) { Tell({FedInput::Kind::Touches, {}, n}); touchOverride_ = n; }
    void FeedBackKey() { Tell({FedInput::Kind::Back, {}}); back_ = true; }
    /// Sees every fed event in order, before it takes effect (the window build's --record).
    std::function<void(const FedInput&)> onFeed;
    /// Clears the per-frame edges; called by the engine at the end of each frame.
    void EndFrame() { down_ = up_ = back_ = false; }

private:
    void Tell(const FedInput& e) const {
        if (onFeed) onFeed(e);
    }
    bool down_ = false, held_ = false, up_ = false, back_ = false;
    int touchOverride_ = -1;
    Vec2 position_;
};

}  // namespace hoist
