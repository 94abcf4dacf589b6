#pragma once
// The device side of window builds on a desktop: the sound device (audio_sdl.h) and a
// stand-in for the phone's vibration motor.
//
//   Engine engine(options);
//   InstallDesktopBackends(engine);   // once, before the first scene plays anything

#include <string>
#include <vector>

#include "platform/audio/haptics.h"

namespace hoist {

class Engine;

/// A desktop has no vibration motor: requests are kept (and logged when asked) instead.
class DesktopHapticsBackend final : public HapticsBackend {
public:
    /// `logRequests`: one info line per request ("vibrate LightImpact (no motor on this device)").
    explicit DesktopHapticsBackend(bool logRequests = false) : logRequests_(logRequests) {}

    void Play(HapticTypes type) override;
    /// Every request the backend received, oldest first.
    const std::vector<HapticTypes>& Played() const { return played_; }
    bool LogRequests() const { return logRequests_; }

private:
    bool logRequests_;
    std::vector<HapticTypes> played_;
};

/// True when the environment variable HOIST_DEBUG_HAPTICS is set to anything but "" or "0".
bool HapticsDebugFromEnvironment();

/// Gives the engine its desktop backends: the SDL2_mixer sound device when one opens (else
/// one info line, and sound stays with the recording backend), and a DesktopHapticsBackend
/// logging requests when HapticsDebugFromEnvironment(). Returns the sound device's name, or
/// "" when there is none.
std::string InstallDesktopBackends(Engine& engine);

}  // namespace hoist
