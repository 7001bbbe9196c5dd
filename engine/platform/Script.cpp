/*
 * Turns a text of JSON lines into checked commands and plays them frame by frame as pointer input
 * and hook calls. Parse refuses malformed lines beforehand, so run relies on the fields parseLine
 * filled in. Step drives the playing: it first continues a rope retry, a random run or a swipe,
 * and only without one of these looks at a pending wait and the next due lines. OnEvent supplies
 * the events that waits look for. Starting a line stamps lastRunFrame and lastRunTime, and so does
 * completing a longer action, so relative timings count from the end of a swipe, not its start.
 */
#include "engine/platform/Script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/platform/Input.h"

using nlohmann::json;

namespace {
const char* const commands[] = {"press",   "move", "release",    "swipe", "swipe_across", "cut_all",
                                "probe",   "tap",  "wait",       "screenshot", "quit", "monkey", "app_state"};
}

// Checks the timing, the command, stray keys and then the command's operand; the first problem
// ends the parse with a message that carries the script line number. Frame counts and exit codes
// are compared as double before they become int, so a huge number is refused instead of wrapping.
std::optional<ScriptRunner::Line> ScriptRunner::parseLine(const json& j, int number, std::string* error)
{
    auto bad = [&](const std::string& what) -> std::optional<Line> {
        if (error) *error = "script line " + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    if (!j.is_object()) return bad("expected a JSON object");
    Line line;
    line.number = number;
    int timings = 0;
    // Beyond these no run lasts, and frame counts past them would not fit the frame counter.
    constexpr double maxFrames = 1e9, maxSeconds = 1e7;
    // An absent key passes and changes nothing; a present one must be a number in range. Each
    // present key is counted, because a second one would overwrite the first and is refused below.
    auto timing = [&](const char* key, Line::Timing t, double max) {
        if (!j.contains(key)) return true;
        ++timings;
        if (!j.at(key).is_number()) return false;
        const double v = j.at(key).get<double>();
        if (!(v >= 0 && v <= max)) return false;
        line.timing = t;
        line.when = v;
        return true;
    };
    if (!timing("frame", Line::Timing::Frame, maxFrames) || !timing("time", Line::Timing::Time, maxSeconds) ||
        !timing("after", Line::Timing::After, maxSeconds) || !timing("after_frames", Line::Timing::AfterFrames, maxFrames))
        return bad("a frame must be a number from 0 to 1e9, a time one from 0 to 1e7 seconds");
    if (timings > 1) return bad("give at most one of frame, time, after, after_frames");

    int found = 0;
    for (const char* c : commands)
        if (j.contains(c)) {
            ++found;
            line.command = c;
        }
    // A line with both "tap" and "wait" gives 2 and a line with only a timing gives 0; both are
    // refused.
    if (found != 1)
        return bad("expected exactly one command (press, move, release, swipe, swipe_across, cut_all, probe, tap, wait, "
                   "screenshot, quit, app_state)");
    // A misspelt timing key would otherwise go unnoticed and the line would run at the wrong
    // moment.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != line.command && k != "frame" && k != "time" && k != "after" && k != "after_frames")
            return bad("unknown key \"" + k + "\"");
    }
    const json& v = j.at(line.command);
    // Takes an object with exactly one key, "world" or "screen", holding two numbers. A world
    // point is stored unconverted, since its place on the screen is only asked for when the line
    // is played. Coordinates are clamped while still double, because a value such as 1e300 does
    // not fit a float.
    auto point = [&](const json& p, Point& out) {
        if (!p.is_object() || p.size() != 1) return false;
        const bool world = p.contains("world");
        if (!world && !p.contains("screen")) return false;
        const json& xy = p.at(world ? "world" : "screen");
        if (!xy.is_array() || xy.size() != 2 || !xy[0].is_number() || !xy[1].is_number()) return false;
        // Any point far off the screen acts as the edge it is clamped to when played.
        auto coordinate = [](const json& v) { return static_cast<float>(std::clamp(v.get<double>(), -1e6, 1e6)); };
        out = {world, {coordinate(xy[0]), coordinate(xy[1])}};
        return true;
    };
    if (line.command == "press" || line.command == "move" || line.command == "release") {
        if (!point(v, line.a)) return bad(line.command + " needs {\"screen\": [x, y]} or {\"world\": [x, y]}");
    } else if (line.command == "swipe") {
        if (!v.is_object() || !v.contains("from") || !v.contains("to") || !point(v.at("from"), line.a) ||
            !point(v.at("to"), line.b))
            return bad("swipe needs \"from\" and \"to\" points");
        if (v.contains("frames")) {
            const json& f = v.at("frames");
            // The lower limit matters because Step divides by this count.
            if (!f.is_number_integer() || f.get<double>() < 1 || f.get<double>() > 100000)
                return bad("swipe frames must be a whole number from 1 to 100000");
            line.frames = f.get<int>();
        } else {
            line.frames = 8;
        }
    } else if (line.command == "cut_all") {
        // The comparison is with a JSON boolean, so 1 and "true" are refused as well.
        if (v != true) return bad("cut_all takes true");
    } else if (line.command == "swipe_across" && v.is_object()) {
        // The object form has to be caught before the branch below, which also lists swipe_across
        // but accepts only a string.
        if (!v.contains("rope") || !v.at("rope").is_string() || v.at("rope").get<std::string>().empty())
            return bad("swipe_across needs a rope name");
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it.key() != "rope" && it.key() != "unless_gone") return bad("swipe_across: unknown key \"" + it.key() + "\"");
        line.text = v.at("rope").get<std::string>();
        if (v.contains("unless_gone")) {
            if (!v.at("unless_gone").is_boolean()) return bad("unless_gone takes true or false");
            line.unlessGone = v.at("unless_gone").get<bool>();
        }
    } else if (line.command == "tap" || line.command == "screenshot" || line.command == "swipe_across" ||
               line.command == "probe") {
        if (!v.is_string() || v.get<std::string>().empty()) return bad(line.command + " needs a non-empty string");
        line.text = v.get<std::string>();
    } else if (line.command == "app_state") {
        if (v != "background" && v != "foreground") return bad("app_state needs \"background\" or \"foreground\"");
        line.text = v.get<std::string>();
    } else if (line.command == "wait") {
        // Accepts a name, an array of names, or an object whose "event" is either of these. An
        // object without "event" is looked at as it stands and ends in the last branch as an
        // error.
        const json* names = v.is_object() && v.contains("event") ? &v.at("event") : &v;
        if (names->is_string()) {
            line.events.push_back(names->get<std::string>());
        } else if (names->is_array() && !names->empty()) {
            for (const auto& n : *names) {
                if (!n.is_string()) return bad("wait needs event names");
                line.events.push_back(n.get<std::string>());
            }
        } else {
            return bad("wait needs an event name");
        }
        for (const auto& n : line.events)
            if (n.empty()) return bad("wait needs an event name");
        if (v.is_object() && v.contains("timeout")) {
            const json& t = v.at("timeout");
            // Zero is refused because a stored timeout of 0 means waiting without a limit.
            if (!t.is_number() || !(t.get<double>() > 0 && t.get<double>() <= maxSeconds))
                return bad("wait timeout must be more than 0 and at most 1e7 seconds");
            line.timeout = t.get<double>();
        }
        if (v.is_object() && v.contains("fail")) {
            if (!v.at("fail").is_boolean()) return bad("wait fail takes true or false");
            line.failOnTimeout = v.at("fail").get<bool>();
        }
        line.text = line.events.front();
    } else if (line.command == "monkey") {
        if (!v.is_object() || !v.contains("frames") || !v.at("frames").is_number_integer() ||
            v.at("frames").get<double>() < 1 || v.at("frames").get<double>() > 1e8)
            return bad("monkey needs \"frames\", a whole number from 1 to 1e8");
        line.frames = v.at("frames").get<int>();
        if (v.contains("seed")) {
            if (!v.at("seed").is_number_unsigned()) return bad("monkey seed must be a non-negative whole number");
            // The seed travels in exitCode and run casts it back to unsigned: 4294967295 is held
            // as -1 and comes out as 4294967295 again.
            line.exitCode = static_cast<int>(v.at("seed").get<std::uint32_t>());
        } else {
            line.exitCode = 1;
        }
    } else if (line.command == "quit") {
        // A boolean leaves the exit code at its default of 0.
        if (v.is_number_integer() && v.get<double>() >= 0 && v.get<double>() <= 255) line.exitCode = v.get<int>();
        else if (!v.is_boolean()) return bad("quit takes true or an exit code from 0 to 255");
    }
    return line;
}

