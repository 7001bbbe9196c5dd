// A simulated frame of the heaviest level, played in the game scene with drawing off, against a
// bare Box2D step of a copy of the same world. Both start from the level after it has settled and
// run the same number of frames, so they cover the same stretch of the simulation (bodies that
// fall asleep make later steps cheaper).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/BareDrive.h"
#include "bench/BenchGame.h"
#include "bench/BenchReport.h"
#include "bench/FrameTiming.h"
#include "bench/Benchmarks.h"
#include "bench/WorldClone.h"
#include "engine/core/Engine.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/PhysicsWorldAccess.h"

using Clock = std::chrono::steady_clock;

namespace {
constexpr int kSettleFrames = 60;
constexpr int kTimedFrames = 600;
constexpr int kRounds = 5;
constexpr float kStep = 1.0f / 60.0f;

void BM_BareBox2DStepHeaviestLevel(benchmark::State& state)
{
    if (!BenchGame::PlayHeaviest(kSettleFrames)) {
        state.SkipWithError("no level could be built");
        return;
    }
    WorldClone clone(*PhysicsWorldAccess::world());
    if (clone.skippedJoints() > 0) {
        state.SkipWithError("the level has joints the copy does not know");
        return;
    }
    b2World& w = clone.world();
    // The copies of the rope segments' driven hinges, with their drive as it stands.
    std::vector<DrivenHinge> driven;
    for (const auto& [source, copy] : clone.joints()) {
        auto* joint = reinterpret_cast<Joint2D*>(source->GetUserData().pointer);
        RopeJoint* seg = joint ? joint->GetComponent<RopeJoint>() : nullptr;
        if (seg && seg->joint() == joint && seg->joint()->useMotor() && source->GetType() == e_revoluteJoint)
            driven.push_back({static_cast<b2RevoluteJoint*>(copy), seg->drive()});
    }
    const auto start = Clock::now();
    for (auto _ : state) {
        driveHinges(driven);
        w.Step(kStep, 8, 3);
    }
    const double perStep = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    BenchReport::NoteBare("heaviest level", perStep);
    countWorld(state, w);
    BenchGame::Bare();
}

void BM_FrameHeaviestLevel(benchmark::State& state)
{
    if (!BenchGame::PlayHeaviest(kSettleFrames)) {
        state.SkipWithError("no level could be built");
        return;
    }
    const double perFrame = timeGameFrames(state);
    if (const auto bare = BenchReport::LastBare("heaviest level")) state.counters["ratio_to_bare"] = perFrame / *bare;
    countWorld(state, *PhysicsWorldAccess::world());
    state.SetLabel(BenchGame::Heaviest().assetPath);
    BenchGame::Bare();
}
}  // namespace

void RegisterFrameBenchmarks()
{
    // Rounds alternate bare and frame, so a change in machine load shows in both sides of a ratio.
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("BM_BareBox2DStepHeaviestLevel", BM_BareBox2DStepHeaviestLevel)
            ->ArgName("round")
            ->Arg(round)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kTimedFrames);
        benchmark::RegisterBenchmark("BM_FrameHeaviestLevel", BM_FrameHeaviestLevel)
            ->ArgName("round")
            ->Arg(round)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kTimedFrames);
    }
}
