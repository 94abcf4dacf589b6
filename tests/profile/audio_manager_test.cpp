// The audio manager as heard through the recording backend: the switches, the four effect
// sources in turn, the option loop and vibration.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/haptics.h"
#include "profile/audio_manager.h"
#include "tests/profile/profile_fixture.h"
#include "tests/support/asset_bytes.h"

namespace hoist {
namespace {

// BootAudio takes clips from the front of this list, so the order decides what a shortened boot
// holds: with 4 the last one is SuccessDlower, and Option and PayCoin are left out.
const char* const kEffects[] = {"XiShang1",   "XiShang2",    "ClickBtn",    "SuccessDlower", "Failure",     "Option",
                                "ClickBtnUI", "CoinExplore", "CoinCollect", "PopSkin",       "AddProgress", "PayCoin"};

// Tests boot a scene with BootAudio, act on the manager and then read back what the recorder
// noted. Starting the music is itself recorded during the boot, so a test either counts that event
// or calls ClearEvents first.
class AudioManagerTest : public test::ProfileTest {
protected:
    /// A silent one-second 8-bit mono WAV at 8000 samples per second.
    void Wav(const std::string& path) {
        // Silence is enough, as the tests look at recorded events and source states, not at
        // samples. The one-second length matters to the option loop test, which runs past it.
        test::WriteFile(assets / "Resources" / (path + ".wav"), test::SilentWav());
    }
    /// The boot scene with an AudioManager holding `clips` of the effects (all twelve by default).
    AudioManager& BootAudio(int clips = 12, const std::string& music = "True/True/True") {
        // The saved switches must be in place before Boot, because the music starts during it. The
        // first flag is the music and the second the effects, so "True/False/True" boots with
        // music but no effects.
        Seed([&](Prefs& p) { p.SetString("Music", music); });
        Wav("Sfx/bgm");
        std::string list;
        for (int i = 0; i < clips; ++i) {
            Wav(std::string("Sfx/") + kEffects[i]);
            // A comma goes before every entry but the first, so 2 clips give "Sfx/XiShang1",
            // "Sfx/XiShang2" and 0 clips give an empty list. More than 12 would read past the end
            // of kEffects.
            list += std::string(i ? ", " : "") + "\"Sfx/" + kEffects[i] + "\"";
        }
        // The text begins with a comma because it is appended after objects the boot scene already
        // has.
        Boot("", R"(, {"name": "AudioManager", "components": [{"type": "AudioManager", "bgm_MainPanel": "Sfx/bgm",
                       "commonAudioClipList": [)" + list + "]}]}");
        return *AudioManager::Instance();
    }
    // Returns copies in the order recorded, so a result stays usable after ClearEvents. Stops and
    // other kinds of event are left out.
    std::vector<AudioEvent> Plays() {
        std::vector<AudioEvent> out;
        for (const AudioEvent& e : engine->Service<AudioService>().Recorder().EventsOf("/AudioManager"))
            if (e.kind == AudioEventKind::Play) out.push_back(e);
        return out;
    }
    void ClearEvents() { engine->Service<AudioService>().Recorder().Clear(); }
};

TEST_F(AudioManagerTest, MusicStartsOnTheFirstFrameAtItsVolumeAndLoops) {
    BootAudio();
    auto plays = Plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].sourceIndex, 0);
    EXPECT_EQ(plays[0].clipPath, "Sfx/bgm");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
    EXPECT_TRUE(plays[0].loop);
}

TEST_F(AudioManagerTest, SoundOffSilencesEffectsAndTheOptionLoopButNotTheMusic) {
    AudioManager& audio = BootAudio(12, "True/False/True");
    audio.PlaySoundEffect_Coomon(SoundEffects::ClickBtnUI, 1);
    audio.PlaySoundEffect_OPtion(true);
    auto plays = Plays();
    // The events were not cleared, so the one play left is the music from the boot; either blocked
    // call would have made it two.
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clipPath, "Sfx/bgm");
    EXPECT_TRUE(audio.BackgroundSource()->IsPlaying());
}

