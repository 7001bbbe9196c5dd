/*
 * Serves integer settings from an in-memory map, running each callback before the call returns.
 * SetDefaults fills the map, Fetch only records an outcome, and Activate then copies the served
 * values over the defaults, where GetLong reads them. Without served values a fetch faults and the
 * defaults stay in force.
 */
#include "game/services/sdk/RemoteConfig.h"

#include <ctime>

namespace {
std::string nowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, hence the
    // empty fallback.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? text : "";
}

std::unique_ptr<IRemoteConfig>& activeRemoteConfig()
{
    static std::unique_ptr<IRemoteConfig> impl = std::make_unique<DesktopRemoteConfig>();
    return impl;
}
}  // namespace

const char* DependencyStatusName(DependencyStatus status)
{
    switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "UnavailableOther";
}

void DesktopRemoteConfig::CheckAndFixDependencies(std::function<void(DependencyStatus)> done)
{
    if (done) done(DependencyStatus::Available);
}

void DesktopRemoteConfig::SetDefaults(const std::map<std::string, std::int64_t>& defaults, std::function<void()> done)
{
    // This replaces the whole map, so values activated earlier are gone until Activate runs again.
    values = defaults;
    if (done) done();
}

void DesktopRemoteConfig::Fetch(std::int64_t, std::function<void(FetchTaskEnd)> done)
{
    if (!served) {
        info = {};
        if (done) done(FetchTaskEnd::Faulted);
        return;
    }
    info = {LastFetchStatus::Success, FetchFailureReason::Invalid, "", nowText()};
    if (done) done(FetchTaskEnd::Completed);
}

void DesktopRemoteConfig::Activate(std::function<void(bool)> done)
{
    // Activating before a successful fetch changes nothing and reports false.
    const bool fetched = served && info.lastFetchStatus == LastFetchStatus::Success;
    // Keys the server does not send keep their defaults: a=1, b=2 with b=5 served becomes a=1,
    // b=5.
    if (fetched)
        for (const auto& [key, value] : *served) values[key] = value;
    if (done) done(fetched);
}

std::int64_t DesktopRemoteConfig::GetLong(const std::string& key) const
{
    const auto it = values.find(key);
    return it == values.end() ? 0 : it->second;
}

namespace RemoteConfig {
IRemoteConfig& Active() { return *activeRemoteConfig(); }

void SetActive(std::unique_ptr<IRemoteConfig> implementation)
{
    activeRemoteConfig() = implementation ? std::move(implementation) : std::make_unique<DesktopRemoteConfig>();
}
}  // namespace RemoteConfig
