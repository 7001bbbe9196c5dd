/*
 * Drives the app-open advert controller through a bridge on a simulated clock and checks when
 * adverts are requested, held, shown, replaced and retried. Most tests install a fake SDK, whose
 * loads wait until the test answers them and whose adverts raise no events of their own, so the
 * test plays the part of the network. The last test uses the house network instead and goes
 * through the real card and its close button. SDKs have to be installed before the bridge starts,
 * and frames have to be stepped before posted work takes effect.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "game/services/BridgeController.h"
#include "game/services/GA_AOAController.h"
#include "game/services/GameConfig.h"
#include "game/services/ISManager.h"
#include "game/services/sdk/AdSdk.h"
#include "game/services/sdk/AppOpenSdk.h"
#include "game/services/sdk/HouseAdNetwork.h"
#include "game/services/sdk/HouseAdScreen.h"
#include "game/services/sdk/HouseAppOpenNetwork.h"
#include "game/services/sdk/MainThread.h"
#include "tests/support/BridgeDoc.h"
#include "tests/support/GameFixture.h"

using nlohmann::json;
using namespace QUOX;

namespace {
// An app-open SDK the test answers by hand; it records the loads and shows asked of it.
class FakeAppOpenSdk : public IAppOpenSdk {
public:
    // Show only counts the call. A test that needs the controller to believe the advert is on
    // screen, dismissed or failed must raise the matching event itself.
    struct Ad : AppOpenAd {
        int shows = 0;
        bool destroyed = false;
        void Show() override { ++shows; }
        void Destroy() override { destroyed = true; }
    };
    struct Load {
        std::string unit;
        // Clock time at the request, which lets a test measure the gap between retries.
        float time;
        LoadDone done;
    };
    std::vector<Load> loads;
    int initializations = 0;

    void Initialize(std::function<void(const InitializationStatus&)> done) override
    {
        ++initializations;
        // Completion is posted rather than called here, so nothing that depends on it happens
        // until a later frame is stepped.
        MainThread::Post([done] { done({}); });
    }
    void Load(const std::string& unit, ScreenOrientation, const AdRequest&, LoadDone done) override
    {
        loads.push_back({unit, Time::time(), std::move(done)});
    }
    // Answers the latest load; the advert, or null for a failure.
    std::shared_ptr<Ad> answer(bool filled)
    {
        // The callback is moved out before it is called because it may request another load at
        // once, and that push can reallocate the vector under a reference. It also means each load
        // can be answered only once, and there must be at least one.
        LoadDone done = std::move(loads.back().done);
        if (!filled) {
            const AdError error{"no fill"};
            done(nullptr, &error);
            return nullptr;
        }
        auto ad = std::make_shared<Ad>();
        done(ad, nullptr);
        // The test shares ownership, so it can still read shows and destroyed after the controller
        // has let the advert go.
        return ad;
    }
};

// The bridge over the house advert network and its screens, with app-open adverts from a
// hand-answered SDK; the clock steps half a second a frame, which keeps it exact in binary.
class AppOpenAdsTest : public GameFixture {
protected:
    // Not owned: the fake belongs to AppOpenSdk, so this pointer is good only until another SDK is
    // set active. It stays null in a test that skips launch.
    FakeAppOpenSdk* sdk = nullptr;
    BridgeController* bridge = nullptr;
    GA_AOAController* aoa = nullptr;

    // Starts the game as launch number earlierLaunches + 1 and leaves the first load pending. The
    // assertions here end only this helper, not the calling test.
    void launch(int earlierLaunches)
    {
        auto fake = std::make_unique<FakeAppOpenSdk>();
        sdk = fake.get();
        AppOpenSdk::SetActive(std::move(fake));
        AdSdk::SetActive(std::make_unique<HouseAdNetwork>());
        GA_AOAController::setAppPlayCount(earlierLaunches);
        json doc = bridgeDoc(json::array({{{"template", "templates/ui/house_adverts.json"}},
                                          {{"name", "AOA"}, {"components", {{{"type", "GA_AOAController"}, {"id", "aoa"}}}}}}));
        // The bridge is the first component of the document; "#aoa" points its field at the
        // controller declared with that id.
        doc["components"][0]["aOAController"] = "#aoa";
        bridge = make(doc, "bridge.json")->GetComponent<BridgeController>();
        aoa = bridge->aOAController.get();
        ASSERT_TRUE(aoa);
        bridge->Init();
        step();  // the SDK's start completes on the next frame and the first load goes out
        ASSERT_EQ(sdk->initializations, 1);
    }
    void TearDown() override
    {
        // The fixture is torn down while both SDKs are still installed; the static state that
        // would carry over into the next test is cleared afterwards.
        GameFixture::TearDown();
        AppOpenSdk::SetActive(nullptr);
        AdSdk::SetActive(nullptr);
        MainThread::Clear();
        AppStateEventNotifier::Reset();
    }
    static void step(int n = 1)
    {
        for (int i = 0; i < n; ++i) Engine::Get().Tick(0.5f);
    }
    // Stops on the first frame at or after t, and does nothing if the clock is already there. With
    // half-second frames, 9.5 and 10 are hit exactly.
    static void untilTime(float t)
    {
        while (Time::time() < t) step();
    }
    // Background has to come first, since a foreground notice counts only as a change from the
    // background.
    static void backAndForth()
    {
        AppStateEventNotifier::Notify(AppState::Background);
        AppStateEventNotifier::Notify(AppState::Foreground);
    }
};

TEST_F(AppOpenAdsTest, theLaunchAdvertNeedsMoreLaunchesThanTheDelayAndAnAdvertBeforeTenSeconds)
{
    struct Case {
        const char* name;
        int earlierLaunches;
        int aoaDelay;  // -1: the default
        float loadedAt;
        bool shownAtLaunch;
    };
    // The launch number must exceed the delay. The default acts as 1: launch 1 fails and launch 2
    // passes. A delay of 0 lets launch 1 through, while launch 3 against a delay of 3 is held
    // back. Ten seconds exactly is already too late.
    const Case cases[] = {
        {"first online launch", 0, -1, 1, false},
        {"second online launch", 1, -1, 1, true},
        {"second launch, advert at 9.5 s", 1, -1, 9.5f, true},
        {"second launch, advert at 10 s", 1, -1, 10, false},
        {"first launch with the delay 0 from remote config", 0, 0, 1, true},
        {"the delay raised to 3 remotely", 2, 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each case tears that down and starts
        // afresh; the framework's own TearDown closes the last case.
        TearDown();
        SetUp();
        if (c.aoaDelay >= 0) GameConfig::setAOADelay(c.aoaDelay);
        launch(c.earlierLaunches);
        EXPECT_EQ(GA_AOAController::appPlayCount(), c.earlierLaunches + 1);
        untilTime(c.loadedAt);
        // However long the answer takes, the pending load is not repeated.
        ASSERT_EQ(sdk->loads.size(), 1u);
        EXPECT_EQ(sdk->loads[0].unit, GA_AOAController::adUnitIds[0]);
        auto ad = sdk->answer(true);
        EXPECT_EQ(ad->shows, c.shownAtLaunch ? 1 : 0);
        if (!c.shownAtLaunch) {
            // Held for the next return to the foreground.
            EXPECT_TRUE(aoa->IsAppOpenAdAvailable());
            backAndForth();
            EXPECT_EQ(ad->shows, 1);
        }
    }
}

TEST_F(AppOpenAdsTest, failingUnitsAreTriedInTurnThenAgainAfterEightQuietSeconds)
{
    launch(0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const float roundStart = Time::time();
        for (std::size_t unit = 0; unit < 3; ++unit) {
            // Each failure triggers the next request inside the callback, without a frame in
            // between. Round 0 sees 1, 2 and 3 loads, and round 1 sees 4, 5 and 6.
            ASSERT_EQ(sdk->loads.size(), 1 + 3 * round + unit);
            EXPECT_EQ(sdk->loads.back().unit, GA_AOAController::adUnitIds[unit]);
            EXPECT_EQ(sdk->loads.back().time, roundStart) << "back to back";
            sdk->answer(false);
        }
        const std::size_t tried = sdk->loads.size();
        // Fifteen frames make 7.5 seconds, still quiet; the sixteenth reaches 8 and sends the
        // retry, which is the first load of the next round.
        step(15);
        EXPECT_EQ(sdk->loads.size(), tried) << "quiet for eight seconds";
        step(1);
        ASSERT_EQ(sdk->loads.size(), tried + 1);
        EXPECT_FLOAT_EQ(sdk->loads.back().time - roundStart, 8);
    }
    // The seventh load, on the first unit, fails and moves on to the second, which fills.
    sdk->answer(false);
    sdk->answer(true);
    EXPECT_EQ(sdk->loads.back().unit, GA_AOAController::adUnitIds[1]);
    EXPECT_TRUE(aoa->IsAppOpenAdAvailable());
    aoa->RequestAndLoadAppOpenAd();
    EXPECT_EQ(sdk->loads.back().unit, GA_AOAController::adUnitIds[0]) << "a load that succeeds starts again at the first unit";
}

TEST_F(AppOpenAdsTest, returningToTheForegroundShowsTheAdvertUnlessAnotherIsOnScreen)
{
    // A first launch does not pass the default delay, so the advert is held and not shown when it
    // arrives.
    launch(0);
    auto ad = sdk->answer(true);
    step(3);  // the house network's rewarded video has loaded
    ASSERT_TRUE(bridge->CheckRewardAd());

    bridge->ShowRewardedAds(nullptr, "hint");
    ASSERT_TRUE(bridge->isManager->IsShowingAd());
    backAndForth();
    EXPECT_EQ(ad->shows, 0) << "a rewarded advert is on screen";

    step(8);  // its countdown, then the close button
    GameObject* close = EventSystem::FindByName("AdCloseButton");
    ASSERT_TRUE(close);
    close->GetComponent<Button>()->onClick.Invoke();
    step(2);
    ASSERT_FALSE(bridge->isManager->IsShowingAd());

    AppStateEventNotifier::Notify(AppState::Foreground);
    EXPECT_EQ(ad->shows, 0) << "already in front: no change, no advert";
    backAndForth();
    EXPECT_EQ(ad->shows, 1);
    // The fake's Show raises nothing, so the controller learns that the advert is up only from
    // this event.
    ad->OnAdFullScreenContentOpened.Raise();
    EXPECT_TRUE(aoa->isShowing());
    backAndForth();
    EXPECT_EQ(ad->shows, 1) << "one app-open advert at a time";

    const std::size_t loadsBefore = sdk->loads.size();
    ad->OnAdFullScreenContentClosed.Raise();
    EXPECT_FALSE(aoa->isShowing());
    EXPECT_TRUE(ad->destroyed);
    ASSERT_EQ(sdk->loads.size(), loadsBefore + 1) << "a dismissed advert is replaced at once";
    EXPECT_EQ(sdk->loads.back().unit, GA_AOAController::adUnitIds[0]);
    auto next = sdk->answer(true);
    EXPECT_EQ(next->shows, 0) << "the launch decision is taken once a run";

    // Fails without ever having opened; the controller still has to destroy the advert and request
    // another.
    next->OnAdFullScreenContentFailed.Raise(AdError{"gone"});
    EXPECT_FALSE(aoa->isShowing());
    EXPECT_TRUE(next->destroyed);
    EXPECT_EQ(sdk->loads.size(), loadsBefore + 2) << "a failed show loads a fresh advert";
}

// The desktop's own app-open advert: the house card, marked as an advert, closable after its
// countdown; closing it loads the next one.
TEST_F(AppOpenAdsTest, theHouseAppOpenAdvertIsACardThatClosesAndIsReplaced)
{
    AdSdk::SetActive(std::make_unique<HouseAdNetwork>());
    AppOpenSdk::SetActive(std::make_unique<HouseAppOpenNetwork>());
    // One earlier launch makes this the second, enough to pass the default delay. launch is not
    // used because it would install the fake.
    GA_AOAController::setAppPlayCount(1);
    json doc = bridgeDoc(json::array({{{"template", "templates/ui/house_adverts.json"}},
                                      {{"name", "AOA"}, {"components", {{{"type", "GA_AOAController"}, {"id", "aoa"}}}}}}));
    doc["components"][0]["aOAController"] = "#aoa";
    bridge = make(doc, "bridge.json")->GetComponent<BridgeController>();
    aoa = bridge->aOAController.get();
    bridge->Init();
    // Two seconds, enough for the start and the load, and well inside the ten-second limit.
    step(4);
    auto* screen = FindObjectOfType<HouseAdScreen>();
    ASSERT_TRUE(screen->isCardShowing()) << "a returning player's launch advert";
    EXPECT_TRUE(aoa->isShowing());
    EXPECT_EQ(named("ad_shown").back().at("kind"), "app_open");
    EXPECT_EQ(EventSystem::FindByName("AdCloseButton"), nullptr) << "closable only after its countdown";
    step(8);
    GameObject* close = EventSystem::FindByName("AdCloseButton");
    ASSERT_TRUE(close);
    close->GetComponent<Button>()->onClick.Invoke();
    step(1);
    EXPECT_FALSE(screen->isCardShowing());
    EXPECT_FALSE(aoa->isShowing());
    EXPECT_FALSE(aoa->IsAppOpenAdAvailable()) << "the next one is loading";
    // The replacement takes time to load here, unlike with the fake, so availability returns only
    // after more frames.
    step(3);
    EXPECT_TRUE(aoa->IsAppOpenAdAvailable());
    backAndForth();
    step(1);
    EXPECT_TRUE(screen->isCardShowing()) << "and shows on the next return to the foreground";
}

}  // namespace
