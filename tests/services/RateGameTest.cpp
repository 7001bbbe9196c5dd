/*
 * Tests when the rating popup is offered and what a choice of stars leads to. The popup is built
 * hidden, a fixed clock supplies the day, and CheckRate is called by hand in place of the game's
 * own calls. The outcome is read from the panels, the confirm button and the stored preferences,
 * which carry the last day offered and whether a rating has ended the offers.
 */
#include <gtest/gtest.h>

#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/services/RateGame.h"
#include "game/services/TimeManager.h"
#include "tests/support/GameFixture.h"

namespace {
using namespace std::chrono;
using QUOX::RateGame;
using QUOX::TimeManager;

// Day 0 of the count that is stored as text under last_check_rate. Day 400 is 5 February 2024 and
// is saved as "400".
constexpr local_days kRateDayZero{year{2023} / January / 1};

// The popup as a scene holds it: five stars and the confirm button on the rating panel, and a
// thank-you panel; it starts hidden.
nlohmann::json popupDoc()
{
    nlohmann::json stars = nlohmann::json::array();
    for (int i = 0; i < 5; ++i)
        stars.push_back({{"name", "Star" + std::to_string(i)},
                         {"components", {{{"type", "Toggle"}, {"id", "star" + std::to_string(i)}}}}});
    // The button joins the stars in the same list, so it becomes the sixth child of the rating
    // panel.
    stars.push_back({{"name", "RateBtn"}, {"components", {{{"type", "Button"}, {"id", "btn"}}}}});
    return {{"name", "RatePopup"},
            {"active", false},
            {"components", {{{"type", "RateGame"},
                             {"toggles", {"#star0", "#star1", "#star2", "#star3", "#star4"}},
                             {"ratePanel", "#rate"},
                             {"thanksPanel", "#thanks"},
                             {"rateBtn", "#btn"}}}},
            {"children", {{{"name", "RatePanel"}, {"id", "rate"}, {"children", stars}},
                          {{"name", "ThanksPanel"}, {"id", "thanks"}, {"active", false}}}}};
}

class RateGameTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The clock is fixed before the popup exists, so nothing in it reads the real date.
        setDay(400);
        popup = make(popupDoc());
        rate = popup->GetComponent<RateGame>();
        ASSERT_NE(rate, nullptr);
    }
    void TearDown() override
    {
        TimeManager::SetClock(nullptr);
        GameFixture::TearDown();
    }
    // Ten in the morning keeps the time well away from a change of day. The day is captured by
    // value because the clock function outlives this call.
    static void setDay(int day)
    {
        TimeManager::SetClock([day] { return local_seconds{kRateDayZero + days{day} + 10h}; });
    }
    void checks(int n)
    {
        for (int i = 0; i < n; ++i) rate->CheckRate();
    }
    std::vector<bool> stars() const
    {
        std::vector<bool> on;
        for (const auto& t : rate->toggles) on.push_back(t->isOn());
        return on;
    }
    GameObject* popup = nullptr;
    RateGame* rate = nullptr;
};

TEST_F(RateGameTest, offeredOnTheEighthCheckOnceADayWithFourStarsLit)
{
    // Seven checks leave the popup hidden and the eighth opens it, which also stores the day.
    checks(7);
    EXPECT_FALSE(popup->activeSelf());
    checks(1);
    ASSERT_TRUE(popup->activeSelf());
    EXPECT_EQ(stars(), (std::vector<bool>{true, true, true, true, false}));
    // Four stars are lit as a suggestion, but the player has to tap one before the rating can be
    // confirmed.
    EXPECT_FALSE(rate->rateBtn->interactable);
    EXPECT_EQ(Prefs::GetString("last_check_rate"), "400");
    // Closed the same day, later checks do nothing.
    popup->SetActive(false);
    checks(5);
    EXPECT_FALSE(popup->activeSelf());
}

TEST_F(RateGameTest, aLowRatingEndsTheOffersAndAHighOneOnlyClosesThePopup)
{
    struct Case {
        int star;  // index chosen
        bool thanks;
        bool offeredNextDay;
    };
    // Indexes count from 0, so index 2 is three stars. Up to there the thank-you panel appears and
    // the offers end; index 3 or 4 closes the popup and it is offered again the next day.
    for (const Case c : {Case{2, true, false}, Case{3, false, true}, Case{4, false, true}, Case{0, true, false}}) {
        SCOPED_TRACE(c.star);
        // Clears the stored day and the rating flag of the previous row; either would hold back
        // the offer this row needs.
        Prefs::DeleteAll();
        setDay(400);
        popup->SetActive(false);
        // With a limit of 1 the first check already offers the popup.
        rate->maxPlayCount = 1;
        checks(1);
        ASSERT_TRUE(popup->activeSelf());
        // Flipping the current value makes sure the toggle changes: index 2 is lit beforehand and
        // goes off, index 4 goes on. In both cases the stars up to the tapped one must end up lit.
        rate->toggles[c.star]->setIsOn(!rate->toggles[c.star]->isOn());  // the player's tap
        EXPECT_EQ(rate->ratePoint(), c.star);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(stars()[i], i <= c.star) << "star " << i;
        EXPECT_TRUE(rate->rateBtn->interactable);
        rate->rateBtn->onClick.Invoke();
        EXPECT_EQ(Prefs::GetInt("rate_game"), c.thanks ? 1 : 0);
        EXPECT_EQ(popup->activeSelf(), c.thanks);
        if (c.thanks) {
            EXPECT_TRUE(rate->thanksPanel->activeSelf());
            EXPECT_FALSE(rate->ratePanel->activeSelf());
            popup->SetActive(false);
        }
        // A new day lifts the once-a-day limit, so what keeps the popup away now is the stored
        // rating.
        setDay(401);
        checks(1);
        EXPECT_EQ(popup->activeSelf(), c.offeredNextDay);
    }
}
}  // namespace
