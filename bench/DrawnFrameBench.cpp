// A whole drawn frame of the heaviest level as played in the game scene (logic, physics, the
// in-level UI and drawing) at 1080x1920 with the software renderer on the dummy video driver,
// as the headless game draws. The last timed frame is written to bench_frame.png beside the
// binary, so anyone can see what was measured.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchGame.h"
#include "bench/Benchmarks.h"
#include "bench/FrameTiming.h"
#include "engine/core/Engine.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace {
void BM_DrawnFrame(benchmark::State& state)
{
    const HeaviestLevel& level = BenchGame::Heaviest();
    std::string error;
    Window window;
    WindowOptions options;
    options.headless = true;  // 1080 wide, dummy driver, software renderer
    if (!window.Open(options, &error)) {
        state.SkipWithError(("no headless window: " + error).c_str());
        return;
    }
    // Drawables join the renderer as they are enabled, so the window comes first.
    if (!BenchGame::PlayHeaviest(0)) {
        state.SkipWithError("the game did not boot or the level could not be played");
        BenchGame::Bare();
        return;
    }
    double drawSeconds = 0;
    BenchGame::DrawInto(window, drawSeconds);
    BenchGame::Frames(60);  // settles, and fills the raster caches as the first second of play does
    drawSeconds = 0;
    // The same out-of-line loop as the simulated frames', so callgrind can count just these frames.
    timeGameFrames(state);
    state.counters["draw_ms"] = drawSeconds / static_cast<double>(state.iterations()) * 1e3;
    if (!window.renderer().SaveScreenshot(BenchGame::OutputPath("bench_frame.png"), &error))
        state.SkipWithError(error.c_str());
    const Vec2 size = window.renderer().logicalSize();
    state.SetLabel(std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y)) + ", " +
                   level.assetPath);
    BenchGame::Bare();  // drawables let go of the renderer before the window closes
}
}  // namespace

void RegisterDrawnFrameBenchmarks()
{
    benchmark::RegisterBenchmark("BM_DrawnFrame", BM_DrawnFrame)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(300)
        ->Repetitions(3);
}
