/*
 * Checks a puzzle level by turning its JSON into scripted plays and judging each play from the
 * events the game logs. ReadCheckedLevel gathers the ropes, the hint and the timing, MakePlays
 * derives the plays with the outcome each should have, and PlayScript writes one play as lines of
 * JSON commands. JudgePlay first decides whether the play ran as asked and then how it ended, and
 * LevelFailures compares those results with the expected outcomes. MakeStrokePlays adds single
 * straight swipes and needs the rope geometry that the untouched play's ropes probe reports, so
 * that play has to run first. Ropes are known by name throughout, which is why names must be
 * unique within a level.
 */
#include "tools/level_checker/LevelChecker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

using nlohmann::json;

namespace {
// Finds the ropes of a level: children made from the rope template, by their object names.
void collectRopes(const json& node, std::map<std::string, std::string>& idToName, std::vector<std::string>& names)
{
    // Anything that is not an object is skipped, as value() below throws on it.
    if (!node.is_object()) return;
    if (node.value("template", "") == "templates/rope.json") {
        const std::string name = node.value("name", "");
        // The name is kept even when it is empty or taken, so that ReadCheckedLevel can find and
        // refuse it. A rope without a string id still counts as a rope, but no hint can refer to
        // it.
        names.push_back(name);
        if (node.contains("id") && node.at("id").is_string()) idToName[node.at("id").get<std::string>()] = name;
    }
    // Walks depth first, which keeps the ropes in document order. The random plays pick ropes in
    // that order, so a change here changes which plays a level gets.
    if (node.contains("children") && node.at("children").is_array())
        for (const auto& c : node.at("children")) collectRopes(c, idToName, names);
}

// Ground pieces among the level's own children that set their size; one left at the template's size
// is the floor across the whole screen. Pieces that stand side by side, overlapping in height, with a
// slit between them narrower than `groundSeamLimit`.
std::vector<std::string> groundSeams(const json& doc, const std::string& file)
{
    struct Box {
        std::string name;
        double left, right, bottom, top;
    };
    // Gives null for a missing key or a parent that is not an object, so nested lookups can be
    // chained without checking each step.
    const auto member = [](const json& j, const char* key) { return j.is_object() && j.contains(key) ? j.at(key) : json(); };
    std::vector<Box> boxes;
    const json children = member(doc, "children");
    for (const auto& c : children.is_array() ? children : json::array()) {
        if (member(c, "template") != "templates/ground.json") continue;
        // Only a size set on the piece itself is found here. Without one the lookup ends in null
        // and the check below skips the piece.
        const json size = member(member(member(c, "set"), "BoxCollider2D"), "size");
        const json at = member(c, "position");
        if (!size.is_array() || size.size() != 2 || !at.is_array() || at.size() < 2 || !size[0].is_number() ||
            !size[1].is_number() || !at[0].is_number() || !at[1].is_number())
            continue;
        const double x = at[0], y = at[1], w = size[0], h = size[1];
        // Goes into the name because several pieces may share one, or have none and be called
        // "ground".
        char where[64];
        std::snprintf(where, sizeof where, " at (%.2f, %.2f)", x, y);
        const json name = member(c, "name");
        // The position is the middle of the box: a piece at x = 3 with width 4 spans 1 to 5.
        boxes.push_back({(name.is_string() ? name.get<std::string>() : "ground") + where, x - w / 2, x + w / 2, y - h / 2, y + h / 2});
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            // a is the piece whose left edge lies further left, so the gap is positive only when
            // there is free space between the two. Pieces that overlap sideways give a negative
            // gap.
            const Box& a = boxes[i].left <= boxes[j].left ? boxes[i] : boxes[j];
            const Box& b = &a == &boxes[i] ? boxes[j] : boxes[i];
            const double gap = b.left - a.right;
            // Pieces that merely touch in height do not stand side by side, and up to 5 mm counts
            // as closed. For example, pieces spanning 0 to 4 and 4.01 to 6 leave a gap of 0.01,
            // which is reported as long as it is below groundSeamLimit.
            if (std::min(a.top, b.top) <= std::max(a.bottom, b.bottom) || gap <= 0.005 || gap >= groundSeamLimit) continue;
            char buf[96];
            std::snprintf(buf, sizeof buf, " leave a slit %.2f m wide between them", gap);
            out.push_back(file + ": ground pieces " + a.name + " and " + b.name + buf);
        }
    return out;
}

std::string seconds(double s)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

// Two significant digits are for reading only: gaps of 1, 0.5 and 1.25 become "1, 0.5, 1.2". The
// script gets the gaps themselves.
std::string gapsText(const std::vector<float>& gaps)
{
    std::string s;
    for (float g : gaps) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%.2g", s.empty() ? "" : ", ", g);
        s += buf;
    }
    return s;
}

