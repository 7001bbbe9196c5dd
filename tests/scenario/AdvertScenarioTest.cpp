/*
 * Runs the whole game from scripts and checks how full-screen adverts fit between levels, rewards
 * and the victory panel. Each test prepares a data folder, and where needed a configuration,
 * before the run starts, because the game reads them from there. The script is one JSON command a
 * line, which waits for events and taps objects by name. Afterwards the recorded events are
 * compared by count and by frame number, as order in time is mostly what these tests are about.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/platform/Files.h"
#include "game/flow/SaveLoadSystem.h"
#include "game/flow/UserData.h"
#include "tests/support/Harness.h"
#include "tests/support/LevelSolution.h"

namespace {
// A data dir whose saved progress stands at `level`.
void saveProgressAt(const TempDir& data, int level)
{
    // The folder has to be set before saving, since Save takes no path. Level ids count from zero,
    // so 5 stands for the sixth level.
    Files::SetDataDir(data.path());
    UserData progress;
    progress.currentLevelId = level;
    ASSERT_TRUE(SaveLoadSystem::Save(progress, SaveLoadSystem::kUserDataKey));
}

// Real seconds into the run: game time stands still under a full-screen advert, frames do not.
double secondsOf(const nlohmann::json& e) { return e.at("frame").get<int>() / 60.0; }

TEST(AdvertScenario, skippingALostLevelPlaysARewardedHouseAdvertThenStartsTheNextLevel)
{
    TempDir work, data;
    saveProgressAt(data, 5);  // the sixth level: dropping the friend first lets the bully reach him
    // The next level's start is awaited before the close button is tapped, so the reward alone has
    // to bring it on, with the advert still open.
    HarnessRun run = runGame(work, data.path(),
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                             "{\"tap\": \"PlayButton\"}\n"
                             "{\"wait\": {\"event\": \"level_start\", \"timeout\": 5}}\n"
                             "{\"after\": 1, \"swipe_across\": \"Rope r2\"}\n"
                             "{\"wait\": {\"event\": \"lose\", \"timeout\": 15}}\n"
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 5}}\n"
                             "{\"after\": 0.5, \"tap\": \"SkipButton\"}\n"
                             "{\"wait\": {\"event\": \"reward\", \"timeout\": 10}}\n"
                             "{\"wait\": {\"event\": \"level_start\", \"timeout\": 5}}\n"
                             "{\"after\": 0.5, \"tap\": \"AdCloseButton\"}\n"
                             "{\"wait\": {\"event\": \"ad_closed\", \"timeout\": 2}}\n"
                             "{\"after\": 0.5, \"quit\": 0}\n");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    ASSERT_EQ(run.named("lose").size(), 1u) << run.describe();
    auto requests = run.named("ad_request");
    ASSERT_FALSE(requests.empty());
    // Only the last request is looked at; adverts may have been asked for earlier in the run.
    EXPECT_EQ(requests.back().at("kind"), "rewarded");
    EXPECT_EQ(requests.back().at("placement"), "skip_level");

    nlohmann::json advert;
    // Keeps the last advert screen. The value stays null if there was none, which the assertion
    // below turns into a readable failure.
    for (const auto& s : run.named("screen"))
        if (s.at("screen") == "advert") advert = s;
    ASSERT_FALSE(advert.is_null()) << run.describe();
    ASSERT_EQ(run.named("reward").size(), 1u);
    const double countdown = secondsOf(run.named("reward")[0]) - secondsOf(advert);
    // At 60 frames a second the reward must come at least 180 and fewer than 192 frames after the
    // advert screen.
    EXPECT_GE(countdown, 3.0) << "the reward waits for the whole countdown";
    EXPECT_LT(countdown, 3.2);
    ASSERT_EQ(run.named("ad_closed").size(), 1u);

    auto starts = run.named("level_start");
    // The first start is the lost level, the second the one skipped to.
    ASSERT_EQ(starts.size(), 2u) << run.describe();
    EXPECT_EQ(starts[1].at("level"), 6);
    EXPECT_GT(secondsOf(starts[1]), secondsOf(run.named("reward")[0])) << "the next level only after the reward";
    EXPECT_EQ(run.named("save").back().at("currentLevelId"), 6);
    EXPECT_TRUE(run.named("error").empty()) << run.describe();
}
}  // namespace

TEST(AdvertScenario, aFullScreenAdvertHoldsTheLevelUnderItAndNamesItAgainWhenClosed)
{
    TempDir work, data;
    saveProgressAt(data, 5);  // the rope r2 drops the friend where the bully reaches him in under two seconds
    // The hint is tapped 0.2 seconds after the cut, while the friend is still falling. The
    // countdown before the reward lasts longer than his fall, so a level that kept running would
    // report a loss.
    HarnessRun run = runGame(work, data.path(),
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                             "{\"tap\": \"PlayButton\"}\n"
                             "{\"wait\": {\"event\": \"level_start\", \"timeout\": 5}}\n"
                             "{\"after\": 1.5, \"swipe_across\": \"Rope r2\"}\n"
                             "{\"wait\": {\"event\": \"cut\", \"timeout\": 2}}\n"
                             "{\"after\": 0.2, \"tap\": \"HintButton\"}\n"
                             "{\"wait\": {\"event\": \"reward\", \"timeout\": 10}}\n"
                             "{\"after\": 0.5, \"tap\": \"AdCloseButton\"}\n"
                             "{\"wait\": {\"event\": \"ad_closed\", \"timeout\": 2}}\n"
                             "{\"after\": 0.5, \"quit\": 0}\n");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_TRUE(run.named("lose").empty()) << "the level went on behind the advert\n" << run.describe();
    // The hint restarts the level under the advert; closing the advert names the level again.
    const auto screens = run.named("screen");
    ASSERT_FALSE(screens.empty());
    ASSERT_EQ(run.named("ad_closed").size(), 1u);
    const int closedAt = run.named("ad_closed")[0].at("frame");
    EXPECT_EQ(screens.back().at("screen"), "game");
    // The screen event and the closing may fall on neighbouring frames, so a difference of one
    // either way is accepted.
    EXPECT_LE(std::abs(screens.back().at("frame").get<int>() - closedAt), 1) << run.describe();
}

TEST(AdvertScenario, aVictoryInterstitialHoldsTheVictoryPanelUntilItCloses)
{
    TempDir work, data;
    saveProgressAt(data, 4);  // from the fourth level on a victory asks for an interstitial
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // game starts.
    std::ofstream(data.file("prefs.json")) << "{\"time_show_ads\": 0}\n";  // no pacing gap to wait out
    // The advert is left open for five seconds, which gives anything wrongly running behind it
    // time to show up with a frame before closedAt.
    HarnessRun run = runGame(work, data.path(),
                             std::string(startLevelLines) + LevelSolution::solveLines(4) +
                                 "{\"wait\": {\"event\": \"victory\", \"timeout\": 15}}\n"
                                 "{\"wait\": {\"event\": \"ad_shown\", \"timeout\": 5}}\n"
                                 "{\"after\": 5, \"tap\": \"AdCloseButton\"}\n"
                                 "{\"wait\": {\"event\": \"victory_options\", \"timeout\": 10, \"fail\": false}}\n"
                                 "{\"quit\": 0}\n");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    ASSERT_EQ(run.named("victory_options").size(), 1u) << run.describe();
    auto shown = run.named("ad_shown");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().at("placement"), "Victory_4");
    ASSERT_EQ(run.named("ad_closed").size(), 1u) << run.describe();
    const int closedAt = run.named("ad_closed")[0].at("frame");
    // What the player would otherwise miss behind the advert: the bar filling, the fanfare, the buttons.
    EXPECT_GT(run.named("victory_options")[0].at("frame").get<int>(), closedAt) << run.describe();
    // The loop checks each win sound it meets but would pass with none at all, so the flag makes
    // sure one was played.
    bool fanfare = false;
    for (const auto& s : run.named("sfx"))
        if (s.at("clip") == "win") {
            fanfare = true;
            EXPECT_GT(s.at("frame").get<int>(), closedAt) << "the fanfare played under the advert";
        }
    EXPECT_TRUE(fanfare) << run.describe();
}

// The pacing a remote configuration sends takes effect at once: the first level's victory asks for an
// interstitial when the server moves the first such level to 0, and not with the stored values.
TEST(AdvertScenario, remoteConfigurationChangesWhichVictoryShowsAnInterstitial)
{
    struct Case {
        const char* config;
        bool advert;
    };
    // The first case sends nothing and leaves the pacing at its stored values; the second lowers
    // both, so that level 0 already qualifies.
    const Case cases[] = {
        {"{}", false},
        {R"({"remote_config": {"level_show_ads": 0, "time_show_ads": 0}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        TempDir work, data;
        std::ofstream(work.file("services.json")) << c.config;
        HarnessRun run = runGame(work, data.path(),
                                 std::string(startLevelLines) + LevelSolution::solveLines(0) +
                                     "{\"wait\": {\"event\": \"victory\", \"timeout\": 20}}\n"
                                     "{\"after\": 4, \"quit\": 0}\n",
                                 "--config '" + work.file("services.json") + "'");
        ASSERT_EQ(run.exitCode, 0) << run.describe();
        // A request or a shown advert counts alike, so the first case fails on either and the
        // second does not depend on an advert being available.
        bool asked = false;
        for (const auto& r : run.named("ad_request")) asked = asked || (r.value("kind", "") == "interstitial" && r.value("placement", "") == "Victory_0");
        for (const auto& s : run.named("ad_shown")) asked = asked || s.value("placement", "") == "Victory_0";
        EXPECT_EQ(asked, c.advert) << run.describe();
        std::ifstream prefs(data.file("prefs.json"));
        // The last argument turns off exceptions from the parser.
        const auto stored = nlohmann::json::parse(prefs, nullptr, false);
        // The 3 is what value returns when the key is missing, so without remote values the check
        // holds both for a stored 3 and for none. With them, the fetched 0 must be in the file.
        EXPECT_EQ(stored.value("level_show_ads", 3), c.advert ? 0 : 3) << "the fetched value is kept for the next launch";
    }
}
