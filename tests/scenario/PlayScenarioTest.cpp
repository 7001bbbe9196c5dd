#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/Harness.h"

namespace {
// The name of the rope object the first level's hint points at, read from the level file.
std::string firstHintRope()
{
    std::ifstream in(std::string(PLIMZO_SOURCE_DIR) + "/assets/levels/level_01.json");
    const auto level = nlohmann::json::parse(in);
    const std::string id = level.at("components").at(0).at("tutorialCuts").at(0).get<std::string>().substr(1);
    for (const auto& child : level.at("children"))
        if (child.value("id", "") == id) return child.at("name").get<std::string>();
    return {};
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
}  // namespace
