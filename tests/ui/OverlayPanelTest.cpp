/*
 * Opens and closes panels over screens such as home, a running level and the lose screen, mostly
 * by tapping buttons by name and stepping frames. The first two tests compare game time before and
 * after a stretch of frames, to show that a level stands still under a panel and runs on once it
 * closes. The other two follow the logged "screen" events and the tap targets: closing a panel
 * must log the screen it uncovers, and a shop opened from the banner must not be covered. Table
 * cases are kept apart by calling freshRun() and then load() for each.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/routine/Time.h"
#include "game/rope/Rope.h"
#include "game/targets/Human.h"
#include "game/ui/presentation/ClosePanel.h"
#include "game/ui/results/LoseUI.h"
#include "game/ui/results/ShopUI.h"
#include "game/ui/results/SkinOfferUI.h"
#include "game/services/sdk/HouseAdScreen.h"
#include "tests/support/GameSceneFixture.h"

namespace {
class OverlayTest : public GameSceneTest {
protected:
    // The last "screen" event logged.
    std::string lastScreen() const
    {
        // With no such event yet, or one that lacks the field, the result is an empty string,
        // which matches none of the expected names.
        auto screens = named("screen");
        return screens.empty() ? "" : screens.back().value("screen", "");
    }
    bool settingsOpen() const { return shown("SettingsPanel"); }
    // Closing takes some frames, so this polls for up to 120 and stops as soon as the panel is
    // gone. A failed ASSERT in here returns from the helper alone; the calling test carries on.
    void closeSettings()
    {
        frames(30);  // the card has popped in
        tap("SettingsPanel/Card/CloseButton");
        for (int i = 0; i < 120 && settingsOpen(); ++i) frames(1);
        ASSERT_FALSE(settingsOpen());
    }
};

TEST_F(OverlayTest, settingsOverALevelHoldItStillUntilTheyClose)
{
    load();
    startLevel(0);
    Human* friendly = game->playingLevel()->humans.at(0).get();
    // With its rope cut the figure is in motion, so a level that kept running behind the settings
    // would show up as a changed position.
    game->playingLevel()->ropes.at(0)->Cut();
    frames(5);  // falling
    tap("GameSettingsButton");
    ASSERT_TRUE(settingsOpen());
    EXPECT_EQ(lastScreen(), "settings");
    // Both values are taken with the panel already open and compared exactly: not even one step of
    // the level may slip through.
    const Vec2 at = friendly->transform().position();
    const double gameTime = Time::timeAsDouble();
    frames(120);
    EXPECT_EQ(friendly->transform().position(), at) << "the level moved behind the settings";
    EXPECT_EQ(Time::timeAsDouble(), gameTime);
    EXPECT_TRUE(game->isPlaying());

    closeSettings();
    EXPECT_EQ(lastScreen(), "game");
    frames(10);
    EXPECT_LT(friendly->transform().position().y, at.y) << "the fall goes on once the settings close";
    EXPECT_GT(Time::timeAsDouble(), gameTime);
}

TEST_F(OverlayTest, aLevelStartingUnderAPanelStandsStillUntilItCloses)
{
    struct Case {
        const char* what;
        std::function<void()> openOverLevel;  // ends with a level started and the panel over it
        std::function<void()> close;
    };
    const Case cases[] = {
        {"the skin offer shown as a level starts",
         [this] {
             // One start need not bring the offer, so up to three are tried, stopping at the first
             // that does.
             for (int i = 0; i < 3 && !game->skinOfferUI->isOpen(); ++i) startLevel(0);
             ASSERT_TRUE(game->skinOfferUI->isOpen());
         },
         [this] { tap("OfferPanel/Close"); }},
        {"the shop left open while the next level starts",
         [this] {
             // The shop is opened before the level starts, so the level must begin held rather
             // than be stopped later.
             game->shopUI->_open();
             startLevel(0);
             ASSERT_TRUE(game->shopUI->isOpen());
         },
         [this] { tap("ShopClose"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRun();
        load();
        c.openOverLevel();
        // Read only after the panel is up, so time that passed while the level was starting does
        // not count.
        const double gameTime = Time::timeAsDouble();
        frames(60);
        EXPECT_EQ(Time::timeAsDouble(), gameTime) << "the level ran under the panel";
        c.close();
        frames(60);
        EXPECT_GT(Time::timeAsDouble(), gameTime) << "the level goes on once the panel closes";
        EXPECT_EQ(lastScreen(), "game");
    }
}

TEST_F(OverlayTest, theBannersGetItOverTheSettingsOpensTheShopInSight)
{
    load();
    make({{"name", "Adverts"}, {"children", {{{"template", "templates/ui/house_adverts.json"}}}}}, "adverts.json");
    frames(1);
    auto* adverts = FindObjectOfType<QUOX::HouseAdScreen>();
    ASSERT_TRUE(adverts);
    adverts->ShowBanner(false, 0, nullptr);
    startLevel(0);
    tap("GameSettingsButton");
    ASSERT_TRUE(settingsOpen());
    frames(30);
    tap("AdBannerAction");
    EXPECT_TRUE(game->shopUI->isOpen());
    // The banner's action has to close the settings as well as open the shop; the shop being open
    // is not enough if something lies over it.
    EXPECT_FALSE(settingsOpen()) << "the settings panel would hide the shop";
    EXPECT_EQ(lastScreen(), "shop");
    EXPECT_TRUE(EventSystem::FindTapTarget("ShopClose")) << "the shop's close button is covered";

    // Over an offer the shop is drawn on top, and closing it shows the offer again.
    tap("ShopClose");
    for (int i = 0; i < 3 && !game->skinOfferUI->isOpen(); ++i) startLevel(0);
    ASSERT_TRUE(game->skinOfferUI->isOpen());
    tap("AdBannerAction");
    ASSERT_TRUE(game->shopUI->isOpen());
    EXPECT_TRUE(EventSystem::FindTapTarget("ShopClose")) << "the offer covers the shop";
    tap("ShopClose");
    // The offer was never closed, only covered, so it is the screen to name again.
    EXPECT_EQ(lastScreen(), "offer");

    // The no-video notice, drawn over every scene, goes too.
    GameObject* over = make({{"name", "Over"},
                             {"components", {{{"type", "RectTransform"}}, {{"type", "Canvas"}, {"sortingOrder", 100}}}},
                             {"children", {{{"template", "templates/ui/no_ads_notice.json"}, {"active", false}}}}},
                            "notice.json");
    // The notice is built inactive, so the check below proves that NoAdsAvailable() turned it on.
    // Its canvas has sorting order 100, and the shop can be reached only if the banner's tap
    // switches the notice off.
    GameObject* notice = &over->transform().GetChild(0).gameObject();
    GameManager::instance()->noAds2ShowUI = notice;
    GameManager::instance()->NoAdsAvailable();
    ASSERT_TRUE(notice->activeSelf());
    tap("AdBannerAction");
    EXPECT_FALSE(notice->activeSelf());
    EXPECT_TRUE(EventSystem::FindTapTarget("ShopClose")) << "the notice covers the shop";
    // The landing is set through a static function, so it is cleared here to keep it from carrying
    // over into later tests.
    QUOX::HouseAdScreen::SetLanding(nullptr);
}

TEST_F(OverlayTest, closingAnOverlayNamesTheScreenUnderIt)
{
    // The event expected at the end is the one for the screen that `under` brought up, or that the
    // overlay step itself reached, as with the claim.
    struct Case {
        const char* what;
        std::function<void()> under;  // brings up the screen under the overlay
        std::function<void()> overlayAndClose;
        const char* expected;
    };
    auto settings = [this] {
        // Home and the level have separate gear buttons, so the one on the active screen is
        // tapped.
        tap(game->homeUI->activeSelf() ? "SettingsButton" : "GameSettingsButton");
        ASSERT_TRUE(settingsOpen());
        closeSettings();
    };
    auto home = [] {};
    auto level = [this] { startLevel(0); };
    const Case cases[] = {
        {"settings over home", home, settings, "home"},
        {"settings over a level", level, settings, "game"},
        {"the shop over home", home,
         [this] {
             tap("ShopButton");
             ASSERT_TRUE(game->shopUI->isOpen());
             tap("ShopClose");
             ASSERT_FALSE(game->shopUI->isOpen());
         },
         "home"},
        {"an offer declined", level,
         [this] {
             // `level` has already started the level once, so this allows up to three further
             // starts.
             for (int i = 0; i < 3 && !game->skinOfferUI->isOpen(); ++i) startLevel(0);
             ASSERT_TRUE(game->skinOfferUI->isOpen());
             EXPECT_EQ(lastScreen(), "offer");
             tap("OfferPanel/Close");
             ASSERT_FALSE(game->skinOfferUI->isOpen());
         },
         "game"},
        {"a claim declined", [] {},
         [this] {
             // Winning into the claim brings up its own screen, which is why this case has nothing
             // to do in `under`.
             ClaimSkin* claim = winIntoClaim(1);
             ASSERT_TRUE(claim->isOpen());
             claim->_ignoreIt();
         },
         "victory"},
        {"settings over the lose screen", [this] {
             startLevel(0);
             game->Lose();
             frames(90);
             ASSERT_TRUE(game->loseUI->isShowing());
         },
         [this] {
             // The lose panel has no gear of its own; the game screen's opens the same panel.
             EventSystem::FindByName("SettingsButton")->GetComponent<OpenPanelBtn>()->Open();
             ASSERT_TRUE(settingsOpen());
             closeSettings();
         },
         "lose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRun();
        load();
        c.under();
        c.overlayAndClose();
        // Opening the settings logs "settings", so for those cases the name read here must have
        // been logged by the close and cannot be left over from before.
        EXPECT_EQ(lastScreen(), c.expected);
    }
}
}  // namespace
