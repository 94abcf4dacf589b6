#pragma once
// Vibration. Game code asks for a haptic of a kind; the service writes every request down
// (tests and headless runs read them back) and hands it to the device backend when there is one.
//
//   engine.Service<HapticsService>().Play(HapticTypes::LightImpact);

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"

namespace hoist {

/// Vibration kinds; the numbers are fixed (scene files and the device package use them).
enum class HapticTypes { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact };

}  // namespace hoist

HOIST_ENUM(hoist::HapticTypes, "Selection", "Success", "Warning", "Failure", "LightImpact", "MediumImpact",
           "HeavyImpact")

namespace hoist {

/// One request, as the service wrote it down.
struct HapticRequest {
    std::int64_t frame = 0;  ///< Time::frameCount when it was asked for (0 before the first frame)
    HapticTypes type = HapticTypes::Selection;
};

/// What makes the device vibrate (window builds); headless runs have none.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void Play(HapticTypes type) = 0;
};

/// Reached through engine.Service<HapticsService>().
class HapticsService final : public EngineService {
public:
    explicit HapticsService(Engine& engine);
    ~HapticsService() override;

    /// Asks for one haptic. Recorded, logged at info level with the debug log on, and passed to
    /// the device backend. A value outside the enum is refused with a warning line.
    void Play(HapticTypes type);
    /// Every request since the start (or the last ClearRequests), oldest first.
    const std::vector<HapticRequest>& Requests() const { return requests_; }
    void ClearRequests() { requests_.clear(); }

    /// Logs each request at info level ("haptic LightImpact (frame 12)"); off by default.
    void SetDebugLog(bool on) { debugLog_ = on; }
    bool DebugLog() const { return debugLog_; }

    /// The backend that vibrates the device; null removes it.
    void SetDeviceBackend(std::unique_ptr<HapticsBackend> backend);
    HapticsBackend* DeviceBackend() const { return device_.get(); }

private:
    Engine& engine_;
    std::vector<HapticRequest> requests_;
    bool debugLog_ = false;
    std::unique_ptr<HapticsBackend> device_;
};

}  // namespace hoist
