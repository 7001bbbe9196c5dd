/*
 * Checks the SoundManager's switches, effect pool, music fades and vibration by ticking the engine
 * in fixed 1/60 s frames, so every duration is a frame count and nothing waits on real time. The
 * mixer and component types are set up once for the suite; engine, preferences, random seed and
 * manager are renewed for each test. A log listener sorts the manager's events into effects,
 * tracks and vibrations, which the tests compare with the state of its audio sources.
 */
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"
#include "game/audio/SoundManager.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace {
constexpr float dt = 1.0f / 60.0f;

// A manager with its template source, as the boot scene sets it up, on a fresh data dir, with the
// harness events it emits recorded.
class SoundManagerTest : public ::testing::Test {
protected:
    // The template in SetUp names its component types as strings, so they must be registered
    // before the first test instantiates it.
    static void SetUpTestSuite()
    {
        Audio::Open(true);
        RegisterAudioComponents();
        RegisterGameAudioComponents();
    }
    static void TearDownTestSuite() { Audio::Close(); }

    void SetUp() override
    {
        Engine::Get().Reset();
        Engine::Get().setFixedStepsPerFrameLocked(true);
        // The data directory has to be set before Prefs::Load, so that loading finds the fresh
        // directory and all switches start at their defaults.
        Files::SetDataDir(data.path());
        Prefs::Load();
        // A fixed seed makes the random track and clip picks repeat from run to run.
        Random::InitState(7);
        Engine::Get().CreateScene("t", 1);
        frames(1);
        // Added before the manager exists, so nothing it emits is missed. The lambda captures
        // this, which is why TearDown must remove it before the fixture is destroyed.
        listener = EventLog::AddListener([this](const std::string& event, const nlohmann::json& line) {
            if (event == "sfx") effects.push_back(line.at("clip").get<std::string>());
            if (event == "music") tracks.push_back(line.at("track").get<std::string>());
            if (event == "vibrate") vibrations.push_back(line.at("ms").get<int>());
        });
        // "#as" resolves to the child with that id. The maxMusicVolume of 0.3 is the base of every
        // fade figure below.
        GameObject* go = Template::FromJson(
                             {{"name", "SoundManager"},
                              {"components", {{{"type", "SoundManager"}, {"originAS", "#as"}, {"maxMusicVolume", 0.3}}}},
                              {"children", {{{"name", "AudioSource"}, {"id", "as"}, {"components", {{{"type", "AudioSource"}}}}}}}},
                             "sound_manager.json")
                             ->Instantiate();
        ASSERT_TRUE(go);
        manager = go->GetComponent<SoundManager>();
        ASSERT_EQ(SoundManager::instance(), manager);
    }
    void TearDown() override
    {
        EventLog::RemoveListener(listener);
        Engine::Get().Reset();
    }
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i) Engine::Get().Tick(dt);
    }
    static AudioClipRef clip(const char* name, float seconds)
    {
        // Silence is enough, because the tests look at length and events only: 0.5 s gives 22050
        // samples.
        return AudioClip::FromSamples(name, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 44100), 0));
    }
    // Gives -1 without a music source, which cannot be mistaken for music faded down to 0.
    float musicVolume() const { return manager->bgSource ? manager->bgSource->volume() : -1; }
    // Runs frames until the music is at full volume; false if it never gets there.
    bool untilFullVolume(int limit = 120)
    {
        // The check comes before each tick, so music already at full volume costs no frame. The
        // exact comparison relies on the fade landing on maxMusicVolume itself. The limit of 120
        // frames is 2 s, against 18 frames for a rise from 0 to 0.3.
        for (int i = 0; i < limit; ++i, frames(1))
            if (manager->bgSource && manager->bgSource->isPlaying() && musicVolume() == manager->maxMusicVolume) return true;
        return false;
    }

    audiotest::ScratchDir data;
    SoundManager* manager = nullptr;
    int listener = 0;
    std::vector<std::string> effects, tracks;
    std::vector<int> vibrations;
    // Two seconds is short enough that a track which did not loop would end during the longer
    // waits below.
    const std::vector<AudioClipRef> threeTracks{clip("A", 2), clip("B", 2), clip("C", 2)};
    const AudioClipRef fx = clip("fx", 0.5f);
};

