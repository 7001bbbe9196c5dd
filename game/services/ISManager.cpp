/*
 * Connects the mediation SDK to the advert units and to analytics. Init passes on consent,
 * subscribes and starts the SDK; its completion event then triggers the first interstitial and
 * banner loads. Show and hide calls are forwarded to the unit concerned, and impression records go
 * to the event log and, when they name a network, to revenue reporting.
 */
#include "game/services/ISManager.h"

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "game/services/FirebaseManager.h"
#include "game/services/IS_BannerAds.h"
#include "game/services/IS_InterAds.h"
#include "game/services/IS_RewardAds.h"

namespace QUOX {

// Without a bridge or its analytics service the event is silently dropped.
void LogAdEvent(const std::string& name)
{
    BridgeController* bridge = BridgeController::instance();
    if (bridge && bridge->firebaseManager) bridge->firebaseManager->LogEvent(name);
}

void ISManager::Serialize(Fields& f)
{
    f("appKey", appKey);
    f("bannerAdsController", bannerAdsController);
    f("interAdsController", interAdsController);
    f("rewardAdsController", rewardAdsController);
}

void ISManager::Awake() { AdSdk::Install(); }

void ISManager::OnDestroy() { subscriptions.Clear(); }

void ISManager::SetConsent() { subscriptions.sdk().SetConsent(Prefs::GetInt("IronSource_Consent", 0) == 1); }

void ISManager::Init()
{
    // A second pass would subscribe again, and every impression would then be reported twice.
    if (initialized) return;
    initialized = true;
    // Consent is set before the SDK starts, so that it starts with the player's choice; a missing
    // value reads as 0 and declines.
    SetConsent();
    IAdSdk& sdk = subscriptions.sdk();
    const Ref<ISManager> self(this);
    // Subscribed before sdk.Init, so a completion raised during that call is not missed.
    subscriptions.Add(sdk.events.sdkInitializationCompleted, [self] {
        if (ISManager* m = self.get()) m->sdkInitializationCompleted();
    });
    subscriptions.Add(sdk.events.impressionSuccess, [self](const ImpressionData& record) {
        if (ISManager* m = self.get()) m->impressionSuccess(record);
    });
    subscriptions.Add(sdk.events.impressionDataReady, [](const ImpressionData& record) {
        Log::Debug("impression data ready: " + record.allData);
    });
    sdk.Init(appKey, {AdFormat::RewardedVideo, AdFormat::Interstitial, AdFormat::Banner});
    sdk.SetNetworkStateTracking(true);
    sdk.SetClientSideRewardCallbacks(true);
    sdk.SetAdaptersDebug(false);
}

void ISManager::sdkInitializationCompleted()
{
    subscriptions.sdk().ValidateIntegration();
    if (interAdsController) interAdsController->LoadInterstitialAd();
    if (IS_BannerAds::Allowed() && bannerAdsController) bannerAdsController->LoadBanner();
}

void ISManager::impressionSuccess(const ImpressionData& record)
{
    Log::Debug("impression: " + record.allData);
    const char* kind = record.adUnit == "rewarded_video" ? "rewarded" : record.adUnit.c_str();
    nlohmann::json fields = {{"kind", kind}, {"placement", record.placement}, {"network", record.adNetwork}};
    // A record without a revenue amount logs null, which keeps it distinct from a revenue of 0.
    fields["revenue"] = record.revenue ? nlohmann::json(*record.revenue) : nlohmann::json();
    EventLog::Emit("ad_shown", fields);
    if (!record.adNetwork.empty()) AnalyticsRevenueAds::SendEvent(record);
}

void ISManager::ShowInterAd(const std::string& placement, AdCallback callback)
{
    // With no interstitial unit the callback runs straight away, so a caller waiting on it can go
    // on.
    if (interAdsController) interAdsController->ShowInterstitialAd(placement, std::move(callback));
    else if (callback) callback();
}

void ISManager::ShowRewardAd(const std::string& placement, AdCallback callback)
{
    Log::Info("show reward ad");
    if (rewardAdsController) rewardAdsController->ShowRewardedAd(placement, std::move(callback));
}

void ISManager::ShowBannerAd(bool isMREC)
{
    if (bannerAdsController) bannerAdsController->ShowBanner(isMREC);
}

void ISManager::HideBanner()
{
    if (bannerAdsController) bannerAdsController->HideBanner();
}

IS_InterAds* ISManager::InterAdsController() const { return interAdsController.get(); }
IS_RewardAds* ISManager::RewardAdsController() const { return rewardAdsController.get(); }

// Banners do not count. GA_AOAController asks this before it shows its own advert.
bool ISManager::IsShowingAd() const
{
    return (interAdsController && interAdsController->IsShowing()) ||
           (rewardAdsController && rewardAdsController->IsShowing());
}

}  // namespace QUOX
