/*
 * Checks the notice that tells the player their progress was lost: it shows once, on the home
 * screen, for a few seconds of visible time. The fixture sets the flag on a GameManager and builds
 * a home screen around the notice; the tests then open, cover or close that screen, step frames,
 * and read isShowing, the alpha and the logged events.
 */
#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "game/flow/GameManager.h"
#include "game/ui/presentation/SaveNotice.h"
#include "tests/support/GameFixture.h"

using nlohmann::json;

namespace {
class SaveNoticeTest : public GameFixture {
protected:
    // A manager whose start did or did not lose the progress, and a home screen holding the notice.
    void begin(bool progressLost)
    {
        make({{"name", "GameManager"}, {"components", {{{"type", "GameManager"}}}}}, "manager.json");
        GameManager::instance()->progressLost = progressLost;
        // Starts inactive, so each test picks the moment the home screen opens, after the flag and
        // any covering panel are in place.
        home = make({{"name", "Home"},
                     {"active", false},
                     {"components", json::array({{{"type", "Canvas"}}})},
                     {"children", json::array({{{"template", "templates/ui/save_notice.json"}}})}});
        notice = home->transform().GetChild(0).gameObject().GetComponent<SaveNotice>();
        ASSERT_TRUE(notice);
    }
    float alpha() const { return notice->GetComponent<CanvasGroup>()->alpha; }
    GameObject* home = nullptr;
    SaveNotice* notice = nullptr;
};

TEST_F(SaveNoticeTest, aLostSaveIsToldOnceOnTheHomeScreenForAFewSeconds)
{
    begin(true);
    home->SetActive(true);
    frames(30);
    EXPECT_TRUE(notice->isShowing());
    EXPECT_GT(alpha(), 0.9f);
    EXPECT_EQ(named("notice").size(), 1u);
    frames(60 * 7);
    EXPECT_FALSE(notice->isShowing());
    EXPECT_EQ(alpha(), 0) << "gone by itself";
    // Back on the home screen after a level: nothing more to say.
    home->SetActive(false);
    home->SetActive(true);
    frames(30);
    EXPECT_FALSE(notice->isShowing());
    EXPECT_EQ(alpha(), 0);
}

TEST_F(SaveNoticeTest, itWaitsForWhatLiesOverTheHomeScreenAndCountsOnlyWhileItCanBeSeen)
{
    begin(true);
    // A launch advert, say, over the home screen as it opens.
    GameObject* advert = make({{"name", "Advert"}, {"components", json::array({{{"type", "OverlayPanel"}}})}});
    home->SetActive(true);
    frames(60 * 8);
    EXPECT_EQ(alpha(), 0) << "not shown under the advert";
    advert->SetActive(false);
    frames(30);
    EXPECT_GT(alpha(), 0.9f);
    advert->SetActive(true);
    frames(60 * 8);
    advert->SetActive(false);
    // Half a second was seen before the advert came back, so about 3.5 seconds have counted by
    // now; the four that follow bring it to 7.5, past the notice's time.
    frames(60 * 3);
    EXPECT_TRUE(notice->isShowing()) << "the seconds under the advert did not count";
    frames(60 * 4);
    EXPECT_FALSE(notice->isShowing());
}

TEST_F(SaveNoticeTest, leavingTheHomeScreenHidesItAndAGoodSaveShowsNone)
{
    begin(true);
    home->SetActive(true);
    frames(30);
    home->SetActive(false);
    EXPECT_EQ(alpha(), 0);
    // Runs the fixture's cycle by hand, so the second half starts with a new manager and an empty
    // event list. The framework's own teardown then ends the second round.
    TearDown();
    events.clear();
    SetUp();
    begin(false);
    home->SetActive(true);
    frames(30);
    EXPECT_FALSE(notice->isShowing());
    EXPECT_EQ(alpha(), 0);
    EXPECT_TRUE(named("notice").empty());
}
}  // namespace
