// Haptic requests: recorded in order with their frame, logged only on request, passed to the device.

#include <string>
#include <vector>

#include "platform/audio/haptics.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Keeps the kinds in the order they arrive. The audio tests have a class of the same name; the
// unnamed namespaces keep the two apart.
class DeviceLog final : public HapticsBackend {
public:
    explicit DeviceLog(std::vector<HapticTypes>& out) : out_(out) {}
    void Play(HapticTypes type) override { out_.push_back(type); }

private:
    // Owned by the test, which can still read it after handing the backend to the service.
    std::vector<HapticTypes>& out_;
};

class HapticsTest : public test::EngineTest {
protected:
    HapticsService& Haptics() { return engine->Service<HapticsService>(); }
    // One text per request, such as "3 HeavyImpact" for a request made in frame 3.
    static std::vector<std::string> Brief(const std::vector<HapticRequest>& requests) {
        std::vector<std::string> out;
        for (const HapticRequest& r : requests) out.push_back(std::to_string(r.frame) + " " + EnumName(r.type));
        return out;
    }
};

TEST_F(HapticsTest, RequestsAreRecordedInOrderWithTheirFrameAndReachTheDevice) {
    Start();
    std::vector<HapticTypes> device;
    Haptics().SetDeviceBackend(std::make_unique<DeviceLog>(device));
    Haptics().Play(HapticTypes::LightImpact);
    Frames(3);
    Haptics().Play(HapticTypes::HeavyImpact);
    Haptics().Play(HapticTypes::LightImpact);
    // Two requests in the same frame both stay, in call order; they are not merged.
    EXPECT_EQ(Brief(Haptics().Requests()),
              (std::vector<std::string>{"0 LightImpact", "3 HeavyImpact", "3 LightImpact"}));
    EXPECT_EQ(device, (std::vector<HapticTypes>{HapticTypes::LightImpact, HapticTypes::HeavyImpact,
                                                HapticTypes::LightImpact}));
    EXPECT_FALSE(logs.Contains("haptic")) << "the debug log is off by default";
}

TEST_F(HapticsTest, DebugLogWritesOneInfoLinePerRequest) {
    Start();
    Haptics().SetDebugLog(true);
    // Moves off frame 0, so that the logged number must come from the frame counter.
    Frames(2);
    Haptics().Play(HapticTypes::MediumImpact);
    EXPECT_EQ(logs.Count("haptic"), 1);
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "haptic MediumImpact (frame 2)"));
}

TEST_F(HapticsTest, UnknownKindIsRefusedWithAWarning) {
    Start();
    // The known kinds are 0 to 6. One outside them is warned about and leaves no request behind.
    Haptics().Play(static_cast<HapticTypes>(9));
    EXPECT_TRUE(Haptics().Requests().empty());
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "haptic kind 9 is unknown"));
}

TEST_F(HapticsTest, KindsReadByNameHaveTheirFixedNumbers) {
    struct Case {
        const char* name;
        int value;
    };
    // The numbers the vibration package and older scene files use.
    static const Case kKinds[] = {{"Selection", 0},   {"Success", 1},      {"Warning", 2},    {"Failure", 3},
                                  {"LightImpact", 4}, {"MediumImpact", 5}, {"HeavyImpact", 6}};
    // Collects what the codec reports; it must still be empty after all the names are read.
    std::vector<std::string> errors;
    FieldContext context;
    context.errors = &errors;
    for (const Case& k : kKinds) {
        // Starts at 0, which is also Selection's number, so for that name the returned true is
        // what proves the read.
        HapticTypes type{};
        EXPECT_TRUE(FieldCodec<HapticTypes>::Read(Json(k.name), type, context)) << k.name;
        EXPECT_EQ(static_cast<int>(type), k.value) << k.name;
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace hoist
