#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "platform/core/log.h"

namespace hoist {
namespace {

// NaN (a broken scene value or a 0/0 in game code) counts as silence rather than leaking
// through std::clamp, which passes NaN on unchanged.
float ClampOr(float v, float lo, float hi, float ifNaN) {
    if (std::isnan(v)) return ifNaN;
    return std::clamp(v, lo, hi);
}
float UnitVolume(float v) { return ClampOr(v, 0.0f, 1.0f, 0.0f); }

constexpr float kMaxPitch = 3.0f;

}  // namespace

// [SECTION] Clip fields

bool FieldCodec<AudioClipRef>::Read(const Json& j, AudioClipRef& v, const FieldContext& c) {
    v.reset();
    if (j.is_null()) return true;
    if (!j.is_string() || j.get<std::string>().empty()) {
        c.Error("expected an audio clip path such as \"Prefab/MusicPrefab/bgm_main\", or null for none");
        return false;
    }
    const std::string path = j.get<std::string>();
    // The scene builder runs inside the engine it builds for, so the current engine is the one.
    Engine* engine = Engine::Current();
    if (!engine) {
        c.Error("audio clip '" + path + "' cannot be loaded: no engine is running");
        return false;
    }
    v = engine->Service<AudioService>().LoadClip(path);
    if (!v) {
        c.Error("no audio clip '" + path + "' (looked for assets/Resources/" + path + ".wav, .ogg and .mp3)");
        return false;
    }
    return true;
}

// [SECTION] Recording backend

std::string_view AudioEventKindName(AudioEventKind kind) {
    switch (kind) {
        case AudioEventKind::Play: return "Play";
        case AudioEventKind::Stop: return "Stop";
        case AudioEventKind::Pause: return "Pause";
        case AudioEventKind::UnPause: return "UnPause";
        case AudioEventKind::Volume: return "Volume";
        case AudioEventKind::Loop: return "Loop";
        case AudioEventKind::Pitch: return "Pitch";
    }
    return "?";
}

std::string ToString(const AudioEvent& e) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " volume %g %s pitch %g", e.volume, e.loop ? "loop" : "once", e.pitch);
    return "frame " + std::to_string(e.frame) + " " + e.sourcePath + "[" + std::to_string(e.sourceIndex) + "] " +
           std::string(AudioEventKindName(e.kind)) + " '" + e.clipPath + "'" + numbers;
}

std::ostream& operator<<(std::ostream& out, const AudioEvent& event) { return out << ToString(event); }

std::vector<AudioEvent> RecordingAudioBackend::EventsOf(std::string_view sourcePath) const {
    std::vector<AudioEvent> out;
    for (const AudioEvent& e : events_)
        if (e.sourcePath == sourcePath) out.push_back(e);
    return out;
}

void RecordingAudioBackend::Add(const AudioSource& source, AudioEventKind kind) {
    if (!recording_) return;
    AudioEvent e;
    e.frame = time_.frameCount;
    const GameObject& object = source.gameObject();
    e.sourcePath = object.Path();
    // Counted over every component, pending destruction or not: a source being destroyed
    // keeps the index it had while it played.
    for (const auto& c : object.Components()) {
        if (c.get() == &source) break;
        if (dynamic_cast<const AudioSource*>(c.get())) ++e.sourceIndex;
    }
    e.kind = kind;
    e.clipPath = source.Clip() ? source.Clip()->path : std::string();
    e.volume = source.HeardVolume();
    e.loop = source.Loop();
    e.pitch = source.Pitch();
    events_.push_back(std::move(e));
}

// [SECTION] Audio service

AudioService::AudioService(Engine& engine) : engine_(engine), recorder_(engine.time()) {}

AudioService::~AudioService() = default;

AudioClipRef AudioService::LoadClip(std::string_view resourcePath) {
    if (auto it = clips_.find(resourcePath); it != clips_.end()) return it->second;
    // Misses are not cached: they are rare (a content error) and are logged by the caller.
    std::optional<Resources::AudioClipInfo> info = engine_.resources().LoadAudioClip(resourcePath);
    if (!info) return nullptr;
    auto clip = std::make_shared<AudioClip>();
    clip->path = std::move(info->path);
    clip->file = std::move(info->file);
    clip->lengthSeconds = info->lengthSeconds;
    AudioClipRef shared = std::move(clip);
    clips_.emplace(std::string(resourcePath), shared);
    return shared;
}

void AudioService::SetListenerVolume(float volume) {
    const float next = UnitVolume(volume);
    if (next == listenerVolume_) return;
    std::vector<std::pair<AudioSource*, float>> before;
    for (const auto& ref : active_)
        if (AudioSource* s = ref.get()) before.emplace_back(s, s->HeardVolume());
    listenerVolume_ = next;
    for (auto& [source, heard] : before) source->SetHeard(heard);
}

std::vector<AudioSource*> AudioService::ActiveSources() const {
    std::vector<AudioSource*> out;
    for (const auto& ref : active_)
        if (AudioSource* s = ref.get()) out.push_back(s);
    return out;
}

