// Audio sources and the listener, as heard through the recording backend: restarts, clip ends,
// silence on hiding, volumes, and clip fields in scene files.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

constexpr double kFrame = 1.0 / 60.0;  // the fixture's frame (seconds)
// Test clips are silent 8-bit mono WAVs at 8000 samples per second: one byte is 1/8000 s.
constexpr std::uint32_t kBytesPerSecond = 8000;
constexpr std::uint32_t kShortBytes = 2100;  // 0.2625 s = 15.75 frames: no end lands on a frame boundary
constexpr double kShortSeconds = 0.2625;

// Each test calls Start(), writes its WAVs with Wav(), and then loads them with Clip() or through
// a scene. The order of the last two matters, because a clip is looked up by path and a failed
// load fails the test.
class AudioTest : public test::EngineTest {
protected:
    // The path is the clip's name as the game uses it, without folder or extension: "Sfx/long"
    // lands in assets/Resources/Sfx/long.wav. The size counts sample data, so kBytesPerSecond
    // gives a clip of one second.
    void Wav(const std::string& path, std::uint32_t dataBytes) {
        test::WriteFile(assets / "Resources" / (path + ".wav"), test::SilentWav(dataBytes));
    }

    AudioService& Audio() { return engine->Service<AudioService>(); }
    // Uses EXPECT because gtest's ASSERT macros need a void function. After a failed load the test
    // therefore runs on with an empty clip, unless it checks the result itself.
    AudioClipRef Clip(const std::string& path) {
        AudioClipRef clip = Audio().LoadClip(path);
        EXPECT_TRUE(clip) << path;
        return clip;
    }
    // The component joins an active object before it has a clip, so play on awake finds nothing to
    // play. Tests that use this helper thus begin silent and start the sound with their own
    // Play().
    AudioSource* Source(const std::string& name, AudioClipRef clip) {
        AudioSource* s = engine->CreateObject(name)->AddComponent<AudioSource>();
        s->SetClip(std::move(clip));
        return s;
    }
    // The list grows for as long as the test runs. Tests that count events call Recorder().Clear()
    // once their setup is done.
    const std::vector<AudioEvent>& Events() { return Audio().Recorder().Events(); }

    /// "frame /Path[index] Kind clip", enough to tell what played where and when.
    static std::vector<std::string> Brief(const std::vector<AudioEvent>& events) {
        // The index tells apart several sources on one object: "10 /Fx[1] Play Sfx/long" is the
        // second AudioSource on /Fx, started in frame 10.
        std::vector<std::string> out;
        for (const AudioEvent& e : events)
            out.push_back(std::to_string(e.frame) + " " + e.sourcePath + "[" + std::to_string(e.sourceIndex) + "] " +
                          std::string(AudioEventKindName(e.kind)) + " " + e.clipPath);
        return out;
    }
};

using Lines = std::vector<std::string>;

// The clips last a second, or 60 frames, and the test runs for 11, so no source ends by itself
// here. Each Stop in the expected list comes from a call.
TEST_F(AudioTest, PlayRestartsFromTheStartAndCutsOffOnlyThisSource) {
    Start();
    Wav("Sfx/long", kBytesPerSecond);
    Wav("Sfx/other", kBytesPerSecond);
    AudioSource* a = Source("Fx", Clip("Sfx/long"));
    AudioSource* b = a->gameObject().AddComponent<AudioSource>();
    b->SetClip(Clip("Sfx/long"));

    a->Play();
    Frames(10);
    EXPECT_NEAR(a->Time(), 10 * kFrame, 1e-4);
    b->Play();  // the object's second source plays alongside
    a->Play();  // the first one starts over
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_EQ(a->Time(), 0.0);
    Frames(1);
    EXPECT_NEAR(a->Time(), kFrame, 1e-4);
    EXPECT_TRUE(b->IsPlaying());

    a->SetClip(Clip("Sfx/other"));  // a new clip silences what played
    // SetClip() stops the source but does not start the new clip; that takes the Play() below.
    EXPECT_FALSE(a->IsPlaying());
    a->Play();
    // Sources are listed in the order they started. The clip change took a out, so its new Play()
    // puts it behind b.
    EXPECT_EQ(Audio().ActiveSources(), (std::vector<AudioSource*>{b, a}));
    // The restart in frame 10 is a second Play with no Stop before it, so a backend has to treat
    // Play on a sounding source as a restart. The Stop in frame 11 still names the old clip: it is
    // sent before the new clip takes its place.
    EXPECT_EQ(Brief(Events()), (Lines{"0 /Fx[0] Play Sfx/long", "10 /Fx[1] Play Sfx/long", "10 /Fx[0] Play Sfx/long",
                                      "11 /Fx[0] Stop Sfx/long", "11 /Fx[0] Play Sfx/other"}));
}

