#include "platform/host/publisher_sdk.h"

#include <utility>

#include "platform/engine/input_script.h"
#include "platform/core/log.h"

namespace hoist {

// [SECTION] Current SDK

namespace {
// Whether SetCurrent was called, and with what; before any call the stand-in serves.
bool g_installed = false;
PublisherSdk* g_current = nullptr;
}  // namespace

PublisherSdk* PublisherSdk::Current() { return g_installed ? g_current : &SdkStandIn::Get(); }

void PublisherSdk::SetCurrent(PublisherSdk* sdk) {
    g_installed = true;
    g_current = sdk;
}

void PublisherSdk::UseStandIn() {
    g_installed = false;
    g_current = nullptr;
}

// [SECTION] Stand-in state

SdkStandInState::SdkStandInState(Engine& engine) : engine_(engine) {}
SdkStandInState::~SdkStandInState() = default;

std::vector<SdkCall> SdkStandInState::CallsOf(const std::string& op, const std::string& name) const {
    std::vector<SdkCall> out;
    for (const SdkCall& c : calls_)
        if (c.op == op && (name.empty() || c.name == name)) out.push_back(c);
    return out;
}

int SdkStandInState::Count(const std::string& op, const std::string& name) const {
    int n = 0;
    for (const SdkCall& c : calls_)
        if (c.op == op && (name.empty() || c.name == name)) ++n;
    return n;
}

// A placement without an entry is ready. find is used because operator[] would insert false, and
// is not allowed in a const method.
bool SdkStandInState::Ready(const std::string& placement) const {
    auto it = ready_.find(placement);
    return it == ready_.end() || it->second;
}

bool SdkStandInState::InterstitialAllowed(const std::string& placement) const {
    auto it = interstitial_.find(placement);
    return it == interstitial_.end() || it->second;
}

std::string SdkStandInState::Channel() const {
    if (channel_) return *channel_;
    if (engine_.options().channel) return *engine_.options().channel;
    return "csj";
}

// The frame is stamped over whatever the caller set, but a kind already given is kept. KindOf sees
// the name alone, so an event or level name that matches a placement gets that kind too.
void SdkStandInState::Record(SdkCall call) {
    call.frame = engine_.time().frameCount;
    if (call.kind.empty()) call.kind = SdkStandIn::KindOf(call.name);
    calls_.push_back(std::move(call));
}

// The code is fixed at opening time; a later SetReady does not change it. A scripted result
// overrides readiness and is used up: after SetNextResult(1), two opens of a ready placement end
// with 1 and then 0.
void SdkStandInState::QueueResult(const std::string& placement, AdCallback callback) {
    int code = Ready(placement) ? AdResult::kSuccess : AdResult::kNotReady;
    if (nextResult_) {
        code = *nextResult_;
        nextResult_.reset();
    }
    pending_.push_back({std::move(callback), code, AdParams{placement}, engine_.time().frameCount});
}

void SdkStandInState::Frame() {
    // An ad "plays" for the rest of the frame it was opened in and ends on the next one.
    std::int64_t now = engine_.time().frameCount;
    // Due entries leave pending_ before any callback runs, since a callback that calls Open
    // appends to pending_ and could invalidate the iterator. Opening order is kept.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        // The strict comparison delays the result: an ad opened in frame 30 stays queued through
        // frame 30 and is due in 31.
        if (it->openedFrame < now) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // Callbacks may open the next ad; it waits for the following frame.
    for (Pending& p : due) p.callback(p.code, p.params);
}

// [SECTION] Stand-in

SdkStandIn& SdkStandIn::Get() {
    static SdkStandIn standIn;
    return standIn;
}

std::string SdkStandIn::KindOf(const std::string& placement) {
    static const std::map<std::string, std::string> kKinds = {
        {"exit_game", "interstitial"}, {"level_win", "interstitial"}, {"level_fail", "interstitial"},
        {"extra_win", "interstitial"}, {"extra_fail", "interstitial"}, {"load_msg", "native"},
        {"mini_video", "push"},        {"banner", "banner"},
    };
    if (auto it = kKinds.find(placement); it != kKinds.end()) return it->second;
    const std::string suffix = "_kwup";
    // "pass_kwup" has 9 characters, so its last 5 are compared from position 4 and match. The size
    // test keeps the subtraction from wrapping on short names, and a bare "_kwup" gets no kind.
    if (placement.size() > suffix.size() && placement.compare(placement.size() - suffix.size(), suffix.size(), suffix) == 0)
        return "rewarded";
    return {};
}

namespace {
SdkStandInState* RunningState() {
    Engine* engine = Engine::Current();
    return engine ? &SdkStandIn::State(*engine) : nullptr;
}

void RecordOp(std::string op, std::string name = {}) {
    if (SdkStandInState* s = RunningState()) {
        SdkCall call;
        call.op = std::move(op);
        call.name = std::move(name);
        s->Record(std::move(call));
    }
}
}  // namespace

bool SdkStandIn::IsReady(const std::string& placement) {
    SdkStandInState* s = RunningState();
    if (!s) return true;
    RecordOp("IsReady", placement);
    return s->Ready(placement);
}

// With no engine there are no frames to wait for, so the callback runs inside this call with
// success. An ad opened without a callback is recorded but queues nothing, and so leaves a
// scripted result for the next one.
void SdkStandIn::Open(const std::string& placement, AdCallback callback) {
    SdkStandInState* s = RunningState();
    if (!s) {
        if (callback) callback(AdResult::kSuccess, AdParams{placement});
        return;
    }
    SdkCall call;
    call.op = "Open";
    call.name = placement;
    call.withCallback = static_cast<bool>(callback);
    s->Record(std::move(call));
    if (callback) s->QueueResult(placement, std::move(callback));
}

void SdkStandIn::Close(const std::string& placement) { RecordOp("Close", placement); }

void SdkStandIn::ShowWhenReady(const std::string& placement, const Rect& screenRect) {
    if (SdkStandInState* s = RunningState()) {
        SdkCall call;
        call.op = "ShowWhenReady";
        call.name = placement;
        call.rect = screenRect;
        s->Record(std::move(call));
    }
}

// The level is only recorded; the answer depends on the placement.
bool SdkStandIn::CanOpenInterstitial(const std::string& placement, int level) {
    SdkStandInState* s = RunningState();
    if (!s) return true;
    SdkCall call;
    call.op = "CanOpenInterstitial";
    call.name = placement;
    call.level = level;
    s->Record(std::move(call));
    return s->InterstitialAllowed(placement);
}

bool SdkStandIn::HasOwnExitDialog() {
    SdkStandInState* s = RunningState();
    if (!s) return false;
    RecordOp("HasOwnExitDialog");
    return s->OwnExitDialog();
}

void SdkStandIn::OpenExitDialog() { RecordOp("OpenExitDialog"); }

bool SdkStandIn::HasOwnPages() {
    SdkStandInState* s = RunningState();
    if (!s) return false;
    RecordOp("HasOwnPages");
    return s->OwnPages();
}

std::string SdkStandIn::ChannelName() {
    SdkStandInState* s = RunningState();
    if (!s) return "csj";
    RecordOp("ChannelName");
    return s->Channel();
}

void SdkStandIn::ShowPrivacyPolicy() { RecordOp("ShowPrivacyPolicy"); }
void SdkStandIn::ShowUserAgreement() { RecordOp("ShowUserAgreement"); }
void SdkStandIn::ShowMoreGames() { RecordOp("ShowMoreGames"); }

void SdkStandIn::SendEvent(const std::string& name) { SendEvent(name, {}); }

void SdkStandIn::SendEvent(const std::string& name, const EventAttributes& attributes) {
    if (SdkStandInState* s = RunningState()) {
        SdkCall call;
        call.op = "SendEvent";
        call.name = name;
        call.attributes = attributes;
        s->Record(std::move(call));
    }
}

// Recorded as op "SendEvent" with a "label" attribute, so searching the calls for "SendEventLabel"
// finds nothing.
void SdkStandIn::SendEventLabel(const std::string& name, const std::string& label) {
    SendEvent(name, {{"label", label}});
}

namespace {
// A null reason leaves the attribute out, as for LevelStarted; a given one is stored even when its
// text is empty.
void RecordLevel(const char* op, const std::string& level, const std::string* reason) {
    if (SdkStandInState* s = RunningState()) {
        SdkCall call;
        call.op = op;
        call.name = level;
        if (reason) call.attributes["reason"] = *reason;
        s->Record(std::move(call));
    }
}
}  // namespace

void SdkStandIn::LevelStarted(const std::string& level) { RecordLevel("LevelStarted", level, nullptr); }
void SdkStandIn::LevelFinished(const std::string& level, const std::string& reason) {
    RecordLevel("LevelFinished", level, &reason);
}
void SdkStandIn::LevelFailed(const std::string& level, const std::string& reason) {
    RecordLevel("LevelFailed", level, &reason);
}

// [SECTION] Input-script kind "sdk"

namespace {
std::string CheckPlacementFlags(const nlohmann::json& p, const char* key) {
    // An absent key passes. It must be ruled out first, because operator[] on a const json
    // requires the key to exist.
    if (!p.contains(key)) return {};
    const auto& map = p[key];
    if (!map.is_object()) return std::string("\"") + key + "\" must be an object of placement: true/false";
    for (auto& [placement, value] : map.items())
        if (!value.is_boolean())
            return std::string("\"") + key + "\": \"" + placement + "\" must be true or false";
    return {};
}

// The constant exists so that its initializer runs the registration during static initialization.
// The first lambda gets the value under "sdk" and returns an error text or an empty string; the
// second gets the whole event and applies it, reading values unchecked because it relies on the
// first for their types.
const bool kSdkKindRegistered = [] {
    InputScript::RegisterKind(
        "sdk",
        [](const nlohmann::json& p) -> std::string {
            if (!p.is_object())
                return "expected an object such as {\"ready\": {\"pass_kwup\": false}, \"result\": 1}";
            for (auto& [key, value] : p.items()) {
                (void)value;
                // A misspelt key is an error here; otherwise the second lambda would silently
                // ignore it.
                if (key != "ready" && key != "interstitial" && key != "result" && key != "exitDialog" &&
                    key != "pages" && key != "channel")
                    return "unknown key \"" + key + "\" (known: ready, interstitial, result, exitDialog, pages, channel)";
            }
            if (std::string e = CheckPlacementFlags(p, "ready"); !e.empty()) return e;
            if (std::string e = CheckPlacementFlags(p, "interstitial"); !e.empty()) return e;
            if (p.contains("result")) {
                const auto& r = p["result"];
                if (!r.is_number_integer() || r.get<int>() < -1 || r.get<int>() > 1)
                    return "\"result\" must be -1 (not ready), 0 (success) or 1 (failed)";
            }
            if (p.contains("exitDialog") && !p["exitDialog"].is_boolean()) return "\"exitDialog\" must be true or false";
            if (p.contains("pages") && !p["pages"].is_boolean()) return "\"pages\" must be true or false";
            if (p.contains("channel") && !p["channel"].is_string()) return "\"channel\" must be a text";
            return {};
        },
        [](Engine& engine, const nlohmann::json& event) -> std::string {
            SdkStandInState& s = SdkStandIn::State(engine);
            const auto& p = event["sdk"];
            // Entries merge into the map: a placement this event does not name keeps its earlier
            // answer.
            if (p.contains("ready"))
                for (auto& [placement, value] : p["ready"].items()) s.SetReady(placement, value.get<bool>());
            if (p.contains("interstitial"))
                for (auto& [placement, value] : p["interstitial"].items())
                    s.SetInterstitialAllowed(placement, value.get<bool>());
            if (p.contains("result")) s.SetNextResult(p["result"].get<int>());
            if (p.contains("exitDialog")) s.SetOwnExitDialog(p["exitDialog"].get<bool>());
            if (p.contains("pages")) s.SetOwnPages(p["pages"].get<bool>());
            if (p.contains("channel")) s.SetChannel(p["channel"].get<std::string>());
            return {};
        });
    return true;
}();
}  // namespace

}  // namespace hoist
