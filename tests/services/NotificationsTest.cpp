/*
 * Checks the reminders planned at each game start by reading back the schedule file that the
 * desktop notification service writes. launch() builds a scene holding the manager with given
 * titles and messages, and schedule() parses what ended up on disk. Dropping the active service
 * between launches plays the part of a new process, so what survives must come from the file.
 * Further cases cover empty text pools and a data directory that cannot be written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "engine/platform/Log.h"
#include "game/services/MobileNotificationManager.h"
#include "game/services/sdk/Notifications.h"
#include "tests/support/GameFixture.h"

using nlohmann::json;
using namespace QUOX;

namespace {
// Wall clock in whole seconds, since the schedule stores absolute times and game time starts anew
// with each run.
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class NotificationsTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // Drops a service left by an earlier test, so its pending reminders cannot be counted
        // here.
        Notifications::SetActive(nullptr);
    }
    void TearDown() override
    {
        Notifications::SetActive(nullptr);
        GameFixture::TearDown();
    }
    // One start of the scene that holds the manager.
    void launch(const json& titles, const json& messages)
    {
        make({{"name", "Notifications"},
              {"components", {{{"type", "MobileNotificationManager"}, {"notificationTitles", titles},
                               {"notificationMessages", messages}}}}},
             "notifications.json");
        // One frame lets the manager start and write its series.
        frames(1);
    }
    // Gives null when the file does not exist, so the tests assert an object before they index
    // into it.
    json schedule() const
    {
        auto text = Files::ReadText(dir.file(Notifications::kScheduleFile));
        if (!text) return nullptr;
        return json::parse(*text);
    }
};
}  // namespace

TEST_F(NotificationsTest, LaunchSchedulesFiveRemindersOnTheMessageChannel)
{
    const json titles = {"T1", "T2"}, messages = {"M1", "M2", "M3"};
    // The clock may tick during the launch, so it is read on both sides. A fire time is right if
    // it falls between before and after, each plus the delay.
    const std::int64_t before = nowSeconds();
    launch(titles, messages);
    const std::int64_t after = nowSeconds();

    const json doc = schedule();
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc["channels"], json::parse(R"([{"id": "message_channel_id", "name": "messagechannel name",
                                                "importance": 3, "description": "Generic notifications"}])"));
    ASSERT_EQ(doc["pending"].size(), 5u);
    // Half a day, then one, two, three and five days. The first entry gives 720 * 60 = 43200
    // seconds after launch, and pending must keep this order.
    const int minutes[] = {720, 1440, 2880, 4320, 7200};
    for (int i = 0; i < 5; ++i) {
        const json& n = doc["pending"][i];
        SCOPED_TRACE(n.dump());
        const std::int64_t fire = n["fire_time"].get<std::int64_t>();
        EXPECT_GE(fire, before + minutes[i] * 60);
        EXPECT_LE(fire, after + minutes[i] * 60);
        EXPECT_EQ(n["channel"], "message_channel_id");
        EXPECT_EQ(n["small_icon"], "default");
        EXPECT_EQ(n["large_icon"], "default");
        EXPECT_EQ(n["color"], json({0.0, 1.0, 0.0, 1.0}));
        // Titles and texts come from their pools independently, so membership is what can be
        // checked. With five reminders and two titles, repeats are certain.
        EXPECT_NE(std::find(titles.begin(), titles.end(), n["title"]), titles.end());
        EXPECT_NE(std::find(messages.begin(), messages.end(), n["text"]), messages.end());
        EXPECT_FALSE(n.contains("repeat_hours"));
    }
    const auto written = named("notification_schedule");
    ASSERT_FALSE(written.empty());
    // The last event is taken because the schedule may be written more than once during a launch.
    EXPECT_EQ(written.back()["pending"], 5);
}

TEST_F(NotificationsTest, SecondLaunchReplacesTheFirstSeries)
{
    // Pools of one entry make it plain which launch a reminder belongs to.
    launch({"first"}, {"first text"});
    // The next run of the game starts with a fresh service, as a new process does.
    Notifications::SetActive(nullptr);
    const std::int64_t before = nowSeconds();
    launch({"second"}, {"second text"});

    const json doc = schedule();
    ASSERT_TRUE(doc.is_object());
    ASSERT_EQ(doc["pending"].size(), 5u);
    // The delays are counted from the second launch, so the new series does not inherit the old
    // fire times.
    EXPECT_GE(doc["pending"][0]["fire_time"].get<std::int64_t>(), before + 720 * 60);
    for (const json& n : doc["pending"]) {
        EXPECT_EQ(n["title"], "second");
        EXPECT_EQ(n["text"], "second text");
    }
    // Registering the same channel on a second launch must not list it twice.
    EXPECT_EQ(doc["channels"].size(), 1u);
}

TEST_F(NotificationsTest, AnEmptyPoolCancelsAndRegistersButSchedulesNothing)
{
    const struct {
        const char* what;
        json titles, messages;
    } cases[] = {
        {"no titles", json::array(), {"text"}},
        {"no messages", {"title"}, json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Notifications::SetActive(nullptr);
        // An earlier series is put on disk first; without it an empty pending list would not show
        // that the launch cancelled anything.
        launch({"old"}, {"old text"});
        Notifications::SetActive(nullptr);
        launch(c.titles, c.messages);
        const json doc = schedule();
        ASSERT_TRUE(doc.is_object());
        EXPECT_TRUE(doc["pending"].empty());
        ASSERT_EQ(doc["channels"].size(), 1u);
        EXPECT_EQ(doc["channels"][0]["id"], "message_channel_id");
    }
}

TEST_F(NotificationsTest, AnUnwritableDataDirIsLoggedAndPlayGoesOn)
{
    // A data dir that is a regular file cannot hold the schedule, even for root.
    const std::string blocker = dir.file("not_a_dir");
    // Creates the file that then takes the directory's place.
    std::ofstream(blocker) << "x";
    Files::SetDataDir(blocker);
    std::vector<std::string> errors;
    // The sink refers to a local vector, so it is removed right after the launch, and the data
    // directory is put back for the rest of the test.
    Log::SetErrorSink([&](const std::string& m) { errors.push_back(m); });
    launch({"title"}, {"text"});
    Log::SetErrorSink(nullptr);
    Files::SetDataDir(dir.path());

    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("notification schedule not written"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(blocker), std::string::npos) << errors[0];
    // The event stands for a completed write, so a failed one must not record it.
    EXPECT_TRUE(named("notification_schedule").empty());
    // The service still holds the series; a later write would carry it.
    auto* desktop = dynamic_cast<DesktopNotifications*>(&Notifications::Active());
    // pending() is read from the desktop service itself, as there is no file to look at.
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->pending().size(), 5u);
    // Two more frames show that the game keeps running after the failed write.
    frames(2);
}