TEST_F(AudioTest, OneShotEndsByItselfAfterItsLengthAndALoopRunsOn) {
    struct Case {
        const char* name;
        bool loop;
        float pitch;
        float timeScale;
        int frames;
        bool playing;
        double time;  // seconds into the clip afterwards
    };
    // The clip lasts 0.2625 s. 15 frames make 0.25 s and 16 make 0.2667 s, so the end falls
    // between them. At double pitch 7 frames cover 14 frames of sound (0.2333 s) and 8 cover 16.
    // The loop is at 0.3333 - 0.2625 = 0.0708 s after 20 frames. With a time scale of 0 the
    // one-shot still ends at frame 16, so sound runs on unscaled time. A source that has ended
    // reads time 0.
    static const Case kCases[] = {
        {"one-shot just before its end", false, 1, 1, 15, true, 15 * kFrame},
        {"one-shot past its end", false, 1, 1, 16, false, 0},
        {"loop past its end starts over", true, 1, 1, 20, true, 20 * kFrame - kShortSeconds},
        {"double pitch, before the end", false, 2, 1, 7, true, 14 * kFrame},
        {"double pitch ends in half the time", false, 2, 1, 8, false, 0},
        {"a paused game does not hold the sound", false, 1, 0, 16, false, 0},
    };
    Start();
    Wav("Sfx/short", kShortBytes);
    AudioClipRef clip = Clip("Sfx/short");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->lengthSeconds, kShortSeconds, 1e-6);
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/S" + std::to_string(n);
        // Each case gets an object of its own (/S0, /S1 and so on), so EventsOf(path) returns that
        // case's events alone. The path is built first because this line moves n on.
        AudioSource* s = Source("S" + std::to_string(n++), clip);
        s->SetLoop(c.loop);
        s->SetPitch(c.pitch);
        // Set in each case, since the time scale belongs to the engine and would otherwise carry
        // over from the case before.
        engine->time().timeScale = c.timeScale;
        s->Play();
        // No frame passes between Play() and this line, so it is the frame the sound started in.
        const std::int64_t started = engine->time().frameCount;
        Frames(c.frames);
        EXPECT_EQ(s->IsPlaying(), c.playing);
        EXPECT_NEAR(s->Time(), c.time, 1e-4);
        std::vector<AudioEvent> events = Audio().Recorder().EventsOf(path);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, c.playing ? AudioEventKind::Play : AudioEventKind::Stop);
        if (!c.playing) {  // it ends in the frame that plays past the clip's length
            EXPECT_EQ(events.back().frame, started + c.frames);
        }
        // Ends the cases that are still playing, the loop among them, so that they do not sound on
        // through later cases.
        s->Stop();
    }
}

