/*
 * Drives TimeManager with a fake clock and checks the day counters it keeps in Prefs. Every test
 * has its own data directory, and launchAt replays a program start by setting the clock, reloading
 * Prefs and running CheckRetention. Prefs thus carry the state from one launch to the next within
 * a test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/EventLog.h"
#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"
#include "game/services/TimeManager.h"
#include "tests/support/TempDir.h"

namespace {
using namespace std::chrono;
using QUOX::TimeManager;

// Day 0 of the expected numbers: kOrigin + days{400} at any hour of that day is day 400.
constexpr local_days kOrigin{year{2023} / January / 1};

class TimeManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Files::SetDataDir(dir.path());
        Prefs::Load();
    }
    // The clock is static and outlives the fixture, and one test installs a lambda that refers to
    // its own local table, so it must not stay in place after the test.
    void TearDown() override { TimeManager::SetClock(nullptr); }
    // A launch at the given local time: the counters are read back from the file, as a new run would.
    void launchAt(local_seconds when)
    {
        TimeManager::SetClock([when] { return when; });
        Prefs::Load();
        TimeManager::CheckRetention();
    }
    TempDir dir;
};

// Playing on days 400, 401, 404 and 405 makes dayPlayed 4, while retention is last minus first,
// 405 - 400 = 5. A launch on or before the last counted day leaves all four numbers alone.
TEST_F(TimeManagerTest, daysAreCountedOncePerCalendarDayAndAClockSetBackChangesNothing)
{
    struct Case {
        const char* what;
        local_seconds when;
        std::int64_t first, last;
        int dayPlayed, retention;
    };
    // Each launch follows the ones above it.
    const Case cases[] = {
        {"first launch", kOrigin + days{400} + 9h, 400, 400, 1, 0},
        {"same day, late", kOrigin + days{400} + 23h + 59min + 59s, 400, 400, 1, 0},
        {"next day, just after midnight", kOrigin + days{401}, 400, 401, 2, 1},
        {"after a gap of days", kOrigin + days{404} + 12h, 400, 404, 3, 4},
        {"clock set back", kOrigin + days{398}, 400, 404, 3, 4},
        {"clock back to before the first day played", kOrigin - days{5}, 400, 404, 3, 4},
        {"clock forward to the last day again", kOrigin + days{404} + 1h, 400, 404, 3, 4},
        {"clock past the last day", kOrigin + days{405}, 400, 405, 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launchAt(c.when);
        EXPECT_EQ(TimeManager::firstDayPlayed(), c.first);
        EXPECT_EQ(TimeManager::lastDayPlayed(), c.last);
        EXPECT_EQ(TimeManager::dayPlayed(), c.dayPlayed);
        EXPECT_EQ(TimeManager::retention(), c.retention);
    }
    // Day numbers are stored as decimal text, the counts as integers.
    EXPECT_EQ(Prefs::GetString("first_day_played"), "400");
    EXPECT_EQ(Prefs::GetString("last_day_played"), "405");
    EXPECT_EQ(Prefs::GetInt("day_played"), 4);
    EXPECT_EQ(Prefs::GetInt("retention"), 5);
}

// One hour before the origin is still day 0 and 25 hours before it is day -1; rounding down would
// give -1 and -2.
TEST_F(TimeManagerTest, todayDropsTheFractionTowardZero)
{
    const struct {
        local_seconds when;
        std::int64_t day;
    } cases[] = {
        {kOrigin, 0},
        {kOrigin + 23h + 59min, 0},
        {kOrigin + days{1}, 1},
        {kOrigin - 1h, 0},
        {kOrigin - days{1} - 1h, -1},
    };
    for (const auto& c : cases) {
        TimeManager::SetClock([&] { return c.when; });
        EXPECT_EQ(TimeManager::today(), c.day) << (c.when - kOrigin).count() << " s";
    }
}

TEST_F(TimeManagerTest, eachCheckIsReportedWithTheCountedDay)
{
    std::vector<nlohmann::json> seen;
    const int id = EventLog::AddListener([&](const std::string& event, const nlohmann::json& line) {
        if (event == "retention") seen.push_back(line);
    });
    launchAt(kOrigin + days{10});
    launchAt(kOrigin + days{10} + 2h);
    // The listener writes to a local vector, so it is removed before the ASSERT below can return
    // early.
    EventLog::RemoveListener(id);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["today"], 10);
    EXPECT_EQ(seen[0]["counted"], true);
    EXPECT_EQ(seen[0]["day_played"], 1);
    EXPECT_EQ(seen[1]["counted"], false);
}

// "40x" begins with a number but counts as no first day at all, so day 50 becomes the first. The
// stored retention of 7 shows that starting the count does not reset that value.
TEST_F(TimeManagerTest, aDamagedDayNumberReadsAsNotRecorded)
{
    Prefs::SetString("first_day_played", "40x");
    Prefs::SetInt("retention", 7);
    launchAt(kOrigin + days{50});
    EXPECT_EQ(TimeManager::firstDayPlayed(), 50);
    EXPECT_EQ(TimeManager::dayPlayed(), 1);
    EXPECT_EQ(TimeManager::retention(), 7);
}
}  // namespace
