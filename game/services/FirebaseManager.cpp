#include "game/services/FirebaseManager.h"

#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "game/services/BridgeController.h"
#include "game/services/TimeManager.h"
#include "game/services/sdk/AdSdk.h"

namespace QUOX {
void FirebaseManager::Init()
{
    initialized = true;
    // A day counts only once the services have started.
    TimeManager::CheckRetention();
}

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
    eventsSend.clear();
    eventsSend[placement] = param;
    EventLog::Emit("attribution", {{"name", placement}, {"values", eventsSend}});
}

void AnalyticsRevenueAds::SendEvent(const ImpressionData& data) { SendEventRealtime(data); }

void AnalyticsRevenueAds::SendEventRealtime(const ImpressionData& data)
{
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
