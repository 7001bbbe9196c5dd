/*
 * Launches the game as a separate run for each situation a player can start from and checks its
 * exit code, its output and the events it reported. Most tests prepare a data directory first (a
 * save, a damaged file, a directory where a file belongs), then run a script against it; relaunch
 * tests run twice on the same data directory, so what the first run stored is what the second one
 * finds. Some runs use a patched copy of the game with one asset replaced. Exit code 0 means the
 * script reached its quit, 1 a broken game scene and 2 a mistake in the command line or script.
 */
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include "engine/io/Nrbf.h"
#include "engine/platform/Files.h"
#include "game/flow/SaveLoadSystem.h"
#include "tests/support/Harness.h"
#include "tests/support/ScreenPixel.h"

namespace fs = std::filesystem;

namespace {
// Waits for the home screen, taps play and stops once a level has started.
const std::string playFromHome = std::string(startLevelLines) + "{\"quit\": 0}\n";

TEST(StartupScenario, aFreshPlayerTapsPlayAndTheFirstLevelStartsAfterTheFade)
{
    TempDir work, data;
    HarnessRun run = runGame(work, data.path(),
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                             "{\"after\": 0.5, \"tap\": \"PlayButton\"}\n"
                             "{\"wait\": {\"event\": \"level_start\", \"timeout\": 5}}\n"
                             "{\"after\": 0.5, \"quit\": 0}\n");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    auto loads = run.named("scene_loaded");
    // At least two loads are needed before indexing; further ones would not fail the test.
    ASSERT_GE(loads.size(), 2u) << run.describe();
    EXPECT_EQ(loads[0].at("index"), 0);
    EXPECT_EQ(loads[1].at("index"), 1);
    auto screens = run.named("screen");
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens[0].at("screen"), "home");
    auto starts = run.named("level_start");
    ASSERT_EQ(starts.size(), 1u) << run.describe();
    EXPECT_EQ(starts[0].at("level"), 0);
    // The tap lands one frame after the home screen has waited half a second.
    const double homeTime = screens[0].at("time").get<double>();
    const double startTime = starts[0].at("time").get<double>();
    // 0.5 s is the script's delay before the tap and 0.3 s the time from the tap to the level
    // start, so 0.74 to 0.86 s is accepted. A change to the fade's length has to be followed here.
    EXPECT_NEAR(startTime - homeTime, 0.5 + 0.3, 0.06) << run.describe();
    EXPECT_TRUE(run.named("error").empty()) << run.describe();
    EXPECT_TRUE(run.named("save").empty()) << "nothing is saved by starting a level";
}

TEST(StartupScenario, aSecondLaunchContinuesAtTheSavedLevel)
{
    TempDir work, data;
    // The save must be on disk before the launch. Without the ASSERT, a failed write would surface
    // only later, as a start at the wrong level.
    ASSERT_TRUE(saveNextLevel(data.path(), 2));
    HarnessRun run = runGame(work, data.path(),
                             playFromHome);
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    auto starts = run.named("level_start");
    ASSERT_EQ(starts.size(), 1u) << run.describe();
    EXPECT_EQ(starts[0].at("level"), 2);
    EXPECT_TRUE(run.named("notice").empty());
}

TEST(StartupScenario, aDamagedSaveIsKeptAsideAndTheGameStartsFresh)
{
    TempDir work, data;
    // Closed at the end of the statement, so the text is on disk before the game looks for its
    // save.
    std::ofstream(data.file("user_data.vp")) << "not a save file";
    HarnessRun run = runGame(work, data.path(),
                             playFromHome);
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    // at(0) throws when no level started, which the test framework reports as a failure, whereas
    // [0] on an empty list would be undefined.
    EXPECT_EQ(run.named("level_start").at(0).at("level"), 0);
    EXPECT_EQ(run.named("error").size(), 1u) << run.describe();
    EXPECT_TRUE(Files::Exists(data.file("user_data.vp.damaged")));
    EXPECT_EQ(run.named("notice").size(), 1u) << "the player is told the progress starts over";
}

