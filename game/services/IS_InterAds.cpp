/*
 * Shows one interstitial at a time and holds the caller's callback until the SDK reports the end.
 * Closing and failing to show both clear the showing flag, run the callback and load the next
 * advert, while a failed load starts a delayed retry.
 */
#include "game/services/IS_InterAds.h"

#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "game/services/ISManager.h"

namespace QUOX {

void IS_InterAds::Start() { subscribe(); }

void IS_InterAds::OnDestroy() { subscriptions.Clear(); }

void IS_InterAds::subscribe()
{
    auto& e = subscriptions.sdk().events.interstitial;
    const Ref<IS_InterAds> self(this);
    // Wraps a member handler so that it runs only while the unit still exists.
    auto on = [self](void (IS_InterAds::*handler)()) {
        return [self, handler] {
            if (IS_InterAds* u = self.get()) (u->*handler)();
        };
    };
    subscriptions.Add(e.ready, [] {
        Log::Debug("interstitial ready");
        EventLog::Emit("ad_loaded", {{"kind", "interstitial"}});
    });
    subscriptions.Add(e.loadFailed, on(&IS_InterAds::onLoadFailed));
    subscriptions.Add(e.showFailed, on(&IS_InterAds::onShowFailed));
    subscriptions.Add(e.clicked, [] { LogAdEvent("INTER_AD_CLICKED"); });
    subscriptions.Add(e.opened, [self] {
        if (IS_InterAds* u = self.get()) u->showing = true;
    });
    subscriptions.Add(e.closed, on(&IS_InterAds::onClosed));
}

void IS_InterAds::ShowInterstitialAd(const std::string& shownPlacement, AdCallback callback)
{
    if (!IsLoadInterstitialAd()) {
        if (callback) callback();
        return;
    }
    placement = shownPlacement;
    successCallback = std::move(callback);
    // Set before the SDK reports the advert open, so ISManager::IsShowingAd already holds back an
    // app-open advert in between.
    showing = true;
    LogAdEvent("INTER_AD_DISPLAYED");
    subscriptions.sdk().ShowInterstitial(placement);
}

bool IS_InterAds::IsLoadInterstitialAd() { return subscriptions.sdk().IsInterstitialReady(); }

void IS_InterAds::LoadInterstitialAd() { subscriptions.sdk().LoadInterstitial(); }

void IS_InterAds::executeCallback()
{
    if (!successCallback) return;
    // The member is emptied before the call, so the callback runs once and may itself show an
    // advert and store a new callback without losing it.
    AdCallback callback = std::move(successCallback);
    successCallback = nullptr;
    callback();
}

Routine IS_InterAds::RetryLoadInterAds(float time)
{
    // With time 5 the waits are 5 s, then 6 s, then 7 s, since the count goes up only after each
    // wait.
    co_await Seconds{time + static_cast<float>(retryAttempt)};
    ++retryAttempt;
    LoadInterstitialAd();
}

void IS_InterAds::onLoadFailed()
{
    EventLog::Emit("ad_failed", {{"kind", "interstitial"}, {"stage", "load"}});
    LogAdEvent("INTER_AD_LOAD_FAIL");
    StartRoutine(RetryLoadInterAds(5));
}

void IS_InterAds::onShowFailed()
{
    // Unlike onClosed, this path does not tell the bridge that an advert was shown.
    showing = false;
    EventLog::Emit("ad_failed", {{"kind", "interstitial"}, {"stage", "show"}, {"placement", placement}});
    executeCallback();
    LogAdEvent("INTER_AD_DISPLAY_FAIL");
    LoadInterstitialAd();
}

void IS_InterAds::onClosed()
{
    // The flag is cleared and the bridge told before the callback runs, so game code resumed by it
    // sees the advert as finished.
    showing = false;
    if (BridgeController* bridge = BridgeController::instance()) bridge->JustShowedAnAd();
    EventLog::Emit("ad_closed", {{"kind", "interstitial"}, {"placement", placement}});
    if (!placement.empty()) LogAdEvent(placement);
    executeCallback();
    LoadInterstitialAd();
}

}  // namespace QUOX
