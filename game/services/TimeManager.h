#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

namespace QUOX {

// Counts the calendar days (on the local clock) on which the game was played. The counters live in
// the preference store and change at most once a day.
class TimeManager {
public:
    // The wall-clock time of the device's own time zone; injectable so tests can set the day.
    using LocalClock = std::function<std::chrono::local_seconds()>;

    // Local now minus 1 January 2023, 00:00 local.
    static std::chrono::seconds span();
    // Whole days of span(), fraction dropped toward zero.
    static std::int64_t today();

    static std::int64_t firstDayPlayed();
    static void setFirstDayPlayed(std::int64_t day);
    static std::int64_t lastDayPlayed();
    static void setLastDayPlayed(std::int64_t day);
    static int retention();
    static void setRetention(int days);
    static int dayPlayed();
    static void setDayPlayed(int days);

    // Counts today once; a relaunch the same day, or a clock set back, changes nothing.
    static void CheckRetention();

    // A day number kept as decimal text under `key`; absent or damaged text reads as 0.
    static std::int64_t readDay(const char* key);

    // Null brings back the device clock.
    static void SetClock(LocalClock clock);
};

}  // namespace QUOX