std::string cutsText(const std::vector<std::string>& cuts)
{
    std::string s;
    for (const auto& c : cuts) s += (s.empty() ? "" : ", ") + c;
    return s;
}
}  // namespace

// Stops at the first fault that makes the level impossible to play and returns false with the
// reason in `error`; `out` may be half filled by then. Rope lists are appended to, so `out` should
// come in fresh. The level number is not set here, though MakePlays and MakeStrokePlays depend on
// it. Seams in the ground do not stop the reading: they go to contentFaults and are reported with
// the plays.
bool ReadCheckedLevel(const std::string& path, const std::string& file, CheckedLevel& out, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    // The last argument turns parse exceptions off, so broken text comes back as a discarded
    // value.
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = file + ": not valid JSON";
        return false;
    }
    out.file = file;
    std::map<std::string, std::string> idToName;
    collectRopes(doc, idToName, out.allRopes);
    // A sorted copy, because adjacent_find only sees neighbours and allRopes has to keep its
    // document order.
    std::vector<std::string> unique = out.allRopes;
    std::sort(unique.begin(), unique.end());
    // Scripts and events name ropes by these names, so two ropes sharing one could not be told
    // apart when a play is judged.
    if (std::adjacent_find(unique.begin(), unique.end()) != unique.end() ||
        std::find(unique.begin(), unique.end(), "") != unique.end()) {
        error = file + ": every rope needs a name of its own";
        return false;
    }
    json cuts = json::array();
    for (const auto& c : doc.value("components", json::array()))
        if (c.value("type", "") == "Level") cuts = c.value("tutorialCuts", json::array());
    if (cuts.empty()) {
        error = file + ": the level has no tutorialCuts";
        return false;
    }
    for (const auto& c : cuts) {
        const std::string ref = c.is_string() ? c.get<std::string>() : "";
        // References are written "#id": "#r3" looks up "r3". Text without the sign is taken as the
        // id itself.
        const std::string id = ref.size() > 1 && ref[0] == '#' ? ref.substr(1) : ref;
        if (!idToName.count(id)) {
            error = file + ": tutorialCuts names \"" + ref + "\", which is not a rope of the level";
            return false;
        }
        // From here on the hint is a list of rope names in cutting order, no longer of ids.
        out.hintRopes.push_back(idToName[id]);
    }
    // The conversions below throw when a value has the wrong type, and the handler turns that into
    // an ordinary error message.
    try {
        if (doc.contains("checkerDelays")) out.delays = doc.at("checkerDelays").get<std::vector<float>>();
        if (doc.contains("checkerWindow")) {
            const auto w = doc.at("checkerWindow").get<std::vector<float>>();
            // Equal ends are allowed. The lower bound is the same randomGapMin that limits the
            // gaps of the random plays.
            if (w.size() != 2 || w[0] < randomGapMin || w[1] < w[0]) {
                error = file + ": checkerWindow must be [shortest, longest] gap in seconds, the shortest at least 0.2";
                return false;
            }
            out.window = std::make_pair(w[0], w[1]);
        }
        out.swing = doc.value("swingLevel", false);
    } catch (const json::exception& e) {
        error = file + ": checkerDelays, checkerWindow or swingLevel has the wrong type (" + e.what() + ")";
        return false;
    }
    // Makes one delay per hint rope, which the plays rely on when they index both lists together.
    // Three ropes with delays [0.5] get 0.5, 1 and 1; surplus delays are dropped.
    out.delays.resize(out.hintRopes.size(), 1.0f);
    out.contentFaults = groundSeams(doc, file);
    return true;
}

