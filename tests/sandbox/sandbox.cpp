// Components of the engine's sandbox scenes ("Sandbox", "Sandbox_2" in tests/sandbox/assets): a
// quick end-to-end check of sequences, events, scene loads and kept objects. They are built into
// hoist_sandbox, a copy of the game's executable for the tests only (test::RunSandbox); the
// shipped game knows neither the scenes nor the components.

#include "platform/engine/engine.h"
#include "platform/core/event.h"
#include "platform/host/headless.h"
#include "platform/core/log.h"
#include "platform/engine/reflect.h"

namespace hoist {
namespace {

/// Kept across scene loads; counts the ticks it hears.
class SandboxClock : public Component {
public:
    static inline Event<int> tickEvent;
    static inline Ref<SandboxClock> instance;
    int ticks = 0;

protected:
    void OnCreated() override {
        if (instance) {  // a second clock from reloading the first scene
            engine().Destroy(&gameObject());
            return;
        }
        instance = this;
        engine().DontDestroyOnLoad(&gameObject());
    }
    void OnShown() override { tickEvent.Add(this, &SandboxClock::HandleTick); }
    void OnHidden() override { tickEvent.Remove(this, &SandboxClock::HandleTick); }

private:
    void HandleTick(int n) {
        ++ticks;
        log::Info("sandbox tick " + std::to_string(n));
    }
};
HOIST_COMPONENT(SandboxClock)

/// Raises a tick every `interval` seconds; after `ticksBeforeLoad` ticks loads `nextScene`.
class SandboxTicker : public Component {
public:
    float interval = 0.5f;      ///< seconds of game time between ticks
    int ticksBeforeLoad = 0;    ///< 0: never load
    std::string nextScene;

    static void Describe(Fields<SandboxTicker>& f) {
        f.Field("interval", &SandboxTicker::interval)
            .Field("ticksBeforeLoad", &SandboxTicker::ticksBeforeLoad)
            .Field("nextScene", &SandboxTicker::nextScene);
    }

protected:
    void OnFirstFrame() override { StartSequence("WaitTick", WaitTick()); }

private:
    Co WaitTick() {
        for (int n = 1;; ++n) {
            co_await WaitSeconds(interval);
            SandboxClock::tickEvent.Invoke(n);
            if (n == ticksBeforeLoad && !nextScene.empty()) engine().LoadScene(nextScene);
        }
    }
};
HOIST_COMPONENT(SandboxTicker)

/// Counts its showings in the profile when it starts and again when its scene goes away, as a
/// panel that saves its state on the way out does.
class SandboxSaver : public Component {
protected:
    void OnFirstFrame() override { Save(); }
    void OnHidden() override { Save(); }

private:
    void Save() { engine().prefs().SetInt("sandboxSaves", engine().prefs().GetInt("sandboxSaves") + 1); }
};
HOIST_COMPONENT(SandboxSaver)

const bool kSandboxExitField = [] {
    headless::AddExitField("sandboxTicks", [](Engine&) -> nlohmann::json {
        return SandboxClock::instance ? nlohmann::json(SandboxClock::instance->ticks) : nlohmann::json();
    });
    return true;
}();

}  // namespace
}  // namespace hoist
