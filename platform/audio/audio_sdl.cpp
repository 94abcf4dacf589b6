#include "platform/audio/audio_sdl.h"

// SDL's declarations give the types of the entry points (decltype); every call goes through
// pointers found at run time (platform/core/library.h), as in platform/gl/gl_api.cpp.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/library.h"
#include "platform/core/log.h"

namespace hoist {
namespace {

// [SECTION] Entry points

#define HOIST_AUDIO_SDL_FUNCTIONS(X) \
    X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetError) X(SDL_GetCurrentAudioDriver)

#define HOIST_MIX_FUNCTIONS(X)                                                                                  \
    X(Mix_Init) X(Mix_Quit) X(Mix_OpenAudio) X(Mix_CloseAudio) X(Mix_QuerySpec) X(Mix_AllocateChannels)         \
    X(Mix_LoadWAV) X(Mix_QuickLoad_RAW) X(Mix_FreeChunk) X(Mix_PlayChannelTimed) X(Mix_Volume) X(Mix_HaltChannel) \
    X(Mix_Pause) X(Mix_Resume) X(Mix_Paused) X(Mix_Playing)

struct MixApi {
#define HOIST_AUDIO_MEMBER(name) decltype(&::name) name = nullptr;
    HOIST_AUDIO_SDL_FUNCTIONS(HOIST_AUDIO_MEMBER)
    HOIST_MIX_FUNCTIONS(HOIST_AUDIO_MEMBER)
#undef HOIST_AUDIO_MEMBER
};

void* OpenFirst(std::initializer_list<const char*> names) { return OpenLibrary(names, RTLD_NOW | RTLD_GLOBAL); }

const MixApi* Mix(std::string& error) {
    static MixApi api;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* sdl = OpenFirst({"libSDL2-2.0.so.0", "libSDL2-2.0.so", "libSDL2.so"});
        void* mix = sdl ? OpenFirst({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer-2.0.so", "libSDL2_mixer.so"}) : nullptr;
        if (!sdl)
            failure = "SDL2 is not installed (libSDL2-2.0.so.0; scripts/setup installs it)";
        else if (!mix)
            failure = "SDL2_mixer is not installed (libSDL2_mixer-2.0.so.0; scripts/setup installs it)";
#define HOIST_AUDIO_LOAD(lib, what, name)                                                          \
    if (failure.empty()) {                                                                         \
        api.name = reinterpret_cast<decltype(api.name)>(LibrarySymbol(lib, #name));                        \
        if (!api.name) failure = std::string(what " lacks ") + #name + " (too old a version)";     \
    }
#define HOIST_AUDIO_LOAD_SDL(name) HOIST_AUDIO_LOAD(sdl, "SDL2", name)
#define HOIST_AUDIO_LOAD_MIX(name) HOIST_AUDIO_LOAD(mix, "SDL2_mixer", name)
        HOIST_AUDIO_SDL_FUNCTIONS(HOIST_AUDIO_LOAD_SDL)
        HOIST_MIX_FUNCTIONS(HOIST_AUDIO_LOAD_MIX)
#undef HOIST_AUDIO_LOAD_MIX
#undef HOIST_AUDIO_LOAD_SDL
#undef HOIST_AUDIO_LOAD
    }
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    return &api;
}

// ALSA's library prints its own complaints to stderr when a machine has no sound card (CI,
// containers), several lines before SDL gives up. SDL's error says the same in one line, so
// ALSA is asked to keep quiet; nothing changes where there is no ALSA library.
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaChatter() {
    void* alsa = OpenLibrary({"libasound.so.2"}, RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(LibrarySymbol(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsa);
}

constexpr int kFrequency = 44100;
constexpr int kBufferFrames = 1024;  // ~23 ms at 44.1 kHz: short enough for a click to feel immediate
constexpr int kFirstChannels = 16;
constexpr float kPitchStep = 0.05f;

// Pitch in whole steps (1 = 0.05): the key of a resampled copy. 0 for a pitch too low to hear.
int PitchKey(float pitch) { return static_cast<int>(std::lround(std::clamp(pitch, 0.0f, 3.0f) / kPitchStep)); }

bool mixerTaken = false;  // one mixer per process

}  // namespace

// [SECTION] State

struct SdlAudioBackend::State {
    const MixApi* mix = nullptr;
    int frequency = kFrequency;
    Uint16 format = AUDIO_S16SYS;
    int channels = 2;
    std::string driver;

    // A clip's samples at one pitch. The chunk is shared by every voice playing it.
    struct Samples {
        Mix_Chunk* chunk = nullptr;       // null: the clip could not be decoded
        std::vector<Uint8> data;          // owned samples of a resampled copy (empty at pitch 1)
        bool borrowed = false;            // the chunk belongs to the pitch-1 entry
    };
    std::map<std::pair<std::string, int>, Samples> samples;  // (file, pitch key)
    std::set<std::string> warned;

    struct Voice {
        int channel = -1;
        bool loop = false;
        bool paused = false;
        int pitchKey = 20;
        Mix_Chunk* own = nullptr;         // a chunk of this voice only (a tail or a turned copy)
        std::vector<Uint8> ownData;
    };
    std::map<const AudioSource*, Voice> voices;
    std::vector<bool> channelUsed;

    ~State() {
        if (!mix) return;
        for (auto& [source, voice] : voices) Release(voice);
        for (auto& [key, s] : samples)
            if (s.chunk && !s.borrowed) mix->Mix_FreeChunk(s.chunk);
        mix->Mix_CloseAudio();
        mix->Mix_Quit();
        mix->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mixerTaken = false;
    }

    int FrameBytes() const { return SDL_AUDIO_BITSIZE(format) / 8 * channels; }

    // The clip's samples at this pitch, decoded (and resampled) on first use.
    const Samples* SamplesFor(const AudioClip& clip, int pitchKey) {
        const std::string file = clip.file.string();
        auto key = std::make_pair(file, pitchKey);
        if (auto it = samples.find(key); it != samples.end()) return it->second.chunk ? &it->second : nullptr;
        Samples& s = samples[key];
        if (pitchKey == PitchKey(1)) {
            s.chunk = mix->Mix_LoadWAV(file.c_str());
            if (!s.chunk && warned.insert(file).second)
                log::Warning("sound " + clip.path + " (" + file + ") cannot be decoded: " + mix->SDL_GetError() +
                             "; it stays silent");
            return s.chunk ? &s : nullptr;
        }
        const Samples* base = SamplesFor(clip, PitchKey(1));
        if (!base) return nullptr;
        // Linear interpolation between neighbouring frames: plenty for effects, and the game
        // itself keeps every pitch at 1. Only 16-bit samples are resampled (what we ask the
        // device for); any other format plays at pitch 1.
        if (SDL_AUDIO_BITSIZE(format) != 16) {
            s.chunk = base->chunk;
            s.borrowed = true;
            return &s;
        }
        const float pitch = static_cast<float>(pitchKey) * kPitchStep;
        const auto* in = reinterpret_cast<const Sint16*>(base->chunk->abuf);
        const std::size_t inFrames = base->chunk->alen / static_cast<std::size_t>(FrameBytes());
        const auto outFrames = static_cast<std::size_t>(static_cast<double>(inFrames) / pitch);
        s.data.resize(outFrames * static_cast<std::size_t>(FrameBytes()));
        auto* out = reinterpret_cast<Sint16*>(s.data.data());
        const auto ch = static_cast<std::size_t>(channels);
        for (std::size_t f = 0; f < outFrames; ++f) {
            double at = static_cast<double>(f) * pitch;
            auto i = static_cast<std::size_t>(at);
            double u = at - static_cast<double>(i);
            std::size_t j = std::min(i + 1, inFrames - 1);
            i = std::min(i, inFrames - 1);
            for (std::size_t c = 0; c < ch; ++c)
                out[f * ch + c] = static_cast<Sint16>(std::lround(in[i * ch + c] * (1 - u) + in[j * ch + c] * u));
        }
        s.chunk = mix->Mix_QuickLoad_RAW(s.data.data(), static_cast<Uint32>(s.data.size()));
        return s.chunk ? &s : nullptr;
    }

    int AcquireChannel() {
        for (std::size_t c = 0; c < channelUsed.size(); ++c)
            if (!channelUsed[c]) {
                channelUsed[c] = true;
                return static_cast<int>(c);
            }
        // Growing keeps the channels that are sounding; only shrinking would cut them.
        std::size_t old = channelUsed.size();
        int now = mix->Mix_AllocateChannels(static_cast<int>(std::max<std::size_t>(old * 2, kFirstChannels)));
        channelUsed.resize(static_cast<std::size_t>(std::max(now, static_cast<int>(old))), false);
        if (channelUsed.size() == old) return -1;
        channelUsed[old] = true;
        return static_cast<int>(old);
    }

    void Silence(Voice& v) {
        if (v.channel >= 0) mix->Mix_HaltChannel(v.channel);
        // Halting waits for the mixer thread, so the chunk is no longer read past this point.
        if (v.own) mix->Mix_FreeChunk(v.own);
        v.own = nullptr;
        v.ownData.clear();
    }

    void Release(Voice& v) {
        Silence(v);
        if (v.channel >= 0 && static_cast<std::size_t>(v.channel) < channelUsed.size())
            channelUsed[static_cast<std::size_t>(v.channel)] = false;
        v.channel = -1;
    }

    static int MixerVolume(const AudioSource& source) {
        return static_cast<int>(std::lround(std::clamp(source.HeardVolume(), 0.0f, 1.0f) * MIX_MAX_VOLUME));
    }

    // Starts the voice's channel on the source's clip, `fromSeconds` of clip time in.
    void Start(const AudioSource& source, Voice& v, double fromSeconds) {
        Silence(v);
        v.loop = source.Loop();
        v.pitchKey = PitchKey(source.Pitch());
        if (!source.Clip() || v.pitchKey == 0 || v.channel < 0) return;  // pitch 0: clip time stands still
        const Samples* s = SamplesFor(*source.Clip(), v.pitchKey);
        if (!s) return;
        Mix_Chunk* chunk = s->chunk;
        const std::size_t frameBytes = static_cast<std::size_t>(FrameBytes());
        const std::size_t length = chunk->alen / frameBytes * frameBytes;
        std::size_t offset = 0;
        if (fromSeconds > 0 && length > 0) {
            // Clip seconds to the resampled copy's frames: the copy runs `pitch` times as fast.
            double pitch = static_cast<double>(v.pitchKey) * kPitchStep;
            auto frame = static_cast<std::size_t>(fromSeconds / pitch * frequency);
            offset = frame * frameBytes;
            if (v.loop) offset %= length;
            if (offset >= length) return;  // a one-shot already over
        }
        if (offset > 0) {
            if (v.loop) {
                // The clip turned round to start at the offset: looping it goes on seamlessly.
                v.ownData.resize(length);
                std::memcpy(v.ownData.data(), chunk->abuf + offset, length - offset);
                std::memcpy(v.ownData.data() + (length - offset), chunk->abuf, offset);
                v.own = mix->Mix_QuickLoad_RAW(v.ownData.data(), static_cast<Uint32>(length));
            } else {
                v.own = mix->Mix_QuickLoad_RAW(chunk->abuf + offset, static_cast<Uint32>(length - offset));
            }
            if (!v.own) return;
            chunk = v.own;
        }
        // Paused voices start held: silent until the mixer has been told to hold them.
        mix->Mix_Volume(v.channel, v.paused ? 0 : MixerVolume(source));
        if (mix->Mix_PlayChannelTimed(v.channel, chunk, v.loop ? -1 : 0, -1) < 0) return;
        if (v.paused) {
            mix->Mix_Pause(v.channel);
            mix->Mix_Volume(v.channel, MixerVolume(source));
        }
    }

    Voice* Find(const AudioSource& source) {
        auto it = voices.find(&source);
        return it == voices.end() ? nullptr : &it->second;
    }
};

// [SECTION] Backend

SdlAudioBackend::SdlAudioBackend(std::unique_ptr<State> state) : state_(std::move(state)) {}
SdlAudioBackend::~SdlAudioBackend() = default;

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string& error) {
    const MixApi* mix = Mix(error);
    if (!mix) return nullptr;
    if (mixerTaken) {
        error = "the sound device is already open in this process";
        return nullptr;
    }
    SilenceAlsaChatter();
    if (mix->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound device: ") + mix->SDL_GetError();
        return nullptr;
    }
    if (mix->Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
        error = std::string("no sound device: ") + mix->SDL_GetError();
        mix->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    mixerTaken = true;
    auto s = std::make_unique<State>();
    s->mix = mix;
    // OGG support may live in a codec library of its own; without it OGG clips stay silent
    // with a warning when first played, WAV plays regardless.
    mix->Mix_Init(MIX_INIT_OGG);
    mix->Mix_QuerySpec(&s->frequency, &s->format, &s->channels);
    const char* driver = mix->SDL_GetCurrentAudioDriver();
    s->driver = driver ? driver : "?";
    s->channelUsed.assign(static_cast<std::size_t>(mix->Mix_AllocateChannels(kFirstChannels)), false);
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend(std::move(s)));
}

std::string SdlAudioBackend::DeviceName() const {
    return state_->driver + ", " + std::to_string(state_->frequency) + " Hz, " + std::to_string(state_->channels) +
           " channels";
}

MixerVoice SdlAudioBackend::Voice(const AudioSource& source) const {
    MixerVoice out;
    auto it = state_->voices.find(&source);
    if (it == state_->voices.end()) return out;
    const State::Voice& v = it->second;
    out.channel = v.channel;
    out.loop = v.loop;
    out.pitch = static_cast<float>(v.pitchKey) * kPitchStep;
    if (v.channel >= 0) {
        const MixApi& m = *state_->mix;
        out.playing = m.Mix_Playing(v.channel) != 0;
        out.paused = m.Mix_Paused(v.channel) != 0;
        out.volume = m.Mix_Volume(v.channel, -1);
    }
    return out;
}

int SdlAudioBackend::VoiceCount() const { return static_cast<int>(state_->voices.size()); }
int SdlAudioBackend::ChannelCount() const { return static_cast<int>(state_->channelUsed.size()); }

void SdlAudioBackend::Play(const AudioSource& source) {
    State& s = *state_;
    State::Voice& v = s.voices[&source];
    if (v.channel < 0) v.channel = s.AcquireChannel();
    if (v.channel < 0 && s.warned.insert("channels").second)
        log::Warning("the mixer has no channel left for " + source.gameObject().Path() + "; it stays silent");
    v.paused = false;
    s.Start(source, v, 0);
}

void SdlAudioBackend::Stop(const AudioSource& source) {
    State& s = *state_;
    auto it = s.voices.find(&source);
    if (it == s.voices.end()) return;
    s.Release(it->second);
    s.voices.erase(it);
}

void SdlAudioBackend::Pause(const AudioSource& source) {
    State& s = *state_;
    State::Voice* v = s.Find(source);
    if (!v || v->paused) return;
    v->paused = true;
    if (v->channel >= 0) s.mix->Mix_Pause(v->channel);
}

void SdlAudioBackend::UnPause(const AudioSource& source) {
    State& s = *state_;
    State::Voice* v = s.Find(source);
    if (!v || !v->paused) return;
    v->paused = false;
    if (v->channel >= 0) s.mix->Mix_Resume(v->channel);
}

void SdlAudioBackend::VolumeChanged(const AudioSource& source) {
    State& s = *state_;
    if (State::Voice* v = s.Find(source); v && v->channel >= 0) s.mix->Mix_Volume(v->channel, State::MixerVolume(source));
}

void SdlAudioBackend::LoopChanged(const AudioSource& source) {
    // The mixer fixes a channel's repeat count when it starts: start again where the model is.
    State& s = *state_;
    if (State::Voice* v = s.Find(source); v && v->loop != source.Loop()) s.Start(source, *v, source.Time());
}

void SdlAudioBackend::PitchChanged(const AudioSource& source) {
    State& s = *state_;
    if (State::Voice* v = s.Find(source); v && v->pitchKey != PitchKey(source.Pitch())) s.Start(source, *v, source.Time());
}

}  // namespace hoist
