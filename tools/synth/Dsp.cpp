/*
 * Computes sines from one shared table holding a single cycle. Only the fractional part of the
 * phase counts, so 1.25 and -0.75 give the same value.
 */
#include "tools/synth/Dsp.h"

#include <array>

namespace synth {
namespace {
constexpr int kTableSize = 4096;
// The extra entry gives index 4095 a right neighbour to interpolate towards.
const std::array<float, kTableSize + 1>& table()
{
    static const auto t = [] {
        std::array<float, kTableSize + 1> v{};
        for (int i = 0; i <= kTableSize; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2 * kPi * i / kTableSize));
        return v;
    }();
    return t;
}
}  // namespace

float sine(double phaseCycles)
{
    const double p = (phaseCycles - std::floor(phaseCycles)) * kTableSize;
    const int i = static_cast<int>(p);
    const float f = static_cast<float>(p - i);
    const auto& t = table();
    return t[static_cast<std::size_t>(i)] + (t[static_cast<std::size_t>(i) + 1] - t[static_cast<std::size_t>(i)]) * f;
}
}  // namespace synth
