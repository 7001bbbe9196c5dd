// Proves every level a puzzle that ends. Each play of a level runs the game headless through its
// script harness in a process of its own: the hint wins at its own and at short and long timings,
// the level left alone stays open and still, and from the fourth level on cutting everything at once,
// the reverse order, every proper subset of the hint and one straight stroke across the whole screen
// lose or stay open; seeded random plays win rarely, and every play that cuts every rope ends. Writes a report and a start picture per level.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"
#include "game/flow/UserData.h"
#include "tools/level_checker/LevelChecker.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
const char* const usage =
    "usage: plimzo_level_checker --game PLIMZO --assets DIR [options]\n"
    "  --level N          check only level N (its caption number, 1-based) and print every play\n"
    "  --levels F,G       check these level files instead of the game's list (a test's fixtures)\n"
    "  --from N           the caption number of the first of --levels (default 1)\n"
    "  --pending N,M      levels still under repair: failures reported as PENDING, not counted\n"
    "  --plays full|reduced  reduced: the hint, every rope at once and untouched only\n"
    "                     (no reverse, subsets, strokes across the screen or random plays)\n"
    "                     (the default in sanitizer builds, where the game runs slowly)\n"
    "  --random N         seeded random plays per level (default 20)\n"
    "  --jobs N           plays run at once (default: the cores, at most 8)\n"
    "  --out DIR          start pictures and the plays' files (default level_shots)\n"
    "  --report FILE      the report (default: level_report.md beside DIR)\n";

#ifdef PLIMZO_SANITIZED
constexpr PlaySet defaultPlays = PlaySet::Reduced;
#else
constexpr PlaySet defaultPlays = PlaySet::Full;
#endif

// Empty items are dropped, so "4,,7," gives "4" and "7", and an empty text gives an empty list,
// which is how an option that was not given passes through. Spaces stay part of an item.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// Accepts a string only if it is one whole number from 0 to 100000; on failure `out` keeps its old
// value, so defaults survive. "12a" fails because strtol stops at the "a" and `*end` is not the
// terminator. The empty string needs its own test, since there `end` already points at the
// terminator. A number too big for long comes back clamped and fails the range test.
bool toInt(const std::string& s, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < 0 || v > 100000) return false;
    out = static_cast<int>(v);
    return true;
}

