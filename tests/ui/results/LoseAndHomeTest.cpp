/*
 * Brings the game scene to its lose, victory and all-levels-done panels, and checks what they
 * offer, how they lead home, and how captions and progress follow the level id. The tests set the
 * progress, start a level or tap a button, then step frames past the panel's delay or the fade
 * before they look. Level ids count from zero, so an id equal to the number of level prefabs means
 * that no level is left.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/results/LoseUI.h"
#include "tests/support/GameSceneFixture.h"

namespace {
TEST_F(GameSceneTest, theLoseScreenOffersSkipForTheCurrentLevelAndNextForAnOlderOne)
{
    struct Case {
        int current, played;
        bool skipInteractable, nextShown;
        const char* advert;  // requested a second after the loss, or ""
    };
    // The advert's name carries the level played, not the current one: current 4 with played 3
    // asks for "Lose_3".
    const Case cases[] = {
        {0, 0, true, false, ""},
        {2, 0, false, true, ""},
        {4, 3, false, true, "Lose_3"},
        {3, 3, true, false, "Lose_3"},
    };
    for (const auto& c : cases) {
        // Names the row by two digits in a failure message: current 4 and played 3 give 43.
        SCOPED_TRACE(c.current * 10 + c.played);
        freshRun();
        load();
        progress().currentLevelId = c.current;
        startLevel(c.played);
        // Drops what loading and starting the level logged, so the checks below see the loss
        // alone.
        events.clear();
        game->Lose();
        LoseUI* lose = game->loseUI.get();
        EXPECT_TRUE(lose->xObject->activeSelf());
        EXPECT_FALSE(lose->panel->activeSelf());
        // Fifty frames end short of the panel's one-second delay, and the fifteen after them pass
        // it.
        frames(50);
        EXPECT_TRUE(named("ad_request").empty());
        frames(15);
        EXPECT_TRUE(lose->panel->activeSelf()) << "the panel after its second";
        EXPECT_FALSE(lose->xObject->activeSelf());
        EXPECT_EQ(lose->skipBtn->interactable, c.skipInteractable);
        EXPECT_EQ(shown("LoseNext"), c.nextShown);
        ASSERT_TRUE(lose->homeBtn && lose->nextBtn);
        const float homeX = lose->homeBtn->gameObject().GetComponent<RectTransform>()->anchoredPosition.x;
        const float nextX = lose->nextBtn->gameObject().GetComponent<RectTransform>()->anchoredPosition.x;
        // The pair mirrors around 0: with the next button at x, home stands at -x.
        EXPECT_EQ(homeX, c.nextShown ? -nextX : 0) << "home centred alone, the pair centred together";
        const auto adverts = named("ad_request");
        if (*c.advert) {
            ASSERT_EQ(adverts.size(), 1u);
            EXPECT_EQ(adverts[0].at("placement"), c.advert);
        } else {
            EXPECT_TRUE(adverts.empty());
        }
        EXPECT_TRUE(named("analytics").empty()) << "a loss logs nothing below the threshold";
    }
}

TEST_F(GameSceneTest, everyWayHomeClosesEveryResultPanel)
{
    struct Case {
        const char* screen;
        const char* homeButton;
    };
    const Case cases[] = {{"victory", "VictoryHome"}, {"lose", "LoseHome"}, {"all_levels_done", "AllDoneHome"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        freshRun();
        load();
        const std::string screen = c.screen;
        if (screen == "all_levels_done") {
            // This id is one past the last level, so the play button leads straight to the
            // all-done panel.
            progress().currentLevelId = static_cast<int>(game->levelPrefabs.size());
            tap("PlayButton");
        } else {
            tap("PlayButton");
            frames(40);
            ASSERT_TRUE(game->isPlaying());
            if (screen == "victory") game->Victory();
            else game->Lose();
            // The result is not checked, because the wait serves the victory row and the lose row
            // alike.
            until("victory_options", 200);
            frames(10);
        }
        ASSERT_TRUE(shown(c.homeButton));
        tap(c.homeButton);
        frames(5);
        EXPECT_TRUE(shown("PlayButton")) << "nothing covers the home screen";
        // Each row checks all three panels, not just the one it opened, so a home button that
        // leaves another one up is caught.
        EXPECT_FALSE(game->victoryUI->panel->activeSelf());
        EXPECT_FALSE(game->loseUI->panel->activeSelf());
        EXPECT_FALSE(game->prepareUpdateUI->activeSelf());
        EXPECT_FALSE(shown("NextButton"));
        EXPECT_EQ(game->playingLevel(), nullptr);
    }
}

TEST_F(GameSceneTest, theCaptionsNameTheLevelCountingFromOne)
{
    load();
    game->OpenHomeUI(false);
    // The id changes while the home screen is closed, and the caption is read after it opens
    // again; id 4 reads "Level 5".
    progress().currentLevelId = 4;
    game->OpenHomeUI(true);
    Text* home = EventSystem::FindByName("HomeLevel/Label")->GetComponent<Text>();
    EXPECT_EQ(home->text, "Level 5") << "the home screen names the saved level";
    game->OpenHomeUI(false);
    progress().currentLevelId = static_cast<int>(game->levelPrefabs.size());
    game->OpenHomeUI(true);
    EXPECT_EQ(home->text, "All done!") << "no level past the last to name";
    game->OpenHomeUI(false);
    startLevel(0);
    EXPECT_EQ(EventSystem::FindByName("GameLevel/Label")->GetComponent<Text>()->text, "Level 1");
    // Started straight from another level, without going home, so the caption has to follow the
    // new level.
    startLevel(2);
    EXPECT_EQ(EventSystem::FindByName("GameLevel/Label")->GetComponent<Text>()->text, "Level 3");
    game->Lose();
    // The lose panel appears after a second, and seventy frames are past that.
    frames(70);
    EXPECT_EQ(EventSystem::FindByName("LoseLevel/Label")->GetComponent<Text>()->text, "Level 3");
}

TEST_F(GameSceneTest, playAgainAfterTheLastLevelResetsProgressOnlyBehindTheFade)
{
    load();
    const int levels = static_cast<int>(game->levelPrefabs.size());
    progress().currentLevelId = levels;
    tap("PlayButton");
    ASSERT_TRUE(game->prepareUpdateUI->activeSelf());
    EXPECT_TRUE(EventSystem::FindByName("AllLevelsDone/Ground")) << "the level's ground under the panel";
    tap("RestartAllButton");
    // A time of 0 or more means that the event was logged.
    EXPECT_GE(timeOf("ad_request", "placement", "ReplayFromBeginning"), 0) << "paid with a rewarded advert";
    EXPECT_EQ(progress().currentLevelId, levels) << "not at the press";
    // The reset falls between 20 and 40 frames after the press. Earlier, the player would still
    // see the old panel while the progress behind it changed.
    frames(20);
    EXPECT_EQ(progress().currentLevelId, levels) << "not before the screen is covered";
    frames(20);
    EXPECT_EQ(progress().currentLevelId, 0);
    EXPECT_FALSE(game->prepareUpdateUI->activeSelf());
    frames(40);
    // The first level starts without another tap.
    EXPECT_TRUE(game->isPlaying());
    EXPECT_EQ(game->playingLevelId(), 0);
}
}  // namespace
