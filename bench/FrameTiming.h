#pragma once
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <string>

struct BareDrive;

// The simulated-frame benchmarks: a game frame of 1/60 s against a bare Box2D step of the same
// bodies and joints, timed side by side. The loops live out of line, so a profiler can be told
// to count just them (callgrind --toggle-collect=timeGameFrames* or timeBareFrames*).

// Runs the benchmark's iterations as game frames with drawing off; returns the seconds of one
// frame and sets the counter of allocations made per frame.
double timeGameFrames(benchmark::State& state);
// Runs the iterations as the drive's forces and one Box2D step; returns the seconds of one.
double timeBareFrames(benchmark::State& state, b2World& world, BareDrive& drive);

// Moving bodies of `w` that are awake.
int awakeBodies(b2World& w);
// Bodies, joints and contacts of a world, and how many moving bodies are still awake.
void countWorld(benchmark::State& state, b2World& w);

// Notes a bare run of `scene` for the game frame run after it.
void noteBare(const std::string& scene, double secondsPerFrame, b2World& bare);
// Sets the game frame's ratio to the last bare run of `scene`, and fails the run when the two
// worlds did not end with the same bodies awake: asleep bodies cost Box2D almost nothing, so the
// figure would compare unequal work.
void compareWithBare(benchmark::State& state, const std::string& scene, double secondsPerFrame, b2World& game);

class Window;
// Opens the headless window a screenshot of the timed scene is drawn into; it must be open
// before the scene is built, as drawables join the renderer when they are enabled.
bool openShotWindow(Window& window, benchmark::State& state);
// Draws one more frame into `window` and writes it beside the binary as `file`.
void writeShot(Window& window, const std::string& file, benchmark::State& state);