// Two digits is the least width, not a limit: 3 gives "03" and 120 gives "120".
std::string pad2(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// An assets folder that is the real one but for the game scene, whose level list is `files`.
bool makeOverlay(const std::string& assets, const std::string& dir, const std::vector<std::string>& files,
                 std::string& error)
{
    std::error_code ec;
    // Starts from an empty folder, so links and copies from an earlier run with other assets or
    // more levels cannot remain. Removing a link leaves what it points at alone, so the real
    // assets are not touched.
    fs::remove_all(dir, ec);
    fs::create_directories(dir + "/scenes");
    fs::create_directories(dir + "/checked_levels");
    // "scenes" is left out because the overlay needs a real folder there, with its own game.json.
    // The link targets are made absolute because a relative one would be resolved from inside the
    // overlay.
    for (const auto& entry : fs::directory_iterator(assets))
        if (entry.path().filename() != "scenes")
            fs::create_directory_symlink(fs::absolute(entry.path()), dir + "/" + entry.path().filename().string(), ec);
    for (const auto& entry : fs::directory_iterator(assets + "/scenes"))
        if (entry.path().filename() != "game.json")
            fs::create_symlink(fs::absolute(entry.path()), dir + "/scenes/" + entry.path().filename().string(), ec);
    std::ifstream in(assets + "/scenes/game.json");
    // With exceptions turned off, bad JSON gives a discarded value to test for. A file that cannot
    // be opened reads as empty and ends up in the same branch.
    json scene = json::parse(in, nullptr, false);
    if (scene.is_discarded()) {
        error = "scenes/game.json: not valid JSON";
        return false;
    }
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The copy is named by its place in the list, so two given files with the same name in
        // different folders do not overwrite each other. The first becomes
        // "checked_levels/level_01.json", a path relative to the overlay root, and the same string
        // goes into the scene's list.
        const std::string name = "checked_levels/level_" + pad2(static_cast<int>(i) + 1) + ".json";
        fs::copy_file(files[i], dir + "/" + name, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy " + files[i] + ": " + ec.message();
            return false;
        }
        listed.push_back(name);
    }
    bool found = false;
    if (scene.contains("objects") && scene.at("objects").is_array())
        for (auto& o : scene.at("objects"))
            if (o.is_object() && o.contains("components") && o.at("components").is_array())
                for (auto& c : o.at("components"))
                    if (c.is_object() && c.value("type", "") == "GamePlay") {
                        // Replaces the whole list. Its order is the order of `files`, which is
                        // what lets main use a file's position as the level's index.
                        c["levelPrefabs"] = listed;
                        found = true;
                    }
    if (!found) {
        error = "scenes/game.json has no GamePlay";
        return false;
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a play can read it.
    std::ofstream(dir + "/scenes/game.json") << scene.dump(1);
    return true;
}

// Indices into `levels`/`outcomes` and into that level's `plays`. Pointers would not do, because
// `plays` and `results` can grow, and so move, while the pool is working.
struct Job {
    std::size_t level = 0, play = 0;
};

// Holds the paths that the plays share. main fills it in before the pool starts and the workers
// only call the const `run`, so the fields need no lock. `assetsArg` is a finished piece of the
// command line, quoted and ending in a space, because `run` puts the next option straight after
// it.
struct Runner {
    std::string game, assetsArg, work, shots;

    // Makes a folder for the play, writes its script and save file there, runs the game on them
    // and hands the events it wrote to JudgePlay. Level 3's "hint" play lives in "03_hint"; play
    // ids must be unique within a level, or two plays running at once would share a folder.
    PlayResult run(const CheckedLevel& level, const PlaySpec& play) const
    {
        const std::string dir = work + "/" + pad2(level.number) + "_" + play.id;
        std::error_code ec;
        // Without this, a game that dies before writing anything would be judged by the
        // events.jsonl of an earlier run.
        fs::remove_all(dir, ec);
        fs::create_directories(dir + "/data", ec);
        // Only an untouched play gets a picture path, so the picture shows the level before any
        // cut; other plays pass an empty one.
        const std::string shot = play.untouched ? shots + "/level_" + pad2(level.number) + ".png" : "";
        // The opening lines bring the game from its first screen into the level. PlayScript's
        // lines have to follow the wait for level_start, as they are written for a level already
        // running.
        std::ofstream(dir + "/script.jsonl") << "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                                                "{\"tap\": \"PlayButton\"}\n"
                                                "{\"wait\": {\"event\": \"level_start\", \"timeout\": 10}}\n"
                                             << PlayScript(play, shot);
        bool saved = false;
        {
            // The data dir is process-wide; plays run on several threads.
            static std::mutex saving;
            // The lock has to cover both setting the folder and saving. If it were released
            // between them, another thread could redirect the folder and this save would land in
            // that thread's play.
            std::lock_guard<std::mutex> lock(saving);
            Files::SetDataDir(dir + "/data");
            UserData progress;
            // The position in the list, not the caption number: with --from 5 the first file has
            // number 5 but index 0.
            progress.currentLevelId = level.index;
            saved = progress.Save();
        }
        // The result keeps `ran` false, so main treats it as a play that could not run rather than
        // as an open end.
        if (!saved) {
            PlayResult r;
            r.whyNot = "cannot write the save file in " + dir;
            return r;
        }
        // The dummy SDL drivers let the game run without a display or sound device, and the fixed
        // seed is the same for every play. Both output streams go to output.txt, which is read
        // back below when the exit code is not 0.
        const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + game + "' --headless --seed 11 --consent agree " +
                                assetsArg + "--data-dir '" + dir + "/data' --script '" + dir + "/script.jsonl' --events '" +
                                dir + "/events.jsonl' > '" + dir + "/output.txt' 2>&1";
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code itself. A command that did not exit
        // normally becomes -1, which also counts as a failure below.
        const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::vector<json> events;
        std::ifstream ev(dir + "/events.jsonl");
        for (std::string line; std::getline(ev, line);) {
            // A line that does not parse is skipped, so a last line cut short by a crash does not
            // lose the events before it.
            json e = json::parse(line, nullptr, false);
            if (!e.is_discarded()) events.push_back(std::move(e));
        }
        PlayResult r = JudgePlay(play, level, exitCode, events);
        // Adds the start of the game's own output, at most 400 bytes, to the reason JudgePlay
        // gave.
        if (exitCode != 0) {
            std::ifstream out(dir + "/output.txt");
            std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
            r.whyNot += ": " + text.substr(0, 400);
        }
        return r;
    }
};

// `plays` and `results` run in parallel: results[i] belongs to plays[i], so whatever adds to one
// must add to the other. The counts and times stay at their defaults until `summarise` fills them
// in.
struct LevelOutcome {
    std::vector<PlaySpec> plays;
    std::vector<PlayResult> results;
    std::vector<std::string> failures;
    bool pending = false;
    int wins = 0, losses = 0, stalls = 0, open = 0, randomWins = 0, randomRuns = 0;
    // -1 means that no play ended after a last cut; `fmt` shows it as a dash.
    double maxEnd = -1, medianEnd = -1;
};

// Call it once per level, after the pool has finished: the counters are added to, not reset, and
// it walks `plays` and `results` without a lock.
void summarise(const CheckedLevel& level, LevelOutcome& o)
{
    std::vector<double> ends;
    for (std::size_t i = 0; i < o.results.size(); ++i) {
        const PlayResult& r = o.results[i];
        o.wins += r.won;
        o.losses += r.lost;
        o.stalls += r.stalled;
        // Open means that the play ran and neither won, lost nor stalled. Testing `ran` keeps a
        // play that never started from being counted as open.
        o.open += r.ran && !r.won && !r.lost && !r.stalled;
        if (o.plays[i].random && r.ran) {
            ++o.randomRuns;
            o.randomWins += r.won;
        }
        // Plays without an end or without a cut give -1 and are left out, or they would pull the
        // median down. A last cut at 4.0 s and an end at 9.5 s give 5.5.
        if (r.afterLastCut() >= 0) ends.push_back(r.afterLastCut());
    }
    std::sort(ends.begin(), ends.end());
    if (!ends.empty()) {
        o.maxEnd = ends.back();
        // For an even count this is the upper of the two middle values: ends of 2, 3, 5 and 8 s
        // give 5.
        o.medianEnd = ends[ends.size() / 2];
    }
    o.failures = LevelFailures(level, o.plays, o.results);
}

// Negative values stand for "no value" and become a dash without the unit; 5.5 with " s" gives
// "5.5 s".
std::string fmt(double v, const char* unit = "")
{
    if (v < 0) return "–";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%s", v, unit);
    return buf;
}

// Adding half of `whole` before the integer division rounds to the nearest percent: 2 of 3 is (200
// + 1) / 3 = 67, and 1 of 8 is (100 + 4) / 8 = 13. A `whole` of zero gives a dash instead of a
// division by zero.
std::string percent(int part, int whole)
{
    if (whole <= 0) return "–";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d%% (%d/%d)", (100 * part + whole / 2) / whole, part, whole);
    return buf;
}

// A pipe or a line break inside a cell would split the table's row, so both become spaces.
std::string tableCell(std::string s)
{
    for (auto& c : s)
        if (c == '|' || c == '\n') c = ' ';
    return s;
}
}  // namespace

// Reads the options, collects the levels, runs their plays on a pool of threads, then judges each
// level and writes the results to the console and the report. Returns 0 when no level failed and
// there is no overall fault, 1 for failures or levels that cannot be set up, and 2 for a bad
// command line.
int main(int argc, char** argv)
{
    std::string game, assets, out = "level_shots", report, onlyText, levelsText, pendingText, playsText;
    int from = 1, jobs = 0, random = randomPlays;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        // An option given with nothing after it (an empty list from the build) has no effect.
        if (i + 1 >= argc) {
            if (a == "--pending") continue;
            std::fprintf(stderr, "%s needs a value\n%s", a.c_str(), usage);
            return 2;
        }
        const std::string v = argv[++i];
        bool ok = true;
        if (a == "--game") game = v;
        else if (a == "--assets") assets = v;
        else if (a == "--out") out = v;
        else if (a == "--report") report = v;
        else if (a == "--level") onlyText = v;
        else if (a == "--levels") levelsText = v;
        else if (a == "--pending") pendingText = v;
        else if (a == "--plays") playsText = v;
        else if (a == "--from") ok = toInt(v, from) && from >= 1;
        else if (a == "--jobs") ok = toInt(v, jobs) && jobs >= 1;
        else if (a == "--random") ok = toInt(v, random);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "bad option %s %s\n%s", a.c_str(), v.c_str(), usage);
            return 2;
        }
    }
    if (game.empty() || assets.empty() || (!playsText.empty() && playsText != "full" && playsText != "reduced")) {
        std::fputs(usage, stderr);
        return 2;
    }
    const PlaySet playSet = playsText.empty() ? defaultPlays : playsText == "full" ? PlaySet::Full : PlaySet::Reduced;
    // -1 means every level. A value of 0 or more also switches on the line per play and the fuller
    // failure text below.
    int only = -1;
    if (!onlyText.empty() && !toInt(onlyText, only)) {
        std::fprintf(stderr, "--level takes a level number (1-based), not \"%s\"\n", onlyText.c_str());
        return 2;
    }
    // A set, so a number given twice counts once and the report lists them in ascending order.
    std::set<int> pending;
    for (const auto& p : splitList(pendingText)) {
        int n = 0;
        if (!toInt(p, n)) {
            std::fprintf(stderr, "--pending takes level numbers, not \"%s\"\n", p.c_str());
            return 2;
        }
        pending.insert(n);
    }
    fs::create_directories(out);
    // Absolute, because the paths built from it end up in the game's command line and in the
    // overlay. The default report goes beside this folder: /x/level_shots gives
    // /x/level_report.md.
    const std::string outAbs = fs::absolute(out).lexically_normal().string();
    if (report.empty()) report = (fs::path(outAbs).parent_path() / "level_report.md").string();
    const auto started = std::chrono::steady_clock::now();

    // The levels: the game's list, or the given files played through a copy of the assets.
    Runner runner;
    runner.game = fs::absolute(game).string();
    runner.work = outAbs + "/work";
    runner.shots = outAbs;
    std::vector<std::string> paths, files;
    if (!levelsText.empty()) {
        for (const auto& f : splitList(levelsText)) {
            paths.push_back(f);
            files.push_back(fs::path(f).filename().string());
        }
        std::string error;
        const std::string overlay = outAbs + "/work/assets";
        if (!makeOverlay(assets, overlay, paths, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        runner.assetsArg = "--assets '" + overlay + "' ";
    } else {
        // --from only applies to --levels; the game's own list is numbered from 1.
        from = 1;
        std::ifstream sceneFile(assets + "/scenes/game.json");
        json scene = json::parse(sceneFile, nullptr, false);
        for (const auto& o : scene.value("objects", json::array()))
            for (const auto& c : o.value("components", json::array()))
                if (c.value("type", "") == "GamePlay") files = c.value("levelPrefabs", std::vector<std::string>{});
        for (const auto& f : files) paths.push_back(assets + "/" + f);
        runner.assetsArg = "--assets '" + fs::absolute(assets).string() + "' ";
    }
    if (files.empty()) {
        std::fprintf(stderr, "no levels to check\n");
        return 1;
    }

    std::vector<CheckedLevel> levels;
    std::vector<std::string> unreadable;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int number = from + static_cast<int>(i);
        // Skips by caption number, but `i` still counts the skipped files, so the index keeps
        // matching the list the game loads.
        if (only >= 0 && number != only) continue;
        CheckedLevel level;
        std::string error;
        level.number = number;
        level.index = static_cast<int>(i);
        // A level that cannot be read does not stop the others. Its message joins the overall
        // faults later, which makes the exit code 1.
        if (!ReadCheckedLevel(paths[i], files[i], level, error)) {
            unreadable.push_back("level " + std::to_string(number) + ": " + error);
            continue;
        }
        // Set again because ReadCheckedLevel is free to write to all of `level`; these two must
        // come from the list, not from the file.
        level.number = number;
        level.index = static_cast<int>(i);
        levels.push_back(level);
    }
    // Only when no file has that number. A level that exists but cannot be read leaves an entry in
    // `unreadable` and goes on to be reported.
    if (only >= 0 && levels.empty() && unreadable.empty()) {
        std::fprintf(stderr, "there is no level %d\n", only);
        return 2;
    }

    // Sized here once and not resized afterwards, so a reference to one outcome stays good while
    // the vectors inside it grow.
    std::vector<LevelOutcome> outcomes(levels.size());
    std::vector<Job> queue;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        outcomes[l].plays = MakePlays(levels[l], playSet, random);
        // Each slot starts with `ran` false, so a result nobody filled in would count as a play
        // that did not run.
        outcomes[l].results.resize(outcomes[l].plays.size());
        outcomes[l].pending = pending.count(levels[l].number) > 0;
        for (std::size_t p = 0; p < outcomes[l].plays.size(); ++p) queue.push_back({l, p});
    }
    // The long untouched plays first, so the pool ends evenly.
    std::stable_partition(queue.begin(), queue.end(),
                          [&](const Job& j) { return outcomes[j.level].plays[j.play].untouched; });
    // hardware_concurrency may return 0 when the number is not known; the pool needs at least one
    // thread.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned poolSize = jobs > 0 ? static_cast<unsigned>(jobs) : std::min(8u, cores);
    // The strokes across the screen are known once a level's untouched play has said where its ropes
    // are: they join the queue then. Plays, results and the queue are shared under `state`.
    std::mutex state;
    std::condition_variable more;
    std::size_t next = 0;
    int geometryLeft = 0;
    // Counts the plays that may still add strokes to the queue. An empty queue means the work is
    // over only once this is 0.
    for (const Job& j : queue) geometryLeft += outcomes[j.level].plays[j.play].wantsRopes;
    // Holds `state` except while a game runs and its strokes are worked out. Without that gap the
    // plays would run one at a time.
    auto worker = [&] {
        std::unique_lock<std::mutex> lock(state);
        for (;;) {
            if (next >= queue.size()) {
                if (geometryLeft == 0) return;
                // Wakes to test both conditions again from the top, so a wake-up without new work
                // does no harm. With two jobs queued and four workers, the two idle ones wait here
                // as long as strokes may still come.
                more.wait(lock);
                continue;
            }
            const Job j = queue[next++];
            // A copy, because another worker may add to this level's `plays` and move its elements
            // while the game runs unlocked.
            const PlaySpec play = outcomes[j.level].plays[j.play];
            lock.unlock();
            PlayResult r = runner.run(levels[j.level], play);
            std::vector<PlaySpec> strokes;
            if (play.wantsRopes) strokes = MakeStrokePlays(levels[j.level], r.ropes, playSet);
            lock.lock();
            if (only >= 0) {
                // Printed under the lock, so the lines of plays that finish together do not mix.
                std::printf("level %d · %s\n", levels[j.level].number, DescribePlay(play, r).c_str());
                std::fflush(stdout);
            }
            LevelOutcome& o = outcomes[j.level];
            o.results[j.play] = std::move(r);
            for (PlaySpec& s : strokes) {
                // The size before the push is the index the stroke is about to get: with 30 plays
                // there, the first stroke becomes play 30. `results` grows by one in the same
                // round to stay in step.
                queue.push_back({j.level, o.plays.size()});
                o.plays.push_back(std::move(s));
                o.results.emplace_back();
            }
            if (play.wantsRopes) {
                // Lowered in the same locked stretch that queued the strokes, so no worker can see
                // 0 while they are still missing. All waiters are woken even if there were no
                // strokes, since the last report is also what lets them leave.
                --geometryLeft;
                more.notify_all();
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < poolSize; ++i) pool.emplace_back(worker);
    // From here on no worker is left, so the outcomes and the queue are read without the lock.
    for (auto& t : pool) t.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Judgement and the report.
    int failedLevels = 0, pendingLevels = 0, passedPending = 0, randomWins = 0, randomRuns = 0, allRandomWins = 0,
        allRandomRuns = 0;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        LevelOutcome& o = outcomes[l];
        summarise(levels[l], o);
        // The totals for random plays start at level 4. Pending levels count only towards the
        // second pair, so they show in the report but cannot trip the limit.
        if (levels[l].number >= 4) {
            allRandomWins += o.randomWins;
            allRandomRuns += o.randomRuns;
            if (!o.pending) {
                randomWins += o.randomWins;
                randomRuns += o.randomRuns;
            }
        }
        // A play that could not run proved nothing, listed as pending or not.
        const bool couldNotRun = std::any_of(o.results.begin(), o.results.end(), [](const PlayResult& r) { return !r.ran; });
        if (o.pending && !couldNotRun) {
            ++pendingLevels;
            passedPending += o.failures.empty();
        } else if (!o.failures.empty()) {
            // Clears the pending mark, so the console and the report show this level as failed.
            o.pending = false;
            ++failedLevels;
        }
    }
    std::vector<std::string> overall = unreadable;
    // Across the whole set only: one level alone may win up to half its random plays.
    if (only < 0 && randomRuns > 0 && randomWins * 4 > randomRuns)
        overall.push_back("random plays win " + percent(randomWins, randomRuns) +
                          " of the time across levels 4 and above, more than 25%");

    for (std::size_t l = 0; l < levels.size(); ++l) {
        const LevelOutcome& o = outcomes[l];
        const CheckedLevel& lv = levels[l];
        const char* tag = o.failures.empty() ? (o.pending ? "ok (still listed as pending: take it off the list)" : "ok")
                          : o.pending        ? "PENDING"
                                             : "FAILED";
        std::printf("level %d (%s): %s — %s random wins, ends within %s s of the last cut\n", lv.number, lv.file.c_str(), tag,
                    percent(o.randomWins, o.randomRuns).c_str(), fmt(o.maxEnd).c_str());
        // The events of a failed play are for a closer look at one level.
        for (const auto& f : o.failures)
            std::printf("level %d (%s): %s%s\n", lv.number, lv.file.c_str(), o.pending ? "PENDING: " : "",
                        (only >= 0 ? f.substr(0, f.size() - 1) : f.substr(0, f.find('\n'))).c_str());
    }
    for (const auto& f : overall) std::printf("%s\n", f.c_str());

    std::ofstream md(report);
    md << "# Level report\n\n";
    md << "| | |\n|---|---|\n";
    // Passing levels are what is left: 40 levels with 2 failed and 3 pending give 35. Unreadable
    // files are not in `levels`; they appear as faults further down.
    md << "| levels | " << levels.size() << " (" << levels.size() - static_cast<std::size_t>(failedLevels + pendingLevels)
       << " pass, " << failedLevels << " fail, " << pendingLevels << " pending)" << " |\n";
    // The queue keeps its finished jobs, so its size is the number of all plays, strokes included.
    md << "| plays | " << queue.size() << (playSet == PlaySet::Full ? " (full set)" : " (reduced set: hint, every rope at once, untouched)")
       << " |\n";
    md << "| random plays won, levels 4+ | " << percent(randomWins, randomRuns) << " (limit 25%); with pending levels "
       << percent(allRandomWins, allRandomRuns) << " |\n";
    md << "| run time | " << fmt(elapsed, " s") << " with " << poolSize << " plays at once |\n";
    md << "| pending levels | ";
    {
        std::string list;
        for (int n : pending) list += (list.empty() ? "" : ", ") + std::to_string(n);
        md << (list.empty() ? "none" : list) << (passedPending ? " (" + std::to_string(passedPending) + " of them now pass)" : "")
           << " |\n";
    }
    for (const auto& f : overall) md << "| fault | " << tableCell(f) << " |\n";
    // The columns here, the separator row and the values written in the loop below must keep the
    // same number and order.
    md << "\n| level | file | result | ropes | hint cuts | plays | wins | losses | stalls | open | random wins | end after last cut (median / max) |\n";
    md << "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const LevelOutcome& o = outcomes[l];
        const CheckedLevel& lv = levels[l];
        md << "| " << lv.number << " | " << lv.file << " | "
           << (o.failures.empty() ? "ok" : o.pending ? "PENDING" : "**FAILED**") << " | " << lv.allRopes.size() << " | "
           << lv.hintRopes.size() << " | " << o.plays.size() << " | " << o.wins << " | " << o.losses << " | " << o.stalls
           << " | " << o.open << " | " << percent(o.randomWins, o.randomRuns) << " | " << fmt(o.medianEnd, " s") << " / "
           << fmt(o.maxEnd, " s") << " |\n";
    }
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const LevelOutcome& o = outcomes[l];
        const CheckedLevel& lv = levels[l];
        md << "\n## Level " << lv.number << " — " << lv.file << (o.pending ? " (pending)" : "") << "\n\n";
        md << "Ropes: " << lv.allRopes.size() << "; hint: ";
        for (std::size_t i = 0; i < lv.hintRopes.size(); ++i) md << (i ? ", " : "") << lv.hintRopes[i];
        if (lv.window) md << "; timing window " << lv.window->first << "–" << lv.window->second << " s";
        if (lv.swing) md << "; swing level";
        md << ".\n\n| play | result |\n|---|---|\n";
        for (std::size_t p = 0; p < o.plays.size(); ++p) {
            std::string d = DescribePlay(o.plays[p], o.results[p]);
            // Drops the play's name and the two characters after it from the front of
            // DescribePlay's text, as the name has a column of its own. A change to how that text
            // begins must be matched here; substr throws if the text is shorter than that.
            d = d.substr(o.plays[p].name.size() + 2);
            md << "| " << tableCell(o.plays[p].name) << " | " << tableCell(d) << " |\n";
        }
        if (!o.failures.empty()) {
            md << "\n" << (o.pending ? "Pending" : "Failures") << ":\n\n";
            for (const auto& f : o.failures) md << "- " << tableCell(f.substr(0, f.find('\n'))) << "\n";
        }
    }
    // Closed before the last message, so the report is complete on disk by the time its path is
    // printed.
    md.close();

    std::printf("%zu levels checked in %.1f s (%zu plays, %u at once): %d failed, %d pending; random plays win %s across "
                "levels 4+; report %s, start pictures in %s\n",
                levels.size(), elapsed, queue.size(), poolSize, failedLevels, pendingLevels,
                percent(randomWins, randomRuns).c_str(), report.c_str(), out.c_str());
    // Pending levels do not affect the exit code, while an unreadable level or too many random
    // wins does, even if no single level failed.
    return failedLevels == 0 && overall.empty() ? 0 : 1;
}