// The untouched play comes first and the hint second. Below level 4 no play is added that must not
// win, and the reduced set stops after cutting everything at once. `random` is the number of
// random plays and matters only for the full set from level 4 on. Results must later be passed to
// LevelFailures in this same order.
std::vector<PlaySpec> MakePlays(const CheckedLevel& level, PlaySet set, int random)
{
    std::vector<PlaySpec> plays;
    const std::set<std::string> all(level.allRopes.begin(), level.allRopes.end());
    auto everyRope = [&](const std::vector<std::string>& cuts) {
        return std::set<std::string>(cuts.begin(), cuts.end()) == all;
    };
    auto cutPlay = [&](std::string id, std::string name, std::vector<std::string> cuts, std::vector<float> gaps, Expect e,
                       std::string rule) {
        PlaySpec p;
        p.id = std::move(id);
        p.name = std::move(name);
        // Has to be worked out before the cuts are moved into the play on the next line.
        p.cutsEveryRope = everyRope(cuts);
        p.cuts = std::move(cuts);
        p.gaps = std::move(gaps);
        p.expect = e;
        p.rule = std::move(rule);
        plays.push_back(std::move(p));
    };
    const std::size_t n = level.hintRopes.size();
    PlaySpec untouched;
    untouched.id = "untouched";
    untouched.name = "untouched for 20 s";
    untouched.untouched = true;
    untouched.expect = Expect::Open;
    untouched.rule = "a level left alone is neither won nor lost";
    // The same condition under which MakeStrokePlays makes anything, so the geometry is asked for
    // only where it will be used.
    untouched.wantsRopes = set == PlaySet::Full && level.number >= 4;
    plays.push_back(untouched);
    cutPlay("hint", "hint (" + gapsText(level.delays) + " s)", level.hintRopes, level.delays, Expect::Win,
            "the hint ropes in order win");
    const float shortGap = level.window ? level.window->first : 0.5f;
    const float longGap = level.window ? level.window->second : 2.5f;
    if (set == PlaySet::Full) {
        for (float gap : {shortGap, longGap}) {
            char id[32], name[64];
            // Gaps go into the id in hundredths of a second: 0.5 becomes hint_050 and 2.5 becomes
            // hint_250.
            std::snprintf(id, sizeof id, "hint_%03d", static_cast<int>(std::lround(gap * 100)));
            std::snprintf(name, sizeof name, "hint, every gap %.2g s", gap);
            cutPlay(id, name, level.hintRopes, std::vector<float>(n, gap), Expect::Win,
                    level.window ? "the hint wins across its timing window" : "the hint wins with every gap 0.5 s and 2.5 s");
        }
    }
    if (level.number < 4) return plays;
    // This play lists no cuts and uses the script's cut_all command instead, so cutsEveryRope is
    // set by hand. Without it JudgePlay would not check whether the play stalls.
    PlaySpec all1;
    all1.id = "cut_all";
    all1.name = "every rope in one frame";
    all1.cutAll = true;
    all1.cutsEveryRope = true;
    all1.expect = Expect::NoWin;
    all1.rule = "cutting every rope at once does not win";
    plays.push_back(all1);
    if (set == PlaySet::Reduced) return plays;
    // A single rope in reverse order is the hint itself, which is meant to win.
    if (n >= 2) {
        const std::vector<std::string> reversed(level.hintRopes.rbegin(), level.hintRopes.rend());
        // Each delay stays with its rope: A, B, C with 1, 0.5, 2 becomes C, B, A with 2, 0.5, 1.
        const std::vector<float> reversedDelays(level.delays.rbegin(), level.delays.rend());
        cutPlay("reverse", "hint in reverse order", reversed, reversedDelays, Expect::NoWin, "the hint in reverse order does not win");
        // The order is the puzzle: swiping the same ropes the other way round at a player's pace must lose too.
        const std::vector<float> brisk(n, reverseGap);
        // Left out when the reversed delays already are that pace, as it would be the same play
        // twice.
        if (brisk != reversedDelays)
            cutPlay("reverse_brisk", "hint in reverse order, a cut a second", reversed, brisk, Expect::NoWin,
                    "the hint in reverse order does not win, even at a cut a second");
    }
    // Every proper subset of the hint, in hint order with its own delays; for long hints only those
    // that leave one cut out.
    const std::size_t full = (std::size_t{1} << n) - 1;
    // Bit i of the mask stands for hint rope i. With three ropes the masks run from 1 to 6, and
    // mask 5 (binary 101) cuts the first and the third. Mask 0 cuts nothing and the full mask is
    // the hint, so neither is played.
    for (std::size_t mask = 1; n >= 2 && mask < full; ++mask) {
        const int size = __builtin_popcountll(mask);
        // With five ropes this keeps five masks of four bits, where mask 30 (binary 11110) leaves
        // out the first rope.
        if (n > 4 && size != static_cast<int>(n) - 1) continue;
        std::vector<std::string> cuts;
        std::vector<float> gaps;
        for (std::size_t i = 0; i < n; ++i)
            if (mask & (std::size_t{1} << i)) {
                cuts.push_back(level.hintRopes[i]);
                gaps.push_back(level.delays[i]);
            }
        cutPlay("subset_" + std::to_string(mask), "only " + cutsText(cuts), cuts, gaps, Expect::NoWin,
                "no proper subset of the hint wins");
    }
    // Seeded from the level number alone, so a level gets the same random plays on each run with
    // the same standard library. Level 4 gives 4 * 7919 + 17 = 31693.
    std::mt19937 rng(static_cast<unsigned>(level.number) * 7919u + 17u);
    std::uniform_real_distribution<float> gap(randomGapMin, randomGapMax);
    for (int k = 0; k < random; ++k) {
        std::vector<std::string> cuts;
        // Each rope is taken with an even chance, and the draw is repeated until at least one is
        // in. That needs a level with ropes, or the loop would not end; ReadCheckedLevel sees to
        // it by refusing a level without a hint.
        while (cuts.empty())
            for (const auto& r : level.allRopes)
                if (rng() & 1u) cuts.push_back(r);
        std::shuffle(cuts.begin(), cuts.end(), rng);
        std::vector<float> gaps;
        // Rounded to hundredths, so a drawn gap of 0.4567 is played as 0.46.
        for (std::size_t i = 0; i < cuts.size(); ++i) gaps.push_back(std::round(gap(rng) * 100) / 100);
        char id[32];
        std::snprintf(id, sizeof id, "random_%02d", k + 1);
        cutPlay(id, std::string("random ") + std::to_string(k + 1) + ": " + cutsText(cuts) + " (" + gapsText(gaps) + " s)",
                cuts, gaps, Expect::Any, "");
        // Such a play may win or lose. The flag makes LevelFailures count its wins and judge the
        // share of them.
        plays.back().random = true;
    }
    return plays;
}