TEST_F(AudioTest, ASourceThatIsHiddenFallsSilentAndCannotPlayUntilShown) {
    struct Way {
        const char* name;
        std::function<void(AudioSource&, Engine&)> hide;
        // An empty function marks the way that cannot be undone; the loop tests for it before it
        // touches the source again.
        std::function<void(AudioSource&)> show;  // null: gone for good
    };
    // In the parent case the speaker's own active flag stays on and it is hidden through its
    // parent alone. The last way destroys the object at once, so that its Stop must be recorded
    // before the component is gone.
    static const Way kWays[] = {
        {"object deactivated", [](AudioSource& s, Engine&) { s.gameObject().SetActive(false); },
         [](AudioSource& s) { s.gameObject().SetActive(true); }},
        {"parent deactivated", [](AudioSource& s, Engine&) { s.transform().Parent()->gameObject().SetActive(false); },
         [](AudioSource& s) { s.transform().Parent()->gameObject().SetActive(true); }},
        {"source disabled", [](AudioSource& s, Engine&) { s.SetEnabled(false); },
         [](AudioSource& s) { s.SetEnabled(true); }},
        {"object destroyed", [](AudioSource& s, Engine& e) { e.DestroyImmediate(&s.gameObject()); }, nullptr},
    };
    Start();
    Wav("Sfx/long", kBytesPerSecond);
    int n = 0;
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        // Built inactive so that the clip is set before the first showing plays it on awake.
        GameObject* parent = engine->CreateObject("Case" + std::to_string(n++));
        GameObject* child = engine->CreateObject("Speaker", &parent->transform());
        child->SetActive(false);
        AudioSource* s = child->AddComponent<AudioSource>();
        s->SetClip(Clip("Sfx/long"));
        // Copied now because the destroyed object can no longer be asked for its path, while the
        // recorder is still searched by it.
        const std::string path = child->Path();
        child->SetActive(true);
        ASSERT_TRUE(s->IsPlaying());
        Frames(3);

        // After the destroying case s points to a dead component. The Ref notices that and turns
        // false, so it can be tested where s must not be used.
        Ref<AudioSource> alive(s);
        way.hide(*s, *engine);
        std::vector<AudioEvent> events = Audio().Recorder().EventsOf(path);
        // One Play from waking and one Stop from hiding. A second Stop, or none, would break the
        // count.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].kind, AudioEventKind::Stop);
        EXPECT_TRUE(Audio().ActiveSources().empty());
        if (!way.show) {
            EXPECT_FALSE(alive);
            continue;
        }
        EXPECT_FALSE(s->IsPlaying());
        EXPECT_EQ(s->Time(), 0.0);
        // Drops earlier lines so that the warning found below must come from this Play().
        logs.Clear();
        s->Play();
        EXPECT_FALSE(s->IsPlaying());
        EXPECT_TRUE(logs.Contains(LogLevel::Warning, path + ": AudioSource.Play ignored"));
        way.show(*s);
        Frames(1);
        EXPECT_FALSE(s->IsPlaying()) << "shown again, a stopped source stays silent";
        // Still the first two events: neither the refused Play() nor the second showing was
        // recorded. Play on awake was used up when the speaker was first shown.
        EXPECT_EQ(Audio().Recorder().EventsOf(path).size(), 2u);
    }
}

TEST_F(AudioTest, PauseHoldsThePlaceAndUnPauseGoesOnFromIt) {
    Start();
    Wav("Sfx/short", kShortBytes);
    AudioSource* s = Source("Fx", Clip("Sfx/short"));
    s->Play();
    Frames(6);
    s->Pause();
    // A held source is paused and not playing; one that has ended or been stopped is neither, as
    // checked further down.
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(s->IsPaused());
    Frames(30);  // longer than the clip: a held one-shot does not end
    EXPECT_TRUE(s->IsPaused());
    EXPECT_NEAR(s->Time(), 6 * kFrame, 1e-4);
    s->UnPause();
    Frames(6);
    EXPECT_NEAR(s->Time(), 12 * kFrame, 1e-4);
    Frames(4);  // 16 frames played in all
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FALSE(s->IsPaused());
    // Frame numbers go on counting during the hold: 6 played + 30 held = 36 for UnPause, and 10
    // more played frames give 46 for the Stop. The clip itself ran for 16 frames, or 0.2667 s,
    // just past its 0.2625 s.
    EXPECT_EQ(Brief(Events()),
              (Lines{"0 /Fx[0] Play Sfx/short", "6 /Fx[0] Pause Sfx/short", "36 /Fx[0] UnPause Sfx/short",
                     "46 /Fx[0] Stop Sfx/short"}));

    // A paused source that is hidden is stopped, not kept paused.
    s->Play();
    s->Pause();
    s->gameObject().SetActive(false);
    s->gameObject().SetActive(true);
    // Hiding dropped the held place, so there is nothing to go on from. The last event stays the
    // Stop from hiding, which shows that UnPause() recorded nothing.
    s->UnPause();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(Events().back().kind, AudioEventKind::Stop);
}

