#pragma once

// Each adds its benchmarks to the run; main calls them in this order, so the bare step is
// timed before the frame that is compared with it, and the windowed one comes last.
void RegisterLevelBenchmarks();
void RegisterSaveBenchmarks();
void RegisterFrameBenchmarks();
void RegisterRopeSceneBenchmarks();
void RegisterDrawnFrameBenchmarks();
void RegisterVictoryFrameBenchmarks();
void RegisterStartupBenchmarks();
