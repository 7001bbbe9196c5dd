/*
 * Checks how the game's units decide about adverts, consent, analytics and fetched pacing values,
 * with test doubles in place of the outside services. The fixture builds a small scene, installs a
 * fake SDK that records each request with its time, and steps the engine clock by hand. A test
 * makes adverts ready, presses a button or calls the bridge, then raises the SDK's events itself
 * and looks at the recorded calls, the reported events and the state of the game. SDK, remote
 * configuration and stored preferences are shared by the whole process, so set-up and tear-down
 * have to bracket every case, including the rows of a table that need a fresh scene.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "engine/ui/Button.h"
#include "game/flow/FlowButtons.h"
#include "game/flow/GameManager.h"
#include "game/flow/SaveLoadSystem.h"
#include "game/services/BridgeController.h"
#include "game/services/FirebaseManager.h"
#include "game/services/GameConfig.h"
#include "game/services/ISManager.h"
#include "game/services/IS_InterAds.h"
#include "game/services/IS_RewardAds.h"
#include "game/services/sdk/AdSdk.h"
#include "game/services/sdk/MainThread.h"
#include "game/services/sdk/RemoteConfig.h"
#include "game/ui/results/LoseUI.h"
#include "tests/support/BridgeDoc.h"
#include "tests/support/GameFixture.h"

using nlohmann::json;
using namespace QUOX;

namespace {
// An SDK the test drives by hand: it records what the units ask of it and raises events on demand.
class FakeAdSdk : public IAdSdk {
public:
    struct Call {
        std::string what;
        // Game clock at the moment of the request, from which the reload tests work out how long a
        // unit waited.
        float time;
    };
    std::vector<Call> calls;
    // Readiness is only what the test last wrote here; a load request does not change it.
    bool interReady = false;
    bool rewardedReady = false;

    void SetConsent(bool consent) override { calls.push_back({consent ? "consent:yes" : "consent:no", Time::time()}); }
    void Init(const std::string&, const std::vector<AdFormat>&) override { calls.push_back({"init", Time::time()}); }
    void LoadInterstitial() override { calls.push_back({"load:interstitial", Time::time()}); }
    bool IsInterstitialReady() const override { return interReady; }
    // Showing only records the request. No event follows until the test raises closed or
    // showFailed, which lets it look at the game while the advert is still up.
    void ShowInterstitial(const std::string& placement) override { calls.push_back({"show:interstitial:" + placement, Time::time()}); }
    bool IsRewardedVideoAvailable() const override { return rewardedReady; }
    void ShowRewardedVideo(const std::string& placement) override { calls.push_back({"show:rewarded:" + placement, Time::time()}); }
    void LoadRewardedVideo() override { calls.push_back({"load:rewarded", Time::time()}); }
    void LoadBanner(BannerSize size, BannerPosition) override
    {
        // The size becomes part of the recorded name, so a reload at another size can be told
        // apart from a repeat of the first.
        calls.push_back({size == BannerSize::MediumRectangle ? "load:mrec" : "load:banner", Time::time()});
    }
    void DisplayBanner() override { calls.push_back({"display:banner", Time::time()}); }
    void HideBanner() override { calls.push_back({"hide:banner", Time::time()}); }

    // Times come back in the order of the calls, so the last one belongs to the latest request.
    std::vector<float> timesOf(const std::string& what) const
    {
        std::vector<float> out;
        for (const auto& c : calls)
            if (c.what == what) out.push_back(c.time);
        return out;
    }
    // Matches the whole text, placement included: show:interstitial:replay is not counted under
    // show:interstitial.
    int count(const std::string& what) const { return static_cast<int>(timesOf(what).size()); }
};

// A game scene with three empty levels, its screens, the manager with its fade and no-advert
// notice, and the advert bridge over a hand-driven SDK.
class AdsTest : public GameFixture {
protected:
    // Plain pointers into objects owned elsewhere. Each SetUp points them at new objects, so one
    // copied before a TearDown must not be used after it.
    FakeAdSdk* sdk = nullptr;
    GamePlay* game = nullptr;
    BridgeController* bridge = nullptr;
    GameObject* notice = nullptr;

    void SetUp() override
    {
        GameFixture::SetUp();
        auto fake = std::make_unique<FakeAdSdk>();
        // The pointer is taken before the move, which leaves fake empty.
        sdk = fake.get();
        // Installed before any scene object is built, so a component that looks for the SDK as it
        // starts finds this one.
        AdSdk::SetActive(std::move(fake));
        // Values beginning with # refer to the id of another entry in the document, here the fade
        // and the notice below. Both start inactive, so a notice seen active later was switched on
        // by the code under test.
        GameObject* manager = make({{"name", "GameManager"},
                                    {"components", {{{"type", "GameManager"}, {"changeSceneEffect", "#fade"},
                                                     {"noAds2ShowUI", "#notice"}}}},
                                    {"children",
                                     {{{"name", "Fade"}, {"active", false},
                                       {"components", {{{"type", "RectTransform"}},
                                                       {{"type", "Image"}, {"id", "img"}, {"color", "#000000"}},
                                                       {{"type", "ChangeSceneEffect"}, {"id", "fade"}, {"image", "#img"}}}}},
                                      {{"name", "Notice"}, {"id", "notice"}, {"active", false}}}}},
                                   "manager.json");
        notice = manager->GetComponent<GameManager>()->noAds2ShowUI.get();
        bridge = make(bridgeDoc(), "bridge.json")
                     ->GetComponent<BridgeController>();
        // Each object is named after its button component, which is the name press() searches for.
        json buttons = json::array();
        for (const char* type : {"ReplayBtn", "HomeBtn", "HintBtn", "SkipBtn", "RestartLevelsBtn"})
            buttons.push_back({{"name", type}, {"components", {{{"type", "RectTransform"}}, {{"type", "Button"}}, {{"type", type}}}}});
        game = make({{"name", "GamePlay"},
                     {"components", {{{"type", "GamePlay"}, {"loseUI", "#lose"}, {"homeUI", "#home"},
                                      {"gameUI", "#gameUI"}, {"prepareUpdateUI", "#done"}}}},
                     {"children",
                      {{{"name", "Home"}, {"id", "home"}, {"active", false}},
                       {{"name", "GameUI"}, {"id", "gameUI"}},
                       {{"name", "Done"}, {"id", "done"}, {"active", false}},
                       {{"name", "Lose"}, {"components", {{{"type", "LoseUI"}, {"id", "lose"}, {"panel", "#lp"}}}},
                        {"children", {{{"name", "LosePanel"}, {"id", "lp"}, {"active", false}}}}},
                       {{"name", "Buttons"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Canvas"}}}},
                        {"children", buttons}}}}},
                    "game.json")
                   ->GetComponent<GamePlay>();
        // Levels 0 to 2 exist, so a current level of 3 means that all are done.
        for (int i = 0; i < 3; ++i)
            game->levelPrefabs.push_back(
                Template::FromJson({{"name", "Level" + std::to_string(i)}, {"components", {{{"type", "Level"}}}}}, "level.json"));
        Engine::Get().Tick(0.5f);  // a step that keeps the clock exact in binary
    }
    // What the base fixture knows nothing about outlives it: the active SDK, calls still queued
    // for the main thread, the adverts-off switch and the remote configuration. Each is reset
    // here, or the next test would begin with it.
    void TearDown() override
    {
        GameFixture::TearDown();
        AdSdk::SetActive(nullptr);
        MainThread::Clear();
        BridgeController::SetAdvertsOff(false);
        RemoteConfig::SetActive(nullptr);
    }

    void press(const std::string& buttonType)
    {
        GameObject* go = EventSystem::FindByName(buttonType);
        ASSERT_NE(go, nullptr) << buttonType;
        // Invokes the click handlers directly, so neither the button's position nor anything drawn
        // over it plays a part.
        go->GetComponent<Button>()->onClick.Invoke();
    }
    // Sets the flag that is polled and raises the event that is listened to. Doing only one would
    // leave the units and the SDK disagreeing about readiness.
    void setRewardedReady(bool ready)
    {
        sdk->rewardedReady = ready;
        sdk->events.rewarded.availabilityChanged.Raise(ready);
    }
    void playLevel(int id)
    {
        game->play(id);
        // The level does not start within the call to play; these frames let the change of scene
        // finish before the state is checked.
        frames(40);
        ASSERT_TRUE(game->isPlaying());
    }
    // Raises a load failure and plays on until the unit loads again; the seconds that took.
    float secondsToReload(const Event<>& loadFailed, const std::string& load)
    {
        // Compares the number of load requests before and after, as the same kind of load may have
        // been recorded earlier in the test.
        const int before = sdk->count(load);
        const float failedAt = Time::time();
        loadFailed.Raise();
        while (sdk->count(load) == before && Time::time() < failedAt + 200) Engine::Get().Tick(0.25f);
        // -1 means that no reload came within 200 s, well above the longest wait expected, 64 s.
        // Otherwise the result is a multiple of the quarter-second step.
        return sdk->count(load) == before ? -1 : sdk->timesOf(load).back() - failedAt;
    }
    // Counts since the last events.clear(), so a test that wants only its own events clears first
    // or compares with an earlier count.
    int analytics(const std::string& name) const
    {
        int n = 0;
        for (const auto& e : named("analytics"))
            if (e.at("name") == name) ++n;
        return n;
    }
};

enum class Ad { Interstitial, Rewarded };
enum class State { CutLevel, PlayingLevel, LostCurrentLevel, AllLevelsDone };
// AdvertsOff is the global switch with no advert ready either, so only the switch distinguishes it
// from NoneReady.
enum class Offer { NoneReady, Ready, AdvertsOff };

TEST_F(AdsTest, flowButtonsPutTheirAdvertInFrontOfTheirAction)
{
    struct Case {
        const char* button;
        Ad ad;
        const char* placement;
        State setup;
        // Tells whether the button's action has happened. It is asked before and after the
        // advert's events, and the one for RestartLevelsBtn steps the clock while it looks.
        std::function<bool(GamePlay&)> acted;
    };
    const std::vector<Case> buttons = {
        {"ReplayBtn", Ad::Interstitial, "replay", State::CutLevel, [](GamePlay& g) { return !g.isPlaying(); }},
        {"HomeBtn", Ad::Interstitial, "back_home", State::PlayingLevel,
         [](GamePlay& g) { return g.homeUI->activeSelf() && !g.playingLevel(); }},
        {"HintBtn", Ad::Rewarded, "hint", State::CutLevel, [](GamePlay& g) { return !g.isPlaying(); }},
        {"SkipBtn", Ad::Rewarded, "skip_level", State::LostCurrentLevel,
         [](GamePlay& g) { return g.userData().currentLevelId == 1 && !g.loseUI->panel->activeSelf(); }},
        {"RestartLevelsBtn", Ad::Rewarded, "ReplayFromBeginning", State::AllLevelsDone,
         [](GamePlay& g) {
             frames(80);  // the slower fade, then the level start's own
             // Reads the save back from storage, so restarting only in memory would not be enough.
             return g.playingLevelId() == 0 && g.isPlaying() &&
                    SaveLoadSystem::Load("user_data").userData->currentLevelId == 0;
         }},
    };
    // Five buttons with three offers each: fifteen combinations, each on a fresh scene.
    for (const auto& b : buttons)
        for (Offer offer : {Offer::NoneReady, Offer::Ready, Offer::AdvertsOff}) {
            SCOPED_TRACE(std::string(b.button) + " offer " + std::to_string(static_cast<int>(offer)));
            // The framework has already called SetUp for this test and will call TearDown at the
            // end, so tearing down first keeps the pairs matched.
            TearDown();
            SetUp();
            // A delay of 0 opens the time gate, leaving readiness and the adverts-off switch as
            // the only things that decide.
            GameConfig::setIntersDelay(0);
            // Has to follow the TearDown above, which sets the switch back to false.
            BridgeController::SetAdvertsOff(offer == Offer::AdvertsOff);
            switch (b.setup) {
            case State::CutLevel:
                playLevel(0);
                // The replay button ignores a level that has not been touched, so the level is cut
                // first.
                game->playingLevel()->Cut();
                break;
            case State::PlayingLevel: playLevel(0); break;
            case State::LostCurrentLevel:
                playLevel(0);
                game->Lose();
                // The lose panel appears some time after the call, and SkipBtn is tested with it
                // open.
                frames(70);
                ASSERT_TRUE(game->loseUI->panel->activeSelf());
                break;
            case State::AllLevelsDone:
                // One past the last index, 2, so there is no level left to play.
                game->userData().currentLevelId = 3;
                game->PlayCurrentLevel();
                ASSERT_TRUE(game->prepareUpdateUI->activeSelf());
                break;
            }
            const bool ready = offer == Offer::Ready;
            if (b.ad == Ad::Interstitial) sdk->interReady = ready;
            else setRewardedReady(ready);
            // Drops what the preparation reported; the counts below then belong to the press
            // alone.
            events.clear();

            press(b.button);
            // The request is reported whatever the offer is, even with adverts switched off.
            ASSERT_EQ(named("ad_request").size(), 1u);
            EXPECT_EQ(named("ad_request")[0].at("placement"), b.placement);
            EXPECT_EQ(named("ad_request")[0].at("kind"), b.ad == Ad::Interstitial ? "interstitial" : "rewarded");
            const std::string show = std::string("show:") + (b.ad == Ad::Interstitial ? "interstitial:" : "rewarded:") + b.placement;

            // Without an advert the two kinds part ways: an interstitial never stands in the way
            // of the action, while a rewarded one withholds it, as the player has earned nothing.
            // With adverts switched off, both let the action run.
            if (offer == Offer::AdvertsOff || (offer == Offer::NoneReady && b.ad == Ad::Interstitial)) {
                EXPECT_EQ(sdk->count(show), 0);
                EXPECT_TRUE(b.acted(*game)) << "no advert shown: the action runs at once";
                EXPECT_FALSE(notice->activeSelf());
            } else if (offer == Offer::NoneReady) {
                EXPECT_EQ(sdk->count(show), 0);
                EXPECT_TRUE(notice->activeSelf()) << "the no-advert notice";
                EXPECT_EQ(named("screen").size(), 1u);
                EXPECT_FALSE(b.acted(*game)) << "and no action";
            } else if (b.ad == Ad::Interstitial) {
                EXPECT_EQ(sdk->count(show), 1);
                EXPECT_FALSE(b.acted(*game)) << "the action waits for the advert";
                // Raised by hand as the player's closing of the advert. Only then may the action
                // run.
                sdk->events.interstitial.closed.Raise();
                EXPECT_TRUE(b.acted(*game));
                EXPECT_EQ(analytics(b.placement), 1) << "the placement is logged when the advert closes";
            } else {
                EXPECT_EQ(sdk->count(show), 1);
                // Closing comes before the reward here, which shows that closing neither runs the
                // action nor discards it: the reward raised afterwards still finds it.
                sdk->events.rewarded.closed.Raise();
                EXPECT_FALSE(b.acted(*game)) << "closed without the reward: no action";
                sdk->events.rewarded.rewarded.Raise(b.placement);
                EXPECT_TRUE(b.acted(*game));
                EXPECT_EQ(named("reward").size(), 1u);
            }
        }
}

TEST_F(AdsTest, replayIsIgnoredOnAnUntouchedLevel)
{
    playLevel(0);
    // An advert is ready and the gate is open, so a missing request can only come from the
    // button's own check.
    sdk->interReady = true;
    GameConfig::setIntersDelay(0);
    events.clear();
    press("ReplayBtn");
    frames(40);
    EXPECT_TRUE(named("ad_request").empty());
    EXPECT_TRUE(named("level_start").empty());
    EXPECT_TRUE(game->isPlaying());
}

TEST_F(AdsTest, theTimeGatePacesInterstitialsFromTheLastFullScreenAdvert)
{
    sdk->interReady = true;
    int ran = 0;
    // The counter shows whether the caller was allowed to go on, either at once or after the
    // advert closed.
    auto request = [&] { bridge->ShowInterAds([&ran] { ++ran; }, "back_home", false); };
    auto until = [](float t) {
        while (Time::time() < t) Engine::Get().Tick(0.5f);
    };
    until(10);
    // An advert is ready, but only 10 of the 39 s have passed, so the request is answered without
    // one.
    request();
    EXPECT_EQ(ran, 1) << "paced out 10 s after launch: the callback runs at once";
    EXPECT_EQ(analytics("back_home"), 1) << "and the placement is logged";
    EXPECT_EQ(sdk->count("show:interstitial:back_home"), 0);

    until(39);
    // Exact equality works because the clock moves in steps of 0.5, which binary floating point
    // adds without rounding.
    ASSERT_EQ(Time::time(), 39.0f);
    request();
    EXPECT_EQ(sdk->count("show:interstitial:back_home"), 1) << "exactly 39.0 s passes the gate";
    EXPECT_EQ(ran, 1);
    sdk->events.interstitial.closed.Raise();
    EXPECT_EQ(ran, 2);
    // The advert is shown and closed at the same clock reading, so this is the time of both.
    EXPECT_EQ(bridge->lastShowAdTime(), 39.0f);

    // A rewarded advert that closes restarts the gate too.
    until(100);
    bridge->ShowRewardedAds(nullptr, "hint");  // none ready: only the notice
    sdk->events.rewarded.closed.Raise();
    // The event alone moves the time, even though no rewarded advert was shown by the request
    // above.
    EXPECT_EQ(bridge->lastShowAdTime(), 100.0f);
    until(120);
    request();
    // 120 - 100 = 20 s, less than the 39 s required; the count stays where it was.
    EXPECT_EQ(sdk->count("show:interstitial:back_home"), 1) << "20 s after a rewarded advert: paced out";
    EXPECT_FALSE(bridge->CheckInterAd());

    GameConfig::setIntersDelay(0);
    request();
    EXPECT_EQ(sdk->count("show:interstitial:back_home"), 2) << "a delay of 0 turns the gate off";
    EXPECT_TRUE(bridge->CheckInterAd());

    // A panel holding the level stops game time; the gate still counts real time.
    GameConfig::setIntersDelay(39);
    sdk->events.interstitial.closed.Raise();
    Time::setTimeScale(0);
    // 80 steps of 0.5 s make 40 s, just over the 39 s delay. With the time scale at 0 game time
    // stands still, so a gate measured by it would remain shut.
    for (int i = 0; i < 80; ++i) Engine::Get().Tick(0.5f);
    Time::setTimeScale(1);
    request();
    EXPECT_EQ(sdk->count("show:interstitial:back_home"), 3) << "40 s of real time under a held level";
}

TEST_F(AdsTest, gameConfigReadsItsStoredValuesWithDefaults)
{
    // With nothing stored the defaults apply. The later reads return the new values at once, so no
    // value is held back from the first read.
    EXPECT_EQ(GameConfig::LevelShowInterAd(), 3);
    EXPECT_EQ(GameConfig::IntersDelay(), 39);
    EXPECT_EQ(GameConfig::AOADelay(), 1);
    Prefs::SetInt("level_show_ads", 5);
    Prefs::SetInt("time_show_ads", 20);
    Prefs::SetInt("app_open_ad_delay", 0);
    EXPECT_EQ(GameConfig::LevelShowInterAd(), 5);
    EXPECT_EQ(GameConfig::IntersDelay(), 20);
    // A stored 0 is a value of its own and does not fall back to the default of 1.
    EXPECT_EQ(GameConfig::AOADelay(), 0);

    EXPECT_TRUE(bridge->CanShowAd());
    bridge->RemoveAds();
    EXPECT_EQ(Prefs::GetInt("removeads", 0), 1);
    EXPECT_FALSE(bridge->CanShowAd());
    bridge->setCanShowAd(true);
    // Allowing adverts again removes the key instead of storing 0, so a check for the key's
    // presence gives the right answer too.
    EXPECT_FALSE(Prefs::HasKey("removeads"));
}

TEST_F(AdsTest, interstitialReloadsWaitFiveSixSevenSecondsAndTheCountIsNeverReset)
{
    auto& failed = sdk->events.interstitial.loadFailed;
    // Every failure lengthens the next wait by one second: 4 + 1 = 5 for the first, 4 + 3 = 7 for
    // the third. The fourth, after a successful load, still gives 4 + 4 = 8.
    for (float s : {5, 6, 7}) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(secondsToReload(failed, "load:interstitial"), s, 1e-3);
    }
    sdk->events.interstitial.ready.Raise();
    EXPECT_NEAR(secondsToReload(failed, "load:interstitial"), 8, 1e-3) << "a success does not shorten later waits";
    EXPECT_EQ(analytics("INTER_AD_LOAD_FAIL"), 4);
}

TEST_F(AdsTest, rewardedLoadsBackOffFromTwoToSixtyFourSecondsUntilOneArrives)
{
    auto& failed = sdk->events.rewarded.loadFailed;
    // The wait doubles with each failure in a row, from 2 to 64 at the sixth; the seventh stays at
    // 64.
    for (float s : {2, 4, 8, 16, 32, 64, 64}) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(secondsToReload(failed, "load:rewarded"), s, 1e-3);
    }
    // Unlike the interstitial's, this count starts over once an advert has arrived, so the next
    // failure waits 2 s again.
    setRewardedReady(true);
    EXPECT_NEAR(secondsToReload(failed, "load:rewarded"), 2, 1e-3);
}

TEST_F(AdsTest, anInterstitialThatFailsToShowRunsItsCallbackOnceAndReloads)
{
    GameConfig::setIntersDelay(0);
    sdk->interReady = true;
    int ran = 0;
    bridge->ShowInterAds([&ran] { ++ran; }, "replay", false);
    EXPECT_TRUE(bridge->isManager->IsShowingAd());
    // The SDK may report closed after a failed show. The first event uses up the callback, so the
    // second must not run it again, or the player's action would happen twice.
    sdk->events.interstitial.showFailed.Raise();
    sdk->events.interstitial.closed.Raise();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(bridge->isManager->IsShowingAd());
    EXPECT_EQ(sdk->count("load:interstitial"), 2);
    EXPECT_EQ(analytics("INTER_AD_DISPLAY_FAIL"), 1);
}

TEST_F(AdsTest, aRewardedRequestWithNoneReadyDropsItsCallbackForGood)
{
    int ran = 0;
    // The callback is dropped together with the request. Had it been kept, a reward arriving much
    // later would trigger an action the player no longer expects.
    bridge->ShowRewardedAds([&ran] { ++ran; }, "hint");
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(named("screen").back().at("screen"), "no_ads");
    setRewardedReady(true);
    sdk->events.rewarded.rewarded.Raise("hint");
    EXPECT_EQ(ran, 0);
}

TEST_F(AdsTest, bannersFollowCanShowAdAndSizeChanges)
{
    bridge->Init();
    frames(1);
    // The test plays the SDK's part in the start-up: loading is checked only once the SDK has
    // reported itself initialised.
    sdk->events.sdkInitializationCompleted.Raise();
    EXPECT_EQ(sdk->count("load:interstitial"), 1);
    ASSERT_EQ(sdk->count("load:banner"), 1);
    sdk->events.banner.loaded.Raise();
    EXPECT_EQ(sdk->count("display:banner"), 1) << "a loaded banner is displayed at once";
    bridge->ShowBannerAds(true, true);
    EXPECT_EQ(sdk->count("load:mrec"), 1) << "a new size reloads";
    // After a failure the unit has to ask again for the size wanted last, which is why the count
    // for the new size rises.
    sdk->events.banner.loadFailed.Raise();
    // One step covers the 3 s wait, and the extra frame gives the retry a chance to run.
    Engine::Get().Tick(3.0f);
    frames(1);
    EXPECT_EQ(sdk->count("load:mrec"), 2) << "a failed banner is retried after 3 s";

    bridge->RemoveAds();
    // A banner can finish loading after adverts were removed, so the check is needed when it
    // arrives and not only when it is requested.
    sdk->events.banner.loaded.Raise();
    EXPECT_EQ(sdk->count("display:banner"), 1) << "no banner once adverts are removed";
}

TEST_F(AdsTest, anEventGoesToAnalyticsWithoutParametersAndToAttributionWithItsNameAlone)
{
    bridge->firebaseManager->LogEvent("hint");
    bridge->firebaseManager->LogEvent("back_home");
    const auto sent = named("analytics");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("name"), "hint");
    EXPECT_EQ(sent[0].at("parameters"), json::object());
    const auto attributed = named("attribution");
    ASSERT_EQ(attributed.size(), 2u);
    EXPECT_EQ(attributed[0].at("name"), "hint");
    EXPECT_EQ(attributed[0].at("values"), json({{"hint", ""}}));
    // Comparing the whole object also shows that the first event's name is not carried over into
    // the second.
    EXPECT_EQ(attributed[1].at("values"), json({{"back_home", ""}})) << "the values are cleared for every event";
}

TEST_F(AdsTest, anImpressionWithANetworkAndARevenueIsReportedAsRevenue)
{
    bridge->Init();
    frames(1);
    struct Case {
        const char* network;
        // An absent revenue is different from a revenue of 0, which a plain double could not
        // express.
        std::optional<double> revenue;
        bool reported;
    };
    for (const Case& c : {Case{"house", 0.0025, true}, Case{"", 0.0025, false}, Case{"house", std::nullopt, false}}) {
        SCOPED_TRACE(std::string(c.network) + (c.revenue ? " paid" : " unpaid"));
        // Reports add up over the rows, so each one is judged by the increase.
        const int before = analytics("ad_Impression_ironsource");
        ImpressionData record;
        record.adNetwork = c.network;
        record.adUnit = "rewarded_video";
        record.instanceName = "Bidding";
        record.placement = "hint";
        record.country = "DE";
        record.revenue = c.revenue;
        sdk->events.impressionSuccess.Raise(record);
        ASSERT_EQ(analytics("ad_Impression_ironsource"), before + (c.reported ? 1 : 0));
        EXPECT_TRUE(named("attribution").empty()) << "revenue goes to analytics alone";
        if (!c.reported) continue;
        // The names change on the way: adNetwork becomes ad_source, instanceName becomes ad_format
        // and country becomes country_code. Platform and currency are not taken from the record.
        EXPECT_EQ(named("analytics").back().at("parameters"),
                  json({{"ad_platform", "iron_source"}, {"ad_source", "house"}, {"ad_unit_name", "rewarded_video"},
                        {"currency", "USD"}, {"value", 0.0025}, {"placement", "hint"}, {"country_code", "DE"},
                        {"ad_format", "Bidding"}}));
    }
}

// A remote-configuration service with a server that answers as the case says.
class FakeRemoteConfig : public IRemoteConfig {
public:
    DependencyStatus dependencies = DependencyStatus::Available;
    RemoteConfigInfo info;
    // The three stages of a value: what the server holds, what the game set as its fallback, and
    // what has been activated. Reading looks at the last two only.
    std::map<std::string, std::int64_t> server, defaults, active;
    std::vector<std::string> calls;

    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override { done(dependencies); }
    void CreateApp(const std::string& name) override { calls.push_back("app:" + name); }
    // The completion callback is left uncalled, so the code under test has to reach its fetch
    // without waiting for it.
    void SetDefaults(const std::map<std::string, std::int64_t>& values, std::function<void()>) override { defaults = values; }
    void Fetch(std::int64_t expiration, std::function<void(FetchTaskEnd)> done) override
    {
        calls.push_back("fetch:" + std::to_string(expiration));
        // Completed says only that the attempt has ended. Whether it succeeded is in Info(), so a
        // throttled fetch ends the same way here.
        done(FetchTaskEnd::Completed);
    }
    RemoteConfigInfo Info() const override { return info; }
    void Activate(std::function<void(bool)> done) override
    {
        // Server values become readable only now; if Activate is not called, GetLong continues to
        // answer from the defaults.
        active = server;
        done(true);
    }
    std::int64_t GetLong(const std::string& key) const override
    {
        // An activated value wins even when it is 0. After that comes the default, and 0 if the
        // key is in neither map.
        if (auto it = active.find(key); it != active.end()) return it->second;
        auto it = defaults.find(key);
        return it == defaults.end() ? 0 : it->second;
    }
};

TEST_F(AdsTest, theFetchedPacingValuesAreStoredAndMissingOnesKeepTheStoredValue)
{
    struct Case {
        const char* name;
        DependencyStatus dependencies;
        RemoteConfigInfo info;
        std::map<std::string, std::int64_t> server;
        std::vector<int> stored;  // level gate, delay, app-open delay after the fetch
        const char* logged;
    };
    const RemoteConfigInfo fetched{LastFetchStatus::Success, FetchFailureReason::Invalid, "", "2026-12-24 07:00"};
    const RemoteConfigInfo throttled{LastFetchStatus::Failure, FetchFailureReason::Throttled, "2026-12-24 09:00", ""};
    const std::map<std::string, std::int64_t> values = {{"level_show_ads", 5}, {"time_show_ads", 60}, {"app_open_ad_delay", 2}};
    // In the second row the server sends only the delay, 0: the level gate keeps its stored 4 and
    // the app-open delay its built-in 1. In the last two rows the server has values, but the
    // failed fetch or the missing service keeps them from being used, so 4, 39 and 1 remain.
    const std::vector<Case> cases = {
        {"fetched", DependencyStatus::Available, fetched, values, {5, 60, 2}, "inter delay: 60"},
        {"one sent", DependencyStatus::Available, fetched, {{"time_show_ads", 0}}, {4, 0, 1}, "AOA delay: 1"},
        {"throttled", DependencyStatus::Available, throttled, values, {4, 39, 1}, "Fetch throttled until 2026-12-24 09:00"},
        {"no service", DependencyStatus::UnavailableMissing, fetched, values, {4, 39, 1}, "UnavailableMissing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Prefs::DeleteAll();  // a fresh install but for the gate below
        events.clear();
        auto fake = std::make_unique<FakeRemoteConfig>();
        FakeRemoteConfig* remote = fake.get();
        remote->dependencies = c.dependencies;
        remote->info = c.info;
        remote->server = c.server;
        // Installed after SetUp, because the TearDown before it removes any active service.
        RemoteConfig::SetActive(std::move(fake));
        // Stored before Init, which passes the current values on as defaults; that is how 4
        // survives a fetch that does not mention it.
        GameConfig::setLevelShowInterAd(4);  // fetched in an earlier run
        ::testing::internal::CaptureStderr();
        // The fake answers each call at once, so the whole chain from the dependency check to
        // storing the values is over when Init returns, and the captured log holds all of it.
        bridge->firebaseManager->Init();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ((std::vector<int>{GameConfig::LevelShowInterAd(), GameConfig::IntersDelay(), GameConfig::AOADelay()}),
                  c.stored);
        const bool started = c.dependencies == DependencyStatus::Available;
        EXPECT_EQ(named("retention").size(), started ? 1u : 0u) << "the day counts only once the service starts";
        // An expiration of 0 asks for values fresh from the server instead of ones cached earlier.
        // Without the dependencies neither call may be made.
        const std::vector<std::string> calls = started ? std::vector<std::string>{"app:Plimzo", "fetch:0"} : std::vector<std::string>{};
        EXPECT_EQ(remote->calls, calls);
        if (started) {
            EXPECT_EQ(remote->defaults.at("level_show_ads"), 4) << "the stored value is the default";
        }
    }
}

TEST_F(AdsTest, consentComesFromTheStoredAnswer)
{
    struct Case {
        int stored;
        const char* expected;
    };
    // Only a stored 1 counts as agreement; 2 and 0 both send no, so consent is never assumed.
    for (const Case& c : {Case{1, "consent:yes"}, Case{2, "consent:no"}, Case{0, "consent:no"}}) {
        SCOPED_TRACE(c.stored);
        Prefs::SetInt("IronSource_Consent", c.stored);
        bridge->isManager->SetConsent();
        EXPECT_EQ(sdk->calls.back().what, c.expected);
    }
}

TEST(MainThreadTest, callsPostedFromAnotherThreadRunOnTheDrainingThread)
{
    // Removes calls left in the shared queue, which Drain would otherwise run here as well.
    MainThread::Clear();
    // A default-made id belongs to no thread, so it serves as the mark for not run yet.
    std::thread::id ranOn;
    std::thread worker([&ranOn] { MainThread::Post([&ranOn] { ranOn = std::this_thread::get_id(); }); });
    // Joining makes certain that the call has been posted before the queue is drained, and that
    // the worker is done with ranOn before it is read.
    worker.join();
    // Still unset after the worker has ended: posting only queues the call and does not run it on
    // the posting thread.
    EXPECT_EQ(ranOn, std::thread::id());
    MainThread::Drain();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}
}  // namespace
