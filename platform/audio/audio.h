#pragma once
// Audio: clips, audio sources on scene objects, the listener volume, and the backend that
// turns all of it into sound.
//
// The engine keeps a complete model of what is heard: which clip plays on which source, how
// far into it, at what volume. Nothing here needs a sound device. The model tells an
// AudioBackend about every change; headless runs (and tests) stop at the RecordingAudioBackend,
// which writes each change down as an AudioEvent; a window build adds a device backend behind it.
//
//   AudioSource* music = object->AddComponent<AudioSource>();
//   music->SetClip(engine.Service<AudioService>().LoadClip("Prefab/MusicPrefab/bgm_main"));
//   music->SetLoop(true);
//   music->Play();
//
// Rules of the model:
//   - Time in a clip runs on unscaled real time (Time::unscaledDeltaTime) times the pitch: a
//     time scale of 0 (a paused game) does not hold the music.
//   - Time advances in the audio step of the frame loop (engine.h, step 7), from the frame after
//     Play: a source started during frame N is at 0 s until frame N+1 advances it.
//   - A source that is not looping stops by itself once its clip's length has been played.
//   - A source that stops being shown (object deactivated, source disabled, destroyed) is
//     stopped, not paused: shown again it is silent until played. Play() on a source that is not
//     shown does nothing but log a warning.
//   - playOnAwake plays the clip the first time the source is shown, once in its life.
//   - The heard volume of a source is its volume times the listener volume, 0 when muted. A
//     muted source still plays (its time runs on); it is just not heard.
//
// Scene files name a clip by its resource path (no extension) or null:
//   {"type": "AudioSource", "clip": "Prefab/MusicPrefab/bgm_main", "loop": true, "volume": 0.5}

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"

namespace hoist {

class AudioSource;

// [SECTION] Clips

/// A sound asset. Loaded once per path by the AudioService and shared by every source using it.
struct AudioClip {
    std::string path;            ///< resource path as asked, without extension ("Prefab/MusicPrefab/bgm_main")
    std::filesystem::path file;  ///< the .wav, .ogg or .mp3 file
    float lengthSeconds = 0;     ///< play length at pitch 1 (seconds); 0 = unknown (only WAV headers are read)
};

/// How components hold a clip: shared, never changed after loading; null = no clip.
using AudioClipRef = std::shared_ptr<const AudioClip>;

/// Scene files: a resource path such as "Prefab/MusicPrefab/bgm_main", or null for no clip.
/// A path with no clip behind it is an error line naming the file, object and field.
template <>
struct FieldCodec<AudioClipRef> {
    static bool Read(const Json& j, AudioClipRef& v, const FieldContext& c);
};

// [SECTION] Backends

/// Receives every change of what is heard. One voice per AudioSource; the source passed in is
/// the voice's key and carries the current settings (Clip, HeardVolume, Pitch, Loop).
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// Start the source's clip from its beginning, replacing whatever this source's voice played.
    virtual void Play(const AudioSource& source) = 0;
    /// Silence the voice and free it. Also sent when a one-shot reached its end in the model.
    virtual void Stop(const AudioSource& source) = 0;
    /// Hold the voice where it is.
    virtual void Pause(const AudioSource& source) = 0;
    /// Go on from where Pause held it.
    virtual void UnPause(const AudioSource& source) = 0;
    /// A playing or paused voice's HeardVolume() changed (source volume, mute or listener volume).
    virtual void VolumeChanged(const AudioSource& source) = 0;
    /// A playing or paused voice's Loop() changed.
    virtual void LoopChanged(const AudioSource& source) = 0;
    /// A playing or paused voice's Pitch() changed.
    virtual void PitchChanged(const AudioSource& source) = 0;
};

enum class AudioEventKind { Play, Stop, Pause, UnPause, Volume, Loop, Pitch };

/// One change of what is heard, as the RecordingAudioBackend wrote it down.
struct AudioEvent {
    std::int64_t frame = 0;   ///< Time::frameCount when it happened (0 before the first frame)
    std::string sourcePath;   ///< object path of the source ("/AudioManager")
    int sourceIndex = 0;      ///< which AudioSource of that object, 0 = the first
    AudioEventKind kind = AudioEventKind::Play;
    std::string clipPath;     ///< resource path of the source's clip; "" for none
    float volume = 0;         ///< heard volume after the change, 0..1 (source × listener, 0 when muted)
    bool loop = false;        ///< the source's loop flag after the change
    float pitch = 1;          ///< the source's pitch after the change
};

/// "Play" etc.
std::string_view AudioEventKindName(AudioEventKind kind);
/// One line for failure output: "frame 3 /Music[0] Play 'Prefab/MusicPrefab/bgm_main' volume 0.5 loop pitch 1".
std::string ToString(const AudioEvent& event);
std::ostream& operator<<(std::ostream& out, const AudioEvent& event);

/// The headless backend: keeps every call as an AudioEvent, in order.
class RecordingAudioBackend final : public AudioBackend {
public:
    /// `time` gives the frame number of each event; it must outlive the recorder.
    explicit RecordingAudioBackend(const Time& time) : time_(time) {}

    /// Every event since the start (or the last Clear), oldest first.
    const std::vector<AudioEvent>& Events() const { return events_; }
    /// Events of one object's sources, oldest first.
    std::vector<AudioEvent> EventsOf(std::string_view sourcePath) const;
    void Clear() { events_.clear(); }
    /// Off: nothing more is written down (long window runs). On by default.
    void SetRecording(bool on) { recording_ = on; }
    bool Recording() const { return recording_; }