// Saves and data directories the game cannot use as they are: the game still starts, says what was
// wrong and where, and plays on.
TEST(StartupScenario, savesAndDataDirectoriesThatCannotBeUsedNeverStopTheGame)
{
    // Makes a prepare step that stores a save with the given level. The level is captured by value
    // because the step runs long after saveAt has returned. An ASSERT in it leaves only the step
    // itself, not the test that called it.
    auto saveAt = [](int level) {
        return [level](const TempDir& data) {
            // Points this test process at the case's directory, since UserData saves through
            // Files; the game is given the same path by runGame. The setting stays in force after
            // the step, so each step sets its own.
            Files::SetDataDir(data.path());
            UserData saved;
            saved.currentLevelId = level;
            ASSERT_TRUE(saved.Save());
        };
    };
    struct Case {
        const char* what;
        // A std::function, because saveAt's steps carry a captured level and so do not convert to
        // a plain function pointer.
        std::function<void(const TempDir& data)> prepare;
        const char* screen;  // after tapping play
        int level;           // the level started, or -1 for none
        const char* error;   // the first error reported
        bool notice;         // the home screen says the progress starts over
        // Rows that leave this out expect one error; only the row with the preferences directory
        // gives 2.
        std::size_t errors = 1;
    };
    const Case cases[] = {
        {"class name that is not UTF-8",
         [](const TempDir& data) {
             Nrbf::Writer w;
             w.SerializationHeader(1);
             // The literal is split because a hex escape takes in every hex digit that follows:
             // unsplit, \xfe would swallow the D and a of Data. Neither 0xff nor 0xfe can occur in
             // UTF-8, and the expected message shows each as the replacement character, ef bf bd.
             w.SystemClassWithMembers(1, "User\xff\xfe" "Data", {});
             w.MessageEnd();
             ASSERT_TRUE(Files::WriteAtomic(data.file("user_data.vp"), w.bytes()));
         },
         "game", 0, "User\xef\xbf\xbd\xef\xbf\xbd" "Data", true},
        {"level below the first", saveAt(-3), "game", 0, "saved level -3 is not one of the", false},
        {"level past the last", saveAt(100000), "all_levels_done", -1, "saved level 100000 is not one of the", false},
        {"save is a FIFO", [](const TempDir& data) { ::mkfifo(data.file("user_data.vp").c_str(), 0644); }, "game", 0,
         "it is not a regular file", true},
        {"preferences are a directory", [](const TempDir& data) { fs::create_directory(data.file("prefs.json")); },
         "game", 0, "prefs.json: it is a directory", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh directories for every row, so that nothing one run writes or sets aside reaches
        // the next.
        TempDir work, data;
        c.prepare(data);
        HarnessRun run = runGame(work, data.path(),
                                 "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                                 "{\"tap\": \"PlayButton\"}\n"
                                 "{\"wait\": {\"event\": \"screen\", \"timeout\": 5}}\n"
                                 "{\"quit\": 0}\n");
        ASSERT_EQ(run.exitCode, 0) << run.describe();
        auto screens = run.named("screen");
        // The home screen and the one the tap leads to. The script's second wait already covers
        // the all_levels_done row, which starts no level.
        ASSERT_EQ(screens.size(), 2u) << run.describe();
        EXPECT_EQ(screens[1].at("screen"), c.screen);
        auto starts = run.named("level_start");
        // A level of -1 means no start at all, and the check of starts[0] below is then skipped
        // because the list is empty.
        ASSERT_EQ(starts.size(), c.level < 0 ? 0u : 1u) << run.describe();
        if (c.level >= 0) { EXPECT_EQ(starts[0].at("level"), c.level); }
        auto errors = run.named("error");
        ASSERT_EQ(errors.size(), c.errors) << run.describe();
        // Only a fragment of the first error is compared, so the wording around it may change, but
        // the order in which errors are reported may not.
        EXPECT_NE(errors[0].at("message").get<std::string>().find(c.error), std::string::npos) << run.describe();
        EXPECT_EQ(run.named("notice").size(), c.notice ? 1u : 0u) << run.describe();
    }
}

// A copy of the game with one asset file (a path under assets/) replaced; every other asset is the real one.
std::string gameWithReplacedAsset(const TempDir& dir, const fs::path& relative, const std::string& text)
{
    const fs::path binary = PLIMZO_BINARY;
    // The executable is copied, while the generated directory and the untouched assets are only
    // linked and so remain the originals.
    fs::copy_file(binary, dir.file("plimzo"));
    fs::create_symlink(binary.parent_path() / "generated", dir.file("generated"));
    fs::path from = fs::path(PLIMZO_SOURCE_DIR) / "assets", to = dir.file("assets");
    // Walks down the path one part at a time. For scenes/game.json the first pass links everything
    // in assets except scenes, and the second makes a real scenes directory and links everything
    // in it except game.json. That leaves a gap at exactly the path the new text is written to.
    for (const auto& part : relative) {
        // The directory has to be a real one. Had the pass before linked it, the file written at
        // the end would land in the source tree's own assets.
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from))
            if (entry.path().filename() != part) fs::create_symlink(entry.path(), to / entry.path().filename());
        // Both paths move together. After the last part they name the file itself, which is no
        // longer iterated over, only written.
        from /= part;
        to /= part;
    }
    std::ofstream(to) << text;
    return dir.file("plimzo");
}

