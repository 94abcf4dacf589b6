#pragma once
// The sound device of window builds: an AudioBackend that plays the audio model of audio.h
// through SDL2_mixer. SDL2 and SDL2_mixer are opened at run time (dlopen), so the build needs
// no link flags and headless runs never touch them.
//
//   std::string error;
//   if (auto device = SdlAudioBackend::Open(error))
//       engine.Service<AudioService>().SetDeviceBackend(std::move(device));
//
// Every playing or paused AudioSource has its own mixer channel (the channel count grows as
// needed). Clips (WAV, OGG) are decoded once into the device's format and shared.
//   - volume: the channel volume is the source's HeardVolume() (listener volume and mute in it).
//   - loop: a looping voice repeats in the mixer itself, without gaps.
//   - pitch: SDL_mixer has no pitch control, so a clip is resampled once per pitch (steps of
//     0.05, cached), which changes speed and pitch together as the model's clip time does.
//     Changing the pitch or the loop flag of a sounding voice restarts it in the mixer at the
//     model's position in the clip; the restart may be off by one mixer buffer (~23 ms).
//   - a source that is hidden or destroyed is stopped by the model; its channel is freed.
//   - a clip that cannot be decoded is silent (one warning per file); the model plays on.

#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace hoist {

/// What the mixer does for one source now (tests and diagnostics).
struct MixerVoice {
    int channel = -1;      ///< mixer channel; -1: the source has no voice
    bool playing = false;  ///< the channel is sounding or paused in the mixer (a one-shot that ran out: false)
    bool paused = false;   ///< the channel is held
    int volume = 0;        ///< the channel's volume in the mixer, 0..128
    bool loop = false;     ///< the voice repeats in the mixer
    float pitch = 1;       ///< pitch the voice's samples were resampled to (0.05 steps)
};

class SdlAudioBackend final : public AudioBackend {
public:
    /// Opens the default sound device (44.1 kHz stereo asked; SDL_AUDIODRIVER picks the driver).
    /// Null with `error` set when SDL2 or SDL2_mixer is missing, no device opens, or another
    /// backend already holds the mixer (there is one mixer per process).
    static std::unique_ptr<SdlAudioBackend> Open(std::string& error);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    /// "pulseaudio, 44100 Hz, 2 channels": SDL's audio driver and the device format obtained.
    std::string DeviceName() const;
    /// The mixer's state for one source (channel -1 when it has no voice).
    MixerVoice Voice(const AudioSource& source) const;
    /// Sources that hold a mixer channel now.
    int VoiceCount() const;
    /// Channels the mixer has (grows, never shrinks).
    int ChannelCount() const;

    void Play(const AudioSource& source) override;
    void Stop(const AudioSource& source) override;
    void Pause(const AudioSource& source) override;
    void UnPause(const AudioSource& source) override;
    void VolumeChanged(const AudioSource& source) override;
    void LoopChanged(const AudioSource& source) override;
    void PitchChanged(const AudioSource& source) override;

private:
    struct State;
    explicit SdlAudioBackend(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace hoist
