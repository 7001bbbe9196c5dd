/*
 * Gathers benchmark results as they come in and prints a closing table of medians against fixed
 * targets. ReportRuns keeps the usable runs and the failure messages, then passes everything on to
 * the console reporter. medianSeconds and medianCounter search the kept runs by function name, and
 * PrintSummary is built on them, so it belongs after the benchmarks. A figure whose benchmark or
 * counter is absent is left out of the table. Separately, the latest bare time of each scene is
 * stored for other code to ask for.
 */
#include "bench/BenchReport.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <map>

namespace {
// One value for each scene: a new note replaces the old one, and LastBare gives nothing until
// there is one.
std::map<std::string, double> lastBare;

// Takes a copy because it sorts. The list must not be empty, which both callers check. An even
// count averages the middle pair: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
}  // namespace

void BenchReport::NoteBare(const std::string& scene, double seconds) { lastBare[scene] = seconds; }

std::optional<double> BenchReport::LastBare(const std::string& scene)
{
    const auto it = lastBare.find(scene);
    return it == lastBare.end() ? std::nullopt : std::optional<double>(it->second);
}

void BenchReport::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& r : runs) {
        // With repetitions the library also reports aggregates such as mean and deviation as runs;
        // they are dropped so that they do not enter the medians. Requiring iterations above 0
        // protects the division in medianSeconds.
        if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0) kept.push_back(r);
        if (r.error_occurred) failures.push_back(r.benchmark_name() + ": " + r.error_message);
    }
    ConsoleReporter::ReportRuns(runs);
}

// The function name leaves out a benchmark's arguments, so runs of one function with different
// arguments share one median.
std::optional<double> BenchReport::medianSeconds(const char* function) const
{
    // The accumulated time covers all iterations of a run: 0.5 s over 250 iterations is 0.002 s
    // each.
    std::vector<double> perIteration;
    for (const Run& r : kept)
        if (r.run_name.function_name == function) perIteration.push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
    if (perIteration.empty()) return std::nullopt;
    return median(perIteration);
}

std::optional<double> BenchReport::medianCounter(const char* function, const char* counter) const
{
    std::vector<double> values;
    for (const Run& r : kept) {
        if (r.run_name.function_name != function) continue;
        // A run that lacks the counter is passed over, so this median can rest on fewer runs than
        // the time does.
        const auto it = r.counters.find(counter);
        if (it != r.counters.end()) values.push_back(it->second.value);
    }
    if (values.empty()) return std::nullopt;
    return median(values);
}

