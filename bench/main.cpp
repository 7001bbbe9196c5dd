// The benchmark program: stands the game up without a window, runs the benchmarks and ends with
// each quality-bar figure against its target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchGame.h"
#include "bench/BenchReport.h"
#include "bench/Benchmarks.h"

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    // Files made at build time (the font, the sounds) sit beside the binary, as for the game.
    std::error_code ec;
    const auto exe = std::filesystem::canonical(argv[0], ec);
    const std::string generated = ec ? std::string() : (exe.parent_path() / "generated").string();
    std::string error;
    if (!BenchGame::Init(generated, &error)) {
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
    return 0;
}
