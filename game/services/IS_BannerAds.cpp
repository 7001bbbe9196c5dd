/*
 * Keeps the banner's load state and display in step with SDK events. A finished load goes through
 * ShowBanner, which checks permission again before displaying; a failed one schedules a single
 * delayed reload.
 */
#include "game/services/IS_BannerAds.h"

#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "game/services/BridgeController.h"

namespace QUOX {
bool IS_BannerAds::Allowed()
{
    BridgeController* bridge = BridgeController::instance();
    // Without a bridge, only the static adverts-off switch can be asked.
    if (!bridge) return !BridgeController::advertsOff();
    return !bridge->adsBypassed() && bridge->CanShowAd();
}

void IS_BannerAds::Start() { subscribe(); }

void IS_BannerAds::OnDestroy() { subscriptions.Clear(); }

void IS_BannerAds::subscribe()
{
    auto& e = subscriptions.sdk().events.banner;
    const Ref<IS_BannerAds> self(this);
    subscriptions.Add(e.loaded, [self] {
        if (IS_BannerAds* u = self.get()) u->onLoaded();
    });
    subscriptions.Add(e.loadFailed, [self] {
        if (IS_BannerAds* u = self.get()) u->onLoadFailed();
    });
    subscriptions.Add(e.clicked, [self] {
        // The click is logged even if the unit has gone; its placement then reads "banner".
        const IS_BannerAds* u = self.get();
        Log::Info("banner clicked");
        EventLog::Emit("ad_clicked", {{"kind", "banner"}, {"placement", u && u->isMREC ? "mrec" : "banner"}});
    });
}

void IS_BannerAds::LoadBanner()
{
    EventLog::Emit("ad_request", {{"kind", "banner"}, {"placement", isMREC ? "mrec" : "banner"}});
    subscriptions.sdk().LoadBanner(isMREC ? BannerSize::MediumRectangle : BannerSize::Banner, BannerPosition::Bottom);
    Log::Info("Start load Banner Ad...");
}

void IS_BannerAds::RetryLoadBannerAds()
{
    if (bannerAdsAvailable) return;
    Log::Info("Banner Ad Load Failed. Try again after 3s");
    // Cancels the reload already waiting, so repeated calls restart the 3 s wait and do not stack
    // up loads.
    StopRoutine(pendingLoad);
    const Ref<IS_BannerAds> self(this);
    pendingLoad = Invoke([self] {
        if (IS_BannerAds* u = self.get()) u->LoadBanner();
    }, 3);
}

void IS_BannerAds::ShowBanner(bool mrec)
{
    if (!Allowed()) return;
    // A change of size needs a new load and displays nothing yet. ShowBanner(true) on a standard
    // banner sets isMREC and loads; onLoaded then calls ShowBanner(true) again, the sizes match
    // and the banner is displayed.
    if (mrec != isMREC) {
        isMREC = mrec;
        LoadBanner();
        return;
    }
    if (!bannerAdsAvailable) {
        RetryLoadBannerAds();
        return;
    }
    showing = true;
    subscriptions.sdk().DisplayBanner();
}

void IS_BannerAds::HideBanner()
{
    showing = false;
    subscriptions.sdk().HideBanner();
}

void IS_BannerAds::onLoaded()
{
    // Must be set before ShowBanner, which would otherwise schedule a reload and display nothing.
    bannerAdsAvailable = true;
    EventLog::Emit("ad_loaded", {{"kind", "banner"}});
    StopRoutine(pendingLoad);
    pendingLoad = 0;
    ShowBanner(isMREC);
}

void IS_BannerAds::onLoadFailed()
{
    // Cleared first because RetryLoadBannerAds returns at once while a banner counts as available.
    bannerAdsAvailable = false;
    EventLog::Emit("ad_failed", {{"kind", "banner"}, {"stage", "load"}});
    RetryLoadBannerAds();
}

}  // namespace QUOX
