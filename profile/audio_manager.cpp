/*
 * Drives background music, short effects, a looping hum and vibration; the sounds go through audio
 * sources the manager adds to its own object. Each sound call first runs SetUp, which copies the
 * profile's switches, subscribes to their changes and builds the sources, so callers need not wait
 * for the first frame. Where SetUp declines to build them, the source list stays empty, the
 * getters give null and the sound calls end silently. Later switch changes arrive as events and
 * refresh the cached flags that the calls test.
 */
#include "profile/audio_manager.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"

namespace hoist {

void AudioManager::Describe(Fields<AudioManager>& f) {
    f.Field("bgm_MainPanel", &AudioManager::bgm_MainPanel)
        .Field("commonAudioClipList", &AudioManager::commonAudioClipList)
        .Field("isTest", &AudioManager::isTest)
        .Field("backgroundMusicVolume", &AudioManager::backgroundMusicVolume)
        .Field("soundEffectsVolume", &AudioManager::soundEffectsVolume);
}

void AudioManager::OnCreated() {
    // The root is passed, so the whole hierarchy the manager sits in is kept with it. A second
    // manager, for which Instance() is another object, is not kept.
    if (Instance() == this && !isTest) engine().DontDestroyOnLoad(&transform().Root()->gameObject());
}

void AudioManager::OnFirstFrame() { SetUp(); }

void AudioManager::OnHidden() {
    // Takes back the subscription made in SetUp, with the same object and method pair.
    GameData::GameDataChangeEvent.Remove(this, &AudioManager::HandleGameDataChange);
}

// Done on the first frame, or earlier if something asks for a sound before it: a panel's
// first frame may come before ours.
void AudioManager::SetUp() {
    // An unregistered second manager stays silent: one background music at a time.
    if (setUp || Instance() != this || !gameObject().ActiveInHierarchy()) return;
    // Set before the work below because ChangeBGM at the end calls SetUp again; with the flag
    // still false that call would recurse and keep adding sources.
    setUp = true;
    // Without profile data the three flags keep their initial true.
    if (GameData* data = GameData::Instance()) {
        isCanPlayMusic = data->IsCanPlayBgm();
        isCanPlaySound = data->IsCanPlaySounEffect();
        isCanShake = data->IsCanShake();
    }
    GameData::GameDataChangeEvent.Add(this, &AudioManager::HandleGameDataChange);
    // Creation order fixes the indices the getters rely on: 0 background, 1 to 4 effects, 5 option
    // loop (2 + 4 = 6 sources).
    for (int i = 0; i < 2 + kEffectSources; ++i) {
        AudioSource* source = gameObject().AddComponent<AudioSource>();
        source->SetPlayOnAwake(false);
        sources.push_back(source);
    }
    BackgroundSource()->SetLoop(true);
    BackgroundSource()->SetVolume(std::clamp(backgroundMusicVolume, 0.0f, 1.0f));
    ChangeBGM(1, true);
}

AudioSource* AudioManager::Source(int i) const {
    return i >= 0 && i < static_cast<int>(sources.size()) ? sources[i].get() : nullptr;
}

void AudioManager::PlaySoundEffect_Coomon(SoundEffects effect, float volume) {
    SetUp();
    if (!isCanPlaySound) return;
    int index = static_cast<int>(effect);
    if (index < 0 || index >= static_cast<int>(commonAudioClipList.size()) || !commonAudioClipList[index]) {
        log::Warning("AudioManager: no clip for sound effect " + EnumName(effect));
        return;
    }
    AudioSource* source = EffectSource(nextSoundEffectsAudioIndex);
    if (!source) return;
    source->SetPitch(1);
    source->SetClip(commonAudioClipList[index]);
    source->SetVolume(soundEffectsVolume * volume);
    source->Play();
    // Advances only after a sound was started, so a switched-off or missing effect uses up no
    // turn; after source 3, (3 + 1) % 4 leads back to 0.
    nextSoundEffectsAudioIndex = (nextSoundEffectsAudioIndex + 1) % kEffectSources;
}

void AudioManager::PlaySoundEffect_OPtion(bool isStart) {
    SetUp();
    AudioSource* source = OptionSource();
    if (!source) return;
    // A stop is always honoured: a hum started with sound on must not outlive the switch.
    if (!isStart) {
        source->Stop();
        return;
    }
    if (!isCanPlaySound) return;
    // Clip, pitch, volume and loop flag are set on the first successful start and reused
    // afterwards. With the default soundEffectsVolume the hum plays at 0.5 × 0.8 = 0.4.
    if (!source->Clip()) {
        int index = static_cast<int>(SoundEffects::Option);
        if (index >= static_cast<int>(commonAudioClipList.size()) || !commonAudioClipList[index]) {
            log::Warning("AudioManager: no clip for sound effect Option");
            return;
        }
        source->SetClip(commonAudioClipList[index]);
        source->SetPitch(1);
        source->SetVolume(soundEffectsVolume * kOptionVolume);
        source->SetLoop(true);
    }
    source->Play();
}

void AudioManager::PlayShake(HapticTypes type) {
    if (!isCanShake) return;
    engine().Service<HapticsService>().Play(type);
}

void AudioManager::ChangeBGM(int typeIndex, bool isNeedPlay) {
    SetUp();
    AudioSource* source = BackgroundSource();
    if (!source) return;
    if (typeIndex != 1) {
        log::Warning("AudioManager: no background music " + std::to_string(typeIndex));
        return;
    }
    // The clip is selected even with music off; the switch decides only whether it plays.
    source->SetClip(bgm_MainPanel);
    if (isNeedPlay && isCanPlayMusic) source->Play();
}

void AudioManager::HandleGameDataChange(GameDataType type) {
    // Nothing already playing starts or stops here: the settings panel sets the listener
    // volume, and the next ChangeBGM reads the music switch.
    GameData* data = GameData::Instance();
    if (!data) return;
    if (type == GameDataType::Shake) isCanShake = data->IsCanShake();
    if (type == GameDataType::Sound) isCanPlaySound = data->IsCanPlaySounEffect();
    if (type == GameDataType::Music) isCanPlayMusic = data->IsCanPlayBgm();
}

HOIST_COMPONENT(AudioManager)

void AudioManager::PlayButtonClick() {
    if (AudioManager* audio = Instance()) audio->PlaySoundEffect_Coomon(SoundEffects::ClickBtnUI, 1);
}

}  // namespace hoist