// Replaces the line list. Blank lines and comments are counted too, so the number in a message
// matches the position in the text. After a failure the lines before the bad one stay in the list,
// so a caller must heed the result before playing.
bool ScriptRunner::Parse(const std::string& text, std::string* error)
{
    lines.clear();
    next = 0;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        auto first = raw.find_first_not_of(" \t\r");
        if (first == std::string::npos || raw[first] == '#') continue;  // blank lines and comments
        // With the last argument false, bad JSON comes back as a discarded value instead of an
        // exception.
        json j = json::parse(raw, nullptr, false);
        if (j.is_discarded()) {
            if (error) *error = "script line " + std::to_string(number) + ": not valid JSON";
            return false;
        }
        auto line = parseLine(j, number, error);
        if (!line) return false;
        lines.push_back(std::move(*line));
    }
    return true;
}

// Places a point at the moment it is played; only a world point that cannot be converted gives
// none. On a screen 1080 wide, x = 1500 becomes 1080 and x = -20 becomes 0, and a coordinate that
// is not finite becomes 0.
std::optional<Vec2> ScriptRunner::screenPoint(const Point& p)
{
    std::optional<Vec2> at = p.p;
    if (p.world) {
        if (!hooks.worldToScreen) return std::nullopt;
        at = hooks.worldToScreen(p.p);
        if (!at) return std::nullopt;
    }
    // A pointer cannot leave the screen; a stroke to a point far outside would not end anywhere real.
    const Vec2 size = hooks.screenSize ? hooks.screenSize() : Vec2{1e6f, 1e6f};
    auto clamp = [](float v, float hi) { return std::isfinite(v) ? std::clamp(v, 0.0f, hi) : 0.0f; };
    return Vec2{clamp(at->x, size.x), clamp(at->y, size.y)};
}