// Writes one JSON command per line. Delays count from the step before, so the lines must stay in
// playing order. The gaps list has to be at least as long as the cuts.
std::string PlayScript(const PlaySpec& play, const std::string& screenshot)
{
    std::ostringstream s;
    if (play.untouched) {
        // Motion in the first touch-free second and a picture of the start.
        const double probes[] = {0.5, 0.3, 0.3, 0.3};
        // The probes fall at 0.5, 0.8, 1.1 and 1.4 s. The last of these is the 1.4 taken off the
        // waiting time below, and the third is the 66 frames the ropes probe counts from; changing
        // a probe means changing both.
        for (int i = 0; i < 4; ++i) {
            s << "{\"after\": " << probes[i] << ", \"probe\": \"bodies\"}\n";
            // In the frame a stroke begun at `strokeAt` is let go (at 60 frames a second): the third
            // probe is 66 frames in.
            if (play.wantsRopes && i == 2)
                s << "{\"after_frames\": " << std::lround(strokeAt * 60) + strokeFrames - 66 << ", \"probe\": \"ropes\"}\n";
        }
        if (!screenshot.empty()) s << "{\"screenshot\": " << json(screenshot).dump() << "}\n";
        // A level left alone should reach neither event, so running out of time is the normal case
        // here and must still lead on to the probe at the end.
        s << "{\"wait\": {\"event\": [\"victory\", \"lose\"], \"timeout\": " << untouchedFor - 1.4
          << ", \"fail\": false}}\n";
    } else {
        // The stroke is given in world coordinates, while the cuts below name a rope and leave the
        // aiming to the game.
        if (play.stroke)
            s << "{\"after\": " << strokeAt << ", \"swipe\": {\"from\": {\"world\": [" << play.from.x << ", " << play.from.y
              << "]}, \"to\": {\"world\": [" << play.to.x << ", " << play.to.y << "]}, \"frames\": " << strokeFrames << "}}\n";
        if (play.cutAll) s << "{\"after\": 1, \"cut_all\": true}\n";
        // The gap is the wait before its own cut, so the first one counts from the start of the
        // script. A rope that is already gone is passed over, as an earlier cut may have set it
        // free.
        for (std::size_t i = 0; i < play.cuts.size(); ++i)
            s << "{\"after\": " << play.gaps[i] << ", \"swipe_across\": {\"rope\": " << json(play.cuts[i]).dump()
              << ", \"unless_gone\": true}}\n";
        // Unlike the untouched play, this one may also end by coming to rest, which leaves the
        // level open.
        s << "{\"wait\": {\"event\": [\"victory\", \"lose\", \"at_rest\"], \"timeout\": " << endWithin
          << ", \"fail\": false}}\n";
    }
    // Ends the script of each play. JudgePlay takes the "left" event as proof that the script got
    // this far, so nothing that can block may come after it.
    s << "{\"probe\": \"left\"}\n{\"quit\": 0}\n";
    return s.str();
}