std::string gameWithBrokenScene(const TempDir& dir, const std::string& gameScene)
{
    return gameWithReplacedAsset(dir, "scenes/game.json", gameScene);
}

TEST(StartupScenario, aBrokenGameSceneStopsTheRunWithAnErrorNamingIt)
{
    // JSON cut off before its closing brace, valid JSON that is not an object, and an object with
    // nothing but a name: failures at parsing, at the top-level type and in the contents.
    for (const char* scene : {"{\"name\": \"game\"", "[]", "{\"name\": \"game\"}"}) {
        SCOPED_TRACE(scene);
        // The patched copy gets a directory of its own, which has to live until the run is over.
        TempDir work, data, game;
        const std::string binary = gameWithBrokenScene(game, scene);
        // The wait only gives the run something to do; the scene error is expected to end it
        // before any screen is shown.
        HarnessRun run = runGame(work, data.path(), "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n", "", binary);
        EXPECT_EQ(run.exitCode, 1) << run.describe();
        EXPECT_NE(run.output.find("scenes/game.json"), std::string::npos) << run.describe();
        EXPECT_TRUE(run.named("screen").empty()) << run.describe();
    }
}

TEST(StartupScenario, aLevelFileThatCannotBeReadLosesTheLevelSoThePlayerCanSkipIt)
{
    TempDir work, data, game;
    // The text stops before the value, so it does not parse. A fresh player starts at the first
    // level, which makes this the file the tap on play needs.
    const std::string binary = gameWithReplacedAsset(game, "levels/level_01.json", "{\"name\": ");
    HarnessRun run = runGame(work, data.path(),
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                             "{\"tap\": \"PlayButton\"}\n"
                             "{\"wait\": {\"event\": \"lose\", \"timeout\": 5}}\n"
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 5}}\n"
                             "{\"quit\": 0}\n",
                             "", binary);
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    // A level that cannot be built reports no start; the run goes straight to lose and its screen,
    // where the player has a way on.
    EXPECT_TRUE(run.named("level_start").empty()) << run.describe();
    ASSERT_EQ(run.named("lose").size(), 1u) << run.describe();
    EXPECT_EQ(run.named("screen").back().at("screen"), "lose") << run.describe();
    EXPECT_NE(run.output.find("levels/level_01.json"), std::string::npos) << run.describe();
}

