/*
 * Times game frames and bare Box2D steps alike, one clock reading on each side of the whole loop,
 * and compares the two. A bare run leaves its seconds in BenchReport and its awake count in a map
 * here, both under the scene's name. The game frame's run looks them up by that name, so the bare
 * run has to come first in the same process.
 */
#include "bench/FrameTiming.h"

#include <chrono>
#include <map>

#include "bench/Allocations.h"
#include "bench/BareDrive.h"
#include "bench/BenchGame.h"
#include "bench/BenchReport.h"
#include "engine/core/Engine.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace {
using Clock = std::chrono::steady_clock;

// Only meaningful once the loop has finished: 0.3 s over 600 iterations gives 0.0005 s a frame.
double secondsSince(Clock::time_point start, const benchmark::State& state)
{
    return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
}

// Awake count at the end of the latest bare run of each scene; a later round overwrites it.
std::map<std::string, int> bareAwake;
}  // namespace

double timeGameFrames(benchmark::State& state)
{
    Engine& engine = Engine::Get();
    const long allocsBefore = Allocations::count();
    const auto start = Clock::now();
    for (auto _ : state) engine.Tick(1.0f / 60.0f);
    const double perFrame = secondsSince(start, state);
    // A negative count leaves the counter out instead of reporting a false figure.
    if (allocsBefore >= 0)
        state.counters["allocs_per_frame"] =
            static_cast<double>(Allocations::count() - allocsBefore) / static_cast<double>(state.iterations());
    return perFrame;
}

double timeBareFrames(benchmark::State& state, b2World& world, BareDrive& drive)
{
    const auto start = Clock::now();
    for (auto _ : state) {
        drive.Apply();
        world.Step(drive.step, 8, 3);
    }
    return secondsSince(start, state);
}

int awakeBodies(b2World& w)
{
    int awake = 0;
    // Kinematic bodies count as well as dynamic ones.
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() != b2_staticBody && b->IsAwake()) ++awake;
    return awake;
}

void countWorld(benchmark::State& state, b2World& w)
{
    state.counters["bodies"] = w.GetBodyCount();
    state.counters["joints"] = w.GetJointCount();
    // Box2D lists a contact once the fixtures' bounding boxes overlap, so this can exceed the
    // pairs that touch.
    state.counters["contacts"] = w.GetContactCount();
    state.counters["awake_end"] = awakeBodies(w);
}

void noteBare(const std::string& scene, double secondsPerFrame, b2World& bare)
{
    BenchReport::NoteBare(scene, secondsPerFrame);
    bareAwake[scene] = awakeBodies(bare);
}

void compareWithBare(benchmark::State& state, const std::string& scene, double secondsPerFrame, b2World& game)
{
    const auto bare = BenchReport::LastBare(scene);
    if (!bare) return;  // the bare side was filtered out
    state.counters["ratio_to_bare"] = secondsPerFrame / *bare;
    const int awakeGame = awakeBodies(game), awakeBare = bareAwake[scene];
    // Only totals are compared: 12 against 12 passes, 12 against 11 marks the run as failed.
    if (awakeGame != awakeBare)
        state.SkipWithError(("the bare world ended with " + std::to_string(awakeBare) + " awake bodies against the game's " +
                             std::to_string(awakeGame) + ": the two do unequal work")
                                .c_str());
}

bool openShotWindow(Window& window, benchmark::State& state)
{
    std::string error;
    WindowOptions options;
    options.headless = true;
    // On false the error is already set on the state, so the caller just returns.
    if (window.Open(options, &error)) return true;
    state.SkipWithError(("no headless window: " + error).c_str());
    return false;
}

void writeShot(Window& window, const std::string& file, benchmark::State& state)
{
    static double drawSeconds;  // the draw system outlives this call until the engine is reset
    BenchGame::DrawInto(window, drawSeconds);
    BenchGame::Frames(1);
    std::string error;
    if (!window.renderer().SaveScreenshot(BenchGame::OutputPath(file), &error)) state.SkipWithError(error.c_str());
}