TEST_F(AudioTest, ListenerVolumeScalesWhatEverySourceIsHeardAt) {
    Start();
    Wav("Sfx/long", kBytesPerSecond);
    AudioSource* half = Source("Half", Clip("Sfx/long"));
    half->SetVolume(0.5f);
    half->Play();
    AudioSource* muted = Source("Muted", Clip("Sfx/long"));
    muted->SetMute(true);
    muted->Play();
    AudioSource* idle = Source("Idle", Clip("Sfx/long"));
    idle->SetVolume(0.8f);
    // Removes the two Play events of the setup, so that the count below covers the listener's
    // changes alone.
    Audio().Recorder().Clear();

    Audio().SetListenerVolume(0.4f);
    Audio().SetListenerVolume(0.4f);  // no change, nothing to tell
    EXPECT_FLOAT_EQ(Audio().ListenerVolume(), 0.4f);
    ASSERT_EQ(Events().size(), 1u) << "only a heard change is told; the muted and the idle source stay quiet";
    EXPECT_EQ(Events()[0].sourcePath, "/Half");
    EXPECT_EQ(Events()[0].kind, AudioEventKind::Volume);
    // Heard volume is the source's own times the listener's: 0.5 * 0.4 = 0.2.
    EXPECT_FLOAT_EQ(Events()[0].volume, 0.2f);
    EXPECT_FLOAT_EQ(half->Volume(), 0.5f) << "the source keeps its own volume";

    idle->Play();
    // Nothing was told while this source was idle, so its Play event has to carry the current
    // product: 0.8 * 0.4 = 0.32.
    EXPECT_FLOAT_EQ(Events().back().volume, 0.32f);
    muted->SetMute(false);
    EXPECT_EQ(Events().back().kind, AudioEventKind::Volume);
    // The source kept its default volume of 1 under the mute, hence 1 * 0.4. Mute leaves the sound
    // running, so lifting it is a Volume event and not a new Play.
    EXPECT_FLOAT_EQ(Events().back().volume, 0.4f);
    EXPECT_TRUE(muted->IsPlaying());

    // Both the listener's volume and a source's own are clamped to 0..1 when set, so a product of
    // the two stays in that range too.
    Audio().SetListenerVolume(2.0f);
    EXPECT_FLOAT_EQ(Audio().ListenerVolume(), 1.0f);
    Audio().SetListenerVolume(-1.0f);
    EXPECT_FLOAT_EQ(Audio().ListenerVolume(), 0.0f);
    EXPECT_FLOAT_EQ(half->HeardVolume(), 0.0f);
    half->SetVolume(1.5f);
    EXPECT_FLOAT_EQ(half->Volume(), 1.0f);
}

TEST_F(AudioTest, ClipFieldInASceneFileIsLoadedByPath) {
    // Four cases in one scene: a source that plays on awake, one told not to, one on an inactive
    // object with a volume out of range, and one whose clip is null, which is valid and means no
    // clip.
    Scene("Boot", R"({"objects": [
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "Prefab/MusicPrefab/bgm_main",
                                          "loop": true, "volume": 0.5}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "Prefab/MusicPrefab/bgm_main",
                                          "playOnAwake": false}]},
        {"name": "Later", "active": false, "components": [{"type": "AudioSource", "clip": "Sfx/short", "volume": 3}]},
        {"name": "Nothing", "components": [{"type": "AudioSource", "clip": null}]}]})");
    Start();
    // The files may come after Start() but must exist before the scene is loaded, since a clip
    // path that cannot be found is a load error.
    Wav("Prefab/MusicPrefab/bgm_main", kBytesPerSecond);
    Wav("Sfx/short", kShortBytes);
    ASSERT_TRUE(engine->LoadSceneNow(0)) << testing::PrintToString(engine->SceneErrors());

    auto source = [&](const char* path) { return engine->FindByPath(path)->GetComponent<AudioSource>(); };
    ASSERT_TRUE(source("/Music")->Clip());
    EXPECT_NEAR(source("/Music")->Clip()->lengthSeconds, 1.0, 1e-6);
    EXPECT_EQ(source("/Music")->Clip(), source("/Quiet")->Clip()) << "one clip per path, shared";
    EXPECT_EQ(source("/Nothing")->Clip(), nullptr);
    ASSERT_EQ(Events().size(), 1u) << "only the music plays on awake";
    EXPECT_EQ(Events()[0].sourcePath, "/Music");
    EXPECT_EQ(Events()[0].clipPath, "Prefab/MusicPrefab/bgm_main");
    // Loop and volume are already in the Play event, so the scene's fields must be set before the
    // source wakes.
    EXPECT_TRUE(Events()[0].loop);
    EXPECT_FLOAT_EQ(Events()[0].volume, 0.5f);

    GameObject* later = engine->FindByPath("/Later");
    later->SetActive(true);  // its first showing plays it, at the volume clamped to 1
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[1].clipPath, "Sfx/short");
    EXPECT_FLOAT_EQ(Events()[1].volume, 1.0f);
    later->SetActive(false);
    later->SetActive(true);  // awake is once in a source's life
    // The last event is the Stop from hiding; a replay on the second showing would have put a Play
    // after it.
    EXPECT_EQ(Events().back().kind, AudioEventKind::Stop);
    EXPECT_FALSE(source("/Later")->IsPlaying());
}