void ScriptRunner::OnEvent(const std::string& event)
{
    // This only sets a flag; the wait itself ends in Step. Events that arrive during a wait are
    // not added to sinceLastLine.
    if (waiting && std::find(waitingFor.begin(), waitingFor.end(), event) != waitingFor.end()) eventSeen = true;
    // An event raised by the previous line's action, before the wait line ran, also counts.
    if (!waiting) sinceLastLine.push_back(event);
}

// Carries out one line. A swipe, a wait, a random run or a rope not yet found only sets up state
// here, which later Steps continue. Failures are reported through the hook and do not stop the
// script by themselves.
void ScriptRunner::run(const Line& line)
{
    auto fail = [&](const std::string& what) {
        if (hooks.fail) hooks.fail("script line " + std::to_string(line.number) + ": " + what);
    };
    const std::string& c = line.command;
    if (c == "press" || c == "move" || c == "release") {
        auto p = screenPoint(line.a);
        if (!p) return fail("no camera to place a world point");
        if (c == "move") Input::FeedPosition(*p);
        else Input::FeedPointer(*p, c == "press");
    } else if (c == "swipe") {
        auto a = screenPoint(line.a), b = screenPoint(line.b);
        if (!a || !b) return fail("no camera to place a world point");
        // Only the press at the start point happens now; the first movement comes with the next
        // Step.
        swipe = Swipe{*a, *b, line.frames, 0, ""};
        Input::FeedPointer(*a, true);
    } else if (c == "swipe_across" || c == "cut_all") {
        // The rope may not be built yet (the level is still fading in): try again each frame.
        if (!tryRopeLine(line)) retry = Retry{line, currentTime + ropeWaitSeconds};
    } else if (c == "app_state") {
        if (hooks.appState) hooks.appState(line.text == "foreground");
    } else if (c == "probe") {
        // A missing probe hook counts as a failure, whereas a missing screenshot hook is passed
        // over.
        if (!hooks.probe || !hooks.probe(line.text)) fail("no report named \"" + line.text + "\"");
    } else if (c == "tap") {
        auto p = hooks.locateObject ? hooks.locateObject(line.text) : std::nullopt;
        if (!p) return fail("no active object named \"" + line.text + "\" to tap");
        // Down and up in the same frame: the event system sees a press and a release.
        Input::FeedPointer(*p, true);
        Input::FeedPointer(*p, false);
    } else if (c == "wait") {
        waiting = true;
        waitingFor = line.events;
        waitFails = line.failOnTimeout;
        eventSeen = false;
        // Without this look back, an event raised between the previous action and this line would
        // be missed and the wait could run into its timeout.
        for (const auto& e : line.events)
            if (std::find(sinceLastLine.begin(), sinceLastLine.end(), e) != sinceLastLine.end()) eventSeen = true;
        waitDeadline = line.timeout > 0 ? currentTime + line.timeout : 0;
    } else if (c == "screenshot") {
        if (hooks.screenshot && !hooks.screenshot(line.text)) fail("screenshot " + line.text + " failed");
    } else if (c == "monkey") {
        monkey = Monkey{};
        // The exclusive-or changes only the low 32 bits, so the upper half of the constant keeps
        // the state from being zero, from which this generator would yield nothing but zeros. Seed
        // 0 therefore works too.
        monkey->state = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(line.exitCode);
        monkey->framesLeft = line.frames;
    } else if (c == "quit") {
        if (hooks.quit) hooks.quit(line.exitCode);
    }
}

