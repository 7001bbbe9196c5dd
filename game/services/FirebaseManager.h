#pragma once
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "game/services/sdk/RemoteConfig.h"

namespace QUOX {

struct ImpressionData;

// Remote configuration and analytics. Once a launch the three advert pacing values are fetched
// into GameConfig. Until an analytics service exists an event is only recorded as an "analytics"
// harness event.
class FirebaseManager : public Behaviour {
public:
    // Checks the service's dependencies, then counts the day and fetches; once a launch.
    void Init();
    bool isInitialized() const { return initialized; }
    [[nodiscard]] DependencyStatus dependencyStatus() const { return status; }
    // The game's events: to analytics, without parameters, and to attribution.
    void LogEvent(const std::string& name);
    // To analytics alone.
    void LogAnalyticsEvent(const std::string& name, const nlohmann::json& parameters);

private:
    void InitializeFirebase();
    void FetchDataAsync();
    void FetchComplete(FetchTaskEnd end);
    void activated();

    bool initialized = false;
    DependencyStatus status = DependencyStatus::UnavailableOther;  // until the check answers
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
