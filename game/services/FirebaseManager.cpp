#include "game/services/FirebaseManager.h"

#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "game/services/TimeManager.h"

namespace QUOX {
void FirebaseManager::Init()
{
    initialized = true;
    // A day counts only once the services have started.
    TimeManager::CheckRetention();
}

void FirebaseManager::LogEvent(const std::string& name, const nlohmann::json& parameters)
{
    Log::Debug("analytics event " + name);
    EventLog::Emit("analytics", {{"name", name}, {"parameters", parameters}});
}
}  // namespace QUOX
