#pragma once
#include <cstdint>
#include <random>

// The shared random stream behind every game draw, so `--seed` replays a run exactly.
// Mapping from the generator to ranges is our own (not std::uniform_*), so a seed gives the
// same draws with every standard library.
namespace Random {
void InitState(std::uint32_t seed);
// An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
// A float in [minInclusive, maxInclusive].
float Range(float minInclusive, float maxInclusive);
// A float in [0, 1].
float value();
std::mt19937& generator();
}  // namespace Random
