#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace QUOX {

enum class NotificationIconType { LargeIcon = 0, SmallIcon = 1 };

// Replaces the game's reminders with a fresh series each time its scene starts, so a player who
// comes back often never gets one.
class MobileNotificationManager : public Behaviour {
public:
    static constexpr const char* kChannelId = "message_channel_id";
    // Minutes after launch: 12 hours, then 1, 2, 3 and 5 days.
    static constexpr int kReminderMinutes[] = {720, 1440, 2880, 4320, 7200};

    std::vector<std::string> notificationTitles;
    std::vector<std::string> notificationMessages;
    NotificationIconType iconType = NotificationIconType::LargeIcon;

    void Serialize(Fields& f) override;
    void Start() override;

    void PushNotification_Minutes(const std::string& title, const std::string& text, int time);
    void PushNotification_Day(const std::string& title, const std::string& text, int day);
    // Fires `time` minutes from now, then every `timeSpan` hours.
    void PushNotification_Span(const std::string& title, const std::string& text, int time, int timeSpan,
                               NotificationIconType iconType);
};

}  // namespace QUOX
