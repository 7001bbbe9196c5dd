#pragma once
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>

#include "bench/Allocations.h"
#include "engine/core/Engine.h"

// Runs the benchmark's iterations as game frames of 1/60 s; returns the seconds of one frame and
// sets the counter of allocations made per frame.
inline double timeGameFrames(benchmark::State& state)
{
    Engine& engine = Engine::Get();
    const long allocsBefore = Allocations::count();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) engine.Tick(1.0f / 60.0f);
    const double perFrame =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
    if (allocsBefore >= 0)
        state.counters["allocs_per_frame"] =
            static_cast<double>(Allocations::count() - allocsBefore) / static_cast<double>(state.iterations());
    return perFrame;
}

// Bodies, joints and contacts of a world, and how many moving bodies are still awake.
inline void countWorld(benchmark::State& state, b2World& w)
{
    int awake = 0;
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() != b2_staticBody && b->IsAwake()) ++awake;
    state.counters["bodies"] = w.GetBodyCount();
    state.counters["joints"] = w.GetJointCount();
    state.counters["contacts"] = w.GetContactCount();
    state.counters["awake_end"] = awake;
}
