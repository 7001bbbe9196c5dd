#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/Harness.h"

namespace {
// The names of the rope objects a level's hint points at, in the hint's order, read from the level file.
std::vector<std::string> hintRopes(const std::string& file)
{
    std::ifstream in(std::string(PLIMZO_SOURCE_DIR) + "/assets/levels/" + file);
    const auto level = nlohmann::json::parse(in);
    std::vector<std::string> names;
    for (const auto& cut : level.at("components").at(0).at("tutorialCuts")) {
        const std::string id = cut.get<std::string>().substr(1);
        for (const auto& child : level.at("children"))
            if (child.value("id", "") == id) names.push_back(child.at("name").get<std::string>());
    }
    return names;
}

std::string firstHintRope()
{
    const auto names = hintRopes("level_01.json");
    return names.empty() ? std::string() : names[0];
}

TEST(PlayScenario, aStrokeCutsTheFirstRopeThePersonLandsAndTheLevelIsWonAndSaved)
{
    TempDir work, data;
    const std::string rope = firstHintRope();
    ASSERT_FALSE(rope.empty());
    HarnessRun run = runGame(work, data.path(),
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                             "{\"tap\": \"PlayButton\"}\n"
                             "{\"wait\": {\"event\": \"level_start\", \"timeout\": 5}}\n"
                             "{\"after\": 1, \"swipe_across\": \"" + rope + "\"}\n"
                             "{\"wait\": {\"event\": \"victory\", \"timeout\": 10}}\n"
                             "{\"after\": 0.5, \"quit\": 0}\n");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    ASSERT_EQ(run.named("cut").size(), 1u) << run.describe();
    EXPECT_EQ(run.named("cut")[0].at("rope"), rope);
    EXPECT_FALSE(run.named("free").empty());
    EXPECT_FALSE(run.named("grounded").empty());
    EXPECT_FALSE(run.named("rope_spent").empty());
    auto sounds = run.named("sfx");
    bool swoosh = false, cut = false;
    for (auto& s : sounds) {
        const std::string clip = s.at("clip");
        swoosh = swoosh || clip.rfind("swoosh_", 0) == 0;
        cut = cut || clip.rfind("cut_", 0) == 0;
    }
    EXPECT_TRUE(swoosh && cut) << run.describe();
    ASSERT_EQ(run.named("victory").size(), 1u);
    auto saves = run.named("save");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].at("currentLevelId"), 1);
    EXPECT_TRUE(run.named("lose").empty());
    EXPECT_TRUE(run.named("error").empty()) << run.describe();
}

// The level commands of the harness: a swipe waits for its rope, cut_all cuts every rope in one
// frame, and a rope that never comes fails the run after a second.
TEST(PlayScenario, ropeCommandsWaitUpToASecondForTheirRopes)
{
    struct Case {
        const char* name;
        const char* command;
        int exitCode;
        std::size_t cuts;
        const char* message;
    };
    const Case cases[] = {
        {"a swipe right at the start", "{\"swipe_across\": \"Rope r1\"}", 0, 1, nullptr},
        {"every rope at once", "{\"cut_all\": true}", 0, 2, nullptr},
        {"a rope that is not there", "{\"swipe_across\": \"Rope nowhere\"}", 1, 0, "within a second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work, data;
        // The second level: a friend and a bully, each on a rope.
        ASSERT_TRUE(saveNextLevel(data.path(), 1));
        HarnessRun run =
            runGame(work, data.path(), std::string(startLevelLines) + c.command + "\n{\"after\": 0.2, \"quit\": 0}\n");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.describe();
        const auto cuts = run.named("cut");
        EXPECT_EQ(cuts.size(), c.cuts) << run.describe();
        if (cuts.size() == 2) { EXPECT_EQ(cuts[0].at("frame"), cuts[1].at("frame")); }
        if (!c.message) continue;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        const auto errors = run.named("error"), starts = run.named("level_start");
        ASSERT_FALSE(errors.empty());
        ASSERT_FALSE(starts.empty());
        EXPECT_NEAR(errors[0].at("time").get<double>() - starts[0].at("time").get<double>(), 1.0, 0.1);
    }
}
// The level's checks run on the game clock; they must come out the same whenever the level starts.
// A float clock once moved the bully scan by a frame later in a run, and a lost level was won.
TEST(PlayScenario, aLevelPlaysTheSameHoweverLongThePlayerWaitedBeforeIt)
{
    const auto hint = hintRopes("level_32.json");
    ASSERT_EQ(hint.size(), 2u);
    auto play = [&](double homeSeconds) {
        TempDir work, data;
        EXPECT_TRUE(saveNextLevel(data.path(), 31));
        // The hint backwards: the bully is on the ground before the friend is.
        HarnessRun run = runGame(work, data.path(),
                                 "{\"wait\": {\"event\": \"screen\", \"timeout\": 15}}\n"
                                 "{\"after\": " + std::to_string(homeSeconds) + ", \"tap\": \"PlayButton\"}\n"
                                 "{\"wait\": {\"event\": \"level_start\", \"timeout\": 5}}\n"
                                 "{\"after\": 2, \"swipe_across\": \"" + hint[1] + "\"}\n"
                                 "{\"after\": 1, \"swipe_across\": \"" + hint[0] + "\"}\n"
                                 "{\"after\": 5, \"quit\": 0}\n");
        EXPECT_EQ(run.exitCode, 0) << run.describe();
        const auto starts = run.named("level_start");
        std::vector<std::string> story;
        if (starts.empty()) return story;
        const int start = starts[0].at("frame");
        for (const auto& e : run.events) {
            const std::string name = e.value("event", "");
            if (name.rfind("ad_", 0) == 0 || name == "sfx" || name == "music" || e.value("frame", 0) < start) continue;
            nlohmann::json rest = e;
            rest.erase("frame");
            rest.erase("time");
            story.push_back(std::to_string(e.value("frame", 0) - start) + " " + rest.dump());
        }
        return story;
    };
    const auto soon = play(0), late = play(7.3);
    ASSERT_FALSE(soon.empty());
    EXPECT_EQ(soon, late);
}
}  // namespace
