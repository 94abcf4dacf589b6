#include "platform/audio/haptics.h"

#include <string>

#include "platform/core/log.h"

namespace hoist {

HapticsService::HapticsService(Engine& engine) : engine_(engine) {}

HapticsService::~HapticsService() = default;

void HapticsService::Play(HapticTypes type) {
    // Enum fields of scene files take any number, so an unknown kind is bad data, not our bug.
    const int value = static_cast<int>(type);
    if (value < static_cast<int>(HapticTypes::Selection) || value > static_cast<int>(HapticTypes::HeavyImpact)) {
        log::Warning("haptic kind " + std::to_string(value) + " is unknown (0..6, Selection..HeavyImpact); ignored");
        return;
    }
    const std::int64_t frame = engine_.time().frameCount;
    requests_.push_back({frame, type});
    if (debugLog_) log::Info("haptic " + EnumName(type) + " (frame " + std::to_string(frame) + ")");
    if (device_) device_->Play(type);
}

void HapticsService::SetDeviceBackend(std::unique_ptr<HapticsBackend> backend) { device_ = std::move(backend); }

}  // namespace hoist
