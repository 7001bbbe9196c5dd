#include "engine/core/Random.h"

namespace {
std::mt19937 rng{5489u};
}

namespace Random {
void InitState(std::uint32_t seed) { rng.seed(seed); }

std::mt19937& generator() { return rng; }

int Range(int minInclusive, int maxExclusive)
{
    if (maxExclusive <= minInclusive) return minInclusive;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t draw;
    do {
        draw = rng();
    } while (draw >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(draw % span));
}

float value()
{
    // 24 bits fill a float's mantissa; dividing by 2^24 - 1 makes both ends reachable.
    return static_cast<float>(rng() >> 8) / 16777215.0f;
}

float Range(float minInclusive, float maxInclusive)
{
    return minInclusive + (maxInclusive - minInclusive) * value();
}
}  // namespace Random
