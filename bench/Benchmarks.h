#pragma once

// Each adds its benchmarks to the run; main calls them in order: start-up first, the bare steps
// before the frames compared with them, the windowed ones last.
void RegisterLevelBenchmarks();
void RegisterSaveBenchmarks();
void RegisterFrameBenchmarks();
void RegisterRopeSceneBenchmarks();
void RegisterDrawnFrameBenchmarks();
void RegisterVictoryFrameBenchmarks();
void RegisterStartupBenchmarks();