    void Play(const AudioSource& source) override { Add(source, AudioEventKind::Play); }
    void Stop(const AudioSource& source) override { Add(source, AudioEventKind::Stop); }
    void Pause(const AudioSource& source) override { Add(source, AudioEventKind::Pause); }
    void UnPause(const AudioSource& source) override { Add(source, AudioEventKind::UnPause); }
    void VolumeChanged(const AudioSource& source) override { Add(source, AudioEventKind::Volume); }
    void LoopChanged(const AudioSource& source) override { Add(source, AudioEventKind::Loop); }
    void PitchChanged(const AudioSource& source) override { Add(source, AudioEventKind::Pitch); }

private:
    void Add(const AudioSource& source, AudioEventKind kind);
    const Time& time_;
    std::vector<AudioEvent> events_;
    bool recording_ = true;
};

// [SECTION] Audio service

/// Clip cache, listener volume, the sources that are heard, and the backends. Reached through
/// engine.Service<AudioService>().
class AudioService final : public EngineService {
public:
    explicit AudioService(Engine& engine);
    ~AudioService() override;

    /// The clip at a resource path (no extension; .wav, .ogg, .mp3 tried in that order), loaded
    /// once and shared; null if there is none. Logs nothing: callers say what was missing.
    AudioClipRef LoadClip(std::string_view resourcePath);

    /// Master volume over every source, clamped to 0..1; 1 at start. Sources already playing
    /// are heard at the new volume at once.
    void SetListenerVolume(float volume);
    float ListenerVolume() const { return listenerVolume_; }

    /// Sources playing or paused now, in the order they were last started.
    std::vector<AudioSource*> ActiveSources() const;

    /// The headless backend; it sees every change, with or without a device backend.
    RecordingAudioBackend& Recorder() { return recorder_; }
    /// Adds the backend that makes sound (window builds). Install it before anything plays:
    /// sources playing at that moment are stopped first.
    void SetDeviceBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* DeviceBackend() const { return device_.get(); }

    /// Advances every playing source and ends the one-shots that reached their clip's end.
    void Frame() override;

private:
    friend class AudioSource;
    /// Passes one change to the recorder, then to the device backend.
    void Tell(void (AudioBackend::*call)(const AudioSource&), const AudioSource& source);
    void Activate(AudioSource& source);
    void Deactivate(const AudioSource& source);

    Engine& engine_;
    std::map<std::string, AudioClipRef, std::less<>> clips_;
    float listenerVolume_ = 1;
    std::vector<Ref<AudioSource>> active_;  // playing or paused
    std::vector<Ref<AudioSource>> advancing_;  // Frame's copy of active_, kept with its memory
    RecordingAudioBackend recorder_;
    std::unique_ptr<AudioBackend> device_;
};

// [SECTION] Audio source

/// Plays one clip at a time on its scene object. Designer fields (scene files): "clip",
/// "loop", "volume", "pitch", "playOnAwake", "mute".
class AudioSource : public Component {
public:
    AudioSource() = default;

    // Settings
    const AudioClipRef& Clip() const { return clip_; }
    /// Changing the clip of a playing or paused source stops it.
    void SetClip(AudioClipRef clip);
    /// Start again from the beginning at the end of the clip instead of stopping.
    bool Loop() const { return loop_; }
    void SetLoop(bool loop);
    /// Own volume, 0..1 (clamped); default 1.
    float Volume() const;
    void SetVolume(float volume);
    /// Playback speed, 0..3 (clamped); 1 = as recorded. Time in the clip runs at this rate.
    float Pitch() const;
    void SetPitch(float pitch);
    /// Silenced but still running; default off.
    bool Mute() const { return mute_; }
    void SetMute(bool mute);
    /// Play the clip the first time the source is shown; default on.
    bool PlayOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool playOnAwake) { playOnAwake_ = playOnAwake; }

    // Playback
    /// Starts the clip from 0 s, cutting off what this source was playing (or had paused).
    /// Does nothing without a clip; does nothing but log a warning when the source is not shown.
    void Play();
    /// Silences the source and sets its time back to 0. Nothing if it is neither playing nor paused.
    void Stop();
    /// Holds a playing source where it is (IsPlaying turns false). Nothing otherwise.
    void Pause();
    /// Goes on after Pause. Nothing if the source is not paused.
    void UnPause();
    /// Playing now (not paused, not stopped).
    bool IsPlaying() const { return state_ == State::Playing; }
    /// Held by Pause.
    bool IsPaused() const { return state_ == State::Paused; }
    /// Seconds into the clip (0 when stopped), in 0..length for a known length.
    double Time() const { return time_; }
    /// What the listener hears, 0..1: Volume() × the listener volume, 0 when muted.
    float HeardVolume() const;

    static void Describe(Fields<AudioSource>& f);

protected:
    void OnShown() override;
    void OnHidden() override;

private:
    friend class AudioService;
    enum class State { Stopped, Playing, Paused };
    AudioService* Service() const;
    /// Tells the backends if the heard volume moved away from `before`.
    void SetHeard(float before);
    /// Advances by `seconds` of clip time; false when a one-shot reached its end.
    bool Advance(double seconds);

    AudioClipRef clip_;
    bool loop_ = false;
    float volume_ = 1;
    float pitch_ = 1;
    bool mute_ = false;
    bool playOnAwake_ = true;

    State state_ = State::Stopped;
    double time_ = 0;
    std::int64_t startFrame_ = 0;  // time runs from the frame after this one
    bool awakeDone_ = false;
};

}  // namespace hoist
