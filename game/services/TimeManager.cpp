/*
 * Derives a day number from local wall-clock time and keeps the play-day counters in preferences.
 * The replaceable clock feeds span, today reduces that to whole days, and CheckRetention compares
 * the result with the stored days to decide whether this launch counts. A stored first day of 0
 * stands for no first day yet.
 */
#include "game/services/TimeManager.h"

#include <charconv>
#include <ctime>
#include <string>

#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"

namespace QUOX {
namespace {
std::chrono::local_seconds deviceNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    // The C structure counts years from 1900 and months from 0, so tm_year 123 with tm_mon 0 gives
    // January 2023.
    const local_days day{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                         static_cast<unsigned>(local.tm_mday)};
    return day + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

TimeManager::LocalClock& clock()
{
    // A local static is built on first use, so the clock works even when called during the
    // start-up of other static objects.
    static TimeManager::LocalClock c = deviceNow;
    return c;
}

}  // namespace

// Damaged text reads as absent, and says so.
std::int64_t TimeManager::readDay(const char* key)
{
    const std::string text = Prefs::GetString(key, "0");
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that is not a digit: "12x" yields 12 without an error
    // code, and only the end position shows the leftover text.
    if (ec != std::errc{} || end != text.data() + text.size()) {
        Log::Warning(std::string("preference \"") + key + "\" is not a day number: \"" + text + "\"; read as 0");
        return 0;
    }
    return value;
}

std::chrono::seconds TimeManager::span()
{
    using namespace std::chrono;
    constexpr local_days origin{year{2023} / January / 1};
    // The first pair of parentheses fetches the stored clock and the second calls it.
    return duration_cast<seconds>(clock()() - local_seconds{origin});
}

// Integer division truncates toward zero, as the day count wants before 2023 too.
std::int64_t TimeManager::today() { return span().count() / 86400; }

std::int64_t TimeManager::firstDayPlayed() { return readDay("first_day_played"); }
void TimeManager::setFirstDayPlayed(std::int64_t day) { Prefs::SetString("first_day_played", std::to_string(day)); }
std::int64_t TimeManager::lastDayPlayed() { return readDay("last_day_played"); }
void TimeManager::setLastDayPlayed(std::int64_t day) { Prefs::SetString("last_day_played", std::to_string(day)); }
int TimeManager::retention() { return Prefs::GetInt("retention", 0); }
void TimeManager::setRetention(int days) { Prefs::SetInt("retention", days); }
int TimeManager::dayPlayed() { return Prefs::GetInt("day_played", 0); }
void TimeManager::setDayPlayed(int days) { Prefs::SetInt("day_played", days); }

void TimeManager::CheckRetention()
{
    const std::int64_t day = today();
    bool counted = true;
    if (firstDayPlayed() != 0) {
        // Greater-than covers a clock set back: with 100 stored and 99 today, nothing is counted.
        if (lastDayPlayed() >= day) {
            counted = false;
        } else {
            setLastDayPlayed(day);
            // Retention is the distance from the first day, not the number of days played: first
            // day 100 and today 107 give 7, while the play count rises by one.
            setRetention(static_cast<int>(day) - static_cast<int>(firstDayPlayed()));
            setDayPlayed(dayPlayed() + 1);
        }
    } else {
        setFirstDayPlayed(day);
        setLastDayPlayed(day);
        setDayPlayed(1);
    }
    // Emitted for uncounted launches too, with the counters read back from the preferences.
    EventLog::Emit("retention", {{"today", day},
                                 {"counted", counted},
                                 {"first_day", firstDayPlayed()},
                                 {"last_day", lastDayPlayed()},
                                 {"day_played", dayPlayed()},
                                 {"retention", retention()}});
}

void TimeManager::SetClock(LocalClock c) { clock() = c ? std::move(c) : LocalClock(deviceNow); }

}  // namespace QUOX
