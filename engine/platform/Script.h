#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

// Plays a script of timed input and commands, one JSON object per line:
//   {"frame": 30, "tap": "PlayButton"}
//   {"after": 0.5, "swipe": {"from": {"world": [-2, 3]}, "to": {"world": [2, 3]}, "frames": 8}}
//   {"press": {"screen": [540, 900]}}  {"move": {...}}  {"release": {...}}
//   {"wait": "level_start"}  or  {"wait": {"event": "victory", "timeout": 20}}
//   {"wait": {"event": ["victory", "lose"], "timeout": 12, "fail": false}}  (any of them; a timeout
//                                 that does not fail goes on with the next line)
//   {"swipe_across": "Rope r1"}  (a short stroke across the named rope, found at run time; waits up
//                                 to a second for the rope to be there and reachable)
//   {"swipe_across": {"rope": "Rope r1", "unless_gone": true}}  (does nothing, with a "skipped_cut"
//                                 event, when the level has ended or the rope is no longer there)
//   {"cut_all": true}            (cuts every rope there is in one frame; waits up to a second for one)
//   {"probe": "bodies"}          (writes a "bodies" event: every body the level's ropes can hold)
//   {"probe": "ropes"}           (writes a "ropes" event: every uncut rope's segment boxes, the view, the UI
//                                 along the screen's edges)
//   {"monkey": {"frames": 100000}} (random input for that many frames: taps on the visible buttons,
//                                 strokes anywhere; seeded by "seed", default 1)
//   {"app_state": "background"}  {"app_state": "foreground"}  (the app leaves the screen or comes back)
//   {"screenshot": "shot.png"}  {"quit": 0}
// Timing: "frame" (absolute frame), "time" (absolute seconds of real time), "after" (seconds after the
// previous line ran), "after_frames"; without one a line runs right after the previous one.
class ScriptRunner {
public:
    struct Hooks {
        std::function<std::optional<Vec2>(Vec2 world)> worldToScreen;
        // Logical screen size; points are clamped into it.
        std::function<Vec2()> screenSize;
        std::function<std::optional<Vec2>(const std::string& objectName)> locateObject;
        // A stroke (screen points) that crosses the named object and nothing like it.
        std::function<std::optional<std::pair<Vec2, Vec2>>(const std::string& objectName)> strokeAcross;
        // Why the named rope can no longer be cut ("ended", "gone"), or empty while it may still be.
        std::function<std::string(const std::string& ropeName)> ropeGone;
        // Writes an event (name and fields as a JSON object).
        std::function<void(const std::string& event, const nlohmann::json& fields)> emit;
        // Cuts every uncut rope at once and returns how many it cut.
        std::function<int()> cutAll;
        // The screen centres of the buttons a player could press now.
        std::function<std::vector<Vec2>()> pressableButtons;
        // Writes the named report as an event; false when there is no such report.
        std::function<bool(const std::string& what)> probe;
        std::function<bool(const std::string& path)> screenshot;
        std::function<void(bool foreground)> appState;
        std::function<void(int exitCode)> quit;
        std::function<void(const std::string& message)> fail;  // runtime failure (exit code 1)
    };

    // Parses the whole script; on a malformed line returns false with `error` naming the line.
    bool Parse(const std::string& text, std::string* error);
    void setHooks(Hooks h) { hooks = std::move(h); }

    // Runs the lines that are due in this frame; called before the engine reads input.
    void Step(std::int64_t frame, double realTime);
    // Tells a waiting line that an event happened.
    void OnEvent(const std::string& event);
    // A last line that waits keeps the script running until its event or its timeout.
    bool finished() const { return next >= lines.size() && !swipe && !retry && !waiting && !monkey; }

    // How long a line that needs a rope waits for one before it fails.
    static constexpr double ropeWaitSeconds = 1.0;

private:
    struct Point {
        bool world = false;
        Vec2 p;
    };
    struct Line {
        int number = 0;
        enum class Timing { None, Frame, Time, After, AfterFrames } timing = Timing::None;
        double when = 0;
        std::string command;
        Point a, b;
        int frames = 1;
        std::string text;
        std::vector<std::string> events;  // a wait's events, any of which ends it
        bool unlessGone = false;
        bool failOnTimeout = true;
        double timeout = 0;
        int exitCode = 0;
    };
    struct Swipe {
        Vec2 from, to;
        int frames = 1, done = 0;
        std::string rope;  // a swipe across a rope that may end with the level
    };
    static std::optional<Line> parseLine(const nlohmann::json& j, int number, std::string* error);
    std::optional<Vec2> screenPoint(const Point& p);
    void run(const Line& line);
    // Tries a line that needs a rope; false while there is none yet.
    bool tryRopeLine(const Line& line);

    std::vector<Line> lines;
    std::size_t next = 0;
    Hooks hooks;
    std::int64_t lastRunFrame = 0;
    double lastRunTime = 0;
    bool waiting = false;
    std::vector<std::string> waitingFor;
    bool waitFails = true;
    double waitDeadline = 0;
    bool eventSeen = false;
    std::vector<std::string> sinceLastLine;
    std::optional<Swipe> swipe;
    struct Retry {
        Line line;
        double deadline = 0;
    };
    std::optional<Retry> retry;
    // Random input for a number of frames.
    struct Monkey {
        std::uint64_t state = 1;
        int framesLeft = 0;
        int strokeLeft = 0;  // frames until the held stroke is released
        Vec2 at;
        std::uint32_t next();
        float uniform() { return static_cast<float>(next() >> 8) / 16777216.0f; }
    };
    std::optional<Monkey> monkey;
    void stepMonkey();
    std::int64_t currentFrame = 0;
    double currentTime = 0;
};
