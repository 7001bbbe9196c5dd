/*
 * Checks clip loading and the playback clock of AudioSource against small WAV files written to a
 * scratch directory. Each parameterised case runs with and without a mixer, and GetParam() appears
 * in an expectation only where the two may differ, such as decoded samples or the music stream.
 * Time moves through Engine ticks of 1/60 s, so positions and endings are worked out in frames.
 * The driver fallback test stands apart from the fixture because it opens and closes the mixer
 * itself.
 */
#include <gtest/gtest.h>
#include <SDL2/SDL_mixer.h>

#include <cstdlib>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace {
// Every case runs twice: with the mixer open (dummy driver) and with no mixer at all, since the
// game must behave the same without a sound device.
class AudioSourceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The closed case closes explicitly, so it does not depend on what an earlier test left
        // open.
        if (GetParam()) ASSERT_TRUE(Audio::Open(true));
        else Audio::Close();
        Engine::Get().Reset();
        Engine::Get().setFixedStepsPerFrameLocked(true);
        Engine::Get().CreateScene("t", 1);
        // Clip paths such as "sounds/half.wav" now resolve inside the scratch directory, so the
        // root must be set before any clip is loaded.
        Assets::SetRoot(dir.path());
        audiotest::writeFile(dir.file("sounds/half.wav"), audiotest::wavBytes(audiotest::tone(0.5)));
        frames(1);
    }
    void TearDown() override
    {
        // The scene goes first, so its sources are gone before the mixer closes.
        Engine::Get().Reset();
        Audio::Close();
    }
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i) Engine::Get().Tick(1.0f / 60.0f);
    }
    // The scene takes ownership; the pointer returned is good until the object is destroyed or the
    // engine reset.
    static GameObject* object(const char* name)
    {
        return Engine::Get().activeScene()->AddRoot(std::make_unique<GameObject>(name));
    }
    // Makes a new object on each call, with the half-second clip set and nothing playing yet.
    AudioSource* source()
    {
        auto* s = object("source")->AddComponent<AudioSource>();
        s->setClip(AudioClip::Load("sounds/half.wav"));
        return s;
    }

    audiotest::ScratchDir dir;
};

TEST(AudioTest, aDriverThatCannotOpenFallsBackToTheDummyDriver)
{
    // Open has to start from a closed mixer for the driver choice to be exercised.
    Audio::Close();
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string previous = saved ? saved : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const bool opened = Audio::Open(false);
    // The variable is put back, or removed if it was not set before, ahead of the checks so that
    // later tests see the original environment.
    if (saved) ::setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(opened);
    EXPECT_EQ(Audio::driver(), "dummy");
    EXPECT_TRUE(Audio::followsFrameClock());
    Audio::Close();
    EXPECT_FALSE(Audio::isOpen());
}

// The generator ends each test's name in "open" or "closed", so a failure shows which run it came
// from.
INSTANTIATE_TEST_SUITE_P(Mixer, AudioSourceTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "open" : "closed"; });

TEST_P(AudioSourceTest, aClipTakesItsNameAndLengthFromItsFile)
{
    // One second's worth of mono samples read as two channels makes 11025 frames, which is 0.5 s
    // at 22050 Hz.
    audiotest::writeFile(dir.file("sounds/wide.wav"), audiotest::wavBytes(audiotest::tone(1.0, 22050), 22050, 2));
    auto half = AudioClip::Load("sounds/half.wav");
    auto wide = AudioClip::Load("sounds/wide.wav");
    ASSERT_TRUE(half && wide);
    EXPECT_EQ(half->name(), "half");
    EXPECT_NEAR(half->length(), 0.5f, 1e-4f);
    EXPECT_EQ(half->channels(), 1);
    EXPECT_NEAR(wide->length(), 0.5f, 1e-4f) << "stereo frames at 22.05 kHz";
    EXPECT_EQ(wide->frequency(), 22050);
    EXPECT_EQ(half->chunk() != nullptr, GetParam()) << "decoded only for an open mixer";
    EXPECT_EQ(AudioClip::Load("sounds/half.wav"), half) << "loads of one path share the clip";
}