TEST(StartupScenario, commandLineMistakesExitWithTwoAndNameTheProblem)
{
    // One pair of directories serves all the rows, as each run is expected to be turned away with
    // exit code 2.
    TempDir work, data;
    fs::create_directory(work.file("a-directory"));
    ::mkfifo(work.file("a-fifo").c_str(), 0644);
    const std::string scriptDir = "--script '" + work.file("a-directory") + "'";
    // Opening a FIFO for reading normally blocks until something writes to it, and nothing does
    // here. The game therefore has to check the file type instead of just opening the path, or the
    // run would hang.
    const std::string scriptFifo = "--script '" + work.file("a-fifo") + "'";
    struct Case {
        const char* script;
        // Strings rather than const char*, because the first two rows build them from temporary
        // paths that would be gone once the table is filled.
        std::string extra;
        std::string expected;
    };
    const Case cases[] = {
        {"{\"quit\": 0}\n", scriptDir, work.file("a-directory") + ": it is a directory"},
        {"{\"quit\": 0}\n", scriptFifo, work.file("a-fifo") + ": it is not a regular file"},
        {"{\"after_frames\": 1e19, \"quit\": 0}\n", "", "line 1"},
        {"{\"quit\": 0}\n{\"tap\": 3}\n", "", "line 2"},
        {"{\"wait\": \"screen\"}\nnot json\n", "", "line 2"},
        {"{\"frame\": 1, \"jump\": true}\n", "", "line 1"},
        {"{\"app_state\": \"sideways\"}\n", "", "line 1"},
        {"{\"quit\": 0}\n", "--max-frames lots", "--max-frames"},
        {"{\"quit\": 0}\n", "--renderer gpu", "--renderer"},
        {"{\"quit\": 0}\n", "--consent maybe", "--consent"},
        {"{\"quit\": 0}\n", "--launch-advert later", "--launch-advert"},
        {"{\"quit\": 0}\n", "--bogus", "--bogus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        HarnessRun run = runGame(work, data.path(), c.script, c.extra);
        EXPECT_EQ(run.exitCode, 2) << run.describe();
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    }
}

TEST(StartupScenario, aStrokeBetweenPointsFarOffTheScreenIsPlayedAtItsEdges)
{
    TempDir work, data;
    // 1e30 still fits in a float but is far beyond the range of an int, so converting it without
    // clamping first would be undefined. The stroke runs from beyond one corner to beyond the
    // opposite one, which tries both ends of both axes.
    HarnessRun run = runGame(work, data.path(),
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                             "{\"tap\": \"PlayButton\"}\n"
                             "{\"wait\": {\"event\": \"level_start\", \"timeout\": 5}}\n"
                             "{\"press\": {\"screen\": [1e30, 1e30]}}\n"
                             "{\"move\": {\"screen\": [0, 1e30]}}\n"
                             "{\"after_frames\": 2, \"release\": {\"screen\": [-1e30, -1e30]}}\n"
                             "{\"after\": 0.5, \"quit\": 0}\n");
    EXPECT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_TRUE(run.named("error").empty()) << run.describe();
}
}  // namespace

