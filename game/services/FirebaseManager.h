#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"

namespace QUOX {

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

}  // namespace QUOX