TEST_F(AudioTest, BadClipFieldIsALoadErrorNamingFileObjectAndField) {
    struct Case {
        // Raw JSON pasted in behind "clip":, so a string value brings its own quotes.
        const char* value;
        const char* message;
    };
    static const Case kCases[] = {
        {R"("Prefab/MusicPrefab/nope")", "no audio clip 'Prefab/MusicPrefab/nope'"},
        {"42", "expected an audio clip path"},
        {R"("")", "expected an audio clip path"},
    };
    Start();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        Scene("Boot", std::string(R"({"objects": [{"name": "Level", "children": [
            {"name": "Speaker", "components": [{"type": "AudioSource", "clip": )") +
                          c.value + "}]}]}]}");
        EXPECT_FALSE(engine->LoadSceneNow(0));
        const std::string expected = std::string("Scenes/Boot.json: /Level/Speaker: AudioSource.clip: ") + c.message;
        bool found = false;
        // rfind with position 0 matches at the start of the line only, so an error may say more
        // after the expected text but nothing before it.
        for (const std::string& line : engine->SceneErrors()) found = found || line.rfind(expected, 0) == 0;
        EXPECT_TRUE(found) << testing::PrintToString(engine->SceneErrors());
    }
}

// A second backend (the sound device of window builds) hears exactly what the recorder hears.
class DeviceLog final : public AudioBackend {
public:
    explicit DeviceLog(std::vector<std::string>& out) : out_(out) {}
    void Play(const AudioSource& s) override { Note("Play", s); }
    void Stop(const AudioSource& s) override { Note("Stop", s); }
    void Pause(const AudioSource& s) override { Note("Pause", s); }
    void UnPause(const AudioSource& s) override { Note("UnPause", s); }
    void VolumeChanged(const AudioSource& s) override { Note("Volume", s); }
    void LoopChanged(const AudioSource& s) override { Note("Loop", s); }
    void PitchChanged(const AudioSource& s) override { Note("Pitch", s); }

private:
    void Note(const char* kind, const AudioSource& s) {
        // A source without a clip is noted with an empty path instead of reading through a null
        // clip.
        out_.push_back(std::string(kind) + " " + (s.Clip() ? s.Clip()->path : std::string()));
    }
    // Belongs to the test, which gives the backend object away and reads the calls here.
    std::vector<std::string>& out_;
};

TEST_F(AudioTest, DeviceBackendHearsEveryChangeTheRecorderHears) {
    Start();
    Wav("Sfx/long", kBytesPerSecond);
    AudioSource* s = Source("Fx", Clip("Sfx/long"));
    s->Play();
    std::vector<std::string> device;
    Audio().SetDeviceBackend(std::make_unique<DeviceLog>(device));
    EXPECT_FALSE(s->IsPlaying()) << "what played before the device came is stopped";
    // Clears the recorder but not the device's list. The two can then match only if the new
    // backend was not told of the Stop for the sound that played before it came.
    Audio().Recorder().Clear();

    s->Play();
    // The settings change while the sound plays, since an idle source's volume change, for one,
    // goes unreported.
    s->SetLoop(true);
    s->SetPitch(1.5f);
    s->SetVolume(0.3f);
    s->Pause();
    s->UnPause();
    s->Stop();
    std::vector<std::string> recorded;
    for (const AudioEvent& e : Events()) recorded.push_back(std::string(AudioEventKindName(e.kind)) + " " + e.clipPath);
    EXPECT_EQ(recorded, (Lines{"Play Sfx/long", "Loop Sfx/long", "Pitch Sfx/long", "Volume Sfx/long", "Pause Sfx/long",
                               "UnPause Sfx/long", "Stop Sfx/long"}));
    EXPECT_EQ(device, recorded);
}

}  // namespace
}  // namespace hoist
