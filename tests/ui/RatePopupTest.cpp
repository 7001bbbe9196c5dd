/*
 * Drives the rating popup through the loaded game scene on a fixed clock, and checks when it is
 * offered, what the chosen stars lead to, and how it shares the screen with a running level or
 * another panel. The fixture installs the clock and a recording URL opener before loadScene finds
 * the popup through its RateOnVictory wiring; win and offeredAt then play victories and tell which
 * one raised it. Results are read from the stored Prefs, the logged events and the active state of
 * the objects.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/rope/Rope.h"
#include "game/services/IAReviewManager.h"
#include "game/services/RateGame.h"
#include "game/services/TimeManager.h"
#include "game/services/sdk/UrlOpener.h"
#include "game/ui/presentation/ClosePanel.h"
#include "game/ui/rate/RatePrompt.h"
#include "tests/support/GameSceneFixture.h"

namespace {
using QUOX::RateGame;
using QUOX::TimeManager;

// Counted in days from 1 January 2023. The popup stores the same count as text, so "699" is
// yesterday and "705" lies ahead of the clock.
constexpr int kPopupToday = 700;

// The shipped game scene with the review manager the boot scene keeps, on a fixed day.
class RatePopupTest : public GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        TimeManager::SetClock([] {
            using namespace std::chrono;
            // The hours are added to a local date, giving 15:00 on day 700, nine hours short of
            // day 701.
            return local_seconds{local_days{year{2023} / January / 1} + days{kPopupToday} + hours{15}};
        });
        // Keeps the address instead of opening it, and reports success to the caller.
        UrlOpener::SetOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        make({{"name", "IAReviewManager"}, {"components", {{{"type", "IAReviewManager"}}}}}, "review.json");
    }
    void TearDown() override
    {
        // The opener holds a pointer to this fixture, so it must be cleared before the fixture
        // goes; left in place, it would write to a destroyed vector.
        UrlOpener::SetOpener(nullptr);
        TimeManager::SetClock(nullptr);
        GameSceneTest::TearDown();
    }
    void loadScene()
    {
        load();
        auto* wiring = FindObjectOfType<RateOnVictory>();
        ASSERT_TRUE(wiring && wiring->rateGame);
        // Borrowed from the scene just loaded, so the looped tests call loadScene again after each
        // freshRun.
        rate = wiring->rateGame.get();
    }
    bool popupOpen() const { return rate->gameObject().activeSelf(); }
    // A finished victory panel logs one of these events, so a rise in the count tells win that the
    // panel is done.
    int victoryPanels() const { return static_cast<int>(named("victory_options").size()); }
    // A won level, played until its panel is finished and waits for the player.
    void win()
    {
        // Earlier wins of the same run have left their events in the list, so only the difference
        // counts.
        const int before = victoryPanels();
        game->victoryUI->Close();  // as the next button does
        game->IgnoreOffer(true);
        startLevel(0);
        game->Victory();
        // Stepping single frames stops the wait on the frame where the panel finishes, and the cap
        // of 600 turns a panel that never does into a failure instead of a hang.
        for (int i = 0; i < 600 && victoryPanels() == before; ++i) frames(1);
        ASSERT_GT(victoryPanels(), before) << "the victory panel never finished";
        frames(1);
    }
    // The win (1-based) that brought the popup up, or 0 when `wins` victories did not.
    int offeredAt(int wins)
    {
        // Stops at the first win that raises the popup and leaves it open for the caller to
        // inspect.
        for (int w = 1; w <= wins; ++w) {
            win();
            if (popupOpen()) return w;
        }
        return 0;
    }
    std::string lastScreen() const
    {
        auto screens = named("screen");
        // Gives an empty string when no screen has been logged yet.
        return screens.empty() ? "" : screens.back().value("screen", "");
    }
    RateGame* rate = nullptr;
    std::vector<std::string> opened;
};

TEST_F(RatePopupTest, offeredOverTheEighthVictoryPanelOfARunAtMostOnceADay)
{
    struct Case {
        const char* what;
        const char* lastCheck;  // stored day of the last offer; null: never offered
        bool rated;
        int offeredAt;
    };
    // The "rated" row stores day 600, long past, so it is the earlier rating and not the date that
    // holds the offer back.
    const Case cases[] = {
        {"a fresh install", nullptr, false, 8},
        {"offered yesterday", "699", false, 8},
        {"offered today already", "700", false, 0},
        {"a clock set back", "705", false, 0},
        {"rated below four stars before", "600", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRun();
        if (c.lastCheck) Prefs::SetString("last_check_rate", c.lastCheck);
        if (c.rated) Prefs::SetInt("rate_game", 1);
        loadScene();
        // Nine wins are one more than the eight needed, so 0 means the offer was withheld and not
        // just late.
        EXPECT_EQ(offeredAt(9), c.offeredAt);
        if (!c.offeredAt) continue;
        // The offer itself stores the day, before the player has answered.
        EXPECT_EQ(Prefs::GetString("last_check_rate"), std::to_string(kPopupToday));
        EXPECT_EQ(lastScreen(), "rate");
        EXPECT_EQ(named("rate_offered").size(), 1u);
        EXPECT_TRUE(EventSystem::FindTapTarget("Star1")) << "the stars are covered";
        // Declined, it does not come back the same day however many more wins follow.
        frames(40);
        tap("NotNow");
        frames(30);
        ASSERT_FALSE(popupOpen());
        EXPECT_EQ(lastScreen(), "victory");
        // Eight more wins are as many as brought the first offer, yet none comes, because today is
        // now stored.
        EXPECT_EQ(offeredAt(8), 0);
        EXPECT_EQ(Prefs::GetInt("rate_game", 0), 0) << "declining is no rating";
    }
}

TEST_F(RatePopupTest, theChosenStarsDecideBetweenTheStorePageAndAThankYou)
{
    struct Case {
        std::vector<const char*> taps;  // the stars the player taps, in order
        bool thanks;
        int storedRated;
    };
    const Case cases[] = {
        {{"Star1"}, true, 1},
        {{"Star3"}, true, 1},
        {{"Star5", "Star2"}, true, 1},  // the last choice counts
        {{"Star4"}, false, 0},          // the preset four, chosen again
        {{"Star2", "Star5"}, false, 0},
    };
    const std::string storePage = "https://play.google.com/store/apps/details?id=com.quox.plimzo";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps.back());
        freshRun();
        opened.clear();
        loadScene();
        // Lowers the threshold from eight wins to one, so the popup comes with the first victory.
        rate->maxPlayCount = 1;
        ASSERT_EQ(offeredAt(1), 1);
        frames(40);
        Button* rateButton = rate->rateBtn.get();
        // The preset stars do not count as a choice: the button stays off, and a tap on it does
        // nothing, until a star is tapped.
        EXPECT_FALSE(rateButton->interactable) << "nothing chosen yet";
        tap("RateButton");
        EXPECT_TRUE(popupOpen()) << "confirmed before a choice";
        for (const char* star : c.taps) tap(star);
        // The fifth character of the name is the digit, so "Star2" gives '2' - '0' = 2.
        const int chosen = c.taps.back()[4] - '0';
        // Stars fill from the left: with 2 chosen, toggles 0 and 1 are on and 2 to 4 are off.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(rate->toggles[i]->isOn(), i < chosen) << "star " << i + 1;
        EXPECT_TRUE(rateButton->interactable);
        tap("RateButton");
        frames(5);
        ASSERT_EQ(named("rate").size(), 1u);
        EXPECT_EQ(named("rate")[0].at("stars"), chosen);
        EXPECT_EQ(Prefs::GetInt("rate_game", 0), c.storedRated);
        // Comparing the whole list also catches a store page opened twice.
        EXPECT_EQ(opened, c.thanks ? std::vector<std::string>{} : std::vector<std::string>{storePage});
        EXPECT_EQ(named("review").size(), c.thanks ? 0u : 1u) << "only a happy player is sent to the store";
        // A low rating keeps the popup open for its thanks panel, while a high one has closed it
        // by now.
        EXPECT_EQ(popupOpen(), c.thanks);
        if (c.thanks) {
            EXPECT_TRUE(rate->thanksPanel->activeSelf());
            EXPECT_FALSE(rate->ratePanel->activeSelf());
            frames(40);
            tap("OkButton");
            frames(30);
            EXPECT_FALSE(popupOpen());
        }
        EXPECT_EQ(lastScreen(), "victory");
        EXPECT_TRUE(EventSystem::FindTapTarget("NextButton")) << "the victory panel is left covered";
        EXPECT_FALSE(game->isLevelHeld());
    }
}

TEST_F(RatePopupTest, thePopupHoldsALevelInPlayUntilItCloses)
{
    loadScene();
    startLevel(0);
    game->playingLevel()->ropes.at(0)->Cut();
    frames(5);
    rate->maxPlayCount = 1;
    // Called directly, without a victory, so the popup opens over a level still in play.
    rate->CheckRate();
    ASSERT_TRUE(popupOpen());
    EXPECT_TRUE(game->isLevelHeld());
    const double gameTime = Time::timeAsDouble();
    frames(60);
    // The comparison is exact on purpose: game time must not move at all during the sixty frames.
    EXPECT_EQ(Time::timeAsDouble(), gameTime) << "the level ran under the popup";
    tap("NotNow");
    frames(30);
    EXPECT_FALSE(popupOpen());
    EXPECT_GT(Time::timeAsDouble(), gameTime);
    EXPECT_EQ(lastScreen(), "game");
}

TEST_F(RatePopupTest, aPanelOverTheFinishedVictoryGoesFirst)
{
    loadScene();
    // With a threshold of two the first win passes without an offer, and the second is the one
    // that brings it.
    rate->maxPlayCount = 2;
    win();
    // Settings opened while the second panel is still filling in.
    game->victoryUI->Close();
    game->IgnoreOffer(true);
    startLevel(0);
    game->Victory();
    frames(30);
    EventSystem::FindByName("SettingsButton")->GetComponent<OpenPanelBtn>()->Open();
    // One event came from win, so a count of 2 means the second panel has finished beneath the
    // settings.
    for (int i = 0; i < 600 && victoryPanels() < 2; ++i) frames(1);
    frames(30);
    EXPECT_FALSE(popupOpen()) << "offered under the settings";
    tap("SettingsPanel/Card/CloseButton");
    // The offer is put off, not dropped, and has up to sixty frames to appear once nothing covers
    // the victory panel.
    for (int i = 0; i < 60 && !popupOpen(); ++i) frames(1);
    EXPECT_TRUE(popupOpen()) << "not offered once the settings closed";
    EXPECT_EQ(lastScreen(), "rate");
}
}  // namespace