// Music-length clips are streamed from their file: loading reads the header only, playing uses
// the mixer's music stream, and the source keeps its clock, loop and stop as for a short clip.
TEST_P(AudioSourceTest, aLongClipIsStreamedWhilePlayingAndKeepsItsLength)
{
    // One second over the limit is enough to be streamed, and the low 8000 Hz rate keeps the file
    // small.
    const double seconds = AudioClip::streamedFromSeconds + 1;
    audiotest::writeFile(dir.file("sounds/long.wav"), audiotest::wavBytes(audiotest::tone(seconds, 8000), 8000));
    auto clip = AudioClip::Load("sounds/long.wav");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->streamed());
    EXPECT_NEAR(clip->length(), seconds, 1e-3) << "the length comes from the header, not from samples read";
    EXPECT_FALSE(AudioClip::Load("sounds/half.wav")->streamed());

    AudioSource* s = object("music")->AddComponent<AudioSource>();
    s->setClip(clip);
    s->Play();
    EXPECT_EQ(Mix_PlayingMusic() != 0, GetParam()) << "on the music stream only when a mixer is open";
    // One second is shorter than the clip, so it must still be playing.
    frames(60);
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_P(AudioSourceTest, aMissingOrBrokenClipFailsNamingTheFile)
{
    // Twelve bytes, as many as a RIFF/WAVE header takes, but without its tags.
    audiotest::writeFile(dir.file("sounds/text.wav"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    auto headerOnly = audiotest::wavBytes({});
    // The 12-byte RIFF header and the 24-byte format chunk make 36.
    headerOnly.resize(36);  // format chunk but no data chunk
    audiotest::writeFile(dir.file("sounds/empty.wav"), headerOnly);
    struct Case {
        const char* path;
        const char* why;
    };
    const Case cases[] = {
        {"sounds/none.wav", "cannot read"},
        {"sounds/text.wav", "not a WAV file"},
        {"sounds/empty.wav", "no sample data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(AudioClip::Load(c.path, &error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// Samples are decoded when a clip first plays, so a file whose header reads but whose samples do
// not decode loads, keeps its length, and is reported, naming it, once a mixer needs it.
TEST_P(AudioSourceTest, samplesThatDoNotDecodeAreReportedWhenTheClipFirstPlays)
{
    auto odd = audiotest::wavBytes(audiotest::tone(0.5));
    // Byte 34 is the low byte of the bits-per-sample field: 12 for the RIFF header, 8 for the
    // chunk header, 14 into the format data. The other fields stay as they were.
    odd[34] = 7;  // bits per sample no decoder takes
    audiotest::writeFile(dir.file("sounds/odd.wav"), odd);
    std::vector<std::string> errors;
    Log::SetErrorSink([&](const std::string& m) { errors.push_back(m); });
    auto clip = AudioClip::Load("sounds/odd.wav");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), 0.5f, 1e-4f);
    EXPECT_TRUE(errors.empty());
    // Null in both runs, for different reasons: with a mixer the decoding fails and is reported,
    // without one nothing is decoded.
    EXPECT_EQ(clip->chunk(), nullptr);
    // The sink refers to a local vector, so it is removed before the assertion below can leave the
    // test early.
    Log::SetErrorSink(nullptr);
    ASSERT_EQ(errors.size(), GetParam() ? 1u : 0u);
    if (GetParam()) { EXPECT_NE(errors[0].find("sounds/odd.wav"), std::string::npos) << errors[0]; }
}

TEST_P(AudioSourceTest, aSourcePlaysForItsClipsLengthUnlessItLoops)
{
    // The frame counts sit two either side of the end, 28 and 32 around 30, 43 and 47 around 45,
    // so the exact last frame is not fixed. The looping case runs for more than six clip lengths.
    struct Case {
        bool loop;
        float delaySeconds;
        int framesLater;
        bool playing;
    };
    // The clip lasts 0.5 s = 30 frames; a delay of 0.25 s adds 15.
    const Case cases[] = {
        {false, 0, 0, true},    {false, 0, 28, true},     {false, 0, 32, false}, {true, 0, 200, true},
        {false, 0.25f, 0, true}, {false, 0.25f, 43, true}, {false, 0.25f, 47, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " delay " << c.delaySeconds << " frames " << c.framesLater);
        AudioSource* s = source();
        s->setLoop(c.loop);
        if (c.delaySeconds > 0) s->PlayDelayed(c.delaySeconds);
        else s->Play();
        frames(c.framesLater);
        EXPECT_EQ(s->isPlaying(), c.playing);
        // Removes this case's source so that the next one starts with its own.
        Destroy(&s->gameObject());
    }
}

TEST_P(AudioSourceTest, aDelayedSourceStartsWhenItsDelayIsOverAndStopCancelsIt)
{
    AudioSource* s = source();
    int starts = 0;
    // Counts real starts, which tells a scheduled source from one that has begun, as isPlaying()
    // is true for both.
    s->onPlay = [&starts](AudioSource&) { ++starts; };
    s->PlayDelayed(0.25f);
    // Ten of the delay's 15 frames; the next ten carry it past the start.
    frames(10);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(s->isPlaying()) << "scheduled counts as playing";
    EXPECT_FLOAT_EQ(s->time(), 0);
    frames(10);
    EXPECT_EQ(starts, 1);
    EXPECT_GT(s->time(), 0);

    s->PlayDelayed(0.25f);
    frames(5);
    s->Stop();
    // Far beyond the 15 frames of the cancelled delay, so a start that survived Stop would be
    // counted.
    frames(40);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_P(AudioSourceTest, settingTheTimeMovesPlaybackAndALoopWrapsAround)
{
    AudioSource* s = source();
    s->Play();
    s->setTime(0.3f);
    EXPECT_NEAR(s->time(), 0.3f, 1e-3f);
    frames(6);
    EXPECT_NEAR(s->time(), 0.4f, 1e-3f);
    // With the 6 frames before, 13 have run: 0.217 s, just over the 0.2 s that were left.
    frames(7);
    EXPECT_FALSE(s->isPlaying()) << "0.2 s were left after the jump";

    s->setLoop(true);
    s->setTime(0.45f);  // before Play: where it starts
    s->Play();
    frames(6);
    EXPECT_TRUE(s->isPlaying());
    // 0.45 + 0.1 passes the end at 0.5 and wraps to 0.05.
    EXPECT_NEAR(s->time(), 0.05f, 1e-3f);
    frames(60);
    EXPECT_TRUE(s->isPlaying());
}

TEST_P(AudioSourceTest, pausingHoldsThePositionAndResumingPlaysTheRest)
{
    AudioSource* s = source();
    s->Play();
    frames(6);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    // Twice the clip's length, so a clock that ran on while paused would have finished.
    frames(60);
    EXPECT_NEAR(s->time(), 0.1f, 1e-3f);
    s->UnPause();
    // After 0.1 s played, 24 frames remain: still playing at 22, over at 26.
    frames(22);
    EXPECT_TRUE(s->isPlaying());
    frames(4);
    EXPECT_FALSE(s->isPlaying());
}

TEST_P(AudioSourceTest, disablingDeactivatingOrChangingTheClipStopsTheSource)
{
    AudioSource* a = source();
    // Looping rules out a natural end, so only the disabling can have stopped it.
    a->setLoop(true);
    a->Play();
    a->setEnabled(false);
    EXPECT_FALSE(a->isPlaying());
    a->Play();
    EXPECT_FALSE(a->isPlaying()) << "a disabled source does not play";

    AudioSource* b = source();
    b->PlayDelayed(0.1f);
    b->gameObject().SetActive(false);
    b->gameObject().SetActive(true);
    // The delay was 6 frames, so 20 would have let it start if it had survived.
    frames(20);
    EXPECT_FALSE(b->isPlaying()) << "the delayed start died with the deactivation";

    AudioSource* c = source();
    c->setLoop(true);
    c->Play();
    c->setClip(AudioClip::FromSamples("other", audiotest::tone(0.1)));
    EXPECT_FALSE(c->isPlaying());
}

TEST_P(AudioSourceTest, aSpatialSourceFadesWithDistanceAndPansTowardItsSide)
{
    // Distances are measured from the camera at x = 1, so a source at x = 6 is 5 units away.
    object("camera")->AddComponent<Camera>()->transform().setPosition({1, 0});
    // At 5 units with full blend the gain is 0.8 * (1 - 5/10) = 0.4 and the pan 0.6 * 5/5.4 =
    // 0.5556. A blend of 0.5 lands halfway to the flat 0.8 and 0, giving 0.6 and 0.2778. At x =
    // -9.8 the source is 10.8 units away: the gain is 0 and the pan stops at -0.6. One straight
    // below the camera does not pan.
    struct Case {
        Vec2 position;
        float blend;
        float gain;
        float pan;
    };
    // Volume 0.8, silent at 10 units; a source at the screen's edge (5.4 units away) pans by 0.6.
    const Case cases[] = {
        {{100, 0}, 0, 0.8f, 0},   {{1, 0}, 1, 0.8f, 0},         {{6, 0}, 1, 0.4f, 0.5556f},
        {{1, -20}, 1, 0, 0},      {{6, 0}, 0.5f, 0.6f, 0.2778f}, {{-9.8f, 0}, 1, 0, -0.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y << " blend " << c.blend);
        AudioSource* s = source();
        s->setVolume(0.8f);
        s->setSpatialBlend(c.blend);
        s->setMaxDistance(10);
        s->transform().setPosition(c.position);
        // Gain and pan follow from the settings and positions alone; the source is not played and
        // no frame runs.
        EXPECT_NEAR(s->effectiveGain(), c.gain, 1e-3f);
        EXPECT_NEAR(s->pan(), c.pan, 1e-3f);
    }
}
}  // namespace
