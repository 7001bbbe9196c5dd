/*
 * Runs the game's flow from start through win, loss, skip, hint and the home screen, on a scene
 * small enough to build in code. Tests call GamePlay directly and then tick the engine, because a
 * level is started behind a fade and is not in play until some frames have passed. Results are
 * read from three places: the game's own state, the saved user data, and the screen events
 * collected from the event log. Only the camera ratio check needs none of this.
 */
#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRegistration.h"
#include "game/GameComponents.h"
#include "game/flow/ChangeSceneEffect.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/flow/Level.h"
#include "game/flow/SaveLoadSystem.h"
#include "game/rope/HintRope.h"
#include "game/ui/results/LoseUI.h"
#include "game/ui/results/VictoryUI.h"
#include "tests/support/TempDir.h"

using nlohmann::json;

namespace {
// A boot-less game: a manager with its fade, and a game scene with three empty levels.
class GameFlowTest : public ::testing::Test {
protected:
    // GoogleTest creates a new fixture for each test, so each one starts with its own directory
    // and an empty event list.
    TempDir dir;
    std::vector<std::string> events;
    int listener = 0;

    void SetUp() override
    {
        Engine::Get().Reset();
        Engine::Get().setFixedStepsPerFrameLocked(true);
        // Set before Prefs::Load so that what is loaded and saved belongs to this test's
        // directory, not to another run.
        Files::SetDataDir(dir.path());
        Prefs::Load();
        RegisterRenderComponents();
        RegisterUIComponents();
        RegisterGameComponents();
        Camera::setScreenSize({1080, 1920});
        listener = EventLog::AddListener([this](const std::string& e, const json& line) {
            // Screen events carry the screen's name, so a victory is stored as "screen:victory";
            // other events keep their bare name.
            events.push_back(e == "screen" ? "screen:" + line.at("screen").get<std::string>() : e);
        });
    }
    void TearDown() override
    {
        // The listener captures this fixture, so it must be gone before the fixture is destroyed.
        // Removing it first also keeps events raised by the reset out of the list.
        EventLog::RemoveListener(listener);
        Engine::Get().Reset();
    }

    void boot()
    {
        Engine::Get().CreateScene("game", 1);
        // The fade object starts inactive, as it is between scene changes, and the manager reaches
        // it by the id of its component.
        Template::FromJson(
            {{"name", "GameManager"},
             {"components", {{{"type", "GameManager"}, {"changeSceneEffect", "#fade"}}}},
             {"children",
              {{{"name", "Fade"},
                {"active", false},
                {"components",
                 {{{"type", "RectTransform"}}, {{"type", "Image"}, {"id", "img"}, {"color", "#000000"}},
                  {{"type", "ChangeSceneEffect"}, {"id", "fade"}, {"image", "#img"}}}}}}}},
            "manager.json")
            ->Instantiate();
        json levels = json::array();
        for (int i = 0; i < 3; ++i) levels.push_back("levels/test_" + std::to_string(i) + ".json");
        // Panels start hidden inside holders that stay active, so VictoryUI and LoseUI are live
        // before their panels are shown. Some references name an object's id, others a
        // component's.
        game = Template::FromJson(
                   {{"name", "GamePlay"},
                    {"components", {{{"type", "GamePlay"}, {"victoryUI", "#victory"}, {"loseUI", "#lose"},
                                     {"homeUI", "#home"}, {"gameUI", "#gameUI"}, {"prepareUpdateUI", "#done"},
                                     {"fightSkeleton", "#fight"}, {"hintRope", "#hint"}}}},
                    {"children",
                     {{{"name", "Home"}, {"id", "home"}},
                      {{"name", "GameUI"}, {"id", "gameUI"}},
                      {{"name", "Done"}, {"id", "done"}, {"active", false}},
                      {{"name", "Fight"}, {"id", "fight"}, {"active", false}},
                      {{"name", "Hint"}, {"active", false}, {"components", {{{"type", "HintRope"}, {"id", "hint"}}}}},
                      {{"name", "Victory"}, {"components", {{{"type", "VictoryUI"}, {"id", "victory"}, {"panel", "#vp"}}}},
                       {"children", {{{"name", "VictoryPanel"}, {"id", "vp"}, {"active", false}}}}},
                      {{"name", "Lose"}, {"components", {{{"type", "LoseUI"}, {"id", "lose"}, {"panel", "#lp"}}}},
                       {"children", {{{"name", "LosePanel"}, {"id", "lp"}, {"active", false}}}}}}}},
                   "game.json")
                   ->Instantiate()
                   ->GetComponent<GamePlay>();
        // Added after instantiation, as templates and not as references in the JSON. Valid level
        // ids are 0 to 2, so a current level of 3 means that all of them are done.
        for (int i = 0; i < 3; ++i)
            game->levelPrefabs.push_back(
                Template::FromJson({{"name", "Level" + std::to_string(i)}, {"components", {{{"type", "Level"}}}}},
                                   "level.json"));
    }
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i) Engine::Get().Tick(1.0f / 60.0f);
    }
    // Plays until the fade has built the level and uncovered it again.
    void startAndSettle()
    {
        frames(40);
        // A failed ASSERT in a helper returns only from the helper; the calling test carries on.
        ASSERT_TRUE(game->isPlaying());
    }
    int count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }

    GamePlay* game = nullptr;
};

