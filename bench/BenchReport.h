#pragma once
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// The console table plus, at the end, each figure the quality bars set against its target,
// taken as the median of the repetitions' real time.
class BenchReport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void PrintSummary() const;
    // Runs that ended in an error: the figure they stand for was not measured.
    bool anyFailed() const { return !failures.empty(); }

    // Seconds of one bare Box2D frame of `scene` in the latest round, for the game frame's ratio counter.
    static void NoteBare(const std::string& scene, double seconds);
    [[nodiscard]] static std::optional<double> LastBare(const std::string& scene);

private:
    [[nodiscard]] std::optional<double> medianSeconds(const char* function) const;
    [[nodiscard]] std::optional<double> medianCounter(const char* function, const char* counter) const;
    std::vector<Run> kept;
    std::vector<std::string> failures;
};
