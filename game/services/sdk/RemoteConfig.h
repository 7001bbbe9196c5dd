#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// The remote-configuration service, behind an interface so a phone build can plug in its
// platform's. Each step ends through its callback, on the main thread.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus status);

enum class FetchTaskEnd { Canceled, Faulted, Completed };
enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

struct RemoteConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Failure;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Error;
    std::string throttledEndTime;  // date-time text
    std::string fetchTime;         // date-time text
};

class IRemoteConfig {
public:
    virtual ~IRemoteConfig() = default;
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
    // The instance of the game's own app, named `appName`.
    virtual void CreateApp(const std::string& appName) = 0;
    virtual void SetDefaults(const std::map<std::string, std::int64_t>& defaults, std::function<void()> done) = 0;
    virtual void Fetch(std::int64_t cacheExpirationSeconds, std::function<void(FetchTaskEnd)> done) = 0;
    [[nodiscard]] virtual RemoteConfigInfo Info() const = 0;
    virtual void Activate(std::function<void(bool)> done) = 0;
    // The active value, else the default handed over, else 0.
    [[nodiscard]] virtual std::int64_t GetLong(const std::string& key) const = 0;
};

// The desktop has no remote project: its dependencies are there, but every fetch fails, so the
// values stored on the device stay in force. Given the values a server would send (the service
// config's "remote_config"), its fetches succeed with them instead.
class DesktopRemoteConfig : public IRemoteConfig {
public:
    explicit DesktopRemoteConfig(std::optional<std::map<std::string, std::int64_t>> served = std::nullopt) : served(std::move(served)) {}
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
    void CreateApp(const std::string&) override {}
    void SetDefaults(const std::map<std::string, std::int64_t>& defaults, std::function<void()> done) override;
    void Fetch(std::int64_t cacheExpirationSeconds, std::function<void(FetchTaskEnd)> done) override;
    [[nodiscard]] RemoteConfigInfo Info() const override { return info; }
    void Activate(std::function<void(bool)> done) override;
    [[nodiscard]] std::int64_t GetLong(const std::string& key) const override;

private:
    std::optional<std::map<std::string, std::int64_t>> served;
    std::map<std::string, std::int64_t> values;
    RemoteConfigInfo info;
};

namespace RemoteConfig {
// The implementation in use; the desktop stand-in unless replaced.
IRemoteConfig& Active();
// Replaces the implementation; null brings back the desktop stand-in.
void SetActive(std::unique_ptr<IRemoteConfig> implementation);
}  // namespace RemoteConfig