// Reads the events once in order, then checks whether the play did what its script asked. The
// first reason found stays in whyNot, and a play with a reason counts as not run, so its outcome
// is not held against the level.
PlayResult JudgePlay(const PlaySpec& play, const CheckedLevel& level, int exitCode, const std::vector<json>& events)
{
    PlayResult r;
    bool started = false;
    std::map<std::string, double> cutAt, releasedAt;
    std::map<std::string, std::string> skipped;
    json left;
    // -1 means no cut has been seen yet. The frame of the first cut is then the one that all the
    // others are compared with.
    int cutAllFrame = -1;
    std::set<std::string> cutInCutAllFrame;
    int strokeFrame = -1;
    std::set<std::string> strokeCut;
    for (const auto& e : events) {
        const std::string name = e.value("event", "");
        const double t = e.value("time", 0.0);
        if (name == "level_start") started = true;
        else if (name == "cut") {
            const std::string rope = e.value("rope", "");
            // Keeps the time of the first cut if a rope reports more than one.
            if (!cutAt.count(rope)) cutAt[rope] = t;
            const int frame = e.value("frame", -1);
            if (play.cutAll) {
                if (cutAllFrame < 0) cutAllFrame = frame;
                // Ropes cut in a later frame do not count as cut at once, even if they are gone in
                // the end.
                if (frame == cutAllFrame) cutInCutAllFrame.insert(rope);
            }
            // The stroke's release cuts all it crosses in one frame; later cuts are the level's own.
            if (play.stroke) {
                if (strokeFrame < 0) strokeFrame = frame;
                if (frame == strokeFrame) {
                    strokeCut.insert(rope);
                    // The time to the end is measured from the stroke, not from cuts the level
                    // makes by itself afterwards.
                    r.lastCut = t;
                }
            }
        } else if (name == "released") releasedAt.emplace(e.value("rope", ""), t);
        else if (name == "skipped_cut") skipped.emplace(e.value("rope", ""), e.value("why", ""));
        else if (name == "victory" && r.endTime < 0) {
            // endTime is negative until the first outcome. The first one stands, so a loss logged
            // after a victory changes nothing.
            r.won = true;
            r.endTime = t;
        } else if (name == "lose" && r.endTime < 0) {
            r.lost = true;
            r.endTime = t;
        } else if (name == "death" && r.cause.empty()) r.cause = e.value("cause", "");
        else if (name == "left") left = e;
        else if (name == "ropes") r.ropes = e;
        else if (name == "bodies" && r.endTime < 0)
            for (const auto& b : e.value("bodies", json::array()))
                if (b.value("speed", 0.0f) > r.startSpeed) {
                    // Keeps the fastest body over all the probes taken before the level ended, for
                    // the check that a level starts at rest.
                    r.startSpeed = b.value("speed", 0.0f);
                    r.startBody = b.value("name", "");
                }
        // Frequent events that do not explain an outcome stay out of the log, which LevelFailures
        // prints below each failure.
        if (name != "sfx" && name != "music" && name != "vibrate" && name != "save" && name != "hint" && name != "bodies" &&
            name != "free" && name != "scene_loaded")
            r.log += "    " + e.dump() + "\n";
    }
    // The order matters for the message: a crash also leaves the "left" event missing, but the
    // exit code says more.
    if (exitCode != 0) r.whyNot = "the game exited with code " + std::to_string(exitCode);
    else if (!started) r.whyNot = "the level never started";
    else if (left.is_null()) r.whyNot = "the play did not run to its end";
    for (const auto& rope : play.cuts) {
        if (!r.whyNot.empty()) break;
        // Each cut it asked for happened, or could no longer happen: the level had ended, or the
        // rope was already cut or let go.
        const bool done = cutAt.count(rope) || releasedAt.count(rope);
        const auto skip = skipped.find(rope);
        // A skipped cut is excused only when the reason is "ended". With no event at all, or any
        // other reason, the play was not the one asked for.
        if (!done && (skip == skipped.end() || skip->second != "ended"))
            r.whyNot = "asked to cut \"" + rope + "\", which produced no cut event";
        if (cutAt.count(rope)) r.lastCut = std::max(r.lastCut, cutAt[rope]);
    }
    // This play has no cuts of its own, so the loop above checked nothing. It is held to the
    // stricter rule that every rope goes in the same frame.
    if (play.cutAll && r.whyNot.empty()) {
        for (const auto& rope : level.allRopes)
            if (!cutInCutAllFrame.count(rope)) {
                r.whyNot = "cut_all did not cut \"" + rope + "\" in its frame";
                break;
            }
        // Here ropes made and cut during the play count as well, so the latest cut of any rope
        // starts the clock.
        for (const auto& [rope, t] : cutAt) r.lastCut = std::max(r.lastCut, t);
    }
    if (play.wantsRopes && r.whyNot.empty() && !r.ropes.contains("view"))
        r.whyNot = "the ropes probe did not report where the ropes are";
    // The set hands the names over in sorted order, as it does for `aimed`, so DescribePlay can
    // compare the two lists directly.
    r.strokeCut.assign(strokeCut.begin(), strokeCut.end());
    if (play.stroke && r.whyNot.empty() && strokeCut.empty())
        r.whyNot = "the stroke cut no rope (it was aimed at " + cutsText(play.aimed) + ")";
    r.ran = r.whyNot.empty();
    if (r.endTime < 0 && !left.is_null()) {
        // Remaining ropes are looked at before balloons: while a cut is still possible, the level
        // counts as waiting for that. With neither left, `waits` stays empty, and a play that cut
        // every rope is then stalled.
        if (left.value("ropes", 0) > 0) r.waits = "cut";
        else if (left.value("balloons", 0) > 0) r.waits = "tap";
    }
    // A play that cut every rope ends in time, unless all it waits for is the player's tap on a
    // balloon (or a cut of a rope that a catcher made meanwhile).
    if (r.ran && play.cutsEveryRope && r.waits.empty())
        r.stalled = r.endTime < 0 || r.afterLastCut() > endWithin;
    return r;
}

