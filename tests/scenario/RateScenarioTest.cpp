/*
 * Plays the first eight levels to victory in one scripted run, then works the rating popup and
 * checks it from two sides. The recorded events tell what the game counted and opened, while three
 * screenshots tell which stars the player saw lit. The script is put together in full before the
 * run, and the pictures are read after it ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/Harness.h"
#include "tests/support/LevelSolution.h"
#include "tests/support/ScreenPixel.h"

namespace {
// The blue of the screenshot's pixel at a point of the reference screen; -1 when the picture cannot be
// read. A lit star is gold (little blue), an unlit one pale beige.
int blueAt(const std::string& png, int refX, int refY)
{
    // The lowest byte of the pixel is its blue, 0 to 255, so -1 cannot be mistaken for a colour.
    const auto pixel = pixelAt(png, refX, refY);
    return pixel ? static_cast<int>(*pixel & 0xff) : -1;
}

TEST(RateScenario, eightWinsBringThePopupAndFiveStarsOpenTheStorePage)
{
    TempDir work, data;
    // An interstitial after a victory would hold back the victory panel, whose buttons this script
    // has to tap.
    std::ofstream(work.file("config.json")) << "{\"adverts\": \"off\"}\n";
    std::string script = startLevelLines;
    // Levels 2 and 5 open with an offer panel that must be closed before the ropes can be reached.
    // After the eighth win the script does not go on, but waits for the popup instead.
    for (int level = 0; level < 8; ++level) {
        if (level > 0) script += "{\"wait\": {\"event\": \"level_start\", \"timeout\": 10}}\n";
        if (level % 3 == 2) script += "{\"after\": 0.6, \"tap\": \"OfferPanel/Close\"}\n";
        script += LevelSolution::solveLines(level);
        script += "{\"wait\": {\"event\": \"victory\", \"timeout\": 20}}\n";
        if (level < 7) script += "{\"wait\": {\"event\": \"victory_options\", \"timeout\": 15}}\n{\"tap\": \"NextButton\"}\n";
    }
    const std::string fresh = work.file("fresh.png"), two = work.file("two.png"), five = work.file("five.png");
    script += "{\"wait\": {\"event\": \"rate_offered\", \"timeout\": 15}}\n"
              "{\"after\": 0.8, \"screenshot\": \"" + fresh + "\"}\n"
              "{\"tap\": \"RateButton\"}\n"  // nothing chosen yet: does nothing
              "{\"tap\": \"Star2\"}\n"
              "{\"after\": 0.3, \"screenshot\": \"" + two + "\"}\n"
              "{\"tap\": \"Star5\"}\n"
              "{\"after\": 0.3, \"screenshot\": \"" + five + "\"}\n"
              "{\"tap\": \"RateButton\"}\n"
              "{\"wait\": {\"event\": \"open_url\", \"timeout\": 5}}\n"
              "{\"after\": 0.5, \"tap\": \"NextButton\"}\n"
              "{\"wait\": {\"event\": \"level_start\", \"timeout\": 10}}\n"
              "{\"quit\": 0}\n";
    HarnessRun run = runGame(work, data.path(), script, "--config '" + work.file("config.json") + "'");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_EQ(run.named("victory").size(), 8u);
    auto offered = run.named("rate_offered");
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_GT(offered[0].at("frame").get<int>(), run.named("victory").back().at("frame").get<int>());
    auto rated = run.named("rate");
    ASSERT_EQ(rated.size(), 1u) << "the first tap on RATE, before a choice, counted";
    // The last star tapped counts, not the earlier choice of two.
    EXPECT_EQ(rated[0].at("stars"), 5);
    ASSERT_EQ(run.named("review").size(), 1u);
    auto urls = run.named("open_url");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].at("url"), "https://play.google.com/store/apps/details?id=com.quox.plimzo");
    EXPECT_TRUE(urls[0].at("opened").get<bool>());
    EXPECT_TRUE(run.named("error").empty()) << run.describe();

    // What the player saw: four stars preset, then two, then all five.
    const int starX[] = {230, 385, 540, 695, 850}, starY = 918;
    // The four stars of the fresh popup are only a picture: RATE does nothing until one is tapped.
    const struct {
        const std::string* shot;
        int lit;
    } shots[] = {{&fresh, 4}, {&two, 2}, {&five, 5}};
    for (const auto& s : shots) {
        SCOPED_TRACE(*s.shot);
        for (int i = 0; i < 5; ++i) {
            const int blue = blueAt(*s.shot, starX[i], starY);
            // Checked first because -1 would pass as a lit star. Between 110 and 150 lies a gap,
            // so a half-changed colour counts as neither lit nor unlit.
            ASSERT_GE(blue, 0) << "no screenshot";
            if (i < s.lit) EXPECT_LT(blue, 110) << "star " << i + 1 << " is not lit";
            else EXPECT_GT(blue, 150) << "star " << i + 1 << " is lit";
        }
    }
}
}  // namespace