// True means the line is dealt with, be it cut, stroke begun or skipped; false asks the caller to
// try again next frame. For cut_all, a count of 0 means try again.
bool ScriptRunner::tryRopeLine(const Line& line)
{
    if (line.command == "cut_all") return hooks.cutAll && hooks.cutAll() > 0;
    // This is asked on every try, so a rope that goes away during the retries ends the line as
    // skipped, not as a failure.
    if (line.unlessGone && hooks.ropeGone) {
        const std::string why = hooks.ropeGone(line.text);
        if (!why.empty()) {
            if (hooks.emit) hooks.emit("skipped_cut", {{"rope", line.text}, {"why", why}});
            return true;
        }
    }
    auto stroke = hooks.strokeAcross ? hooks.strokeAcross(line.text) : std::nullopt;
    if (!stroke) return false;
    // The rope name is stored only for unless_gone, and a filled name is what makes Step check for
    // an ended level at the release.
    swipe = Swipe{stroke->first, stroke->second, 6, 0, line.unlessGone ? line.text : ""};
    Input::FeedPointer(stroke->first, true);
    return true;
}

// Advances the script by one frame. The time is stored first because run computes deadlines from
// it. The retry, random run and swipe branches all return, so no new line starts in a frame that
// one of them used, and at most one of them is active at a time.
void ScriptRunner::Step(std::int64_t frame, double realTime)
{
    currentFrame = frame;
    currentTime = realTime;
    if (retry) {
        // On success a swipe may just have been pressed down, so the function returns and leaves
        // the first movement to the next Step.
        if (tryRopeLine(retry->line)) {
            retry.reset();
            lastRunFrame = frame;
            lastRunTime = realTime;
            return;
        }
        // A line first tried at 12.0 has its deadline at 13.0: a Step at 12.98 leaves it pending,
        // while one at 13.0 has made a last try above and now gives up.
        if (realTime + 1e-9 < retry->deadline) return;
        // Copied out because the reset destroys the stored line, which the message still needs.
        const Line line = retry->line;
        retry.reset();
        if (hooks.fail) {
            const std::string what = line.command == "cut_all" ? "no rope to cut"
                                                                : "nothing named \"" + line.text + "\" to swipe across";
            hooks.fail("script line " + std::to_string(line.number) + ": " + what + " within a second");
        }
        return;
    }
    if (monkey) {
        stepMonkey();
        if (monkey->framesLeft <= 0) {
            monkey.reset();
            lastRunFrame = frame;
            lastRunTime = realTime;
        }
        return;
    }
    if (swipe) {
        // A swipe moves one step a frame and releases at its end point.
        ++swipe->done;
        // For 8 frames from x = 100 to x = 500, the first step has t = 0.125 and lands on 150; the
        // eighth has t = 1 and releases at 500.
        const float t = static_cast<float>(swipe->done) / swipe->frames;
        const Vec2 p = Vec2::Lerp(swipe->from, swipe->to, t > 1 ? 1 : t);
        if (swipe->done >= swipe->frames) {
            Input::FeedPointer(p, false);
            // The level ended while the stroke was drawn: its release will cut nothing.
            if (!swipe->rope.empty() && hooks.ropeGone && hooks.ropeGone(swipe->rope) == "ended" && hooks.emit)
                hooks.emit("skipped_cut", {{"rope", swipe->rope}, {"why", "ended"}});
            swipe.reset();
            lastRunFrame = frame;
            lastRunTime = realTime;
        } else {
            Input::FeedPosition(p);
        }
        return;
    }
    // Several lines can run in one frame, for instance a move followed by a probe. The loop ends
    // at an unmet wait, at a line that is not due, at the end of the script, or after a command
    // from the list at the bottom.
    for (;;) {
        if (waiting) {
            if (!eventSeen) {
                // The event is tested before the deadline, so one that arrived in time for this
                // Step wins over the timeout.
                if (waitDeadline > 0 && realTime > waitDeadline) {
                    waiting = false;
                    if (!waitFails) {
                        if (hooks.emit) hooks.emit("wait_timeout", {{"events", waitingFor}});
                        lastRunFrame = frame;
                        lastRunTime = realTime;
                        // A timeout that does not fail goes on with the next line in this same
                        // frame. One that fails returns with waiting already cleared, so it is
                        // reported once.
                        continue;
                    }
                    std::string names;
                    // For victory and lose this builds "victory" or "lose", quotes included.
                    for (const auto& e : waitingFor) names += (names.empty() ? "\"" : " or \"") + e + "\"";
                    if (hooks.fail) hooks.fail("script: timed out waiting for " + names);
                }
                return;
            }
            waiting = false;
            // An "after" on the next line counts from this Step, in which the wait ended, not from
            // the start of the wait.
            lastRunFrame = frame;
            lastRunTime = realTime;
        }
        if (next >= lines.size()) return;
        const Line& line = lines[next];
        bool due = true;
        // The small tolerance lets a time count as reached when rounding left it just short. With
        // "after_frames" 10 behind a line stamped in frame 200, the line is due from frame 210.
        // Lines keep their order, so one whose absolute time has passed runs as soon as its turn
        // comes.
        switch (line.timing) {
        case Line::Timing::None: due = true; break;
        case Line::Timing::Frame: due = frame >= static_cast<std::int64_t>(line.when); break;
        case Line::Timing::Time: due = realTime + 1e-9 >= line.when; break;
        case Line::Timing::After: due = realTime + 1e-9 >= lastRunTime + line.when; break;
        case Line::Timing::AfterFrames: due = frame >= lastRunFrame + static_cast<std::int64_t>(line.when); break;
        }
        if (!due) return;
        ++next;
        lastRunFrame = frame;
        lastRunTime = realTime;
        // Cleared before run, so that events raised by the line's own action are kept for a
        // following wait. A wait leaves the list alone because run is about to search it.
        if (line.command != "wait") sinceLastLine.clear();
        run(line);
        // Pointer commands take effect this frame; the next line waits at least one frame after them
        // so the engine sees each press and release.
        // A screenshot shows the end of this frame, before any later line acts.
        if (line.command == "press" || line.command == "release" || line.command == "tap" || line.command == "swipe" ||
            line.command == "swipe_across" || line.command == "cut_all" || line.command == "screenshot" ||
            line.command == "quit" || line.command == "monkey")
            return;
    }
}