// Gives one line for a report, such as "every rope in one frame: lost 2.5 s after the last cut". A
// play that did not run gets only its reason, since its other fields mean nothing.
std::string DescribePlay(const PlaySpec& play, const PlayResult& r)
{
    std::string s = play.name + ": ";
    if (!r.ran) return s + "could not run: " + r.whyNot;
    // Bodies move, so a stroke can meet other ropes than the ones it was aimed at. The line then
    // says what was really cut.
    if (play.stroke && r.strokeCut != play.aimed) s += "cut " + cutsText(r.strokeCut) + " instead; ";
    // An outcome goes before the stall, so a play that ended too late is shown as won or lost with
    // its time. LevelFailures still reports it as stalled.
    if (r.won) s += "won";
    else if (r.lost) s += "lost" + (r.cause.empty() ? "" : " (" + r.cause + ")");
    else if (r.stalled) s += "STALLED, neither won nor lost";
    else if (r.waits == "tap") s += "open, waits for a balloon to be tapped";
    else if (r.waits == "cut") s += play.untouched ? "open" : "open, waits for a cut";
    else s += "open";
    if (r.afterLastCut() >= 0) s += " " + seconds(r.afterLastCut()) + " after the last cut";
    else if (r.endTime >= 0) s += " at " + seconds(r.endTime);
    if (play.untouched) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "; fastest body at the start %.2f m/s%s%s", r.startSpeed, r.startBody.empty() ? "" : ", ",
                      r.startBody.c_str());
        s += buf;
    }
    return s;
}

// Returns one text per failure, with the play's log below it, and an empty list for a level that
// passes. Plays and results are matched by position, so both lists must be in the same order.
std::vector<std::string> LevelFailures(const CheckedLevel& level, const std::vector<PlaySpec>& plays,
                                       const std::vector<PlayResult>& results)
{
    std::vector<std::string> out;
    for (const auto& fault : level.contentFaults) out.push_back(fault + "\n");
    int randomWins = 0, randomRuns = 0;
    for (std::size_t i = 0; i < plays.size() && i < results.size(); ++i) {
        const PlaySpec& p = plays[i];
        const PlayResult& r = results[i];
        auto fail = [&](const std::string& why) { out.push_back("play \"" + p.name + "\": " + why + "\n" + r.log); };
        // A play that could not run is a failure of its own. It is skipped for all other checks
        // and does not count among the random runs.
        if (!r.ran) {
            fail("could not run: " + r.whyNot);
            continue;
        }
        if (p.random) {
            ++randomRuns;
            randomWins += r.won;
        }
        if (p.expect == Expect::Win && !r.won) fail(p.rule + ", but it " + (r.lost ? "lost" : "did not end"));
        // A stroke that cuts just the hint's ropes is the hint itself.
        const bool isHint = p.stroke && std::set<std::string>(level.hintRopes.begin(), level.hintRopes.end()) ==
                                            std::set<std::string>(r.strokeCut.begin(), r.strokeCut.end());
        if (p.expect == Expect::NoWin && r.won && !isHint)
            fail(p.rule + ", but it won" + (p.stroke ? " cutting " + cutsText(r.strokeCut) : ""));
        if (p.expect == Expect::Open && (r.won || r.lost)) fail(p.rule + ", but it " + (r.won ? "won" : "lost"));
        // Independent of the expected outcome, so one play can be reported twice, and random plays
        // that cut every rope are checked too.
        if (r.stalled)
            fail(r.endTime < 0 ? "it cut every rope and did not end within 12 s of its last cut"
                               : "it cut every rope and ended only " + seconds(r.afterLastCut()) + " after its last cut");
        // Only the untouched play says anything about rest, as bodies elsewhere move because of
        // the cuts. Swing levels are meant to move from the start.
        if (p.untouched && !level.swing && r.startSpeed > restSpeedLimit) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s moves at %.2f m/s before the first touch (not a swing level)",
                          r.startBody.c_str(), r.startSpeed);
            fail(buf);
        }
    }
    // Exactly half is still accepted: 5 wins in 10 runs pass, 6 do not. Doubling the wins avoids a
    // division that would round.
    if (randomRuns > 0 && randomWins * 2 > randomRuns)
        out.push_back("random plays win " + std::to_string(randomWins) + " of " + std::to_string(randomRuns) +
                      " times, more than half\n");
    return out;
}

