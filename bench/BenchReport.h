#pragma once
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

// The console table plus, at the end, each figure the quality bars set against its target,
// taken as the median of the repetitions' real time.
class BenchReport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void PrintSummary() const;

    // Seconds of one bare Box2D step in the latest round, for the frame's ratio counter.
    static void NoteBareStep(double seconds);
    [[nodiscard]] static std::optional<double> LastBareStep();

private:
    [[nodiscard]] std::optional<double> medianSeconds(const char* function) const;
    [[nodiscard]] std::optional<double> medianCounter(const char* function, const char* counter) const;
    std::vector<Run> kept;
};