std::uint32_t ScriptRunner::Monkey::next()
{
    // xorshift64*: the same run for the same seed on every machine.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    // Takes the upper half of the product, whose bits are better mixed than the lower ones.
    return static_cast<std::uint32_t>((state * 2685821657736338717ull) >> 32);
}

// Plays one frame of random input. The frame is counted off first, so framesLeft at 0 marks the
// last frame, which may release a stroke but starts nothing; the pointer is thus never left down.
// The order of the random draws decides what a seed replays, so an added or moved draw changes
// every run.
void ScriptRunner::stepMonkey()
{
    Monkey& m = *monkey;
    --m.framesLeft;
    const Vec2 size = hooks.screenSize ? hooks.screenSize() : Vec2{1080, 1920};
    // Braces fix the order of evaluation, so x is drawn before y on every compiler.
    auto anywhere = [&] { return Vec2{m.uniform() * size.x, m.uniform() * size.y}; };
    // Each axis moves by up to 150 pixels a frame: a draw of 0.75 gives (0.75 - 0.5) * 300 = 75.
    // The clamp keeps the stroke on the screen.
    if (m.strokeLeft > 0) {
        // A held stroke drifts, then lets go; the last frame of the run always lets go.
        m.at = {std::clamp(m.at.x + (m.uniform() - 0.5f) * 300, 0.0f, size.x),
                std::clamp(m.at.y + (m.uniform() - 0.5f) * 300, 0.0f, size.y)};
        if (--m.strokeLeft == 0 || m.framesLeft == 0) {
            m.strokeLeft = 0;
            Input::FeedPointer(m.at, false);
        } else {
            Input::FeedPosition(m.at);
        }
        return;
    }
    if (m.framesLeft == 0) return;
    // One draw picks the action: below 0.08 a tap, from there to 0.14 the start of a stroke, and
    // otherwise the frame stays idle.
    const float roll = m.uniform();
    if (roll < 0.08f) {
        // Mostly the buttons on show, so every screen they lead to is reached.
        std::vector<Vec2> buttons = hooks.pressableButtons ? hooks.pressableButtons() : std::vector<Vec2>{};
        const Vec2 p = buttons.empty() ? anywhere() : buttons[m.next() % buttons.size()];
        Input::FeedPointer(p, true);
        Input::FeedPointer(p, false);
    } else if (roll < 0.14f) {
        m.at = anywhere();
        // Gives 1 to 20 further frames; with 1, the next frame moves the pointer once and releases
        // it.
        m.strokeLeft = 1 + static_cast<int>(m.next() % 20);
        Input::FeedPointer(m.at, true);
    }
}
