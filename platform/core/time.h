#pragma once
// Frame time. Scaled values stop when the time scale is 0; unscaled ones never do.

#include <chrono>
#include <cstdint>

namespace hoist {

struct Time {
    float deltaTime = 0;          ///< scaled seconds of this frame
    float unscaledDeltaTime = 0;  ///< real seconds of this frame (fixed 1/60 headless)
    double time = 0;              ///< scaled seconds since start
    double unscaledTime = 0;      ///< unscaled seconds since start; the game's monotonic clock
    float timeScale = 1;          ///< 0 freezes scaled waits, physics and animators
    std::int64_t frameCount = 0;  ///< frames begun so far (1 during the first frame)
    int targetFrameRate = 60;     ///< frames per second the window build aims for
    float fixedDeltaTime = 1.0f / 60.0f;  ///< physics step (seconds)
    float maximumDeltaTime = 1.0f / 3.0f; ///< a longer frame is cut to this (seconds)

    /// Seconds on the monotonic game clock: unscaled time, deterministic headless.
    double Monotonic() const { return unscaledTime; }
    /// The wall clock, for display only; game rules use Monotonic().
    static std::chrono::system_clock::time_point WallClockNow() { return std::chrono::system_clock::now(); }
};

}  // namespace hoist
