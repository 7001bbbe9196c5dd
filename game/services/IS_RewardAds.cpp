/*
 * Turns the rewarded-video events of the advert SDK into analytics events, timed load retries and
 * one reward callback. Start attaches the handlers and OnDestroy removes them. A show request
 * stores its callback and passes the placement to the SDK; control then comes back through events,
 * where a reward runs the callback and a close or show failure ends the showing state.
 */
#include "game/services/IS_RewardAds.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "game/services/ISManager.h"

namespace QUOX {

void IS_RewardAds::Start() { subscribe(); }

void IS_RewardAds::OnDestroy() { subscriptions.Clear(); }

void IS_RewardAds::subscribe()
{
    auto& e = subscriptions.sdk().events.rewarded;
    // The handlers capture a Ref and check it on each event, so an event for a component that no
    // longer resolves does nothing.
    const Ref<IS_RewardAds> self(this);
    auto on = [self](void (IS_RewardAds::*handler)()) {
        return [self, handler] {
            if (IS_RewardAds* u = self.get()) (u->*handler)();
        };
    };
    subscriptions.Add(e.opened, [] { LogAdEvent("REWARD_AD_DISPLAYED"); });
    subscriptions.Add(e.clicked, [] { LogAdEvent("REWARD_AD_CLICKED"); });
    subscriptions.Add(e.closed, on(&IS_RewardAds::onClosed));
    subscriptions.Add(e.availabilityChanged, [self](bool flag) {
        if (IS_RewardAds* u = self.get()) u->onAvailabilityChanged(flag);
    });
    subscriptions.Add(e.rewarded, [self](const std::string& rewardPlacement) {
        if (IS_RewardAds* u = self.get()) u->onRewarded(rewardPlacement);
    });
    subscriptions.Add(e.showFailed, on(&IS_RewardAds::onShowFailed));
    subscriptions.Add(e.loadFailed, on(&IS_RewardAds::onLoadFailed));
}

void IS_RewardAds::ShowRewardedAd(const std::string& placement, AdCallback callback)
{
    // Stored before the SDK call, so a reward raised from inside that call already finds it. A new
    // request replaces a callback still waiting.
    successCallback = std::move(callback);
    if (IsLoadRewardedAd()) {
        showing = true;
        if (!placement.empty()) LogAdEvent(placement);
    }
    shownPlacement = placement;
    subscriptions.sdk().ShowRewardedVideo(placement);
}

bool IS_RewardAds::IsLoadRewardedAd() { return subscriptions.sdk().IsRewardedVideoAvailable(); }

void IS_RewardAds::LoadRewardedAd() { subscriptions.sdk().LoadRewardedVideo(); }

void IS_RewardAds::executeCallback()
{
    if (!successCallback) return;
    // Moved out and cleared before the call, because the callback may request another advert and
    // store a new callback, which clearing afterwards would erase.
    AdCallback callback = std::move(successCallback);
    successCallback = nullptr;
    callback();
}

void IS_RewardAds::onClosed()
{
    showing = false;
    if (BridgeController* bridge = BridgeController::instance()) bridge->JustShowedAnAd();
    EventLog::Emit("ad_closed", {{"kind", "rewarded"}, {"placement", shownPlacement}});
}

void IS_RewardAds::onAvailabilityChanged(bool flag)
{
    // Emits only on the change from unavailable to available, so repeated true reports count as
    // one load.
    if (flag && !available) EventLog::Emit("ad_loaded", {{"kind", "rewarded"}});
    available = flag;
    if (flag) retryAttemptReward = 0;
    Log::Debug(std::string("rewarded advert available: ") + (flag ? "true" : "false"));
}

void IS_RewardAds::onRewarded(const std::string& rewardPlacement)
{
    Log::Debug("reward earned: 1 reward for " + rewardPlacement);
    EventLog::Emit("reward", {{"placement", rewardPlacement}});
    LogAdEvent("REWARD_AD_COMPLETED");
    executeCallback();
}

void IS_RewardAds::onShowFailed()
{
    showing = false;
    EventLog::Emit("ad_failed", {{"kind", "rewarded"}, {"stage", "show"}, {"placement", shownPlacement}});
    LogAdEvent("REWARD_AD_DISPLAY_FAIL");
}

void IS_RewardAds::onLoadFailed()
{
    ++retryAttemptReward;
    // The counter is already raised here: the third failure waits 1 << 3 = 8 seconds, and the
    // tenth is capped at 1 << 6 = 64.
    const float delaySeconds = static_cast<float>(1 << std::min(6, retryAttemptReward));
    EventLog::Emit("ad_failed", {{"kind", "rewarded"}, {"stage", "load"}, {"retry_in", delaySeconds}});
    LogAdEvent("REWARD_AD_LOAD_FAIL");
    const Ref<IS_RewardAds> self(this);
    Invoke([self] {
        if (IS_RewardAds* u = self.get()) u->LoadRewardedAd();
    }, delaySeconds);
}

}  // namespace QUOX
