// The game started headless as a player's launch starts it, up to its home screen: the game
// binary beside the benchmark runs a script that quits as soon as the home screen is shown.
// Times the whole process (start, boot scene, game scene, exit) and reads its peak resident memory.
// Linux counts a spawned child's peak from before its exec too, that is this process's size at
// the time, so it runs first, while the benchmark process is still smaller than the game.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchGame.h"
#include "bench/Benchmarks.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

void BM_StartToHome(benchmark::State& state)
{
    const std::string game = BenchGame::OutputPath("plimzo");
    if (!fs::exists(game)) {
        state.SkipWithError(("no game binary at " + game + " (build the plimzo target)").c_str());
        return;
    }
    const fs::path dir = fs::path(BenchGame::DataDir()) / "startup";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string script = (dir / "home.jsonl").string();
    std::ofstream(script) << "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n{\"quit\": 0}\n";
    std::vector<std::string> args = {game, "--headless", "--data-dir", (dir / "data").string(), "--script", script, "--seed", "1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    double residentMb = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, game.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start the game");
            return;
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game did not reach its home screen and exit cleanly");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        residentMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["resident_mb"] = residentMb;
}
}  // namespace

void RegisterStartupBenchmarks()
{
    benchmark::RegisterBenchmark("BM_StartToHome", BM_StartToHome)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(7);
}
