/*
 * Plays the game through scripted input and checks, from the events it reports, how wins fill a
 * skin set and move the player on. Each test builds a script of JSON lines, hands it to runGame
 * with a work directory and a data directory of its own, and then reads the returned run by event
 * name. The lines are played in order, so a tap belongs after the wait for whatever it acts on,
 * and a panel added to the game's flow has to be answered in the script too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/Harness.h"
#include "tests/support/LevelSolution.h"

namespace {
using nlohmann::json;
using LevelSolution::solveLines;

TEST(SkinScenario, aWinShowsTheBarAndNextStartsTheFollowingLevel)
{
    TempDir work, data;
    HarnessRun run = runGame(work, data.path(),
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                             "{\"tap\": \"PlayButton\"}\n"
                             "{\"wait\": {\"event\": \"level_start\", \"timeout\": 5}}\n" +
                                 solveLines(0) +
                                 "{\"wait\": {\"event\": \"victory\", \"timeout\": 15}}\n"
                                 "{\"wait\": {\"event\": \"victory_options\", \"timeout\": 10}}\n"
                                 "{\"tap\": \"NextButton\"}\n"
                                 "{\"wait\": {\"event\": \"level_start\", \"timeout\": 5}}\n"
                                 "{\"after\": 0.2, \"quit\": 0}\n");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    auto progress = run.named("skin_progress");
    // An ASSERT leaves the test at once, which matters here because back() on an empty list is
    // undefined.
    ASSERT_FALSE(progress.empty()) << run.describe();
    EXPECT_EQ(progress.back().at("points"), 1);
    EXPECT_NE(progress.back().at("set"), 0);
    // The banner's impressions report their revenue beside the game's own events.
    std::vector<nlohmann::json> analytics;
    for (const auto& e : run.named("analytics"))
        if (e.at("name") != "ad_Impression_ironsource") analytics.push_back(e);
    ASSERT_FALSE(analytics.empty());
    EXPECT_EQ(analytics[0].at("name"), "Victory_0");
    auto starts = run.named("level_start");
    // One start comes from PlayButton and one from NextButton; levels count from 0, so the second
    // reports 1.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].at("level"), 1);
    EXPECT_TRUE(run.named("error").empty()) << run.describe();
}

TEST(SkinScenario, tenWinsEarnASetThatTheNextLevelWears)
{
    TempDir work, data;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the game is launched to read it.
    std::ofstream(work.file("config.json")) << "{\"adverts\": \"off\"}\n";
    std::string script = "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                         "{\"tap\": \"PlayButton\"}\n";
    // Each pass waits for its own level's start, which the previous pass's NextButton tap brings
    // about; the eleventh start is awaited after the loop.
    for (int level = 0; level < 10; ++level) {
        script += "{\"wait\": {\"event\": \"level_start\", \"timeout\": 10}}\n";
        // Every third counted start brings the skin offer; this player declines it.
        if (level % 3 == 2) script += "{\"after\": 0.6, \"tap\": \"OfferPanel/Close\"}\n";
        script += solveLines(level);
        script += "{\"wait\": {\"event\": \"victory\", \"timeout\": 20}}\n";
        // The tenth win (level 9) completes the set, so the claim has to be tapped before
        // NextButton leaves the level.
        if (level == 9) {
            script += "{\"wait\": {\"event\": \"skin_progress\", \"timeout\": 5}}\n"
                      "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                                            "{\"tap\": \"ClaimButton\"}\n"
                      "{\"wait\": {\"event\": \"skin_bought\", \"timeout\": 5}}\n";
        }
        // The eighth finished panel of the run brings the rating popup; this player declines it too.
        if (level == 7)
            script += "{\"wait\": {\"event\": \"rate_offered\", \"timeout\": 15}}\n"
                      "{\"after\": 0.6, \"tap\": \"NotNow\"}\n"
                      "{\"after\": 0.5, \"tap\": \"NextButton\"}\n";
        else
            script += "{\"wait\": {\"event\": \"victory_options\", \"timeout\": 15}}\n"
                      "{\"tap\": \"NextButton\"}\n";
    }
    script += "{\"wait\": {\"event\": \"level_start\", \"timeout\": 10}}\n"
              "{\"after\": 0.8, \"screenshot\": \"" + work.file("dressed.png") + "\"}\n"
              "{\"quit\": 0}\n";
    HarnessRun run = runGame(work, data.path(), script, "--config '" + work.file("config.json") + "'");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    ASSERT_EQ(run.named("victory").size(), 10u) << run.describe();
    auto progress = run.named("skin_progress");
    ASSERT_FALSE(progress.empty());
    // The first report names the set being earned. Reports for another set are skipped below, and
    // the last one for this set decides the points.
    const int target = progress.front().at("set");
    int points = 0;
    for (auto& p : progress)
        if (p.at("set") == target) points = p.at("points");
    EXPECT_EQ(points, 10) << run.describe();
    auto bought = run.named("skin_bought");
    ASSERT_EQ(bought.size(), 1u) << run.describe();
    EXPECT_EQ(bought[0].at("set"), target);
    auto used = run.named("skin_used");
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].at("set"), target);
    int offers = 0, claims = 0;
    for (auto& s : run.named("screen")) {
        offers += s.at("screen") == "offer";
        claims += s.at("screen") == "claim";
    }
    // Levels 2, 5 and 8 satisfy level % 3 == 2, hence three offers.
    EXPECT_EQ(offers, 3);
    EXPECT_EQ(claims, 1);
    auto starts = run.named("level_start");
    // Ten won levels plus the one opened by the last NextButton tap.
    ASSERT_EQ(starts.size(), 11u);
    EXPECT_GT(starts.back().at("frame").get<int>(), used[0].at("frame").get<int>()) << "built after the claim";
    EXPECT_EQ(starts.back().at("level"), 10);
    EXPECT_TRUE(std::filesystem::exists(work.file("dressed.png")));
    EXPECT_TRUE(run.named("error").empty()) << run.describe();
}
}  // namespace
