#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/TempDir.h"
#include "tools/level_checker/LevelChecker.h"

namespace {
struct CheckerRun {
    int exitCode = -1;
    std::string output;
};

CheckerRun runChecker(const TempDir& out, const std::string& args)
{
    const std::string cmd = std::string("'") + PLIMZO_LEVEL_CHECKER + "' --assets '" + PLIMZO_SOURCE_DIR + "/assets' --out '" +
                            out.path() + "/shots' --report '" + out.path() + "/report.md' " + args + " 2>&1";
    CheckerRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) run.output += buf;
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Whether a line of `text` starts with `prefix` and holds `part`.
bool hasLine(const std::string& text, const std::string& prefix, const std::string& part)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos) return true;
    return false;
}

std::string fixture(const std::string& name)
{
    std::string path = PLIMZO_SOURCE_DIR "/tests/fixtures/levels/";
    return path += name;
}

// Each fixture level breaks one rule of the checker, which must say which play broke it and how.
TEST(LevelChecker, reportsEachBrokenRuleWithTheLevelAndThePlay)
{
    struct Case {
        const char* file;
        std::vector<std::string> reasons;
    };
    const Case cases[] = {
        {"cut_all_wins.json",
         {"play \"every rope in one frame\": cutting every rope at once does not win, but it won",
          "play \"hint in reverse order\": the hint in reverse order does not win, but it won"}},
        {"redundant_hint.json", {"play \"only Rope r1\": no proper subset of the hint wins, but it won"}},
        {"stalls.json", {"play \"every rope in one frame\": it cut every rope and did not end within 12 s of its last cut"}},
        {"swings.json", {"play \"untouched for 20 s\": Good g2 moves at", "before the first touch (not a swing level)"}},
        {"wins_untouched.json", {"play \"untouched for 20 s\": a level left alone is neither won nor lost, but it won"}},
        {"hint_loses.json",
         {"play \"hint (1 s)\": the hint ropes in order win, but it lost",
          "play \"hint, every gap 0.5 s\": the hint wins with every gap 0.5 s and 2.5 s, but it lost"}},
        {"random_wins.json", {"random plays win", "times, more than half"}},
        {"one_stroke_wins.json",
         {"play \"one stroke level across the screen at ",
          "one straight stroke across the screen does not win unless it cuts just the hint's ropes, but it won cutting "
          "Rope r1, Rope r2"}},
        {"reverse_brisk_wins.json",
         {"play \"hint in reverse order, a cut a second\": the hint in reverse order does not win, even at a cut a second, "
          "but it won"}},
    };
    std::string files;
    for (const Case& c : cases) files += (files.empty() ? "" : ",") + fixture(c.file);
    TempDir out;
    // Numbered from 4, so that every rule applies; the hint that loses is listed as under repair.
    const CheckerRun run = runChecker(out, std::string("--game '") + PLIMZO_BINARY + "' --levels " + files +
                                               " --from 4 --plays full --random 8 --pending 9");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    int number = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string level = "level " + std::to_string(number) + " (" + c.file + "): ";
        const std::string status = number == 9 ? "PENDING" : "FAILED";
        EXPECT_TRUE(hasLine(run.output, level + status, "")) << run.output;
        for (const auto& reason : c.reasons) EXPECT_TRUE(hasLine(run.output, level, reason)) << reason << "\n" << run.output;
        ++number;
    }
    EXPECT_EQ(run.output.find("could not run"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("across levels 4 and above, more than 25%"), std::string::npos) << run.output;
    std::ifstream report(out.path() + "/report.md");
    std::stringstream md;
    md << report.rdbuf();
    EXPECT_NE(md.str().find("| 9 | hint_loses.json | PENDING |"), std::string::npos) << md.str();
    EXPECT_NE(md.str().find("| 6 | stalls.json | **FAILED** |"), std::string::npos) << md.str();
}

