/*
 * Runs the advert bridge over the house network with the real advert screens, from loading through
 * the countdown and clicks to the caller's callback and the recorded events. start() installs the
 * network, builds the manager and the bridge, and steps past the first loads; a test then asks the
 * bridge for adverts, finds their buttons by name and checks counters and events. Fill, failure
 * and countdown settings, the offline case, screen layout and the panel shown before interstitials
 * are covered too. Network, reachability and landing callback are global, so they have to be put
 * back after use.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/GameManager.h"
#include "game/services/BridgeController.h"
#include "game/services/ISManager.h"
#include "game/services/PreInterUI.h"
#include "game/services/sdk/AdSdk.h"
#include "game/services/sdk/HouseAdNetwork.h"
#include "game/services/sdk/HouseAdScreen.h"
#include "game/services/sdk/MainThread.h"
#include "game/services/sdk/Reachability.h"
#include "tests/support/BridgeDoc.h"
#include "tests/support/GameFixture.h"

using nlohmann::json;
using namespace QUOX;

namespace {
// The bridge and its units over the house network, drawing on the shipped advert screens.
class HouseAdNetworkTest : public GameFixture {
protected:
    // Set by start() and null before it. The scene owns the objects, so these pointers must not be
    // used after TearDown.
    BridgeController* bridge = nullptr;
    HouseAdScreen* screen = nullptr;
    GameObject* notice = nullptr;

    // The network has to be active before the bridge is built and initialised. The manager's
    // notice starts hidden, so finding it active later means that the bridge asked for it.
    void start(HouseAdSettings settings)
    {
        AdSdk::SetActive(std::make_unique<HouseAdNetwork>(settings));
        notice = make({{"name", "GameManager"}, {"components", {{{"type", "GameManager"}, {"noAds2ShowUI", "#n"}}}},
                       {"children", {{{"name", "Notice"}, {"id", "n"}, {"active", false}}}}},
                      "manager.json")
                     ->GetComponent<GameManager>()
                     ->noAds2ShowUI.get();
        bridge = make(bridgeDoc(json::array({{{"template", "templates/ui/house_adverts.json"}}})), "bridge.json")
                     ->GetComponent<BridgeController>();
        screen = FindObjectOfType<HouseAdScreen>();
        ASSERT_TRUE(screen);
        bridge->Init();
        frames(70);  // past the one-second loads
    }
    // Reachability is restored here as well as in the offline test, so a test that stops early
    // does not leave the following ones offline.
    void TearDown() override
    {
        GameFixture::TearDown();
        AdSdk::SetActive(nullptr);
        MainThread::Clear();
        Reachability::SetForcedOffline(false);
    }
    // The close button can be found only once the countdown has ended, so its presence answers
    // whether the card may be closed.
    bool closable() const { return EventSystem::FindByName("AdCloseButton") != nullptr; }
    void close()
    {
        GameObject* button = EventSystem::FindByName("AdCloseButton");
        ASSERT_TRUE(button);
        button->GetComponent<Button>()->onClick.Invoke();
        // Lets the close and the callbacks it sets off run before the caller checks anything.
        frames(2);
    }
    // Frames until `done` holds; the game seconds that took, or -1.
    static float secondsUntil(const std::function<bool()>& done)
    {
        const float from = Time::time();
        // Gives up after 600 frames, 10 game seconds. The condition is tested before the first
        // step, so one that already holds gives 0, and the -1 of a timeout fails the EXPECT_NEAR
        // checks made on the result.
        for (int i = 0; i < 600; ++i) {
            if (done()) return Time::time() - from;
            frames(1);
        }
        return -1;
    }
};

TEST_F(HouseAdNetworkTest, aRewardedHouseAdvertPaysOnlyOnceItsCountdownHasRun)
{
    start({});
    ASSERT_TRUE(bridge->CheckRewardAd()) << "loaded after a second";
    int rewarded = 0;
    bridge->ShowRewardedAds([&rewarded] { ++rewarded; }, "hint");
    // Checked without stepping a frame: the card goes up inside the call.
    EXPECT_TRUE(screen->isCardShowing());
    EXPECT_FALSE(closable()) << "no way out before the countdown ends";
    // The reward is paid when the countdown ends, with the card still up. Closing it must not pay
    // again, which the count of 1 after close() confirms.
    const float took = secondsUntil([&rewarded] { return rewarded > 0; });
    EXPECT_NEAR(took, 3.0f, 0.05f);
    EXPECT_TRUE(closable());
    ASSERT_EQ(named("ad_shown").size(), 2u);  // the banner, then this one
    EXPECT_EQ(named("ad_shown")[1].at("network"), "house");
    EXPECT_GT(named("ad_shown")[1].at("revenue").get<double>(), 0);
    close();
    EXPECT_FALSE(screen->isCardShowing());
    EXPECT_EQ(rewarded, 1);
    EXPECT_NEAR(bridge->lastShowAdTime(), Time::time(), 0.05f) << "the time gate restarts when it closes";
    // Loading the next advert starts at the close and takes a second, so none is ready yet; the 70
    // frames below, about 1.17 s, cover it.
    EXPECT_FALSE(bridge->CheckRewardAd());
    frames(70);
    EXPECT_TRUE(bridge->CheckRewardAd()) << "the next one loads after the close";
}

TEST_F(HouseAdNetworkTest, tappingTheBannersGetItCountsTheClickAndOpensWhereTheAdvertLeads)
{
    int landed = 0;
    // The callback holds a reference to a local, and TearDown does not clear it, so the test has
    // to reset it before it ends.
    HouseAdScreen::SetLanding([&landed] { ++landed; });
    start({});
    GameObject* action = EventSystem::FindTapTarget("AdBannerAction");
    ASSERT_TRUE(action) << "the banner shows once loaded";
    // Kept as a position, since the same spot is tapped again once the banner is hidden and its
    // button can no longer take the tap.
    const auto at = EventSystem::ScreenCenterOf(*action);
    ASSERT_TRUE(at);
    // Press and release need frames between them to be seen as two steps. The extra three give the
    // button time to shrink below its full scale.
    Input::FeedPointer(*at, true);
    frames(1);
    frames(3);
    EXPECT_LT(action->GetComponent<RectTransform>()->pressScale, 1) << "no press feedback";
    Input::FeedPointer(*at, false);
    frames(2);
    ASSERT_EQ(named("ad_clicked").size(), 1u);
    EXPECT_EQ(named("ad_clicked")[0].at("kind"), "banner");
    EXPECT_EQ(landed, 1);

    // Hidden, the banner takes no taps, and the click it lost is not reported late.
    bridge->ShowBannerAds(false, false);
    frames(2);
    Input::FeedPointer(*at, true);
    frames(1);
    Input::FeedPointer(*at, false);
    frames(2);
    EXPECT_EQ(named("ad_clicked").size(), 1u);
    EXPECT_EQ(landed, 1);
    HouseAdScreen::SetLanding(nullptr);
}

// A tap during the countdown is reported at once but leads on only when the card closes; a tap
// after it closes the card and leads on by itself. Both paths must end with one click event, one
// landing and one callback.
TEST_F(HouseAdNetworkTest, tappingAFullScreenAdvertsGetItReportsOneClickAndLeadsOnOnceItCloses)
{
    struct Case {
        const char* name;
        bool rewarded;
        bool tapAfterCountdown;  // the tap itself closes the card
        const char* event;
    };
    const Case cases[] = {
        {"interstitial, tapped while it runs", false, false, "INTER_AD_CLICKED"},
        {"interstitial, tapped once closable", false, true, "INTER_AD_CLICKED"},
        {"rewarded, tapped while it runs", true, false, "REWARD_AD_CLICKED"},
        {"rewarded, tapped once earned", true, true, "REWARD_AD_CLICKED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Clicks are counted by name over the recorded events, so those of the previous row must
        // not be left in.
        events.clear();
        int landed = 0;
        HouseAdScreen::SetLanding([&landed] { ++landed; });
        start({});
        while (Time::time() < 40) frames(60);  // past the interstitial time gate
        // Counts the caller's callback for both kinds: the reward for a rewarded advert, the
        // continuation for an interstitial.
        int paid = 0;
        if (c.rewarded) bridge->ShowRewardedAds([&paid] { ++paid; }, "hint");
        else bridge->ShowInterAds([&paid] { ++paid; }, "back_home", false);
        frames(2);
        ASSERT_TRUE(screen->isCardShowing());
        if (c.tapAfterCountdown) secondsUntil([this] { return closable(); });
        // Invokes the button directly and looks it up afresh on each tap, so it does not hold a
        // pointer to a card that may have closed.
        auto tapGetIt = [] {
            GameObject* action = EventSystem::FindTapTarget("AdCardAction");
            ASSERT_TRUE(action) << "the card has its call to action";
            action->GetComponent<Button>()->onClick.Invoke();
            frames(2);
        };
        tapGetIt();
        if (!c.tapAfterCountdown) {
            EXPECT_TRUE(screen->isCardShowing()) << "a click does not cut the advert short";
            EXPECT_EQ(landed, 0) << "the shop waits for the advert to end";
            // The second tap on the same card must not add a click; the count of 1 at the end
            // depends on it.
            tapGetIt();
            secondsUntil([this] { return closable(); });
            GameObject* action = EventSystem::FindTapTarget("AdCardAction");
            ASSERT_TRUE(action);
            EXPECT_TRUE(action->GetComponent<Button>()->interactable) << "GET IT leads on once the advert can end";
            close();
        }
        EXPECT_FALSE(screen->isCardShowing());
        EXPECT_EQ(landed, 1);
        EXPECT_EQ(paid, 1) << "clicking costs no reward and keeps the caller's flow";
        int clicks = 0;
        // The comparison adds 1 for a matching name and 0 otherwise.
        for (const auto& e : named("analytics")) clicks += e.at("name") == c.event;
        EXPECT_EQ(clicks, 1);
        HouseAdScreen::SetLanding(nullptr);
    }
}

// Strict comparisons, so rectangles that merely touch do not overlap: one spanning x 0 to 10 and
// one starting at 10 are clear of each other.
bool overlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
// Edges count as inside, so a button flush with its card passes.
bool inside(const Rect& inner, const Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}
// A name that is not found gives an empty rectangle at the origin, which overlap() reports as
// clear of whatever starts at 0 or beyond.
Rect rectOf(const char* name)
{
    GameObject* o = EventSystem::FindByName(name);
    return o ? o->GetComponent<RectTransform>()->screenRect() : Rect{};
}

TEST_F(HouseAdNetworkTest, theEndedCountdownAndTheNoticeButtonStayClearOfTheirNeighbours)
{
    start({});
    bridge->ShowRewardedAds([] {}, "hint");
    // About 3.3 s, past the default three-second countdown, so the ended text and the close button
    // are both on screen when the rectangles are read.
    frames(200);
    ASSERT_TRUE(closable());
    EXPECT_FALSE(overlap(rectOf("AdCountdown"), rectOf("AdCloseButton"))) << "\"Reward earned!\" under the close button";
    for (const char* neighbour : {"AdBody", "AdFooter", "AdRigBad", "AdRigGood"})
        EXPECT_FALSE(overlap(rectOf("AdCardAction"), rectOf(neighbour))) << "GET IT over " << neighbour;
    close();

    // The notice is built on a canvas of its own after the advert has closed, so the check
    // concerns its template's layout alone.
    make({{"name", "Canvas"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Canvas"}}}},
          {"children", {{{"template", "templates/ui/no_ads_notice.json"}}}}},
         "notice.json");
    frames(1);
    // The card is the first child of the notice, and the OK button is measured against it and not
    // against the whole notice.
    GameObject& card = EventSystem::FindByName("NoAdsNotice")->transform().GetChild(0).gameObject();
    EXPECT_TRUE(inside(rectOf("NoAdsOk"), card.GetComponent<RectTransform>()->screenRect()))
        << "the OK button hangs off its card";
}

TEST_F(HouseAdNetworkTest, settingsDecideFillFailureAndTheCountdown)
{
    struct Case {
        const char* name;
        HouseAdSettings settings;
        bool interShown, rewardedShown;
    };
    // From the second value on, the settings are countdown, fill rate and failure rate. So {1, 3,
    // 0, 0} never fills, {1, 3, 1, 1} loads but fails to show, and {0.5, 5, 1, 0} shows with a
    // five-second countdown.
    const Case cases[] = {
        {"unfilled", {1, 3, 0, 0}, false, false},
        {"failing shows", {1, 3, 1, 1}, false, false},
        {"five-second adverts", {0.5f, 5, 1, 0}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        events.clear();
        start(c.settings);
        while (Time::time() < 40) frames(60);  // past the interstitial time gate

        int inter = 0;
        bridge->ShowInterAds([&inter] { ++inter; }, "back_home", false);
        frames(2);
        EXPECT_EQ(screen->isCardShowing(), c.interShown);
        if (c.interShown) {
            // While the card is up the callback has not run; it follows the close.
            EXPECT_EQ(inter, 0);
            EXPECT_NEAR(secondsUntil([this] { return closable(); }), c.settings.countdownSeconds, 0.05f);
            close();
        }
        EXPECT_EQ(inter, 1) << "the interstitial's callback runs once, shown or not";

        int rewarded = 0;
        bridge->ShowRewardedAds([&rewarded] { ++rewarded; }, "skip_level");
        frames(2);
        EXPECT_EQ(screen->isCardShowing(), c.rewardedShown);
        if (c.rewardedShown) {
            secondsUntil([this] { return closable(); });
            close();
        }
        // Unlike the interstitial's callback, which runs even when nothing was shown, the reward
        // needs a card that ran to its end.
        EXPECT_EQ(rewarded, c.rewardedShown ? 1 : 0);
        const bool unfilled = c.settings.fillRate == 0;
        // A show that fails after loading does not bring up the notice; only the unfilled row
        // does.
        EXPECT_EQ(notice->activeSelf(), unfilled) << "nothing loaded: the no-advert notice";
        // Both an empty fill and a failed show leave ad_failed events, so the last row alone
        // expects none.
        EXPECT_EQ(named("ad_failed").empty(), !unfilled && c.settings.failureRate == 0);
    }
}

TEST_F(HouseAdNetworkTest, offlineTheServicesNeverStartAndRewardedRequestsFindNone)
{
    // Set before start(), so the bridge initialises without a network.
    Reachability::SetForcedOffline(true);
    start({});
    EXPECT_TRUE(named("ad_loaded").empty());
    EXPECT_FALSE(bridge->CheckRewardAd());
    bridge->ShowRewardedAds([] { FAIL() << "no reward offline"; }, "hint");
    EXPECT_TRUE(notice->activeSelf());
    Reachability::SetForcedOffline(false);
    // The bridge is not initialised again: it has to notice the network by itself and finish a
    // one-second load within these 70 frames.
    frames(70);
    EXPECT_TRUE(bridge->CheckRewardAd()) << "the services start once the network is back";
}

TEST_F(HouseAdNetworkTest, thePreInterstitialPanelRunsItsCallbackThenClosesASecondLater)
{
    // No advert is involved, so start() is not called.
    GameObject* panel = make({{"name", "PreInter"}, {"components", {{{"type", "PreInterUI"}, {"duration", 0}}}}}, "pre.json");
    int ran = 0;
    panel->GetComponent<PreInterUI>()->Show([&ran] { ++ran; });
    EXPECT_EQ(ran, 1) << "a duration of 0 runs the callback at once";
    EXPECT_TRUE(panel->activeSelf());
    // 58 frames are 0.97 s and the three after them make 1.02 s, so the panel has to close between
    // the two checks, around one second after the callback.
    frames(58);
    EXPECT_TRUE(panel->activeSelf());
    frames(3);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(ran, 1);
}
}  // namespace
