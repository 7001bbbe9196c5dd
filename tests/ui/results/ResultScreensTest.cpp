/*
 * Checks what follows a victory: the timing of the panel and its buttons, the bar that counts wins
 * towards a skin set, and the claim that opens when the bar is full. A mission is a pair of set id
 * and points, held in the progress and written to "user_data". A win that earns a point fills a
 * tenth, and at ten points the claim must be settled before the buttons appear. The tests shape
 * the progress after loading, since the bar decides from it what to show.
 */
#include <gtest/gtest.h>

#include "game/ui/results/ClaimSkin.h"
#include "game/ui/results/LoseUI.h"
#include "game/ui/results/SkinProcessUI.h"
#include "game/ui/results/VictoryUI.h"
#include "game/ui/results/WinParticles.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/flow/SaveLoadSystem.h"
#include "tests/support/GameSceneFixture.h"

using nlohmann::json;

namespace {
TEST_F(GameSceneTest, theVictoryButtonsWaitForTheLaterOfTheBarAndThreeQuartersOfASecondOfConfetti)
{
    struct Case {
        int level;
        bool allOwned;
        const char* logged;  // the event the panel's moment brings
        double buttonsAfterPanel;
    };
    // The later of two waits decides. With a bar, 0.8 seconds of pause and a tenth filled at 0.3
    // per second make about 1.13, longer than the confetti's 0.85; without a bar the 0.85 stands
    // alone.
    const Case cases[] = {
        {0, false, "analytics", 0.8 + 0.1 / 0.3},  // the first win: the bar fills one tenth after its pause
        {0, true, "analytics", 0.1 + 0.75},        // nothing to earn: the confetti alone holds them back
        {3, false, "ad_request", 0.8 + 0.1 / 0.3},
    };
    for (const auto& c : cases) {
        // The flag adds 0 or 1, so the rows read 0, 1 and 30 in a failure message.
        SCOPED_TRACE(c.level * 10 + c.allOwned);
        freshRun();
        load();
        // Makes the level about to be played the current one, so this counts as a first win and
        // not as a replay, which earns no point.
        progress().currentLevelId = c.level;
        if (c.allOwned) ownAllBut({});
        startLevel(c.level);
        events.clear();
        game->Victory();
        const double won = timeOf("screen", "screen", "victory");
        ASSERT_GE(won, 0);
        EXPECT_TRUE(game->victoryUI->vObject->activeSelf()) << "the mark shows at once";
        EXPECT_FALSE(game->victoryUI->panel->activeSelf());
        // About 0.92 seconds, just short of the panel's moment.
        frames(55);
        EXPECT_FALSE(game->victoryUI->panel->activeSelf()) << "a second of the mark first";

        // Measures from the time of the logged event, so the frames already stepped do not distort
        // the result.
        const double panel = until(c.logged);
        ASSERT_GE(panel, 0);
        EXPECT_NEAR(panel - won, 1.0, 0.02);
        auto logged = named(c.logged);
        ASSERT_EQ(logged.size(), 1u);
        const std::string placement = "Victory_" + std::to_string(c.level);
        // One kind of event keeps its text under "name" and the other under "placement", so the
        // fallback reads either; level 3 expects "Victory_3".
        EXPECT_EQ(logged[0].value("name", logged[0].value("placement", "")), placement);
        EXPECT_FALSE(game->victoryUI->vObject->activeSelf());
        EXPECT_TRUE(game->victoryUI->panel->activeSelf());
        EXPECT_EQ(bar()->gameObject().activeSelf(), !c.allOwned);
        EXPECT_EQ(shown("AllSetsNote"), c.allOwned) << "with nothing left to earn a note stands in the bar's place";
        EXPECT_FALSE(shown("NextButton")) << "the buttons wait";

        const double buttons = until("victory_options");
        ASSERT_GE(buttons, 0);
        EXPECT_NEAR(buttons - panel, c.buttonsAfterPanel, 0.05);
        EXPECT_TRUE(shown("NextButton") && shown("VictoryReplay") && shown("VictoryHome"));
        EXPECT_GT(game->victoryUI->winPS->particleCount(), 0) << "confetti is flying";
        bool winSound = false;
        // Other sounds may play as well, so one match among them is enough.
        for (auto& e : named("sfx")) winSound = winSound || e.value("clip", "") == "win";
        EXPECT_TRUE(winSound);
    }
}

TEST_F(GameSceneTest, theFirstWinDrawsAMissionAmongUnownedSetsAndFillsATenth)
{
    load();
    // Bought before the win, so the draw has to pass over set 2.
    progress().BuySkinSet(2);
    startLevel(0);
    game->Victory();
    ASSERT_GE(until("victory_options"), 0);
    ASSERT_TRUE(mission());
    const int target = (*mission())[0];
    EXPECT_NE(target, 0);
    EXPECT_NE(target, 2) << "owned sets are not drawn";
    EXPECT_GT(target, 0);
    EXPECT_EQ((*mission())[1], 1);
    EXPECT_EQ(percent()->text, "10%");
    EXPECT_NEAR(bar()->slider->value(), 0.1f, 1e-5f);
    // Reads the save back, so a mission held only in memory would fail here.
    auto saved = SaveLoadSystem::Load("user_data");
    ASSERT_TRUE(saved.userData && saved.userData->endGameSkinSetData);
    EXPECT_EQ(*saved.userData->endGameSkinSetData, (std::vector<int>{target, 1}));
    auto progressEvents = named("skin_progress");
    ASSERT_FALSE(progressEvents.empty());
    EXPECT_EQ(progressEvents.back().at("set"), target);
    EXPECT_EQ(progressEvents.back().at("points"), 1);
}

TEST_F(GameSceneTest, theTenthWinOpensTheClaimAndDecliningGrantsNothingButDrawsANewMission)
{
    load();
    // Plays up to the win that fills the bar for set 3, which leaves the claim open.
    ClaimSkin* claim = winIntoClaim(3);
    ASSERT_TRUE(claim->isOpen());
    EXPECT_EQ(percent()->text, "100%");
    EXPECT_EQ(claim->placement, "EndGameSkin_3");
    EXPECT_EQ(claim->skinSetId, 3);
    EXPECT_TRUE(claim->loseItBtn->activeSelf() && claim->rewardIcon->activeSelf());
    EXPECT_TRUE(game->ignoreOffer) << "no offer right after a claim";
    // Two seconds are longer than the 1.13 an ordinary win needs, so it is the claim that holds
    // the buttons back.
    frames(120);
    EXPECT_FALSE(shown("NextButton")) << "the buttons wait for the claim";

    claim->_ignoreIt();
    ASSERT_GE(until("victory_options"), 0);
    EXPECT_FALSE(claim->isOpen());
    EXPECT_FALSE(progress().boughtSkinSetIds.Contains(3));
    frames(60);
    EXPECT_EQ(percent()->text, "0%") << "the bar empties";
    ASSERT_TRUE(mission());
    // Set 3 is still unowned after declining, yet the new mission goes to another set.
    EXPECT_NE((*mission())[0], 3);
    EXPECT_EQ((*mission())[1], 0);
    EXPECT_EQ(*SaveLoadSystem::Load("user_data").userData->endGameSkinSetData, *mission());
}

TEST_F(GameSceneTest, aClaimGrantsAndWearsTheSetAndAReplayedWinAfterItDoesNotClaimAgain)
{
    load();
    ClaimSkin* claim = winIntoClaim(3);
    ASSERT_TRUE(claim->isOpen());
    // No frames are stepped after this call, so the advert request, the grant and the change of
    // set all have to happen within it.
    claim->_claim();
    EXPECT_EQ(timeOf("ad_request", "placement", "EndGameSkin_3") >= 0, true);
    EXPECT_TRUE(progress().boughtSkinSetIds.Contains(3));
    EXPECT_EQ(progress().currentSkinSetId, 3);
    EXPECT_FALSE(claim->isOpen());
    ASSERT_GE(until("victory_options"), 0);
    frames(90);
    // A copy, so that the mission after the replay can be compared with it.
    const std::vector<int> next = *mission();
    EXPECT_NE(next[0], 3);
    EXPECT_EQ(next[1], 0);

    // Replaying the level just won: no point, and the bar has nothing left to claim.
    game->victoryUI->Close();
    startLevel(0);
    events.clear();
    game->Victory();
    ASSERT_GE(until("victory_options"), 0);
    // Allows two and a half more seconds, in which a late claim would show itself.
    frames(150);
    EXPECT_FALSE(claim->isOpen());
    EXPECT_EQ(*mission(), next);
    EXPECT_TRUE(named("skin_progress").empty());
}

TEST_F(GameSceneTest, theFirstShowOfARunFollowsWhatTheSaveHolds)
{
    struct Case {
        int savedSet, savedPoints;
        bool boughtMeanwhile;
        bool expectSameSet;
        int expectPoints;
        const char* expectText;
    };
    // Points are those after the win: an ordinary mission goes from 2 to 3, while a replaced one
    // starts at 0 and takes this win's point.
    const Case cases[] = {
        {4, 2, false, true, 3, "30%"},   // an ordinary mission goes on
        {4, 4, true, false, 1, "10%"},   // the target was bought in the shop: a new one gets the point
        {4, 10, false, false, 1, "10%"}, // saved full after a claim: replaced without a claim
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.savedPoints);
        freshRun();
        load();
        setMission(c.savedSet, c.savedPoints);
        if (c.boughtMeanwhile) progress().BuySkinSet(c.savedSet);
        startLevel(0);
        game->Victory();
        ASSERT_GE(until("victory_options"), 0);
        frames(30);
        EXPECT_FALSE(game->claimSkinUI->isOpen());
        // Compares two yes-or-no answers: whether the target is still the saved set, and whether
        // it should be.
        EXPECT_EQ((*mission())[0] == c.savedSet, c.expectSameSet);
        EXPECT_NE((*mission())[0], 0);
        EXPECT_EQ((*mission())[1], c.expectPoints);
        EXPECT_EQ(percent()->text, c.expectText);
    }
}

TEST_F(GameSceneTest, withEverySetOwnedTheBarHidesAndReleasesTheScreenAtOnce)
{
    load();
    // The empty list leaves nothing out, so every set is owned.
    ownAllBut({});
    VictoryUI* victory = game->victoryUI.get();
    // Set by hand first, so that finding it false afterwards shows the call to Show has cleared
    // it.
    victory->w8 = true;
    bar()->gameObject().SetActive(true);
    // Called directly, with no victory and no frames stepped, so the bar must hide itself and
    // release the screen within the call.
    bar()->Show(victory, true);
    EXPECT_FALSE(victory->w8);
    EXPECT_FALSE(bar()->gameObject().activeSelf());
    EXPECT_FALSE(mission()) << "an exhausted mission is not saved";
    EXPECT_TRUE(named("skin_progress").empty());
}
}  // namespace
