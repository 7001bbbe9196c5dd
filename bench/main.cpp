// The benchmark program: stands the game up without a window, runs the benchmarks and ends with
// each quality-bar figure against its target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/BenchGame.h"
#include "bench/BenchReport.h"
#include "bench/Benchmarks.h"

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    std::string error;
    if (!BenchGame::Init(BenchGame::GeneratedBeside(argv[0]), &error)) {
        std::fprintf(stderr, "plimzo_bench: %s\n", error.c_str());
        return 1;
    }
    RegisterStartupBenchmarks();  // first, while this process is small (see StartupBench.cpp)
    RegisterLevelBenchmarks();
    RegisterSaveBenchmarks();
    RegisterFrameBenchmarks();
    RegisterRopeSceneBenchmarks();
    RegisterDrawnFrameBenchmarks();
    RegisterVictoryFrameBenchmarks();

    BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    report.PrintSummary();
    BenchGame::Shutdown();
    benchmark::Shutdown();
    return report.anyFailed() ? 1 : 0;
}