TEST_F(AudioManagerTest, SwitchingSoundOffIsHeardAtOnceAndAStopStillStopsTheHum) {
    AudioManager& audio = BootAudio();
    audio.PlaySoundEffect_OPtion(true);
    ASSERT_TRUE(audio.OptionSource()->IsPlaying());
    GameData::Instance()->SetIsCanPlaySounEffect(false);
    ClearEvents();
    audio.PlaySoundEffect_Coomon(SoundEffects::ClickBtn, 1);
    EXPECT_TRUE(Plays().empty());
    // Stopping must work with the effects switch off: if the switch blocked this call as well, a
    // loop already running could not be ended this way.
    audio.PlaySoundEffect_OPtion(false);
    EXPECT_FALSE(audio.OptionSource()->IsPlaying());
    EXPECT_TRUE(audio.BackgroundSource()->IsPlaying());  // the music switch alone decides the music
}

TEST_F(AudioManagerTest, TheFifthQuickEffectCutsTheFirst) {
    AudioManager& audio = BootAudio();
    ClearEvents();
    const SoundEffects kFive[] = {SoundEffects::XiShang1, SoundEffects::ClickBtn, SoundEffects::Failure,
                                  SoundEffects::CoinExplore, SoundEffects::PayCoin};
    for (SoundEffects e : kFive) audio.PlaySoundEffect_Coomon(e, 1);
    auto plays = Plays();
    ASSERT_EQ(plays.size(), 5u);
    // Source 0 is the music, 1 to 4 are the effect sources used in turn, and 5 is the option loop.
    // The fifth effect therefore comes back to source 1.
    const int kSources[] = {1, 2, 3, 4, 1};
    const char* const kClips[] = {"Sfx/XiShang1", "Sfx/ClickBtn", "Sfx/Failure", "Sfx/CoinExplore", "Sfx/PayCoin"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(plays[i].sourceIndex, kSources[i]) << i;
        EXPECT_EQ(plays[i].clipPath, kClips[i]) << i;
    }
    // EffectSource counts from 0 among the effect sources only, so EffectSource(0) is the
    // recorder's source 1.
    EXPECT_EQ(audio.EffectSource(0)->Clip()->path, "Sfx/PayCoin");
    EXPECT_TRUE(audio.EffectSource(1)->IsPlaying());  // the second effect still sounds
    // Five plays move the index 0, 1, 2, 3, 0 and leave it at 1, the source the next effect will
    // take.
    EXPECT_EQ(audio.nextSoundEffectsAudioIndex, 1);
}

TEST_F(AudioManagerTest, EffectVolumeIsTheEffectsVolumeTimesTheFactor) {
    AudioManager& audio = BootAudio();
    ClearEvents();
    audio.PlaySoundEffect_Coomon(SoundEffects::XiShang1, 0.5f);
    audio.PlaySoundEffect_Coomon(SoundEffects::Failure, 0.6f);
    auto plays = Plays();
    ASSERT_EQ(plays.size(), 2u);
    // The effects' own volume is 0.5, so the factors 0.5 and 0.6 come out as 0.25 and 0.3.
    EXPECT_FLOAT_EQ(plays[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(plays[1].volume, 0.3f);
}

TEST_F(AudioManagerTest, TheOptionLoopPlaysItsClipAtPointFourAndLoops) {
    AudioManager& audio = BootAudio();
    ClearEvents();
    audio.PlaySoundEffect_OPtion(true);
    auto plays = Plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].sourceIndex, 5);
    EXPECT_EQ(plays[0].clipPath, "Sfx/Option");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.4f);
    EXPECT_TRUE(plays[0].loop);
    Frames(150);  // 2.5 s of a 1 s clip
    EXPECT_TRUE(audio.OptionSource()->IsPlaying());
}

