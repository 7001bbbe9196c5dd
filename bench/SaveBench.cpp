// Writing the player's progress: the whole atomic save, and the record's encoding alone.
#include <benchmark/benchmark.h>
#include <sys/vfs.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGame.h"
#include "bench/Benchmarks.h"
#include "engine/platform/Files.h"
#include "game/flow/UserData.h"

namespace {
// A record some way into the game: several skin sets owned, one being earned.
UserData playedRecord()
{
    UserData u;
    u.currentLevelId = 37;
    for (int id : {3, 5, 8, 11}) u.boughtSkinSetIds.Add(id);
    u.currentSkinSetId = 5;
    u.SetVictorySkinSet(std::make_shared<std::vector<int>>(std::vector<int>{12, 40}));
    return u;
}

// What kind of disk the fsync goes to (a RAM disk would flatter the figure).
std::string fileSystemOf(const std::string& dir)
{
    struct statfs fs {};
    if (statfs(dir.c_str(), &fs) != 0) return "unknown file system";
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x9123683E: return "btrfs";
    case 0x58465342: return "xfs";
    case 0x794C7630: return "overlayfs";
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "fs 0x%lx", static_cast<unsigned long>(fs.f_type));
        return hex;
    }
    }
}

// Where a save's time goes, from the moments the atomic write reaches each of its steps: the
// file's sync, the rename (ext4 waits on its journal there) and the directory's sync are time
// spent waiting on the disk; the rest is encoding, creating and writing the file.
using Clock = std::chrono::steady_clock;
struct SaveSteps {
    Clock::time_point fsync, rename, dirsync;
    double fsyncSeconds = 0, renameSeconds = 0, dirsyncSeconds = 0;
} steps;

int markStep(const char* step)
{
    const auto now = Clock::now();
    if (std::strcmp(step, "fsync") == 0) steps.fsync = now;
    else if (std::strcmp(step, "rename") == 0) steps.rename = now;  // after the sync and the close
    else if (std::strcmp(step, "dirsync") == 0) steps.dirsync = now;
    return 0;
}

void BM_Save(benchmark::State& state)
{
    const UserData u = playedRecord();
    steps = {};
    Files::SetIoFaultHook(markStep);
    for (auto _ : state) {
        const bool saved = u.Save();
        const auto end = Clock::now();
        if (!saved) {
            Files::SetIoFaultHook(nullptr);
            state.SkipWithError("the save failed");
            return;
        }
        steps.fsyncSeconds += std::chrono::duration<double>(steps.rename - steps.fsync).count();
        steps.renameSeconds += std::chrono::duration<double>(steps.dirsync - steps.rename).count();
        steps.dirsyncSeconds += std::chrono::duration<double>(end - steps.dirsync).count();
    }
    Files::SetIoFaultHook(nullptr);
    const double n = static_cast<double>(state.iterations());
    state.counters["fsync_ms"] = steps.fsyncSeconds * 1e3 / n;
    state.counters["rename_ms"] = steps.renameSeconds * 1e3 / n;
    state.counters["dirsync_ms"] = steps.dirsyncSeconds * 1e3 / n;
    state.SetLabel("fsync on " + fileSystemOf(BenchGame::DataDir()));
}

void BM_SaveEncodeOnly(benchmark::State& state)
{
    const UserData u = playedRecord();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> out = u.ToNrbf();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
}  // namespace

void RegisterSaveBenchmarks()
{
    benchmark::RegisterBenchmark("BM_Save", BM_Save)->Unit(benchmark::kMicrosecond)->Repetitions(3);
    benchmark::RegisterBenchmark("BM_SaveEncodeOnly", BM_SaveEncodeOnly)->Unit(benchmark::kMicrosecond)->Repetitions(3);
}
