// Writing the player's progress: the whole atomic save, and the record's encoding alone.
#include <benchmark/benchmark.h>
#include <sys/vfs.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGame.h"
#include "bench/Benchmarks.h"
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

void BM_Save(benchmark::State& state)
{
    const UserData u = playedRecord();
    for (auto _ : state)
        if (!u.Save()) {
            state.SkipWithError("the save failed");
            return;
        }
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