void BenchReport::PrintSummary() const
{
    struct Figure {
        const char* function;
        const char* what;
        double targetMs;  // 0: no target of its own
    };
    // The names must match the benchmark functions exactly; a misspelt one makes its row vanish
    // without a message.
    const Figure figures[] = {
        {"BM_LevelStart", "level start (heaviest level)", 2.0},
        {"BM_InstantiateTemplate200", "instantiate a 200-object template", 0},
        {"BM_Save", "save (atomic write with fsync)", 1.0},
        {"BM_SaveEncodeOnly", "save record encoding only", 0},
        {"BM_BareBox2DStepHeaviestLevel", "bare Box2D step (heaviest level)", 0},
        {"BM_FrameHeaviestLevel", "simulated frame, no drawing (heaviest level)", 0},
        {"BM_BareBox2DRopeScene", "bare Box2D frame (10 ropes x 20 segments)", 0},
        {"BM_FrameRopeScene", "simulated frame (10 ropes x 20 segments)", 0},
        {"BM_DrawnFrame", "drawn 1080x1920 frame, software renderer", 4.0},
        {"BM_StartToHome", "headless start to home screen", 80.0},
    };
    std::printf("\nQuality bars (median of repetitions, real time)\n");
    for (const Figure& f : figures) {
        const auto s = medianSeconds(f.function);
        if (!s) continue;
        // 0.0018 s becomes 1.8 ms, which is ok against a target of 2.0. Hitting the target exactly
        // also passes.
        const double ms = *s * 1e3;
        if (f.targetMs > 0)
            std::printf("  %-46s %9.4f ms   target <= %.2f ms   %s\n", f.what, ms, f.targetMs, ms <= f.targetMs ? "ok" : "OVER");
        else
            std::printf("  %-46s %9.4f ms\n", f.what, ms);
    }
    struct Ratio {
        const char* frame;
        const char* bare;
        const char* what;
        double target;
    };
    // A target of 1.08 allows the game's frame to cost 8% more than the bare physics work.
    const Ratio ratios[] = {
        {"BM_FrameHeaviestLevel", "BM_BareBox2DStepHeaviestLevel", "frame / bare Box2D step (heaviest level)", 1.08},
        {"BM_FrameRopeScene", "BM_BareBox2DRopeScene", "frame / bare Box2D (10 x 20 ropes)", 1.15},
    };
    for (const Ratio& r : ratios) {
        const auto frame = medianSeconds(r.frame);
        const auto bare = medianSeconds(r.bare);
        if (!frame || !bare || *bare <= 0) continue;
        // Each round's ratio is of two runs side by side; their median is steadier than a ratio of medians.
        const auto ratio = medianCounter(r.frame, "ratio_to_bare");
        // Without the counter the two medians are divided instead: 2.1 ms over 2.0 ms gives 1.05.
        const double value = ratio ? *ratio : *frame / *bare;
        std::printf("  %-46s %9.3f      target <= %.2f      %s\n", r.what, value, r.target, value <= r.target ? "ok" : "OVER");
        // Asleep bodies cost Box2D almost nothing, so the comparison holds only while both stay awake.
        const auto awakeFrame = medianCounter(r.frame, "awake_end");
        // The check only adds a warning line; the verdict printed above stays as it is.
        const auto awakeBare = medianCounter(r.bare, "awake_end");
        if (awakeFrame && awakeBare && *awakeBare < *awakeFrame)
            std::printf("  warning: the bare world fell asleep (%.0f awake bodies against %.0f); the ratio overstates the frame\n",
                        *awakeBare, *awakeFrame);
    }
    const struct {
        const char* function;
        const char* what;
    } allocations[] = {
        {"BM_FrameHeaviestLevel", "allocations per simulated frame (heaviest level)"},
        {"BM_FrameRopeScene", "allocations per simulated frame (ropes)"},
        {"BM_DrawnFrame", "allocations per drawn frame"},
    };
    // Only a median of exactly 0 passes. Runs of 0, 0 and 5 allocations still have the median 0.
    for (const auto& a : allocations)
        if (const auto n = medianCounter(a.function, "allocs_per_frame"))
            std::printf("  %-46s %9.1f      target 0           %s\n", a.what, *n, *n == 0 ? "ok" : "OVER");
    // All three are needed because the line prints their sum. Each median is taken on its own, so
    // the sum need not match a single run.
    const auto fsync = medianCounter("BM_Save", "fsync_ms"), rename = medianCounter("BM_Save", "rename_ms"),
               dirsync = medianCounter("BM_Save", "dirsync_ms");
    if (fsync && rename && dirsync)
        std::printf("  %-46s %9.4f ms   (file sync %.3f, rename %.3f, directory sync %.3f)\n",
                    "save: of it, waiting on the disk", *fsync + *rename + *dirsync, *fsync, *rename, *dirsync);
    if (const auto ms = medianCounter("BM_StartToHome", "to_exit_ms"))
        std::printf("  %-46s %9.4f ms\n", "start to home, run on to the process's exit", *ms);
    if (const auto mb = medianCounter("BM_StartToHome", "resident_mb"))
        std::printf("  %-46s %9.1f MB   target <= 40 MB     %s\n", "resident memory at the home screen (game process)", *mb,
                    *mb <= 40 ? "ok" : "OVER");
    if (const auto mb = medianCounter("BM_GamePeakMemory", "peak_mb"))
        std::printf("  %-46s %9.1f MB   target <= 150 MB    %s\n", "game's peak memory (heaviest level won, victory)", *mb,
                    *mb <= 150 ? "ok" : "OVER");
    // Failed runs are in none of the medians above, so they are listed by name here.
    for (const std::string& f : failures) std::printf("  FAILED %s\n", f.c_str());
    // Linux gives ru_maxrss in kilobytes, so 51200 prints as 50.0 MB.
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        std::printf("  %-46s %9.1f MB   (not the game's)\n", "peak resident memory of this bench process",
                    static_cast<double>(usage.ru_maxrss) / 1024.0);
}