void AudioService::SetDeviceBackend(std::unique_ptr<AudioBackend> backend) {
    // The old device holds voices for these sources; stopping them through it frees them there.
    for (AudioSource* s : ActiveSources()) s->Stop();
    device_ = std::move(backend);
}

void AudioService::Tell(void (AudioBackend::*call)(const AudioSource&), const AudioSource& source) {
    (recorder_.*call)(source);
    if (device_) ((*device_).*call)(source);
}

void AudioService::Activate(AudioSource& source) {
    Deactivate(source);
    active_.emplace_back(&source);
}

void AudioService::Deactivate(const AudioSource& source) {
    std::erase_if(active_, [&](const Ref<AudioSource>& r) { return !r || r.get() == &source; });
}

void AudioService::Frame() {
    const Time& time = engine_.time();
    // A copy: a one-shot that ends leaves active_ while we walk it (into a list that keeps its memory).
    advancing_.assign(active_.begin(), active_.end());
    for (const auto& ref : advancing_) {
        AudioSource* s = ref.get();
        // Started during this frame: it begins at 0 s and runs from the next frame on.
        if (!s || !s->IsPlaying() || s->startFrame_ >= time.frameCount) continue;
        if (!s->Advance(static_cast<double>(time.unscaledDeltaTime) * s->Pitch())) s->Stop();
    }
    advancing_.clear();
    std::erase_if(active_, [](const Ref<AudioSource>& r) { return !r; });
}

// [SECTION] Audio source

void AudioSource::Describe(Fields<AudioSource>& f) {
    f.Field("clip", &AudioSource::clip_)
        .Field("loop", &AudioSource::loop_)
        .Field("volume", &AudioSource::volume_)
        .Field("pitch", &AudioSource::pitch_)
        .Field("playOnAwake", &AudioSource::playOnAwake_)
        .Field("mute", &AudioSource::mute_);
    f.Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause);
}

AudioService* AudioSource::Service() const { return engine().FindService<AudioService>(); }

// Scene files write the raw members, so the ranges are applied where the values are read.
float AudioSource::Volume() const { return UnitVolume(volume_); }
float AudioSource::Pitch() const { return ClampOr(pitch_, 0.0f, kMaxPitch, 1.0f); }

float AudioSource::HeardVolume() const {
    if (mute_) return 0;
    AudioService* service = Service();
    return Volume() * (service ? service->ListenerVolume() : 1.0f);
}

void AudioSource::SetHeard(float before) {
    if (state_ == State::Stopped || HeardVolume() == before) return;
    Service()->Tell(&AudioBackend::VolumeChanged, *this);
}

void AudioSource::SetClip(AudioClipRef clip) {
    if (clip == clip_) return;
    if (state_ != State::Stopped) Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetLoop(bool loop) {
    if (loop == loop_) return;
    loop_ = loop;
    if (state_ != State::Stopped) Service()->Tell(&AudioBackend::LoopChanged, *this);
}

void AudioSource::SetVolume(float volume) {
    const float before = HeardVolume();
    volume_ = UnitVolume(volume);
    SetHeard(before);
}

void AudioSource::SetPitch(float pitch) {
    const float before = Pitch();
    pitch_ = ClampOr(pitch, 0.0f, kMaxPitch, 1.0f);
    if (state_ != State::Stopped && Pitch() != before) Service()->Tell(&AudioBackend::PitchChanged, *this);
}

void AudioSource::SetMute(bool mute) {
    const float before = HeardVolume();
    mute_ = mute;
    SetHeard(before);
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        log::Warning(gameObject().Path() + ": AudioSource.Play ignored: the object is inactive or the source is disabled");
        return;
    }
    if (!clip_) return;
    AudioService& service = engine().Service<AudioService>();
    state_ = State::Playing;
    time_ = 0;
    startFrame_ = engine().time().frameCount;
    service.Activate(*this);
    service.Tell(&AudioBackend::Play, *this);
}

void AudioSource::Stop() {
    if (state_ == State::Stopped) return;
    state_ = State::Stopped;
    time_ = 0;
    AudioService* service = Service();
    service->Deactivate(*this);
    service->Tell(&AudioBackend::Stop, *this);
}

void AudioSource::Pause() {
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    Service()->Tell(&AudioBackend::Pause, *this);
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    Service()->Tell(&AudioBackend::UnPause, *this);
}

bool AudioSource::Advance(double seconds) {
    time_ += seconds;
    const double length = clip_ ? clip_->lengthSeconds : 0.0;
    if (length <= 0) return loop_;  // unknown length: a one-shot ends at its first step, a loop runs on
    if (time_ < length) return true;
    if (!loop_) return false;
    time_ = std::fmod(time_, length);
    return true;
}

void AudioSource::OnShown() {
    if (awakeDone_) return;
    awakeDone_ = true;
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnHidden() {
    // Stopped, not paused: shown again, a source is silent until something plays it.
    Stop();
}

HOIST_COMPONENT(AudioSource)

}  // namespace hoist