TEST_F(SoundManagerTest, aFreshInstallHasEverySwitchOn)
{
    EXPECT_TRUE(manager->music());
    EXPECT_TRUE(manager->sfx());
    EXPECT_TRUE(manager->vibration());
    EXPECT_TRUE(manager->notifi());
}

TEST_F(SoundManagerTest, eachSwitchIsStoredInvertedAndAnnounced)
{
    // Pointers to members let one loop run the same steps on every switch.
    struct Case {
        const char* key;
        void (SoundManager::*set)(bool);
        bool (SoundManager::*get)() const;
        Gen SoundManager::*event;  // null: the switch raises nothing
    };
    const Case cases[] = {
        {"music", &SoundManager::SetMusic, &SoundManager::music, &SoundManager::musicOnOff},
        {"sfx", &SoundManager::SetSfx, &SoundManager::sfx, &SoundManager::sfxOnOff},
        {"vibration", &SoundManager::SetVibration, &SoundManager::vibration, &SoundManager::vibrationOnOff},
        {"notifi", &SoundManager::SetNotifi, &SoundManager::notifi, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        int raised = 0;
        // The handler refers to a counter that lives for one row only, so each row must use a
        // switch of its own.
        if (c.event) (manager->*c.event).Subscribe([&raised] { ++raised; });
        (manager->*c.set)(false);
        EXPECT_EQ(Prefs::GetInt(c.key, -1), 1);
        EXPECT_FALSE((manager->*c.get)());
        (manager->*c.set)(true);
        EXPECT_EQ(Prefs::GetInt(c.key, -1), 0);
        EXPECT_TRUE((manager->*c.get)());
        // One event for off and one for on; the notifi row has no event to count.
        EXPECT_EQ(raised, c.event ? 2 : 0);
    }
}

TEST_F(SoundManagerTest, effectsAreRefusedWhileOffButThosePlayingGoOn)
{
    // Looped, so it cannot end by itself before the check that it is still playing.
    AudioSource* playing = manager->PlaySfx(fx, 0, 0.8f, true);
    ASSERT_TRUE(playing);
    manager->SetSfx(false);
    EXPECT_EQ(manager->PlaySfx(fx), nullptr);
    EXPECT_EQ(manager->PlayRndSfx({fx}), nullptr);
    EXPECT_EQ(manager->PlaySfxAPosition(fx, {1, 2}, 0.8f, false, 10, 0), nullptr);
    EXPECT_TRUE(playing->isPlaying());
    // Still the single entry from before the switch went off: refused calls log nothing.
    EXPECT_EQ(effects, std::vector<std::string>{"fx"});
    manager->SetSfx(true);
    EXPECT_TRUE(manager->PlaySfx(fx));
}

TEST_F(SoundManagerTest, elevenEffectsInOneFrameGrowThePoolToElevenThenReuseIt)
{
    // No frame runs between the calls, so no source becomes free and each call needs another: the
    // template plus ten copies.
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(manager->PlaySfx(fx));
    ASSERT_EQ(manager->asPool.size(), 11u);
    EXPECT_EQ(manager->asPool[0], manager->originAS) << "the template source is reused first";
    for (auto& s : manager->asPool) {
        EXPECT_TRUE(s->isPlaying());
        EXPECT_EQ(s->transform().parent(), manager->originAS->transform().parent()) << "copies sit beside the template";
    }
    EXPECT_EQ(effects.size(), 11u);
    frames(40);  // the 0.5 s clips are over
    EXPECT_EQ(manager->PlaySfx(fx), manager->originAS.get());
    EXPECT_EQ(manager->asPool.size(), 11u);
}

TEST_F(SoundManagerTest, aDelayedEffectHoldsItsSourceAndIsAnnouncedWhenItStarts)
{
    // The delay is 15 frames, so the effect must be silent after 10 and announced by 20.
    AudioSource* delayed = manager->PlaySfx(fx, 0.25f, 0.8f, false);
    ASSERT_TRUE(delayed);
    EXPECT_TRUE(delayed->isPlaying());
    EXPECT_NE(manager->GetAudioSource(), delayed) << "a scheduled source is busy";
    frames(10);
    EXPECT_TRUE(effects.empty());
    frames(10);
    EXPECT_EQ(effects, std::vector<std::string>{"fx"});
}

TEST_F(SoundManagerTest, restartingTheMusicFadesTheTrackOutAndADifferentOneIn)
{
    manager->PlayBGMusics(threeTracks);
    ASSERT_TRUE(untilFullVolume());
    ASSERT_EQ(tracks.size(), 1u);
    // A pick that ignored the previous track would still differ eight times running with a chance
    // of (2/3)^8, about 4%, so eight restarts make a lucky pass unlikely.
    for (int restart = 0; restart < 8; ++restart) {
        SCOPED_TRACE(restart);
        const std::string previous = tracks.back();
        manager->PlayBGMusics(threeTracks);
        // Fading out at one volume unit a second: 0.3 takes 18 frames.
        int fadeOut = 0;
        float last = musicVolume();
        // The arrival of the next "music" event ends the fade-out; the cap of 60 frames stops the
        // loop if none comes.
        while (tracks.size() == static_cast<std::size_t>(restart + 1) && fadeOut < 60) {
            frames(1);
            ++fadeOut;
            // The frame that starts the next track is left out: its volume is already dt, above
            // the near-zero level the old one ended on.
            if (tracks.size() == static_cast<std::size_t>(restart + 1)) {
                EXPECT_LE(musicVolume(), last);
                last = musicVolume();
            }
        }
        EXPECT_NEAR(fadeOut, 19, 2) << "about 0.3 s of fade, then one frame's wait";
        ASSERT_EQ(tracks.size(), static_cast<std::size_t>(restart + 2));
        EXPECT_NE(tracks.back(), previous);
        EXPECT_EQ(musicVolume(), 0.0f + dt) << "the new track fades in from silence";
        EXPECT_TRUE(manager->bgSource->loop());
        // Seventeen more steps reach 0.3, so 20 frames also show that the volume stops there.
        frames(20);
        EXPECT_FLOAT_EQ(musicVolume(), 0.3f);
    }
    // Ten seconds is five lengths of a 2 s track, and the count below shows that looping raises no
    // further event.
    frames(600);
    EXPECT_TRUE(manager->bgSource->isPlaying()) << "a track loops until the music is restarted";
    EXPECT_EQ(tracks.size(), 9u);
}

TEST_F(SoundManagerTest, aOneTrackListKeepsPlayingThatTrack)
{
    manager->PlayBGMusics({threeTracks[0]});
    ASSERT_TRUE(untilFullVolume());
    manager->PlayBGMusics({threeTracks[0]});
    // Gets past the fade-out of about 19 frames. Without it, untilFullVolume could succeed at once
    // on the old playback, which is still at full volume.
    frames(25);
    ASSERT_TRUE(untilFullVolume());
    EXPECT_EQ(tracks, (std::vector<std::string>{"A", "A"}));
}

TEST_F(SoundManagerTest, switchingMusicOffMidFadeStopsAtOnceAndOnAgainStartsAFreshFade)
{
    manager->PlayBGMusics(threeTracks);
    // Eight frames fall short of the 18 a full rise takes, so the switch is thrown in the middle
    // of the fade.
    frames(8);
    ASSERT_TRUE(manager->bgSource);
    // Keeps hold of the source, because SetMusic(false) clears bgSource.
    Ref<AudioSource> fading = manager->bgSource;
    const float midFade = musicVolume();
    EXPECT_GT(midFade, 0);
    EXPECT_LT(midFade, 0.3f);
    manager->SetMusic(false);
    EXPECT_FALSE(manager->bgSource);
    EXPECT_FALSE(fading->isPlaying());
    frames(60);
    EXPECT_EQ(fading->volume(), midFade) << "the fade routine is gone";
    EXPECT_EQ(tracks.size(), 1u);
    manager->PlayBGMusics(threeTracks);
    frames(30);
    EXPECT_EQ(tracks.size(), 1u) << "music off: the list is kept, nothing plays";

    // Switching on starts the list handed over while music was off, with no further PlayBGMusics
    // call.
    manager->SetMusic(true);
    frames(1);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_FLOAT_EQ(musicVolume(), dt);
    EXPECT_TRUE(untilFullVolume());
}

TEST_F(SoundManagerTest, changingTheMusicVolumeFadesAtPointThreeASecond)
{
    manager->PlayBGMusics(threeTracks);
    ASSERT_TRUE(untilFullVolume());
    // The argument is a ratio of maxMusicVolume: the target is 0.3 * 0.5 = 0.15, reached in 0.5 s
    // or 30 frames.
    manager->ChangeMusicVolume(0.5f);
    frames(14);
    // Fifteen steps after 14 frames: the call itself already takes the first one.
    EXPECT_NEAR(musicVolume(), 0.3f - 0.3f * 15 * dt, 1e-4f);
    frames(16);
    EXPECT_FLOAT_EQ(musicVolume(), 0.15f) << "0.15 after 0.5 s";
    frames(30);
    EXPECT_FLOAT_EQ(musicVolume(), 0.15f);

    // A change while one is under way only moves the target.
    manager->ChangeMusicVolume(1);
    frames(10);
    // Turns the rise around towards 0.3 * 0.2 = 0.06, well within reach of the 120 frames that
    // follow.
    manager->ChangeMusicVolume(0.2f);
    frames(120);
    EXPECT_FLOAT_EQ(musicVolume(), 0.06f);
    EXPECT_FLOAT_EQ(manager->ratio, 0.2f);

    manager->DuckBgMusic(0.5f);
    // No frame has run, so ducking acts at once. It scales the maximum, 0.3 * 0.5, and not the
    // current 0.06.
    EXPECT_FLOAT_EQ(musicVolume(), 0.15f);
}

TEST_F(SoundManagerTest, clearingLoopsStopsLoopingEffectsAndTheMusicButNotOneShots)
{
    manager->PlayBGMusics(threeTracks);
    ASSERT_TRUE(untilFullVolume());
    AudioSource* walk = manager->PlaySfx(fx, 0, 0.8f, true);
    AudioSource* shot = manager->PlaySfx(fx);
    manager->ClearLoopSfxs();
    EXPECT_FALSE(walk->isPlaying());
    // Unlike SetMusic(false), this stops the music but leaves bgSource set.
    EXPECT_FALSE(manager->bgSource->isPlaying());
    EXPECT_TRUE(shot->isPlaying());
}

TEST_F(SoundManagerTest, randomAndPositionedEffectsPlayOneOfTheirClips)
{
    // An empty list gives a null source instead of a pick.
    EXPECT_EQ(manager->PlayRndSfx({}), nullptr);
    EXPECT_EQ(manager->PlayRndSfxAtPosition({0, 0}, false, 10, {}), nullptr);
    const std::vector<AudioClipRef> hits{clip("h1", 0.2f), clip("h2", 0.2f), clip("h3", 0.2f)};
    // With even picks, a given clip would be missed by all 30 plays about five times in a million.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(manager->PlayRndSfx(hits));
    for (const char* name : {"h1", "h2", "h3"}) EXPECT_NE(std::find(effects.begin(), effects.end(), name), effects.end()) << name;

    AudioSource* placed = manager->PlayRndSfxAtPosition({3, -2}, true, 12, hits);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->spatialBlend(), 1);
    EXPECT_EQ(placed->maxDistance(), 12);
    EXPECT_EQ(placed->transform().position(), Vec2(3, -2));
    EXPECT_TRUE(placed->loop());
    EXPECT_EQ(manager->PlaySfx(fx)->spatialBlend(), 0) << "plain effects are 2D again";
}

TEST_F(SoundManagerTest, vibrationHonoursItsSwitch)
{
    struct Case {
        bool on;
        std::vector<int> expected;
    };
    const Case cases[] = {{true, {100}}, {false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.on);
        // The listener keeps adding to the vector, so it is emptied to count this case alone.
        vibrations.clear();
        manager->SetVibration(c.on);
        manager->Vibrate(100);
        EXPECT_EQ(vibrations, c.expected);
    }
}
}  // namespace
