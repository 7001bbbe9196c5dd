#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The operating system's local-notification service, behind an interface so a phone build can
// plug in its platform's.
struct NotificationChannel {
    std::string id;
    std::string name;
    int importance = 3;
    std::string description;
};

struct LocalNotification {
    std::string title;
    std::string text;
    std::string channel;
    std::string smallIcon;
    std::string largeIcon;
    float color[4] = {1, 1, 1, 1};
    std::chrono::system_clock::time_point fireTime;
    // Zero for a notification that fires once.
    int repeatHours = 0;
};

class INotifications {
public:
    virtual ~INotifications() = default;
    // Cancels what this application has scheduled and clears what it has shown.
    virtual void CancelAll() = 0;
    // Registering an id again updates that channel.
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    virtual void Schedule(const LocalNotification& notification) = 0;
    // Cancels everything, registers the channel and schedules the notifications, in that order.
    virtual void ReplaceAll(const NotificationChannel& channel, const std::vector<LocalNotification>& notifications)
    {
        CancelAll();
        RegisterChannel(channel);
        for (const auto& n : notifications) Schedule(n);
    }
    // Called for a notification that arrives while the game runs; null unsubscribes.
    virtual void SetReceivedHandler(std::function<void(const LocalNotification&)> handler) = 0;
    // The notification the player opened the application from, if any.
    virtual std::optional<LocalNotification> LaunchNotification() = 0;
};

// The desktop has no notification service: the channels and the pending notifications are kept
// in "notifications.json" in the data dir, rewritten (atomically) at every change, so what a phone
// would show can be read there. Each write is a "notification_schedule" harness event.
class DesktopNotifications : public INotifications {
public:
    void CancelAll() override;
    void RegisterChannel(const NotificationChannel& channel) override;
    void Schedule(const LocalNotification& notification) override;
    // One write of the file, not one per step.
    void ReplaceAll(const NotificationChannel& channel, const std::vector<LocalNotification>& notifications) override;
    void SetReceivedHandler(std::function<void(const LocalNotification&)> handler) override;
    std::optional<LocalNotification> LaunchNotification() override { return std::nullopt; }

    const std::vector<LocalNotification>& pending() const { return scheduled; }
    // Raises the received event, as the service does when a notification arrives.
    void Deliver(const LocalNotification& notification);

private:
    void keepChannel(const NotificationChannel& channel);
    void write() const;

    std::vector<NotificationChannel> channels;
    std::vector<LocalNotification> scheduled;
    std::function<void(const LocalNotification&)> received;
};

namespace Notifications {
inline constexpr const char* kScheduleFile = "notifications.json";
// The implementation in use; the desktop stand-in unless replaced.
INotifications& Active();
// Replaces the implementation; null brings back a fresh desktop stand-in.
void SetActive(std::unique_ptr<INotifications> implementation);
// The schedule file's document for a set of channels and notifications.
nlohmann::json ToJson(const std::vector<NotificationChannel>& channels, const std::vector<LocalNotification>& pending);
}  // namespace Notifications
