/*
 * Drives app-open adverts as a loop of SDK callbacks. Init counts the launch and starts the SDK,
 * its completion requests the first load, and an advert that closes or cannot be presented leads
 * back to a new request. Showing starts either from onLoaded at launch or from a return to the
 * foreground, and both paths pass the guards in ShowAppOpenAd. The handlers given to the SDK hold
 * a Ref and test it first, so one that fires after the component has gone does nothing.
 */
#include "game/services/GA_AOAController.h"

#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "game/services/BridgeController.h"
#include "game/services/GameConfig.h"
#include "game/services/ISManager.h"
#include "game/services/sdk/MainThread.h"

namespace QUOX {
namespace {
// Held per process, not per controller, so it can be set before a controller exists.
bool launchAdvertSkipped = false;
// The launch-time advert only counts while the app is still starting.
constexpr float launchWindowSeconds = 10.0f;
// Separates whole rounds only; within a round the next unit is requested at once.
constexpr float retryPauseSeconds = 8.0f;

const char* flag(bool value) { return value ? "True" : "False"; }
}  // namespace

void GA_AOAController::SetLaunchAdvertSkipped(bool skipped) { launchAdvertSkipped = skipped; }

// Nothing stored reads as 0, so Init makes the first launch 1.
int GA_AOAController::appPlayCount() { return Prefs::GetInt(appPlayCountKey, 0); }
void GA_AOAController::setAppPlayCount(int value) { Prefs::SetInt(appPlayCountKey, value); }

void GA_AOAController::Awake()
{
    AdSdk::Install();
    const Ref<GA_AOAController> self(this);
    appStateToken = AppStateEventNotifier::AppStateChanged().Subscribe([self](AppState state) {
        if (GA_AOAController* c = self.get()) c->OnAppStateChanged(state);
    });
}

void GA_AOAController::OnDestroy()
{
    AppStateEventNotifier::AppStateChanged().Unsubscribe(appStateToken);
    DestroyAppOpenAd();
}

void GA_AOAController::Init()
{
    // Counted before any load starts, because onLoaded compares a count that must include this
    // launch.
    setAppPlayCount(appPlayCount() + 1);
    const Ref<GA_AOAController> self(this);
    IAppOpenSdk& sdk = AppOpenSdk::Active();
    sdk.Initialize([self](const InitializationStatus& status) {
        if (GA_AOAController* c = self.get()) c->HandleInitCompleteAction(status);
    });
    sdk.SetiOSAppPauseOnBackground(true);
}

// The status is ignored: the first load is requested whatever it reports.
void GA_AOAController::HandleInitCompleteAction(const InitializationStatus& /*initstatus*/)
{
    Log::Info("Initialization complete.");
    MainThread::Post([] { Log::Info("Initialization complete."); });
    RequestAndLoadAppOpenAd();
}

void GA_AOAController::RequestAndLoadAppOpenAd()
{
    Log::Info("Requesting App Open ad.");
    // The old advert goes before the new one is requested, so a return to the foreground during
    // the load finds nothing to show.
    if (appOpenAd) DestroyAppOpenAd();
    currentAUId = adUnitIds[static_cast<std::size_t>(adId)];
    EventLog::Emit("ad_request", {{"kind", "app_open"}, {"placement", "app_open"}, {"ad_unit", currentAUId}});
    const Ref<GA_AOAController> self(this);
    // A completion counts only while its number is current: if load 5 starts with load 4 pending,
    // the answer to 4 is dropped and can neither replace the advert nor move adId.
    const int generation = ++loadGeneration;
    AppOpenSdk::Active().Load(currentAUId, ScreenOrientation::Portrait, CreateAdRequest(),
                              [self, generation](std::shared_ptr<AppOpenAd> ad, const AdError* error) {
                                  GA_AOAController* c = self.get();
                                  if (c && generation == c->loadGeneration) c->onLoaded(std::move(ad), error);
                              });
}

void GA_AOAController::onLoaded(std::shared_ptr<AppOpenAd> ad, const AdError* error)
{
    // A missing advert without an error is a failure too, so error may be null inside this branch.
    if (error || !ad) {
        Log::Info(error ? "App open ad failed to load with error: " + error->message : "App open ad failed to load.");
        EventLog::Emit("ad_failed", {{"kind", "app_open"}, {"stage", "load"}, {"ad_unit", currentAUId}});
        reload();
        return;
    }
    Log::Info("App Open ad loaded. Please background the app and return.");
    EventLog::Emit("ad_loaded", {{"kind", "app_open"}, {"ad_unit", currentAUId}});
    appOpenAd = std::move(ad);
    // The next request starts again from the first unit, whichever one filled this load.
    adId = 0;
    const Ref<GA_AOAController> self(this);
    appOpenAd->OnAdFullScreenContentClosed.Subscribe([self] {
        if (GA_AOAController* c = self.get()) c->HandleAdDidDismissFullScreenContent();
    });
    appOpenAd->OnAdFullScreenContentFailed.Subscribe([self](const AdError& e) {
        if (GA_AOAController* c = self.get()) c->HandleAdFailedToPresentFullScreenContent(e);
    });
    appOpenAd->OnAdFullScreenContentOpened.Subscribe([self] {
        if (GA_AOAController* c = self.get()) c->HandleAdDidPresentFullScreenContent();
    });
    appOpenAd->OnAdImpressionRecorded.Subscribe([self] {
        if (GA_AOAController* c = self.get()) c->HandleAdDidRecordImpression();
    });
    appOpenAd->OnAdPaid.Subscribe([self](const AdValue& v) {
        if (GA_AOAController* c = self.get()) c->HandlePaidEvent(v);
    });
    // Taken once a run, on the first advert that loads, whatever it decides.
    if (!firstOpen) {
        firstOpen = true;
        // With the default delay of 1, the first launch has count 1 and shows nothing, while the
        // second has 2 and may show. An advert that loads at 10 s or later waits for a return to
        // the foreground.
        if (appPlayCount() > GameConfig::AOADelay() && Time::time() < launchWindowSeconds && !launchAdvertSkipped)
            ShowAppOpenAd();
    }
}

void GA_AOAController::reload()
{
    // Starting from 0, two failures move on to units 1 and 2; the third makes adId 3, which must
    // wrap to 0 because it indexes a three-entry array.
    adId += 1;
    if (adId <= 2) {
        RequestAndLoadAppOpenAd();
        return;
    }
    adId = 0;
    // A pause after every unit failed in a row, then the round starts again.
    Invoke([this] { RequestAndLoadAppOpenAd(); }, retryPauseSeconds);
}

void GA_AOAController::DestroyAppOpenAd()
{
    if (!appOpenAd) return;
    // Moving the pointer out empties appOpenAd at once, while the local keeps the object alive
    // through Destroy. The handlers are cleared first so that nothing raised by Destroy reaches
    // this controller.
    std::shared_ptr<AppOpenAd> ad = std::move(appOpenAd);
    ad->OnAdFullScreenContentClosed.Clear();
    ad->OnAdFullScreenContentFailed.Clear();
    ad->OnAdFullScreenContentOpened.Clear();
    ad->OnAdImpressionRecorded.Clear();
    ad->OnAdPaid.Clear();
    ad->Destroy();
}

void GA_AOAController::OnAppStateChanged(AppState state)
{
    Log::Info(std::string("App State is ") + AppStateName(state));
    EventLog::Emit("app_state", {{"state", state == AppState::Foreground ? "foreground" : "background"}});
    if (state == AppState::Foreground) ShowAppOpenAd();
}

void GA_AOAController::ShowAppOpenAd()
{
    Log::Info(std::string("ShowAOA: isShowingAd ") + flag(isShowingAd) + " IsAppOpenAdAvailable " +
              flag(IsAppOpenAdAvailable()));
    // A return to the foreground can come before a load has finished, so having no advert is a
    // normal case here.
    if (isShowingAd || !appOpenAd) return;
    BridgeController* bridge = BridgeController::instance();
    // Keeps the app-open advert from covering an interstitial or rewarded one that is already up.
    if (bridge && bridge->isManager && bridge->isManager->IsShowingAd()) return;
    appOpenAd->Show();
}

void GA_AOAController::HandleAdDidDismissFullScreenContent()
{
    Log::Info("Closed app open ad");
    EventLog::Emit("ad_closed", {{"kind", "app_open"}, {"placement", "app_open"}});
    isShowingAd = false;
    RequestAndLoadAppOpenAd();
}

void GA_AOAController::HandleAdFailedToPresentFullScreenContent(const AdError& error)
{
    Log::Info("Failed to present the ad (reason: " + error.message + ")");
    EventLog::Emit("ad_failed", {{"kind", "app_open"}, {"stage", "show"}, {"ad_unit", currentAUId}});
    // The advert that could not be shown is still held; the request destroys it and loads a
    // replacement.
    RequestAndLoadAppOpenAd();
}

void GA_AOAController::HandleAdDidPresentFullScreenContent()
{
    Log::Info("Displayed app open ad");
    EventLog::Emit("ad_shown", {{"kind", "app_open"}, {"placement", "app_open"}, {"ad_unit", currentAUId}});
    // Set when the advert really opens, not when Show is called, so a show that fails before
    // opening leaves it false.
    isShowingAd = true;
}

void GA_AOAController::HandleAdDidRecordImpression()
{
    Log::Info("Recorded ad impression");
}

void GA_AOAController::HandlePaidEvent(const AdValue& value)
{
    // Not sent to analytics.
    Log::Info("Received paid event. (currency: " + value.currencyCode + ", value: " + std::to_string(value.value));
}

}  // namespace QUOX
