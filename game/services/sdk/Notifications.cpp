/*
 * Holds the desktop's channels and pending notifications in memory and mirrors them to a JSON
 * file. Each change to either list ends in write(), which turns the whole state into a document
 * through ToJson and replaces the file. A received notification takes a separate path: Deliver
 * passes it straight to the handler and leaves the lists and the file alone. Callers share one
 * service, built on first use and swapped by SetActive.
 */
#include "game/services/sdk/Notifications.h"

#include <algorithm>
#include <ctime>

#include "engine/platform/EventLog.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace {
// The pointer is never left null, since SetActive puts a fresh desktop service in place of a null
// one; Active relies on that to dereference it unchecked.
std::unique_ptr<INotifications>& activeService()
{
    static std::unique_ptr<INotifications> impl = std::make_unique<DesktopNotifications>();
    return impl;
}

// Local wall-clock time, for a reader of the file; the seconds field is what programs use.
std::string localTimeText(std::chrono::system_clock::time_point t)
{
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}
}  // namespace

void DesktopNotifications::CancelAll()
{
    // Channels stay registered; only the pending list is emptied.
    scheduled.clear();
    write();
}

void DesktopNotifications::RegisterChannel(const NotificationChannel& channel)
{
    keepChannel(channel);
    write();
}

void DesktopNotifications::keepChannel(const NotificationChannel& channel)
{
    // A known id is overwritten where it stands, so an id appears once and the channels keep the
    // order of their first registration.
    auto it = std::find_if(channels.begin(), channels.end(), [&](const auto& c) { return c.id == channel.id; });
    if (it != channels.end())
        *it = channel;
    else
        channels.push_back(channel);
}

void DesktopNotifications::Schedule(const LocalNotification& notification)
{
    scheduled.push_back(notification);
    write();
}

void DesktopNotifications::ReplaceAll(const NotificationChannel& channel,
                                      const std::vector<LocalNotification>& notifications)
{
    // Other channels survive, as they would through the base class's separate steps; only the
    // pending list is replaced outright.
    keepChannel(channel);
    scheduled = notifications;
    write();
}

void DesktopNotifications::SetReceivedHandler(std::function<void(const LocalNotification&)> handler)
{
    received = std::move(handler);
}

void DesktopNotifications::Deliver(const LocalNotification& notification)
{
    if (received) received(notification);
}

void DesktopNotifications::write() const
{
    const std::string path = Files::DataDir() + "/" + Notifications::kScheduleFile;
    std::string error;
    // A lost schedule only costs reminders: say so and play on.
    if (!Files::WriteAtomic(path, Notifications::ToJson(channels, scheduled).dump(1) + "\n", &error)) {
        Log::Error("notification schedule not written: " + error);
        return;
    }
    // Reached only after a successful write, so the count in the event matches the file on disk.
    EventLog::Emit("notification_schedule", {{"pending", static_cast<int>(scheduled.size())}});
}

namespace Notifications {
INotifications& Active() { return *activeService(); }

void SetActive(std::unique_ptr<INotifications> implementation)
{
    // The previous service is destroyed here, so a reference taken from Active must not be kept
    // across this call.
    activeService() = implementation ? std::move(implementation) : std::make_unique<DesktopNotifications>();
}

nlohmann::json ToJson(const std::vector<NotificationChannel>& channels, const std::vector<LocalNotification>& pending)
{
    nlohmann::json doc = {{"channels", nlohmann::json::array()}, {"pending", nlohmann::json::array()}};
    for (const auto& c : channels)
        doc["channels"].push_back(
            {{"id", c.id}, {"name", c.name}, {"importance", c.importance}, {"description", c.description}});
    for (const auto& n : pending) {
        // The cast drops fractions: a fire time 10.9 seconds after the epoch is stored as 10.
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(n.fireTime.time_since_epoch()).count();
        nlohmann::json j = {{"title", n.title},
                            {"text", n.text},
                            {"channel", n.channel},
                            {"small_icon", n.smallIcon},
                            {"large_icon", n.largeIcon},
                            {"color", {n.color[0], n.color[1], n.color[2], n.color[3]}},
                            {"fire_time", secs},
                            {"fire_time_local", localTimeText(n.fireTime)}};
        // The key is left out for a one-time notification, so a reader must take its absence as no
        // repeat.
        if (n.repeatHours > 0) j["repeat_hours"] = n.repeatHours;
        doc["pending"].push_back(std::move(j));
    }
    return doc;
}
}  // namespace Notifications