TEST(GameManagerTest, cameraRatioFollowsTheScreenAspect)
{
    struct Case {
        float w, h, ratio, size;
    };
    // Only the proportions matter: 540 x 960 gives the same result as 1080 x 1920. A 1080 x 2400
    // screen is 2400 / 1920 = 1.25 times as tall for its width, so the size grows from 9.6 to 12
    // and the visible width stays the same.
    const Case cases[] = {{1080, 1920, 1.0f, 9.6f}, {1080, 2400, 1.25f, 12.0f}, {540, 960, 1.0f, 9.6f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        EXPECT_NEAR(GameManager::CamRatioFor(c.w, c.h), c.ratio, 1e-5f);
        EXPECT_NEAR(GameManager::CamRatioFor(c.w, c.h) * 9.6f, c.size, 1e-4f);
    }
}

TEST_F(GameFlowTest, aFreshRunStartsAtLevelZeroAndWritesNothing)
{
    boot();
    EXPECT_EQ(game->userData().currentLevelId, 0);
    game->OpenHomeUI(false);
    game->PlayCurrentLevel();
    startAndSettle();
    EXPECT_EQ(game->playingLevelId(), 0);
    EXPECT_EQ(game->playingLevel()->gameObject().name, "Level0");
    // Starting and playing a level must not create a save by itself.
    EXPECT_FALSE(SaveLoadSystem::HasKey("user_data"));
}

TEST_F(GameFlowTest, theFadeCallsBackOnceAtFullCoverAndThenHides)
{
    boot();
    ChangeSceneEffect* fade = GameManager::instance()->changeSceneEffect.get();
    int calls = 0, frameOfCall = -1;
    fade->Play(0.3f, 0.3f, [&] {
        ++calls;
        frameOfCall = static_cast<int>(Time::frameCount());
    });
    EXPECT_TRUE(fade->gameObject().activeSelf());
    frames(60);
    EXPECT_EQ(calls, 1);
    // 0.3 s at 60 frames a second is 18 frames. The absolute frame count can be used because boot
    // runs no frames before Play.
    EXPECT_NEAR(frameOfCall, 18, 1) << "about 0.3 s after Play";
    EXPECT_FALSE(fade->gameObject().activeSelf());
}

TEST_F(GameFlowTest, aFadeStartedInsideAnotherFadesCallbackStillCallsBack)
{
    boot();
    ChangeSceneEffect* fade = GameManager::instance()->changeSceneEffect.get();
    int inner = 0, doubleTap = 0;
    // The outer callback starts another fade while its own is still at full cover, and the next
    // line calls Play again before any frame has run. None of these calls may cancel a callback
    // that is still owed, and each must run exactly once.
    fade->Play(0.5f, 0.3f, [&] { fade->Play(0.3f, 0.3f, [&] { ++inner; }); });
    fade->Play(0.3f, 0.3f, [&] { ++doubleTap; });
    // Two seconds leave time for the fades one after another.
    frames(120);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(doubleTap, 1);
    EXPECT_FALSE(fade->gameObject().activeSelf());
}

TEST_F(GameFlowTest, winningTheCurrentLevelSavesTheNextAndAReplayedWinDoesNot)
{
    boot();
    game->PlayCurrentLevel();
    startAndSettle();
    game->Victory();
    game->Victory();  // a second report of the same end is ignored
    EXPECT_EQ(count("screen:victory"), 1);
    EXPECT_TRUE(game->victoryUI->wasCurrentLevel());
    // Winning level 0 while it is the current level moves progress to 1, both in memory and in the
    // save read back below.
    EXPECT_EQ(game->userData().currentLevelId, 1);
    auto saved = SaveLoadSystem::Load("user_data");
    ASSERT_TRUE(saved.userData);
    EXPECT_EQ(saved.userData->currentLevelId, 1);

    // Level 0 is now older than the current level 1, so winning it again must neither advance
    // progress nor count as a win of the current level.
    game->Retry();  // replay the level just won
    startAndSettle();
    EXPECT_EQ(game->playingLevelId(), 0);
    game->Victory();
    EXPECT_FALSE(game->victoryUI->wasCurrentLevel());
    EXPECT_EQ(game->userData().currentLevelId, 1);
}

TEST_F(GameFlowTest, losingOpensTheLoseScreenAfterOneSecondAndSkipsTheNextOffer)
{
    boot();
    game->PlayCurrentLevel();
    startAndSettle();
    game->Lose();
    game->Victory();  // too late: the level has ended
    EXPECT_TRUE(game->ignoreOffer);
    // 55 frames are about 0.92 s and ten more make 1.08 s, so the two checks bracket the
    // one-second delay.
    frames(55);
    EXPECT_EQ(count("screen:lose"), 0);
    frames(10);
    EXPECT_EQ(count("screen:lose"), 1);
    EXPECT_EQ(count("screen:victory"), 0);
    EXPECT_EQ(game->userData().currentLevelId, 0) << "nothing is saved at a loss";
}

TEST_F(GameFlowTest, skippingAnOlderLevelStartsTheCurrentOneWithoutAdvancing)
{
    boot();
    // Progress is set by hand so that level 0 counts as an older level when it is played.
    game->userData().currentLevelId = 2;
    game->play(0);
    startAndSettle();
    game->Skip();
    startAndSettle();
    EXPECT_EQ(game->playingLevelId(), 2);
    EXPECT_EQ(game->userData().currentLevelId, 2);
    // Level 2 is both current and last, so skipping it moves progress to 3, one past the end.
    // There is no level to build, and the closing screen takes its place.
    game->Skip();  // now the current one: advance and show the end of the levels
    frames(5);
    EXPECT_EQ(game->userData().currentLevelId, 3);
    EXPECT_EQ(count("screen:all_levels_done"), 1);
    EXPECT_TRUE(game->prepareUpdateUI->activeSelf());
    EXPECT_EQ(game->playingLevel(), nullptr);
}

TEST_F(GameFlowTest, restartingFromTheBeginningAfterTheLastLevel)
{
    boot();
    game->userData().currentLevelId = 3;
    game->PlayCurrentLevel();
    // With no level left the screen opens at once, without waiting for a frame.
    EXPECT_TRUE(game->prepareUpdateUI->activeSelf());
    game->ReplayFromBegin();
    startAndSettle();
    EXPECT_FALSE(game->prepareUpdateUI->activeSelf());
    EXPECT_EQ(game->playingLevelId(), 0);
    // Starting over also resets the save, so progress is back at 0 after a restart of the game.
    EXPECT_EQ(SaveLoadSystem::Load("user_data").userData->currentLevelId, 0);
}

TEST_F(GameFlowTest, hintRestartsOnlyALevelThatWasCut)
{
    boot();
    game->PlayCurrentLevel();
    startAndSettle();
    // Held from before the first hint, so both comparisons are against the level the player
    // started with.
    Ref<Level> first(game->playingLevel());
    game->Hint();
    frames(40);
    EXPECT_EQ(first.get(), game->playingLevel()) << "no cut yet: the same level stays";
    game->playingLevel()->Cut();
    game->Hint();
    // The restart goes through the fade, so play stops at once and resumes only after the frames
    // below.
    EXPECT_FALSE(game->isPlaying());
    frames(40);
    EXPECT_TRUE(game->isPlaying());
    EXPECT_NE(first.get(), game->playingLevel());
}

TEST_F(GameFlowTest, theFightCloudAndTheHintGoWithTheLevelTheyWereShownIn)
{
    boot();
    GameObject* cloud = game->fightSkeleton.get();
    ASSERT_NE(cloud, nullptr);
    ASSERT_NE(game->hintRope.get(), nullptr);
    GameObject& hint = game->hintRope->gameObject();
    // Lost by a fight under the hint, then home and play again; and lost by a fight, then straight on to the next.
    game->PlayCurrentLevel();
    startAndSettle();
    // Switched on directly, so this test does not depend on when Hint shows the rope.
    hint.SetActive(true);
    game->Fight({1, -6});
    EXPECT_TRUE(cloud->activeSelf());
    game->Lose();
    game->OpenHomeUI(true);
    // Checked with no frame in between: going home has to hide both immediately.
    EXPECT_FALSE(cloud->activeSelf()) << "no fight cloud over the home screen";
    EXPECT_FALSE(hint.activeSelf()) << "no hint line of a level that is gone, seen under the next start's fade";
    game->OpenHomeUI(false);
    game->PlayCurrentLevel();
    startAndSettle();
    EXPECT_FALSE(cloud->activeSelf()) << "no fight cloud in the next level";
    game->Fight({1, -6});
    EXPECT_TRUE(cloud->activeSelf()) << "a new fight shows it again";
    game->Lose();
    // The lost level is the current one, so this moves straight on to the next without passing the
    // home screen.
    game->Skip();
    startAndSettle();
    EXPECT_FALSE(cloud->activeSelf());
}

TEST_F(GameFlowTest, aPanelOverTheHomeScreenLeftForInTheMiddleOfALevelHoldsNothing)
{
    boot();
    game->PlayCurrentLevel();
    startAndSettle();
    // The level is left while still in play, so holding must depend on whether the home screen is
    // open and not only on a level having been started.
    game->OpenHomeUI(true);
    game->HoldLevel(true);  // the settings open over the home screen
    EXPECT_EQ(Time::timeScale(), 1.0f) << "no level to hold: the home screen's music and motion go on";
    game->HoldLevel(false);
    game->OpenHomeUI(false);
    game->PlayCurrentLevel();
    startAndSettle();
    game->HoldLevel(true);
    // Holding stops time through the global time scale, so it has to be released again for
    // anything timed to continue.
    EXPECT_EQ(Time::timeScale(), 0.0f) << "a level in play stands still under the panel";
    game->HoldLevel(false);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(GameFlowTest, aSecondManagerGivesWayToTheFirst)
{
    boot();
    GameManager* first = GameManager::instance();
    Template::FromJson({{"name", "Another"}, {"components", {{{"type", "GameManager"}}}}}, "m2.json")->Instantiate();
    // The count below is taken after a frame, once the second manager has had the chance to start
    // and remove itself.
    frames(1);
    EXPECT_EQ(GameManager::instance(), first);
    int managers = 0;
    for (auto* b : Engine::Get().behaviours())
        if (dynamic_cast<GameManager*>(b)) ++managers;
    EXPECT_EQ(managers, 1);
}
}  // namespace
