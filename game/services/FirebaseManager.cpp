/*
 * Brings remote settings into GameConfig and writes analytics and attribution events to the event
 * log. Init starts a chain of callbacks: dependency check, defaults, fetch, activation, and
 * finally activated, which stores the fetched values. A failure at any stage ends the chain and
 * leaves GameConfig as it was. The event methods do not depend on that chain and work before Init.
 */
#include "game/services/FirebaseManager.h"

#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "game/services/BridgeController.h"
#include "game/services/GameConfig.h"
#include "game/services/TimeManager.h"
#include "game/services/sdk/AdSdk.h"
#include "game/services/sdk/RemoteConfig.h"

namespace QUOX {
void FirebaseManager::Init()
{
    if (initialized) return;
    // Set before the check has answered and not cleared on failure, so a second Init does not
    // retry.
    initialized = true;
    // The callback may run after this object has died, so it holds a Ref and tests it instead of
    // capturing this. The later callbacks do the same.
    const Ref<FirebaseManager> self(this);
    RemoteConfig::Active().CheckAndFixDependencies([self](DependencyStatus result) {
        FirebaseManager* m = self.get();
        if (!m) return;
        m->status = result;
        if (result != DependencyStatus::Available) {
            Log::Error(std::string("Could not resolve all Firebase dependencies: ") + DependencyStatusName(result));
            return;
        }
        m->InitializeFirebase();
        m->FetchDataAsync();
    });
}

void FirebaseManager::InitializeFirebase()
{
    // A day counts only once the services have started.
    TimeManager::CheckRetention();
    // The values last stored on the device stand in for any the server does not send.
    const std::map<std::string, std::int64_t> defaults = {{GameConfig::levelShowInterKey, GameConfig::LevelShowInterAd()},
                                                          {GameConfig::interDelayKey, GameConfig::IntersDelay()},
                                                          {GameConfig::aoaDelayKey, GameConfig::AOADelay()}};
    IRemoteConfig& remote = RemoteConfig::Active();
    remote.CreateApp("Plimzo");
    // The defaults must be in place before activated reads the settings back. If the stored inter
    // delay is 30 and the server sends none, GetLong gives 30 and the same value is written again.
    remote.SetDefaults(defaults, nullptr);
}

void FirebaseManager::FetchDataAsync()
{
    Log::Info("Fetching data...");
    const Ref<FirebaseManager> self(this);
    RemoteConfig::Active().Fetch(0, [self](FetchTaskEnd end) {
        if (FirebaseManager* m = self.get()) m->FetchComplete(end);
    });
}

// How the task ended is only logged; what happens next depends on the status that Info reports.
// Only Success leads to activation, and the other outcomes keep the current GameConfig values.
void FirebaseManager::FetchComplete(FetchTaskEnd end)
{
    switch (end) {
    case FetchTaskEnd::Canceled: Log::Info("Fetch canceled."); break;
    case FetchTaskEnd::Faulted: Log::Info("Fetch encountered an error."); break;
    case FetchTaskEnd::Completed: Log::Info("Fetch completed successfully!"); break;
    }
    IRemoteConfig& remote = RemoteConfig::Active();
    const RemoteConfigInfo info = remote.Info();
    switch (info.lastFetchStatus) {
    case LastFetchStatus::Success: {
        const Ref<FirebaseManager> self(this);
        // The flag passed to the callback is ignored, so the settings are copied whether it is
        // true or false.
        remote.Activate([self](bool) {
            if (FirebaseManager* m = self.get()) m->activated();
        });
        break;
    }
    case LastFetchStatus::Failure:
        if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
            Log::Info("Fetch throttled until " + info.throttledEndTime);
        else if (info.lastFetchFailureReason == FetchFailureReason::Error)
            Log::Info("Fetch failed for unknown reason");
        break;
    case LastFetchStatus::Pending: Log::Info("Latest Fetch call still pending."); break;
    }
}

// Copies the three settings one by one, logging each as read back from GameConfig, so the log
// shows the value in force. The casts expect numbers that fit in 32 bits. BridgeController asks
// for the inter delay on every request, so a new one applies from the next.
void FirebaseManager::activated()
{
    IRemoteConfig& remote = RemoteConfig::Active();
    Log::Info("Remote data loaded and ready (last fetch time " + remote.Info().fetchTime + ").");
    GameConfig::setLevelShowInterAd(static_cast<std::int32_t>(remote.GetLong(GameConfig::levelShowInterKey)));
    Log::Info("level show inter: " + std::to_string(GameConfig::LevelShowInterAd()));
    GameConfig::setIntersDelay(static_cast<std::int32_t>(remote.GetLong(GameConfig::interDelayKey)));
    Log::Info("inter delay: " + std::to_string(GameConfig::IntersDelay()));
    GameConfig::setAOADelay(static_cast<std::int32_t>(remote.GetLong(GameConfig::aoaDelayKey)));
    Log::Info("AOA delay: " + std::to_string(GameConfig::AOADelay()));
}

// The same name goes to both event streams: to analytics with an empty object, to attribution with
// an empty string as its value.
void FirebaseManager::LogEvent(const std::string& name)
{
    LogAnalyticsEvent(name, nlohmann::json::object());
    AppsflyerManager::LogEvent(name, "");
}

void FirebaseManager::LogAnalyticsEvent(const std::string& name, const nlohmann::json& parameters)
{
    Log::Debug("analytics event " + name);
    EventLog::Emit("analytics", {{"name", name}, {"parameters", parameters}});
}

void AppsflyerManager::LogEvent(const std::string& placement, const std::string& param)
{
    // The map is shared between calls, so without the clear each event would also carry the
    // placements of earlier ones. Logging "a" and then "b" must send only "b" the second time.
    eventsSend.clear();
    eventsSend[placement] = param;
    EventLog::Emit("attribution", {{"name", placement}, {"values", eventsSend}});
}

void AnalyticsRevenueAds::SendEvent(const ImpressionData& data) { SendEventRealtime(data); }

void AnalyticsRevenueAds::SendEventRealtime(const ImpressionData& data)
{
    // An impression with no revenue figure is dropped, while one whose revenue is zero is still
    // sent. The event also needs a bridge with its FirebaseManager set, and it goes to analytics
    // only, not to attribution.
    if (!data.revenue) return;
    BridgeController* bridge = BridgeController::instance();
    if (!bridge || !bridge->firebaseManager) return;
    bridge->firebaseManager->LogAnalyticsEvent("ad_Impression_ironsource",
                                               {{"ad_platform", "iron_source"},
                                                {"ad_source", data.adNetwork},
                                                {"ad_unit_name", data.adUnit},
                                                {"currency", "USD"},
                                                {"value", *data.revenue},
                                                {"placement", data.placement},
                                                {"country_code", data.country},
                                                {"ad_format", data.instanceName}});
}
}  // namespace QUOX
