// Building objects from templates: a level start, and a large generated template.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/BenchGame.h"
#include "bench/BenchLink.h"
#include "bench/Benchmarks.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "game/flow/GamePlay.h"

using Clock = std::chrono::steady_clock;

namespace {
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A level start is its instantiation under the game (creation hooks), its first frame (ropes
// build their segments, joints are made, one step) and, for the next start, its destruction.
void BM_LevelStart(benchmark::State& state)
{
    const HeaviestLevel& level = BenchGame::Heaviest();
    GamePlay* game = BenchGame::Boot();
    // One null check covers three cases: no game, no level path, or a template that did not load.
    // The short circuit keeps Load from seeing an empty path.
    auto tpl = game && !level.assetPath.empty() ? Template::Load(level.assetPath) : nullptr;
    if (!tpl) {
        state.SkipWithError("the game did not boot or no level could be built");
        return;
    }
    Transform* parent = &game->transform();
    double instantiate = 0, firstFrame = 0, destroy = 0;
    for (auto _ : state) {
        // Neighbouring spans share a reading, so the three parts add up to t3 - t0 with no gap.
        // Readings at 0, 2, 5 and 6 ms give 2 ms to instantiate, 3 for the first frame and 1 to
        // destroy.
        const auto t0 = Clock::now();
        GameObject* go = tpl->Instantiate(parent);
        const auto t1 = Clock::now();
        BenchGame::Frames(1);
        const auto t2 = Clock::now();
        // Destroying inside the loop keeps levels from piling up under the game, which would make
        // each later frame dearer.
        DestroyImmediate(go);
        const auto t3 = Clock::now();
        instantiate += seconds(t0, t1);
        firstFrame += seconds(t1, t2);
        destroy += seconds(t2, t3);
    }
    // The sums are in seconds, so each counter is a mean in microseconds: 0.03 s over 10 starts
    // shows as 3000, beside a main column in milliseconds.
    const double n = static_cast<double>(state.iterations());
    state.counters["instantiate_us"] = instantiate / n * 1e6;
    state.counters["first_frame_us"] = firstFrame / n * 1e6;
    state.counters["destroy_us"] = destroy / n * 1e6;
    state.SetLabel(level.assetPath + ": " + std::to_string(level.bodies) + " bodies, " + std::to_string(level.joints) +
                   " joints (heaviest of " + std::to_string(level.levelsCompared) + ")");
    BenchGame::Bare();
}

// 200 objects, each with a sprite renderer (a few fields set) and a component referring to
// its neighbour's renderer by local id.
nlohmann::json generatedTemplate(int count)
{
    nlohmann::json children = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(i);
        // The references form a ring: item 0 points to #s1 and, with 200 items, item 199 back to
        // #s0. All but the last name a renderer listed later in the template. A count of zero
        // never reaches the modulo.
        std::string next = "#s";
        next += std::to_string((i + 1) % count);
        // Rows of 20, half a unit apart, using integer division for the row: item 45 is column 5
        // of row 2, at (-2.5, -1.5), turned by 315 degrees.
        children.push_back({{"name", "Item " + id},
                            {"position", {(i % 20) * 0.5f - 5.0f, (i / 20) * 0.5f - 2.5f}},
                            {"rotation", (i * 7) % 360},
                            {"components",
                             {{{"type", "SpriteRenderer"}, {"id", "s" + id}, {"sprite", "art/crate.svg"},
                               {"color", "#ffcc88"}, {"sortingOrder", i % 7}, {"flipX", i % 2 == 0}},
                              {{"type", "BenchLink"}, {"target", next}, {"weight", i * 0.5f}}}}});
    }
    return {{"name", "Generated"}, {"children", children}};
}

void BM_InstantiateTemplate200(benchmark::State& state)
{
    BenchGame::Bare();
    auto tpl = Template::FromJson(generatedTemplate(200), "generated.json");
    // The references must resolve, or this times an error path.
    GameObject* probe = tpl->Instantiate();
    // One resolved link stands for the rest. The probe is built and destroyed before the timed
    // loop, so it adds nothing to the sums.
    auto* link = probe ? probe->GetComponentInChildren<BenchLink>() : nullptr;
    if (!link || !link->target) {
        state.SkipWithError("the generated template did not build with its references");
        return;
    }
    DestroyImmediate(probe);
    double instantiate = 0, destroy = 0;
    // No frame is run between the two calls, so unlike a level start this leaves out the work
    // objects put off until their first frame.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        GameObject* go = tpl->Instantiate();
        const auto t1 = Clock::now();
        DestroyImmediate(go);
        const auto t2 = Clock::now();
        instantiate += seconds(t0, t1);
        destroy += seconds(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["instantiate_us"] = instantiate / n * 1e6;
    state.counters["destroy_us"] = destroy / n * 1e6;
    BenchGame::Bare();
}
}  // namespace

// No iteration count is fixed, so the library chooses one and may call each function several times
// while it does. The setup before each loop therefore has to be repeatable.
void RegisterLevelBenchmarks()
{
    benchmark::RegisterBenchmark("BM_LevelStart", BM_LevelStart)->Unit(benchmark::kMillisecond)->Repetitions(3);
    benchmark::RegisterBenchmark("BM_InstantiateTemplate200", BM_InstantiateTemplate200)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3);
}