namespace {
// The sign of `side` tells on which side of the line p-q the point r lies. Two segments cross when
// each has its ends on opposite sides of the other: (0,0)-(2,0) and (1,-1)-(1,1) give -2, 2 and 2,
// -2, so they cross. Segments on one line give only zeros and do not count.
bool segmentsCross(WorldPoint a, WorldPoint b, WorldPoint c, WorldPoint d)
{
    auto side = [](WorldPoint p, WorldPoint q, WorldPoint r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    const double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Each run is a [from, to] stretch along one edge of the screen, both ends included. Entries of
// another shape are ignored.
bool inRuns(const json& runs, double at)
{
    for (const auto& r : runs)
        if (r.is_array() && r.size() == 2 && at >= r[0].get<double>() && at <= r[1].get<double>()) return true;
    return false;
}
}  // namespace

// Tries straight swipes across the screen, looking for ones that solve the level by luck. `ropes`
// holds the view and the rope boxes as they are in the frame a stroke would be let go, because
// ropes may have swung since the start. Without a view there is nothing to aim at, and the list is
// empty.
std::vector<PlaySpec> MakeStrokePlays(const CheckedLevel& level, const json& ropes, PlaySet set)
{
    std::vector<PlaySpec> plays;
    if (set != PlaySet::Full || level.number < 4 || !ropes.contains("view")) return plays;
    const auto view = ropes.at("view").get<std::vector<double>>();
    if (view.size() != 4) return plays;
    const double left = view[0], bottom = view[1], right = view[2], top = view[3];
    // Each rope as the edges of its segments' boxes.
    struct Line {
        std::string name;
        std::vector<std::pair<WorldPoint, WorldPoint>> edges;
    };
    std::vector<Line> lines;
    // Start the wrong way round so that the first corner sets both. With no ropes lowest stays
    // above highest, and the loop of level strokes makes none.
    double lowest = top, highest = bottom;
    for (const auto& r : ropes.value("ropes", json::array())) {
        Line l{r.value("name", ""), {}};
        for (const auto& b : r.value("boxes", json::array())) {
            const auto c = b.get<std::vector<double>>();
            // A box is four corners as x, y pairs; anything else is left out.
            if (c.size() != 8) continue;
            for (std::size_t k = 0; k + 1 < c.size(); k += 2) {
                // Wraps round to the first corner: the pair starting at 6 joins the one at 0 and
                // closes the box.
                const std::size_t n = (k + 2) % c.size();
                l.edges.push_back({{c[k], c[k + 1]}, {c[n], c[n + 1]}});
                lowest = std::min(lowest, c[k + 1]);
                highest = std::max(highest, c[k + 1]);
            }
        }
        lines.push_back(std::move(l));
    }
    const json ui = ropes.value("ui", json::object());
    // Whether a stroke may begin at a point on the screen's edge: not on a button or a panel.
    auto free = [&](WorldPoint p) {
        // The points are computed from the same edges, so the tolerance only absorbs rounding. A
        // corner lies on two edges and has to be free on both.
        const double e = 1e-6;
        if (std::abs(p.x - left) < e && inRuns(ui.value("left", json::array()), p.y)) return false;
        if (std::abs(p.x - right) < e && inRuns(ui.value("right", json::array()), p.y)) return false;
        if (std::abs(p.y - top) < e && inRuns(ui.value("top", json::array()), p.x)) return false;
        if (std::abs(p.y - bottom) < e && inRuns(ui.value("bottom", json::array()), p.x)) return false;
        return true;
    };
    struct Stroke {
        std::string name;
        WorldPoint from, to;
    };
    std::vector<Stroke> strokes;
    // A swipe cuts the same ropes in either direction, so one that cannot begin at its first end
    // is turned round. If both ends are covered, it is dropped.
    auto add = [&](std::string name, WorldPoint a, WorldPoint b) {
        if (free(a)) strokes.push_back({std::move(name), a, b});
        else if (free(b)) strokes.push_back({std::move(name), b, a});
    };
    // Starts half a step above the lowest rope corner: ropes from 1 to 2 m with a step of 0.5
    // would get strokes at 1.25 and 1.75.
    for (double y = lowest + strokeStep / 2; y < highest; y += strokeStep) {
        char name[64];
        std::snprintf(name, sizeof name, "level across the screen at %.2f m", y);
        add(name, {left, y}, {right, y});
    }
    const double w = right - left;
    add("corner to corner, rising", {left, bottom}, {right, top});
    add("corner to corner, falling", {left, top}, {right, bottom});
    // The same between the corners of the play area: above a banner along the bottom, below a bar
    // along the top, where a player's diagonal would begin.
    auto clear = [&](const char* side, double y) {
        // Moves a covered corner 5 cm past the stretch that covers it, towards the middle of the
        // screen. In a view from -5 to 5, a run of [-5, -4] takes the corner at -5 to -3.95. An
        // uncovered corner stays where it is, and the resulting double stroke is folded into the
        // earlier one below.
        for (const auto& r : ui.value(side, json::array()))
            if (r.is_array() && r.size() == 2 && y >= r[0].get<double>() && y <= r[1].get<double>())
                return y < (bottom + top) / 2 ? r[1].get<double>() + 0.05 : r[0].get<double>() - 0.05;
        return y;
    };
    add("corner to corner of the play area, rising", {left, clear("left", bottom)}, {right, clear("right", top)});
    add("corner to corner of the play area, falling", {left, clear("left", top)}, {right, clear("right", bottom)});
    // Runs from a quarter of the width to three quarters, so it is steeper than the diagonals.
    add("steep, rising", {left + w / 4, bottom}, {right - w / 4, top});
    add("steep, falling", {left + w / 4, top}, {right - w / 4, bottom});

    const std::set<std::string> hint(level.hintRopes.begin(), level.hintRopes.end());
    const std::set<std::string> all(level.allRopes.begin(), level.allRopes.end());
    // Maps a set of ropes to the index of the play that cuts it, so each combination is played
    // once however many strokes give it.
    std::map<std::set<std::string>, std::size_t> seen;
    std::vector<int> alike;  // other strokes that cut the same ropes, per play
    for (const Stroke& st : strokes) {
        std::set<std::string> crossed;
        for (const Line& l : lines)
            for (const auto& [a, b] : l.edges)
                if (segmentsCross(st.from, st.to, a, b)) {
                    crossed.insert(l.name);
                    // One crossed edge is enough for a rope, so this goes on to the next rope.
                    break;
                }
        // Nothing to play: no cut, the hint itself, or every rope, which cutting all at once plays.
        if (crossed.empty() || crossed == hint || crossed == all) continue;
        if (auto it = seen.find(crossed); it != seen.end()) {
            ++alike[it->second];
            continue;
        }
        // Must come before the push below, while the size of the list is still the index the new
        // play will get.
        seen.emplace(crossed, plays.size());
        PlaySpec p;
        char id[32];
        std::snprintf(id, sizeof id, "stroke_%02zu", plays.size() + 1);
        p.id = id;
        p.name = "one stroke " + st.name;
        p.stroke = true;
        p.from = st.from;
        p.to = st.to;
        p.aimed.assign(crossed.begin(), crossed.end());
        p.expect = Expect::NoWin;
        p.rule = "one straight stroke across the screen does not win unless it cuts just the hint's ropes";
        plays.push_back(std::move(p));
        // Grows together with the plays, so the same index fits both lists.
        alike.push_back(0);
    }
    // Names are completed only now, because the number of similar strokes is not known until all
    // have been sorted. A finished name ends like "(a, b), and 3 more like it".
    for (std::size_t i = 0; i < plays.size(); ++i) {
        plays[i].name += " (" + cutsText(plays[i].aimed) + ")";
        if (alike[i] > 0) plays[i].name += ", and " + std::to_string(alike[i]) + " more like it";
    }
    return plays;
}
