#pragma once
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
    void LogEvent(const std::string& name, const nlohmann::json& parameters = nlohmann::json::object());

private:
    bool initialized = false;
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