// Strokes across the screen: one play per set of ropes they cut, none for the hint's set, and each
// begins at an end a finger can start a stroke from.
TEST(LevelChecker, playsEachSetOfRopesOneStrokeCutsOnceFromAFreeEnd)
{
    CheckedLevel level;
    level.number = 4;
    level.hintRopes = {"A"};
    level.allRopes = {"A", "B", "C", "D"};
    // A hanging rope of two segment boxes 0.1 m wide.
    auto rope = [](const char* name, double x, double y0, double y1) {
        const double m = (y0 + y1) / 2, l = x - 0.05, r = x + 0.05;
        return nlohmann::json{{"name", name}, {"boxes", {{l, m, r, m, r, y1, l, y1}, {l, y0, r, y0, r, m, l, m}}}};
    };
    // A and B hang side by side, C higher up, D where both screen edges are covered by the UI.
    const nlohmann::json ropes = {
        {"view", {-5, -10, 5, 10}},
        {"ropes", {rope("A", -2, 0, 3), rope("B", 2, 0, 3), rope("C", 0.5, 5, 7), rope("D", 3, 7.5, 9)}},
        {"ui", {{"left", {{0, 4}, {7.2, 10}}}, {"right", {{7.2, 10}}}, {"top", nlohmann::json::array()}, {"bottom", nlohmann::json::array()}}}};
    const auto plays = MakeStrokePlays(level, ropes, PlaySet::Full);
    std::map<std::vector<std::string>, const PlaySpec*> bySet;
    for (const auto& p : plays) {
        EXPECT_TRUE(p.stroke && p.expect == Expect::NoWin) << p.name;
        EXPECT_TRUE(bySet.emplace(p.aimed, &p).second) << "played twice: " << p.name;
    }
    ASSERT_TRUE(bySet.count({"A", "B"})) << plays.size();
    ASSERT_TRUE(bySet.count({"C"}));
    EXPECT_FALSE(bySet.count({"A"}));
    EXPECT_FALSE(bySet.count({"D"}));
    // Level across where the left edge is covered: it starts at the right.
    const PlaySpec& ab = *bySet.at({"A", "B"});
    EXPECT_EQ(ab.from.x, 5);
    EXPECT_EQ(ab.to.x, -5);
    EXPECT_EQ(bySet.at({"C"})->from.x, -5);
    EXPECT_NE(ab.name.find("and 11 more like it"), std::string::npos) << ab.name;
    // Corner to corner of the play area ends below the bar over the top right corner, and so cuts B alone.
    ASSERT_TRUE(bySet.count({"B"}));
    EXPECT_NE(bySet.at({"B"})->name.find("play area, rising"), std::string::npos) << bySet.at({"B"})->name;
    EXPECT_NEAR(bySet.at({"B"})->to.y, 7.15, 1e-9);
    EXPECT_TRUE(MakeStrokePlays(level, ropes, PlaySet::Reduced).empty());
}

// Ground pieces side by side with a slit of sky between them: a fault of the file, reported before any
// play; a pit a metre wide and a ledge above a block's edge are not.
TEST(LevelChecker, reportsGroundPiecesThatAlmostMeet)
{
    CheckedLevel level;
    std::string error;
    ASSERT_TRUE(ReadCheckedLevel(fixture("ground_seam.json"), "ground_seam.json", level, error)) << error;
    ASSERT_EQ(level.contentFaults.size(), 1u);
    EXPECT_EQ(level.contentFaults[0], "ground_seam.json: ground pieces Block left at (-4.10, -8.80) and Block middle at "
                                      "(-0.50, -8.80) leave a slit 0.10 m wide between them");
    const auto failures = LevelFailures(level, {}, {});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], level.contentFaults[0] + "\n");
}

// A play that could not run proves nothing: it fails the check even for a level under repair.
TEST(LevelChecker, aPlayThatCannotRunFailsEvenAPendingLevel)
{
    TempDir out;
    const CheckerRun run = runChecker(out, "--game '" + out.path() + "/no-such-game' --levels " + fixture("cut_all_wins.json") +
                                               " --plays reduced --pending 1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(hasLine(run.output, "level 1 (cut_all_wins.json): FAILED", "")) << run.output;
    EXPECT_TRUE(hasLine(run.output, "level 1 (cut_all_wins.json): ", "could not run: the game exited with code")) << run.output;
}
}  // namespace
