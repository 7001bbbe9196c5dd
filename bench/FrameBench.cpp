// A simulated frame of the heaviest level, played in the game scene with drawing off, against a
// bare Box2D step of a copy of the same world, driven as the game drives it. Both start from the
// level after it has settled and run the same number of frames, so they cover the same stretch of
// the simulation; they must end with the same bodies awake. The frame's scene is written to
// bench_sim_frame.png.
#include <benchmark/benchmark.h>

#include "bench/BareDrive.h"
#include "bench/BenchGame.h"
#include "bench/Benchmarks.h"
#include "bench/FrameTiming.h"
#include "bench/WorldClone.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/PhysicsWorldAccess.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Window.h"
#include "game/targets/Human.h"

namespace {
constexpr int kSettleFrames = 60;
constexpr int kTimedFrames = 600;
constexpr int kRounds = 5;

// What the game does to the copied bodies before each step, as it stands after the settling.
BareDrive driveOf(const WorldClone& clone)
{
    BareDrive drive;
    for (const auto& [source, copy] : clone.joints()) {
        auto* joint = reinterpret_cast<Joint2D*>(source->GetUserData().pointer);
        RopeJoint* seg = joint ? joint->GetComponent<RopeJoint>() : nullptr;
        if (seg && seg->joint() == joint && seg->joint()->useMotor() && source->GetType() == e_revoluteJoint)
            drive.hinges.push_back({static_cast<b2RevoluteJoint*>(copy), seg->drive()});
    }
    for (const auto& [source, copy] : clone.bodies()) {
        auto* rb = reinterpret_cast<Rigidbody2D*>(source->GetUserData().pointer);
        Human* person = rb ? rb->GetComponent<Human>() : nullptr;
        if (person && person->isActiveAndEnabled() && person->rb() == rb && source->IsEnabled())
            drive.balanced.push_back({copy, person->balaceForce});
    }
    return drive;
}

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
    BareDrive drive = driveOf(clone);
    noteBare("heaviest level", timeBareFrames(state, clone.world(), drive), clone.world());
    state.counters["balanced"] = static_cast<double>(drive.balanced.size());
    state.counters["driven"] = static_cast<double>(drive.hinges.size());
    countWorld(state, clone.world());
    BenchGame::Bare();
}

void BM_FrameHeaviestLevel(benchmark::State& state)
{
    Window window;
    if (!openShotWindow(window, state)) return;
    if (!BenchGame::PlayHeaviest(kSettleFrames)) {
        state.SkipWithError("no level could be built");
        BenchGame::Bare();
        return;
    }
    b2World& w = *PhysicsWorldAccess::world();
    const double perFrame = timeGameFrames(state);
    countWorld(state, w);
    compareWithBare(state, "heaviest level", perFrame, w);
    state.SetLabel(BenchGame::Heaviest().assetPath);
    writeShot(window, "bench_sim_frame.png", state);
    BenchGame::Bare();  // drawables let go of the renderer before the window closes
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
