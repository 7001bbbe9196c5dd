/*
 * Checks how a JSON settings document becomes a ServiceConfig and what the game does when the file
 * holding it cannot be used. The first test hands strings straight to ServiceConfig::Parse and
 * looks at the error text or the parsed values. The second starts the game binary through runGame
 * with --config and judges it by exit code and printed output.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "game/services/ServiceConfig.h"
#include "tests/support/Harness.h"
#include "tests/support/TempDir.h"

namespace {
TEST(ServiceConfigTest, settingsAreReadWithDefaultsAndBadOnesAreNamed)
{
    struct Case {
        const char* doc;
        const char* error;  // part of the message, or null when the document is good
    };
    // Rows 1 and 9, counting from zero, are parsed again by index after the loop, so add new rows
    // at the end or move those indices too.
    const Case cases[] = {
        {"{}", nullptr},
        {R"({"adverts": "off", "advert_load_seconds": 0.5, "advert_seconds": 5, "advert_fill": 0.5, "advert_failure": 0.25})", nullptr},
        {R"({"adverts": "of"})", "\"adverts\" must be \"on\" or \"off\""},
        {R"({"advert_fill": 1.5})", "\"advert_fill\" must be a number from 0"},
        {R"({"advert_seconds": "3"})", "\"advert_seconds\" must be a number"},
        {R"({"advert_load_seconds": -1})", "\"advert_load_seconds\""},
        {R"({"adverts": "on", "advert_fil": 1})", "unknown setting \"advert_fil\""},
        {R"({"adverts": )", "not valid JSON"},
        {"[1, 2]", "expected a JSON object"},
        {R"({"remote_config": {"level_show_ads": 0, "time_show_ads": 60, "app_open_ad_delay": 2}})", nullptr},
        {R"({"remote_config": [5]})", "\"remote_config\": expected an object"},
        {R"({"remote_config": {"level_show_ad": 5}})", "unknown value \"level_show_ad\""},
        {R"({"remote_config": {"time_show_ads": 1.5}})", "\"time_show_ads\" must be a whole number"},
        {R"({"remote_config": {"time_show_ads": -1}})", "\"time_show_ads\" must be a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        std::string error;
        auto config = ServiceConfig::Parse(c.doc, &error);
        if (!c.error) {
            ASSERT_TRUE(config) << error;
            // Good rows must leave here, because find() below would otherwise be given a null
            // pointer.
            continue;
        }
        EXPECT_FALSE(config);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    const auto defaults = ServiceConfig::Parse("{}", nullptr);
    EXPECT_FALSE(defaults->advertsOff);
    EXPECT_EQ(defaults->adverts.fillRate, 1);
    EXPECT_EQ(defaults->adverts.loadSeconds, 1);
    EXPECT_EQ(defaults->adverts.countdownSeconds, 3);
    const auto set = ServiceConfig::Parse(cases[1].doc, nullptr);
    EXPECT_TRUE(set->advertsOff);
    // 0.5 and 0.25 have exact binary forms, so plain equality holds without a tolerance.
    EXPECT_EQ(set->adverts.loadSeconds, 0.5f);
    EXPECT_EQ(set->adverts.countdownSeconds, 5);
    EXPECT_EQ(set->adverts.fillRate, 0.5f);
    EXPECT_EQ(set->adverts.failureRate, 0.25f);
    EXPECT_FALSE(set->remoteValues) << "without remote values every fetch fails";
    const auto remote = ServiceConfig::Parse(cases[9].doc, nullptr);
    ASSERT_TRUE(remote && remote->remoteValues);
    EXPECT_EQ(*remote->remoteValues, (std::map<std::string, std::int64_t>{{"level_show_ads", 0}, {"time_show_ads", 60}, {"app_open_ad_delay", 2}}));
}

TEST(ServiceConfigTest, aMissingOrMalformedConfigFileStopsTheGameWithExitTwo)
{
    TempDir work;
    // The temporary stream closes at the end of this statement, so the cut-off text is on disk
    // before the game starts. absent.json is deliberately never written.
    std::ofstream(work.file("broken.json")) << "{\"adverts\": ";
    for (const std::string name : {"absent.json", "broken.json"}) {
        SCOPED_TRACE(name);
        const std::string path = work.file(name);
        // The single quotes keep the path one argument in the shell command that runGame builds.
        HarnessRun run = runGame(work, work.file("data"), "{\"quit\": 0}\n", "--config '" + path + "'");
        EXPECT_EQ(run.exitCode, 2) << run.describe();
        EXPECT_NE(run.output.find(path), std::string::npos) << "the message names the file: " << run.output;
    }
}
}  // namespace
