// The desktop's device backends: the SDL2_mixer sound device, run on SDL's "dummy" audio
// driver (it mixes like a sound card but plays nowhere), and the stand-in for the vibration
// motor. Skipped where SDL2_mixer is not installed.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_sdl.h"
#include "platform/host/desktop_backends.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    // A null value removes the variable for the scope, which differs from setting it to an empty
    // text. Scopes on the same name can nest, because each one restores what it found when it
    // began.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before the variable changes, since the pointer
        // from getenv may not survive a later setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    // Empty optional means the variable was not set before, so the destructor removes it instead
    // of leaving it blank.
    std::optional<std::string> old_;
};

class DesktopAudioTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Start();
        // The game's own clips: short WAV effects and OGG music.
        std::filesystem::create_directories(assets / "Resources/Prefab/MusicPrefab");
        for (const char* file : {"Option.wav", "ClickBtn.wav", "bgm_main.ogg"})
            std::filesystem::copy_file(std::filesystem::path(HOIST_SOURCE_DIR) / "assets/Resources/Prefab/MusicPrefab" / file,
                                       assets / "Resources/Prefab/MusicPrefab" / file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        engine.reset();  // closes the mixer while the dummy driver is still the one asked for
        EngineTest::TearDown();
    }

    // The mixer on the dummy driver, installed as the engine's device backend; null to skip.
    SdlAudioBackend* OpenMixer(std::string& why) {
        // On failure the reason is left in why, which the tests print as their skip message.
        auto backend = SdlAudioBackend::Open(why);
        if (!backend) return nullptr;
        // The raw pointer is taken before the move hands ownership to the audio service. It is
        // good only while that backend stays installed, so it must not be used after the engine is
        // reset.
        SdlAudioBackend* mixer = backend.get();
        engine->Service<AudioService>().SetDeviceBackend(std::move(backend));
        return mixer;
    }
    // Play on awake is switched off so that a source sounds only when the test calls Play. A clip
    // that fails to load is reported here, but the source is still returned.
    AudioSource* Source(const std::string& name, const std::string& clip) {
        AudioSource* s = engine->CreateObject(name)->AddComponent<AudioSource>();
        s->SetPlayOnAwake(false);
        s->SetClip(engine->Service<AudioService>().LoadClip(clip));
        EXPECT_TRUE(s->Clip()) << clip;
        return s;
    }

    // As a member it is set before SetUp runs and restored after TearDown, so it covers the
    // engine's whole life.
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(DesktopAudioTest, SourcesReachTheMixerWithTheirVolumeLoopPauseAndPitch) {
    std::string why;
    SdlAudioBackend* mixer = OpenMixer(why);
    if (!mixer) GTEST_SKIP() << why;
    EXPECT_NE(mixer->DeviceName().find("dummy"), std::string::npos) << mixer->DeviceName();
    AudioService& audio = engine->Service<AudioService>();

    AudioSource* music = Source("Music", "Prefab/MusicPrefab/bgm_main");
    music->SetLoop(true);
    music->SetVolume(0.5f);
    AudioSource* click = Source("Click", "Prefab/MusicPrefab/Option");
    EXPECT_EQ(mixer->Voice(*music).channel, -1) << "nothing sounds before Play";

    music->Play();
    click->Play();
    Frames(2);
    // These are snapshots: later changes to a source do not show in m or c until Voice is asked
    // again.
    MixerVoice m = mixer->Voice(*music), c = mixer->Voice(*click);
    ASSERT_GE(m.channel, 0) << "the OGG music was not decoded";
    ASSERT_GE(c.channel, 0);
    EXPECT_NE(m.channel, c.channel) << "one channel per source";
    EXPECT_TRUE(m.playing);
    EXPECT_TRUE(m.loop);
    EXPECT_EQ(m.volume, 64);  // 0.5 of the mixer's 128
    EXPECT_TRUE(c.playing);
    EXPECT_FALSE(c.loop);
    EXPECT_EQ(c.volume, 128);

    // Heard volume: source volume × listener volume, nothing when muted.
    audio.SetListenerVolume(0.5f);
    // 128 × 0.5 × 0.5 = 32. No frame runs between the setter and this check, so the change has to
    // reach the playing voice at once.
    EXPECT_EQ(mixer->Voice(*music).volume, 32);
    EXPECT_EQ(mixer->Voice(*click).volume, 64);
    music->SetMute(true);
    EXPECT_EQ(mixer->Voice(*music).volume, 0);
    music->SetMute(false);
    audio.SetListenerVolume(1);
    // Muting and the listener volume leave the source's own 0.5 untouched, so the voice returns to
    // 64.
    EXPECT_EQ(mixer->Voice(*music).volume, 64);

    music->Pause();
    EXPECT_TRUE(mixer->Voice(*music).paused);
    // Changing the loop of a held voice restarts it in the mixer, still held.
    music->SetLoop(false);
    m = mixer->Voice(*music);
    EXPECT_FALSE(m.loop);
    EXPECT_TRUE(m.paused);
    EXPECT_EQ(m.volume, 64);
    music->UnPause();
    m = mixer->Voice(*music);
    EXPECT_FALSE(m.paused);
    EXPECT_TRUE(m.playing);
    music->SetLoop(true);
    EXPECT_TRUE(mixer->Voice(*music).loop);

    click->SetPitch(1.5f);
    c = mixer->Voice(*click);
    EXPECT_FLOAT_EQ(c.pitch, 1.5f);
    EXPECT_TRUE(c.playing);

    // Hidden sources fall silent and give their channel back; so do stopped ones.
    const int musicChannel = m.channel;
    music->gameObject().SetActive(false);
    EXPECT_EQ(mixer->Voice(*music).channel, -1);
    click->Stop();
    EXPECT_EQ(mixer->Voice(*click).channel, -1);
    EXPECT_EQ(mixer->VoiceCount(), 0);
    AudioSource* next = Source("Next", "Prefab/MusicPrefab/ClickBtn");
    next->Play();
    // Either freed channel will do, as the order of reuse is left open. The numbers come from the
    // earlier snapshots because Voice now gives -1 for both sources.
    EXPECT_TRUE(mixer->Voice(*next).channel == musicChannel || mixer->Voice(*next).channel == c.channel)
        << "a freed channel is used again";
    Frames(1);
}

