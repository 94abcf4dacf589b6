#pragma once
// Background music, the short sound effects and the option floor's looping hum, and
// vibration; all of it obeys the profile's three switches (music, sound effects, vibration)
// and follows their changes.
//
// Six audio sources on its own object: the background source (looping), four effect sources
// used in turn (a fifth effect while four still sound cuts off the oldest), and the option loop.
// Kept across scene loads unless `isTest`.

#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "profile/game_data.h"
#include "profile/singleton.h"

namespace hoist {

/// Indices into commonAudioClipList; the list's order follows this enum.
enum class SoundEffects {
    XiShang1, XiShang2, ClickBtn, SuccessDlower, Failure, Option,
    ClickBtnUI, CoinExplore, CoinCollect, PopSkin, AddProgress, PayCoin
};

}  // namespace hoist

HOIST_ENUM(hoist::SoundEffects, "XiShang1", "XiShang2", "ClickBtn", "SuccessDlower", "Failure", "Option",
           "ClickBtnUI", "CoinExplore", "CoinCollect", "PopSkin", "AddProgress", "PayCoin")

namespace hoist {

class AudioManager : public Singleton<AudioManager> {
public:
    // Designer fields
    AudioClipRef bgm_MainPanel;                  ///< the background music
    std::vector<AudioClipRef> commonAudioClipList;  ///< effect clips in SoundEffects order
    bool isTest = false;                         ///< not kept across scene loads (test scenes)
    float backgroundMusicVolume = 0.5f;          ///< 0..1
    float soundEffectsVolume = 0.5f;             ///< 0..1; effects play at this times their factor

    /// Number of effect sources used in turn.
    static constexpr int kEffectSources = 4;
    /// Volume factor of the option loop.
    static constexpr float kOptionVolume = 0.8f;

    /// Plays one effect at soundEffectsVolume × `volume` (a factor, 0..1) on the next effect source.
    /// Nothing with sound effects off, or when the list has no clip for it.
    void PlaySoundEffect_Coomon(SoundEffects effect, float volume = 1.0f);
    /// The click every panel button plays first: ClickBtnUI at volume 1 through the one audio
    /// manager; nothing while there is none.
    static void PlayButtonClick();
    /// Starts (with sound effects on) or stops (always) the looping option hum.
    void PlaySoundEffect_OPtion(bool isStart);
    /// Vibrates with a haptic of `type` when vibration is on.
    void PlayShake(HapticTypes type);
    /// Selects background music `typeIndex` (1 = bgm_MainPanel, the only one) and plays it when
    /// `isNeedPlay` and music is on.
    void ChangeBGM(int typeIndex, bool isNeedPlay);

    /// The six sources once made (first frame): background, four effects, option loop; else null.
    AudioSource* BackgroundSource() const { return Source(0); }
    AudioSource* EffectSource(int i) const { return i >= 0 && i < kEffectSources ? Source(1 + i) : nullptr; }
    AudioSource* OptionSource() const { return Source(1 + kEffectSources); }
    /// The effect source the next effect plays on, 0..3.
    int nextSoundEffectsAudioIndex = 0;

    static void Describe(Fields<AudioManager>& f);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnHidden() override;

private:
    void SetUp();
    void HandleGameDataChange(GameDataType type);
    AudioSource* Source(int i) const;

    bool isCanPlayMusic = true;
    bool isCanPlaySound = true;
    bool isCanShake = true;
    bool setUp = false;
    std::vector<Ref<AudioSource>> sources;
};

}  // namespace hoist
