// A drawn frame of the busiest screen, the victory panel with its skin bar filling and confetti
// flying, at 1080x1920 with the software renderer on the dummy video driver. Reached as a player
// gets there: play from the home screen, one stroke across the first level's rope, the win. The
// last timed frame is written to bench_victory_frame.png beside the binary.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/Allocations.h"
#include "bench/BenchGame.h"
#include "bench/Benchmarks.h"
#include "engine/core/Engine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "game/flow/GamePlay.h"
#include "game/flow/UserData.h"
#include "game/rope/RopeStroke.h"
#include "game/ui/results/VictoryUI.h"
#include "game/ui/results/WinParticles.h"

namespace {
// The first level won by a stroke across its rope; true once the confetti has started.
bool reachVictory(GamePlay& game)
{
    if (!BenchGame::Tap("PlayButton")) return false;
    for (int i = 0; i < 120 && !game.isPlaying(); ++i) BenchGame::Frames(1);
    BenchGame::Frames(30);
    const auto stroke = StrokeAcrossRope("Rope r1");
    Camera* cam = Camera::main();
    if (!stroke || !cam) return false;
    Input::FeedPointer(cam->WorldToScreenPoint(stroke->first), true);
    BenchGame::Frames(1);
    for (int i = 1; i <= 6; ++i) {
        Input::FeedPosition(cam->WorldToScreenPoint(stroke->first + (stroke->second - stroke->first) * (static_cast<float>(i) / 6)));
        BenchGame::Frames(1);
    }
    Input::FeedPointer(cam->WorldToScreenPoint(stroke->second), false);
    VictoryUI* victory = game.victoryUI.get();
    if (!victory || !victory->winPS) return false;
    for (int i = 0; i < 600 && victory->winPS->particleCount() == 0; ++i) BenchGame::Frames(1);
    return victory->winPS->particleCount() > 0;
}

// The timed frames, out of line so a profiler can count just them
// (callgrind --toggle-collect='*timeVictoryFrames*'); returns the particles summed over the frames.
[[gnu::noinline]] long timeVictoryFrames(benchmark::State& state, GamePlay& game)
{
    Engine& engine = Engine::Get();
    long particles = 0;
    for (auto _ : state) {
        engine.Tick(1.0f / 60.0f);
        particles += game.victoryUI->winPS->particleCount();
    }
    return particles;
}

void BM_DrawnVictoryFrame(benchmark::State& state)
{
    std::string error;
    Window window;
    WindowOptions options;
    options.headless = true;
    if (!window.Open(options, &error)) {
        state.SkipWithError(("no headless window: " + error).c_str());
        return;
    }
    UserData fresh;  // a first win: the bar draws its mission and fills
    GamePlay* game = fresh.Save() ? BenchGame::Boot() : nullptr;
    double drawSeconds = 0;
    BenchGame::DrawInto(window, drawSeconds);
    BenchGame::Frames(30);
    if (!game || !reachVictory(*game)) {
        state.SkipWithError("the first level was not won through the stroke");
        BenchGame::Bare();
        return;
    }
    drawSeconds = 0;
    const long allocsBefore = Allocations::count();
    const long particles = timeVictoryFrames(state, *game);
    const long allocs = Allocations::count() - allocsBefore;
    const double n = static_cast<double>(state.iterations());
    state.counters["draw_ms"] = drawSeconds / n * 1e3;
    state.counters["particles"] = static_cast<double>(particles) / n;
    if (allocsBefore >= 0) state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
    if (!window.renderer().SaveScreenshot(BenchGame::OutputPath("bench_victory_frame.png"), &error))
        state.SkipWithError(error.c_str());
    state.SetLabel("1080 wide, victory of level 1 with the skin bar and confetti");
    BenchGame::Bare();
}
}  // namespace

void RegisterVictoryFrameBenchmarks()
{
    // 90 frames: the confetti lives at least 1.6 s, so every timed frame has it in the air.
    benchmark::RegisterBenchmark("BM_DrawnVictoryFrame", BM_DrawnVictoryFrame)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(90)
        ->Repetitions(3);
}