TEST_F(AudioManagerTest, AnEffectWithoutAClipIsSkipped) {
    AudioManager& audio = BootAudio(4);  // XiShang1 .. SuccessDlower only
    ClearEvents();
    audio.PlaySoundEffect_Coomon(SoundEffects::PayCoin, 1);
    audio.PlaySoundEffect_OPtion(true);
    EXPECT_TRUE(Plays().empty());
    // A skipped effect must not use up its turn: the index stays at 0, so the next effect that has
    // a clip gets the first source.
    EXPECT_EQ(audio.nextSoundEffectsAudioIndex, 0);
    EXPECT_TRUE(logs.Contains("PayCoin"));
    // The fourth and last clip loaded, which checks the end of the shortened list and that the
    // earlier skips did not block later effects.
    audio.PlaySoundEffect_Coomon(SoundEffects::SuccessDlower, 1);
    EXPECT_EQ(Plays().size(), 1u);
}

TEST_F(AudioManagerTest, VibrationFollowsTheSwitchWithoutReopeningAnything) {
    AudioManager& audio = BootAudio();
    HapticsService& haptics = engine->Service<HapticsService>();
    audio.PlayShake(HapticTypes::LightImpact);
    GameData::Instance()->SetIsCanShake(false);
    audio.PlayShake(HapticTypes::HeavyImpact);
    GameData::Instance()->SetIsCanShake(true);
    audio.PlayShake(HapticTypes::HeavyImpact);
    // Three calls but two requests: the one made while the switch was off is dropped, not held
    // back until it is on again.
    ASSERT_EQ(haptics.Requests().size(), 2u);
    EXPECT_EQ(haptics.Requests()[0].type, HapticTypes::LightImpact);
    EXPECT_EQ(haptics.Requests()[1].type, HapticTypes::HeavyImpact);
}

TEST_F(AudioManagerTest, MusicOffKeepsTheMusicQuietAndTheManagerSurvivesSceneLoads) {
    BootAudio(12, "False/True/True");
    // Nothing was cleared after the boot, so an empty list means the music never started.
    EXPECT_TRUE(Plays().empty());
    // The new scene has no AudioManager of its own, so an instance found after the load must be
    // the one from the boot.
    Scene("Scene_1", R"({"objects": []})");
    engine->LoadScene("Scene_1");
    Frames(2);
    ASSERT_NE(AudioManager::Instance(), nullptr);
    AudioManager::Instance()->PlaySoundEffect_Coomon(SoundEffects::ClickBtnUI, 1);
    // Exactly one play shows both that the effect was heard and that the scene load did not start
    // the music. It also needs the manager to keep its path "/AudioManager", which Plays filters
    // by.
    EXPECT_EQ(Plays().size(), 1u);
}

}  // namespace
}  // namespace hoist

namespace hoist {
namespace {

// The shipped sounds: one clip per effect, in the folder the audio manager's scene names them from.
TEST(AudioManager, ShippedSoundsCoverEveryEffectAndTheThreeTunes) {
    // Reads the real assets from the source tree, without an engine or the fixture's temporary
    // files.
    Resources shipped(std::filesystem::path(HOIST_SOURCE_DIR) / "assets" / "Resources");
    // File names come from the enum's names, so a new or renamed effect needs a sound file of the
    // same name to pass.
    for (const auto& [name, value] : EnumNames<SoundEffects>::Values()) {
        auto clip = shipped.LoadAudioClip("Prefab/MusicPrefab/" + std::string(name));
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->lengthSeconds, 0.02f) << name;
        EXPECT_LT(clip->lengthSeconds, 1.5f) << name;  // effects are short
    }
    // Also guards the loop above, which would pass without checking anything if the name table
    // were empty.
    EXPECT_EQ(EnumNames<SoundEffects>::Values().size(), 12u);
    for (const char* tune : {"bgm_main", "bgm_wwj", "bgm_home"})
        EXPECT_TRUE(shipped.LoadAudioClip(std::string("Prefab/MusicPrefab/") + tune)) << tune;
}

}  // namespace
}  // namespace hoist
