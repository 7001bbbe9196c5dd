#pragma once
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"

namespace QUOX {

struct ImpressionData;

// Remote configuration and analytics. Until those services exist an analytics event is only
// recorded as an "analytics" harness event.
class FirebaseManager : public Behaviour {
public:
    void Init();
    bool isInitialized() const { return initialized; }
    // The game's events: to analytics, without parameters, and to attribution.
    void LogEvent(const std::string& name);
    // To analytics alone.
    void LogAnalyticsEvent(const std::string& name, const nlohmann::json& parameters);

private:
    bool initialized = false;
};

// The attribution service. Until it exists an event is only recorded as an "attribution" harness
// event with its values.
class AppsflyerManager {
public:
    // One value, `placement` to `param`, under the event name `placement`.
    static void LogEvent(const std::string& placement, const std::string& param);

private:
    static inline std::map<std::string, std::string> eventsSend;  // reused for every event
};

// Reports the revenue of one mediated impression to analytics (not to attribution) as
// "ad_Impression_ironsource"; a record without a revenue amount reports nothing.
class AnalyticsRevenueAds {
public:
    static void SendEvent(const ImpressionData& data);

private:
    static void SendEventRealtime(const ImpressionData& data);
};

}  // namespace QUOX
