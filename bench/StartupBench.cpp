// The game binary beside the benchmark, run headless as a player's launch starts it, with a script
// and its events on a pipe. Start-up: from the spawn to the end of the frame that shows the home
// screen (marked by a probe the script sends on the next frame), and its resident memory there.
// Peak memory: a whole play of the heaviest level through the victory screen, with screenshots so
// its frames are drawn, and the process's peak resident memory at the end of the play.
// Memory is the child's VmHWM from /proc at the marker: it counts only the game's own address
// space, not this process's size before the exec.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchGame.h"
#include "bench/Benchmarks.h"
#include "engine/platform/Files.h"
#include "game/flow/UserData.h"
#include "tools/level_checker/LevelChecker.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct GameRun {
    std::string failure;      // empty when the run went as scripted
    double toMarkerSeconds = 0;
    double toExitSeconds = 0;
    double peakMb = 0;        // VmHWM when the marker event came
};

double peakResidentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // "VmHWM:  40528 kB"
    return 0;
}

std::string tail(const std::string& path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 300 ? text.substr(text.size() - 300) : text;
}

// Runs the game headless in `dir` with `script`, from a fresh data dir holding `save` when one is
// given; at the first event named `marker` reads the game's peak memory. A run that does not
// reach the marker or exits with an error fails.
GameRun runGame(const fs::path& dir, const std::string& script, const std::string& marker, const fs::path& save = {})
{
    GameRun run;
    const std::string game = BenchGame::OutputPath("plimzo");
    if (!fs::exists(game)) {
        run.failure = "no game binary at " + game + " (build the plimzo target)";
        return run;
    }
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");
    if (!save.empty()) fs::copy_file(save, dir / "data" / "user_data.vp");
    std::ofstream(dir / "script.jsonl") << script;
    const std::string output = (dir / "output.txt").string();
    std::vector<std::string> args = {game, "--headless", "--seed", "1", "--consent", "agree", "--data-dir", (dir / "data").string(),
                                     "--script", (dir / "script.jsonl").string(), "--events", "/dev/fd/3"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int events[2];
    if (pipe2(events, O_CLOEXEC) != 0) {
        run.failure = "cannot make a pipe";
        return run;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, events[1], 3);  // the copy keeps no close-on-exec
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, game.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    close(events[1]);
    if (spawned != 0) {
        close(events[0]);
        run.failure = "cannot start the game";
        return run;
    }
    bool marked = false;
    if (FILE* in = fdopen(events[0], "r")) {
        char* line = nullptr;
        std::size_t size = 0;
        while (getline(&line, &size, in) > 0) {
            if (marked) continue;
            const auto event = nlohmann::json::parse(line, nullptr, false);
            if (event.is_object() && event.value("event", "") == marker) {
                run.toMarkerSeconds = std::chrono::duration<double>(Clock::now() - start).count();
                run.peakMb = peakResidentMb(pid);
                marked = true;
            }
        }
        std::free(line);
        std::fclose(in);
    } else {
        close(events[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.toExitSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.failure = "the game exited with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ": " + tail(output);
    else if (!marked)
        run.failure = "the game never sent \"" + marker + "\": " + tail(output);
    else if (run.peakMb <= 0)
        run.failure = "cannot read the game's memory from /proc";
    return run;
}

void BM_StartToHome(benchmark::State& state)
{
    const fs::path dir = fs::path(BenchGame::DataDir()) / "startup";
    // The probe runs at the start of the frame after the one that put up the home screen.
    const std::string script = "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n{\"probe\": \"left\"}\n{\"quit\": 0}\n";
    double residentMb = 0, exitMs = 0;
    for (auto _ : state) {
        const GameRun run = runGame(dir, script, "left");
        if (!run.failure.empty()) {
            state.SkipWithError(run.failure.c_str());
            return;
        }
        state.SetIterationTime(run.toMarkerSeconds);
        residentMb = run.peakMb;
        exitMs = run.toExitSeconds * 1e3;
    }
    state.counters["resident_mb"] = residentMb;
    state.counters["to_exit_ms"] = exitMs;
    state.SetLabel("spawn to the home screen's frame done; to_exit_ms includes quitting");
}

// A play of the heaviest level that wins: its hint cuts at their delays, as the level checker
// plays it, from a save at that level, through the victory screen's buttons.
std::string heaviestPlayScript(const HeaviestLevel& level, const std::string& scratch, const std::string& victoryShot,
                               std::string& error)
{
    CheckedLevel checked;
    if (!ReadCheckedLevel(std::string(PLIMZO_SOURCE_DIR) + "/assets/" + level.assetPath, level.assetPath, checked, error))
        return {};
    auto shot = [&](const char* name) { return nlohmann::json(scratch + "/" + name).dump(); };
    std::ostringstream s;
    s << "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
         "{\"tap\": \"PlayButton\"}\n"
         "{\"wait\": {\"event\": \"level_start\", \"timeout\": 10}}\n"
      << "{\"after\": 0.5, \"screenshot\": " << shot("peak_level.png") << "}\n";
    for (std::size_t i = 0; i < checked.hintRopes.size(); ++i)
        s << "{\"after\": " << checked.delays[i] << ", \"swipe_across\": {\"rope\": " << nlohmann::json(checked.hintRopes[i]).dump()
          << ", \"unless_gone\": true}}\n"
          << "{\"after_frames\": 10, \"screenshot\": " << shot("peak_cut.png") << "}\n";
    s << "{\"wait\": {\"event\": \"victory\", \"timeout\": 15}}\n"
         "{\"wait\": {\"event\": \"victory_options\", \"timeout\": 10}}\n"
      << "{\"screenshot\": " << nlohmann::json(victoryShot).dump() << "}\n"
      << "{\"probe\": \"left\"}\n{\"after\": 0.2, \"quit\": 0}\n";
    return s.str();
}

void BM_GamePeakMemory(benchmark::State& state)
{
    const HeaviestLevel& level = BenchGame::Heaviest();
    if (level.index < 0) {
        state.SkipWithError("no heaviest level in the game's list");
        return;
    }
    const fs::path dir = fs::path(BenchGame::DataDir()) / "peak";
    std::string error;
    const std::string script =
        heaviestPlayScript(level, dir.string(), fs::absolute(BenchGame::OutputPath("bench_peak_victory.png")).string(), error);
    if (script.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The save the play starts from: the game has got as far as the level.
    const fs::path seed = dir / "seed";
    fs::remove_all(seed);
    fs::create_directories(seed);
    const std::string benchData = Files::DataDir();
    Files::SetDataDir(seed.string());
    UserData progress;
    progress.currentLevelId = level.index;
    const bool saved = progress.Save();
    Files::SetDataDir(benchData);
    if (!saved) {
        state.SkipWithError("cannot write the save to start from");
        return;
    }
    double peakMb = 0;
    for (auto _ : state) {
        const GameRun run = runGame(dir, script, "left", seed / "user_data.vp");
        if (!run.failure.empty()) {
            state.SkipWithError(run.failure.c_str());
            return;
        }
        state.SetIterationTime(run.toMarkerSeconds);
        peakMb = run.peakMb;
    }
    state.counters["peak_mb"] = peakMb;
    state.SetLabel(level.assetPath + " won, victory screen, frames drawn at screenshots");
}
}  // namespace

void RegisterStartupBenchmarks()
{
    benchmark::RegisterBenchmark("BM_StartToHome", BM_StartToHome)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(9);
    benchmark::RegisterBenchmark("BM_GamePeakMemory", BM_GamePeakMemory)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3);
}
