#include "game/services/sdk/RemoteConfig.h"

namespace {
std::unique_ptr<IRemoteConfig>& active()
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
    return "UnavailableOther";
}

void DesktopRemoteConfig::CheckAndFixDependencies(std::function<void(DependencyStatus)> done)
{
    if (done) done(DependencyStatus::Available);
}

void DesktopRemoteConfig::SetDefaults(const std::map<std::string, std::int64_t>& defaults, std::function<void()> done)
{
    values = defaults;
    if (done) done();
}

void DesktopRemoteConfig::Fetch(std::int64_t, std::function<void(FetchTaskEnd)> done)
{
    if (done) done(FetchTaskEnd::Faulted);
}

void DesktopRemoteConfig::Activate(std::function<void(bool)> done)
{
    if (done) done(false);
}

std::int64_t DesktopRemoteConfig::GetLong(const std::string& key) const
{
    const auto it = values.find(key);
    return it == values.end() ? 0 : it->second;
}

namespace RemoteConfig {
IRemoteConfig& Active() { return *active(); }

void SetActive(std::unique_ptr<IRemoteConfig> implementation)
{
    active() = implementation ? std::move(implementation) : std::make_unique<DesktopRemoteConfig>();
}
}  // namespace RemoteConfig