TEST_F(DesktopAudioTest, ManySourcesGetAChannelEachAsTheMixerGrows) {
    std::string why;
    SdlAudioBackend* mixer = OpenMixer(why);
    if (!mixer) GTEST_SKIP() << why;
    std::vector<AudioSource*> sources;
    // Forty is well past SDL2_mixer's default of 8 channels. Looping keeps the short effect from
    // ending, and giving its channel back, before the checks.
    for (int i = 0; i < 40; ++i) {
        sources.push_back(Source("Fx" + std::to_string(i), "Prefab/MusicPrefab/Option"));
        sources.back()->SetLoop(true);
        sources.back()->Play();
    }
    std::vector<int> channels;
    for (AudioSource* s : sources) channels.push_back(mixer->Voice(*s).channel);
    // Sorting puts equal channels side by side, where std::unique can find them, and puts the
    // lowest first, so the one check on front() also rules out a -1 for the other sources.
    std::sort(channels.begin(), channels.end());
    EXPECT_EQ(std::unique(channels.begin(), channels.end()), channels.end()) << "channels shared";
    EXPECT_GE(channels.front(), 0);
    EXPECT_GE(mixer->ChannelCount(), 40);
    for (AudioSource* s : sources) EXPECT_TRUE(mixer->Voice(*s).playing);
}

TEST_F(DesktopAudioTest, WithoutASoundDeviceTheGamePlaysOnSilently) {
    // Overrides the fixture's "dummy" inside this test body only; "dummy" is back before TearDown
    // closes the engine.
    ScopedEnv none{"SDL_AUDIODRIVER", "no-such-driver"};
    EXPECT_EQ(InstallDesktopBackends(*engine), "");
    // Together the two checks say that the message appears exactly once and at Info level.
    EXPECT_EQ(logs.Count("no sound"), 1);
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "no sound"));
    AudioService& audio = engine->Service<AudioService>();
    EXPECT_EQ(audio.DeviceBackend(), nullptr);
    AudioSource* click = Source("Click", "Prefab/MusicPrefab/ClickBtn");
    click->Play();
    Frames(1);
    // Playing state and recorded events must not depend on a device: the source still counts as
    // playing and the recorder holds the single Play.
    EXPECT_TRUE(click->IsPlaying());
    EXPECT_EQ(audio.Recorder().Events().size(), 1u);
    EXPECT_NE(engine->Service<HapticsService>().DeviceBackend(), nullptr) << "haptics do not depend on sound";
}

TEST_F(DesktopAudioTest, OnlyOneMixerPerProcess) {
    std::string why;
    auto first = SdlAudioBackend::Open(why);
    if (!first) GTEST_SKIP() << why;
    // The first backend must still be alive here, as its hold on the mixer is what makes this call
    // fail.
    auto second = SdlAudioBackend::Open(why);
    EXPECT_FALSE(second);
    EXPECT_NE(why.find("already open"), std::string::npos) << why;
    first.reset();
    // The backend opened here is a temporary, destroyed within this statement, so nothing stays
    // open after the test.
    EXPECT_TRUE(SdlAudioBackend::Open(why)) << "closing the first one frees the mixer: " << why;
}

TEST_F(DesktopAudioTest, HapticsAreKeptAndLoggedOnlyWhenAsked) {
    struct Case {
        const char* env;  // HOIST_DEBUG_HAPTICS; null: unset
        bool logged;
    };
    // Being set is not enough to turn logging on: "0" stays quiet, while "yes" works like "1".
    const Case kCases[] = {{nullptr, false}, {"0", false}, {"", false}, {"1", true}, {"yes", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        ScopedEnv debug{"HOIST_DEBUG_HAPTICS", c.env};
        ScopedEnv silent{"SDL_AUDIODRIVER", "no-such-driver"};  // haptics only
        Start();
        // Drops lines from start-up and from earlier cases, so the counts below belong to this
        // case alone.
        logs.Clear();
        InstallDesktopBackends(*engine);
        HapticsService& haptics = engine->Service<HapticsService>();
        // The cast gives null both for a missing backend and for one of another type, and the
        // assertion then ends the test before motor is used.
        auto* motor = dynamic_cast<DesktopHapticsBackend*>(haptics.DeviceBackend());
        ASSERT_NE(motor, nullptr);
        haptics.Play(HapticTypes::LightImpact);
        haptics.Play(HapticTypes::HeavyImpact);
        // The backend keeps the order of play in every case; the variable decides only about the
        // log lines.
        EXPECT_EQ(motor->Played(), (std::vector<HapticTypes>{HapticTypes::LightImpact, HapticTypes::HeavyImpact}));
        EXPECT_EQ(logs.Count("vibrate LightImpact"), c.logged ? 1 : 0);
        EXPECT_EQ(logs.Count("vibrate HeavyImpact"), c.logged ? 1 : 0);
        EXPECT_EQ(haptics.Requests().size(), 2u);
    }
}

}  // namespace
}  // namespace hoist
