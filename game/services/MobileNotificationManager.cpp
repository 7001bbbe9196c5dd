/*
 * Builds local notifications and hands them to the active notification service. At start it draws
 * a title and a text for each reminder delay, swaps the whole set in with one call and then
 * registers the handler that logs arrivals. The push methods share the same builder and schedule
 * one notification per call, differing in the unit of the delay and in whether it repeats.
 */
#include "game/services/MobileNotificationManager.h"

#include <chrono>

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/platform/Log.h"
#include "game/services/sdk/Notifications.h"

namespace QUOX {
namespace {
LocalNotification makeNotification(const std::string& title, const std::string& text, std::chrono::minutes after)
{
    LocalNotification n;
    n.title = title;
    n.text = text;
    n.channel = MobileNotificationManager::kChannelId;
    n.smallIcon = "default";
    n.largeIcon = "default";
    n.color[0] = 0;
    n.color[1] = 1;
    n.color[2] = 0;
    n.color[3] = 1;
    // The fire time is an absolute moment fixed when the notification is built, so a delay of 720
    // minutes counts from this call.
    n.fireTime = std::chrono::system_clock::now() + after;
    return n;
}

void logReceived(const LocalNotification& n)
{
    Log::Info("Notification received : \n .Title: " + n.title + "\n .Body: " + n.text + "\n .Channel: " + n.channel);
}
}  // namespace

void MobileNotificationManager::Serialize(Fields& f)
{
    f("notificationTitles", notificationTitles);
    f("notificationMessages", notificationMessages);
    f("iconType", iconType);
}

void MobileNotificationManager::Start()
{
    std::vector<LocalNotification> reminders;
    // Both lists need an entry before one can be drawn. If either is empty the series stays empty,
    // yet the replacement below still runs.
    if (!notificationTitles.empty() && !notificationMessages.empty()) {
        for (int minutes : kReminderMinutes) {
            // Title and text are drawn independently, so they need not share an index, and a text
            // can recur within the series.
            const auto& title = notificationTitles[Random::Range(0, static_cast<int>(notificationTitles.size()))];
            const auto& text = notificationMessages[Random::Range(0, static_cast<int>(notificationMessages.size()))];
            reminders.push_back(makeNotification(title, text, std::chrono::minutes(minutes)));
        }
    }
    INotifications& service = Notifications::Active();
    service.ReplaceAll({kChannelId, "messagechannel name", 3, "Generic notifications"}, reminders);
    service.SetReceivedHandler(logReceived);
    if (service.LaunchNotification()) Log::Info("App was opened with notification!");
}

void MobileNotificationManager::PushNotification_Minutes(const std::string& title, const std::string& text, int time)
{
    Notifications::Active().Schedule(makeNotification(title, text, std::chrono::minutes(time)));
}

void MobileNotificationManager::PushNotification_Day(const std::string& title, const std::string& text, int day)
{
    // Days convert to minutes exactly, 2 becoming 2880, so these are 24-hour periods rather than
    // calendar days.
    Notifications::Active().Schedule(makeNotification(title, text, std::chrono::days(day)));
}

void MobileNotificationManager::PushNotification_Span(const std::string& title, const std::string& text, int time,
                                                      int timeSpan, NotificationIconType icon)
{
    LocalNotification n = makeNotification(title, text, std::chrono::minutes(time));
    n.repeatHours = timeSpan;
    // The repeating reminder carries only the chosen icon.
    if (icon == NotificationIconType::LargeIcon)
        n.smallIcon.clear();
    else
        n.largeIcon.clear();
    Notifications::Active().Schedule(n);
}
}  // namespace QUOX
