#pragma once
// The level checker's model: what it reads from a level file, the plays it makes of it, what a
// play's events say, and the rules a level must keep.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

struct CheckedLevel {
    int number = 0;  // the caption number, 1-based
    int index = 0;   // position in the game's list of levels
    std::string file;
    std::vector<std::string> hintRopes;  // rope object names, in solving order
    std::vector<std::string> allRopes;
    std::vector<float> delays;  // seconds before each hint cut
    // The gaps between hint cuts the solution allows, when it needs timing.
    std::optional<std::pair<float, float>> window;
    bool swing = false;  // things may move before the first touch
    // What is wrong in the file itself, whatever the plays show: one line each.
    std::vector<std::string> contentFaults;
};

// Reads one level file; false with `error` naming what is wrong.
bool ReadCheckedLevel(const std::string& path, const std::string& file, CheckedLevel& out, std::string& error);

enum class Expect { Win, NoWin, Open, Any };

struct WorldPoint {
    double x = 0, y = 0;
};

struct PlaySpec {
    std::string id;    // short and file-safe: "hint", "random_07"
    std::string name;  // for people: "hint, every gap 0.5 s"
    std::vector<std::string> cuts;
    std::vector<float> gaps;  // seconds before each cut
    bool cutAll = false;
    bool untouched = false;
    bool random = false;
    bool cutsEveryRope = false;
    // The untouched play also reports the ropes' places, for the strokes across the screen.
    bool wantsRopes = false;
    // One straight stroke (world points, screen edge to screen edge) and the ropes it was aimed to cut.
    bool stroke = false;
    WorldPoint from, to;
    std::vector<std::string> aimed;
    Expect expect = Expect::Any;
    std::string rule;  // what the expectation stands for, in a failure
};

// Seconds after its last cut a play that cuts every rope has to end in; how long a level is left
// untouched; how long after level start its bodies are looked at for motion.
constexpr double endWithin = 12;
constexpr double untouchedFor = 20;
constexpr double randomGapMin = 0.2, randomGapMax = 3.0;
// Seconds between the cuts of the brisk reverse play, and before its first.
constexpr float reverseGap = 1.0f;
constexpr int randomPlays = 20;

enum class PlaySet { Full, Reduced };
// The plays of a level, in the order they are reported; `random` seeded random plays in a full set.
std::vector<PlaySpec> MakePlays(const CheckedLevel& level, PlaySet set, int random = randomPlays);
// The script lines after the level has started.
std::string PlayScript(const PlaySpec& play, const std::string& screenshot);

struct PlayResult {
    bool ran = false;
    std::string whyNot;  // why the play could not run
    bool won = false, lost = false;
    std::string cause;     // of the first death
    double lastCut = -1;   // game time of the last cut it asked for
    double endTime = -1;   // game time of the victory or the loss
    bool stalled = false;  // cut every rope and did not end in time
    std::string waits;     // what an open end waits for: "tap", "cut"
    float startSpeed = 0;  // fastest body during the first touches-free second
    std::string startBody;
    std::string log;  // the telling events, for failures
    nlohmann::json ropes;                // the "ropes" report of a play that asked for it
    std::vector<std::string> strokeCut;  // what a stroke play's stroke cut, sorted
    double afterLastCut() const { return endTime >= 0 && lastCut >= 0 ? endTime - lastCut : -1; }
};

// Seconds after level start a stroke across the screen begins; the ropes are looked at as it ends.
constexpr double strokeAt = 1.0;
constexpr int strokeFrames = 8;  // from press to release
// Heights between two horizontal strokes across the screen (m).
constexpr double strokeStep = 0.25;
// The distinct plays of one straight stroke across the whole screen: level across at every
// `strokeStep` from the lowest rope point to the highest, corner to corner both ways (of the screen,
// and of the play area between the UI bars) and two steep ones, each starting from an end that is not on the UI. Strokes that would cut the same ropes are
// played once; none that cuts nothing, only the hint's ropes or every rope (cutting all at once is
// its own play). From level 4 on, in the full set only.
std::vector<PlaySpec> MakeStrokePlays(const CheckedLevel& level, const nlohmann::json& ropes, PlaySet set);

// Reads a play's events and exit code.
PlayResult JudgePlay(const PlaySpec& play, const CheckedLevel& level, int exitCode, const std::vector<nlohmann::json>& events);

// Fastest start-up motion a level may have without being a swing level (m/s).
constexpr float restSpeedLimit = 0.3f;
// Two ground pieces side by side closer than this (m) but not touching leave a slit of sky between
// them: too narrow for anyone to fall into, so it is a mistake in the layout, not a pit.
constexpr double groundSeamLimit = 0.3;

// A level's failures: its content faults, then one line each naming the play.
std::vector<std::string> LevelFailures(const CheckedLevel& level, const std::vector<PlaySpec>& plays,
                                       const std::vector<PlayResult>& results);
// One line for a play, for people.
std::string DescribePlay(const PlaySpec& play, const PlayResult& result);