namespace {
TEST(SettingsScenario, musicTurnedOffInSettingsStaysOffAfterARelaunch)
{
    TempDir work, data;
    HarnessRun first = runGame(work, data.path(),
                               "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                               "{\"after\": 0.3, \"tap\": \"SettingsButton\"}\n"
                               "{\"after\": 0.6, \"tap\": \"MusicToggle\"}\n"
                               "{\"after\": 0.2, \"quit\": 0}\n");
    ASSERT_EQ(first.exitCode, 0) << first.describe();
    EXPECT_FALSE(first.named("music").empty()) << "a fresh install plays music";
    auto screens = first.named("screen");
    // Home and then settings; the last screen shown is the one the tap opened.
    ASSERT_GE(screens.size(), 2u) << first.describe();
    EXPECT_EQ(screens.back().at("screen"), "settings");
    auto settings = first.named("setting");
    // Exactly one change: a tap counted twice would switch the music off and on again.
    ASSERT_EQ(settings.size(), 1u) << first.describe();
    EXPECT_EQ(settings[0].at("name"), "music");
    EXPECT_EQ(settings[0].at("value"), false);

    // Relaunched on the same data: no music, and the game screen's settings show it off (a tap turns it on).
    HarnessRun second = runGame(work, data.path(),
                                std::string(startLevelLines) + "{\"after\": 0.5, \"tap\": \"GameSettingsButton\"}\n"
                                                               "{\"after\": 0.6, \"tap\": \"MusicToggle\"}\n"
                                                               "{\"after\": 0.5, \"quit\": 0}\n");
    ASSERT_EQ(second.exitCode, 0) << second.describe();
    auto secondScreens = second.named("screen");
    ASSERT_FALSE(secondScreens.empty());
    EXPECT_EQ(secondScreens.back().at("screen"), "settings");
    settings = second.named("setting");
    ASSERT_EQ(settings.size(), 1u) << second.describe();
    // The toggle flips what is stored, so true shows that the second run began with music off. Had
    // the setting been lost, the same tap would have reported false.
    EXPECT_EQ(settings[0].at("value"), true);
    // Music starts only after the tap turned it back on.
    auto music = second.named("music");
    ASSERT_FALSE(music.empty()) << second.describe();
    // Equal frames are accepted, as the setting and the music it starts may be reported within one
    // frame.
    EXPECT_GE(music.front().at("frame").get<int>(), settings[0].at("frame").get<int>()) << second.describe();
}
}  // namespace

namespace {
// Width and height from a PNG file's header.
std::pair<int, int> pngSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Enough of a PNG to reach the size: 8 bytes of signature, 4 of chunk length, 4 of chunk type,
    // then width at offset 16 and height at 20.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // A file that is missing or shorter than 24 bytes fails the read. The size 0 by 0 then fails
    // the caller's comparison without a crash.
    if (!in) return {0, 0};
    // PNG stores numbers with the highest byte first: 00 00 07 80 gives 7 * 256 + 128 = 1920.
    const auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

TEST(WindowScenario, aLandscapeWindowShowsThePortraitFrameWithEveryControlTappable)
{
    TempDir work, data;
    const std::string shot = work.file("landscape.png");
    HarnessRun run = runGame(work, data.path(),
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                             "{\"after\": 0.3, \"tap\": \"SettingsButton\"}\n"
                             "{\"after\": 0.3, \"screenshot\": \"" + shot + "\"}\n"
                             "{\"quit\": 0}\n",
                             "--window 960x540");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    // The screenshot is twice the 960x540 window in each direction and keeps its 16:9 shape. A
    // picture of the portrait frame alone would be narrower.
    EXPECT_EQ(pngSize(shot), std::make_pair(1920, 1080)) << "the window as the player sees it, bars included";
    auto screens = run.named("screen");
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back().at("screen"), "settings") << "the top-corner button is on screen and answers";
    // A size that does not parse is refused like any other command line mistake.
    HarnessRun bad = runGame(work, data.path(), "{\"quit\": 0}\n", "--window 12by9");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("--window"), std::string::npos) << bad.output;
}

TEST(WindowScenario, onATallPhoneTheHomeScreensHangingCrateAndWeightHangInFrontOfTheClouds)
{
    // A 9:20 screen stretches the home art down into the band the drifting clouds cross; at this moment
    // a cloud passes the crate's lower corner and the weight's left side.
    TempDir work, data;
    const std::string shot = work.file("tall_home.png");
    HarnessRun run = runGame(work, data.path(),
                             "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                             "{\"after\": 1.5, \"screenshot\": \"" + shot + "\"}\n"
                             "{\"quit\": 0}\n",
                             "--window 540x1200");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    // Two points on each prop, so that a cloud covering only part of it is still noticed. They
    // hold for this window size and this moment of the drift; changing either means choosing new
    // points.
    const struct {
        const char* what;
        int x, y;  // reference-screen point on the prop
    } points[] = {{"crate", 101, 795}, {"crate", 145, 789}, {"weight", 930, 698}, {"weight", 986, 703}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.what);
        const auto pixel = pixelAt(shot, p.x, p.y);
        ASSERT_TRUE(pixel) << "no screenshot";
        // Red, green and blue sit in bits 16, 8 and 0. All three must exceed 235 to count as
        // cloud: 240, 240, 240 does, while a pale yellow of 240, 240, 200 does not.
        const bool cloudWhite = ((*pixel >> 16) & 0xff) > 235 && ((*pixel >> 8) & 0xff) > 235 && (*pixel & 0xff) > 235;
        EXPECT_FALSE(cloudWhite) << "a cloud is drawn over it at " << p.x << "," << p.y;
    }
}
}  // namespace

