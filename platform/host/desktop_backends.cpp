#include "platform/host/desktop_backends.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/audio/audio_sdl.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"

namespace hoist {

void DesktopHapticsBackend::Play(HapticTypes type) {
    played_.push_back(type);
    if (logRequests_) log::Info("vibrate " + EnumName(type) + " (no motor on this device)");
}

bool HapticsDebugFromEnvironment() {
    const char* v = std::getenv("HOIST_DEBUG_HAPTICS");
    return v && *v && std::string_view(v) != "0";
}

std::string InstallDesktopBackends(Engine& engine) {
    engine.Service<HapticsService>().SetDeviceBackend(
        std::make_unique<DesktopHapticsBackend>(HapticsDebugFromEnvironment()));
    std::string error;
    auto sound = SdlAudioBackend::Open(error);
    if (!sound) {
        // Not a fault: CI machines and virtual displays have no sound card. The audio model
        // runs on unchanged, so the game plays the same, only silently.
        log::Info("no sound: " + error);
        return "";
    }
    std::string name = sound->DeviceName();
    engine.Service<AudioService>().SetDeviceBackend(std::move(sound));
    return name;
}

}  // namespace hoist