TEST(StartupScenario, theFirstLaunchAsksForConsentOnceAndLoadsAfterTheAnswer)
{
    TempDir work, data;
    HarnessRun first = runGame(work, data.path(),
                               "{\"wait\": {\"event\": \"consent_asked\", \"timeout\": 2}}\n"
                               "{\"after\": 3, \"tap\": \"ConsentDecline\"}\n"
                               "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                               "{\"quit\": 0}\n",
                               "--consent ask");
    ASSERT_EQ(first.exitCode, 0) << first.describe();
    ASSERT_EQ(first.named("consent").size(), 1u) << first.describe();
    EXPECT_EQ(first.named("consent")[0].at("agreed"), false);
    const double answeredAt = first.named("consent")[0].at("time").get<double>();
    // The tap is scripted 3 s after the question appears, so the answer cannot come earlier unless
    // something other than the tap gave it.
    EXPECT_GE(answeredAt, 3.0);
    ASSERT_FALSE(first.named("screen").empty());
    // Nothing loads while the question is open; the scripted load then runs its 5.5 s.
    EXPECT_NEAR(first.named("screen")[0].at("time").get<double>() - answeredAt, 5.5, 0.2) << first.describe();
    EXPECT_TRUE(first.named("error").empty()) << first.describe();

    // The same data directory and still --consent ask: only the stored answer can keep the
    // question from coming up again.
    HarnessRun second = runGame(work, data.path(), "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n{\"quit\": 0}\n",
                                "--consent ask");
    ASSERT_EQ(second.exitCode, 0) << second.describe();
    EXPECT_TRUE(second.named("consent_asked").empty()) << "the answer is asked once per installation";
    // With no question to wait for, the time counts from launch instead of from the answer; 5.4 to
    // 5.8 s is accepted.
    EXPECT_NEAR(second.named("screen").at(0).at("time").get<double>(), 5.6, 0.2) << second.describe();
}

TEST(StartupScenario, aReturningPlayerSeesAnAppOpenAdvertAtLaunchAndOnEachReturnToTheFront)
{
    TempDir work, data;
    const std::string quitAtHome = "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n{\"quit\": 0}\n";
    HarnessRun first = runGame(work, data.path(), quitAtHome, "--launch-advert on");
    ASSERT_EQ(first.exitCode, 0) << first.describe();
    EXPECT_EQ(first.named("screen").at(0).at("screen"), "home") << "no advert at the first launch";
    // The app-open advert is loaded in the first run as well, so its absence there is a decision
    // and not a lack of adverts.
    ASSERT_EQ(first.named("ad_loaded").size(), 4u) << first.describe();  // rewarded, interstitial, banner, app-open

    // The script closes the launch advert, waits until an advert has loaded again, then sends the
    // game to the background and back. Without that wait there might be no advert ready for the
    // return.
    HarnessRun second = runGame(work, data.path(),
                                "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                                "{\"after\": 4, \"tap\": \"AdCloseButton\"}\n"
                                "{\"wait\": {\"event\": \"ad_loaded\", \"timeout\": 5}}\n"
                                "{\"after\": 3, \"app_state\": \"background\"}\n"
                                "{\"after\": 1, \"app_state\": \"foreground\"}\n"
                                "{\"wait\": {\"event\": \"ad_shown\", \"timeout\": 2}}\n"
                                "{\"quit\": 0}\n",
                                "--launch-advert on");
    ASSERT_EQ(second.exitCode, 0) << second.describe();
    const auto screens = second.named("screen");
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens[0].at("screen"), "advert") << "the launch advert comes over the loading bar";
    EXPECT_EQ(screens[0].at("kind"), "app_open");
    // The load takes about 5.5 s, so an advert within 2 s comes well before the home screen.
    EXPECT_LT(screens[0].at("time").get<double>(), 2.0);
    // Banners and other kinds may report ad_shown too, so only the app-open ones are kept: one at
    // launch and one on the return.
    std::vector<nlohmann::json> appOpenShows;
    for (const auto& e : second.named("ad_shown"))
        if (e.at("kind") == "app_open") appOpenShows.push_back(e);
    EXPECT_EQ(appOpenShows.size(), 2u) << second.describe();
    EXPECT_EQ(second.named("app_state").size(), 2u) << second.describe();
    EXPECT_TRUE(second.named("error").empty()) << second.describe();
}
