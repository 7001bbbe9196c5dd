#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Small building blocks for the sound synthesiser: deterministic noise, table sine, a state-variable
// filter, a band-limited saw and envelope helpers. Everything works in seconds and hertz at 44.1 kHz.
namespace synth {
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr float kDt = 1.0f / kRate;

inline std::size_t samplesFor(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

// Deterministic white noise (xorshift32), uniform in -1..1.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    float next() { return uniform() * 2.0f - 1.0f; }
    // 0..1
    float uniform()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int pick(int count) { return std::min(count - 1, static_cast<int>(uniform() * static_cast<float>(count))); }

private:
    std::uint32_t state;
};

// Sine of a phase in cycles, by table lookup with linear interpolation (error far below 16-bit LSB).
float sine(double phaseCycles);

// Topology-preserving state-variable filter: low-, band- and high-pass outputs of one input.
class Svf {
public:
    struct Out {
        float low, band, high;
    };
    Svf(float cutoffHz = 1000, float q = 0.707f) { set(cutoffHz, q); }
    void set(float cutoffHz, float q)
    {
        cutoffHz = std::clamp(cutoffHz, 10.0f, 0.45f * kRate);
        g = static_cast<float>(std::tan(kPi * cutoffHz / kRate));
        k = 1.0f / std::max(q, 0.05f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    Out process(float x)
    {
        const float v3 = x - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        return {v2, v1, x - k * v1 - v2};
    }

private:
    float g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0;
    float ic1 = 0, ic2 = 0;
};

// Band-limited sawtooth (PolyBLEP): bright without aliasing whistles.
class Saw {
public:
    explicit Saw(double startPhase = 0) : phase(startPhase) {}
    float next(double freqHz)
    {
        const double dt = freqHz / kRate;
        double v = 2 * phase - 1;
        v -= blep(phase, dt);
        phase += dt;
        if (phase >= 1) phase -= 1;
        return static_cast<float>(v);
    }

private:
    static double blep(double t, double dt)
    {
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1;
        }
        if (t > 1 - dt) {
            t = (t - 1) / dt;
            return t * t + t + t + 1;
        }
        return 0;
    }
    double phase;
};

// A sine oscillator that follows a changing frequency without phase jumps.
class Osc {
public:
    explicit Osc(double startPhase = 0) : phase(startPhase) {}
    float next(double freqHz)
    {
        const float v = sine(phase);
        phase += freqHz / kRate;
        if (phase >= 1) phase -= std::floor(phase);
        return v;
    }

private:
    double phase;
};

// Raised-cosine rise from 0 to 1 over `seconds` (no corner, so no click).
inline float rise(float t, float seconds)
{
    if (t >= seconds) return 1;
    if (t <= 0) return 0;
    return 0.5f - 0.5f * std::cos(static_cast<float>(kPi) * t / seconds);
}
// 1 until `end - seconds`, then a raised-cosine fall to 0 at `end`.
inline float fall(float t, float end, float seconds) { return rise(end - t, seconds); }
inline float decay(float t, float tau) { return std::exp(-t / tau); }
// Exponential glide from `from` to `to` with time constant `tau`.
inline float glide(float t, float from, float to, float tau) { return to + (from - to) * std::exp(-t / tau); }
inline double midiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Constant-power pan: -1 left .. 1 right.
inline void panGains(float pan, float& left, float& right)
{
    const float a = (std::clamp(pan, -1.0f, 1.0f) + 1) * static_cast<float>(kPi) / 4;
    left = std::cos(a) * 1.41421356f;
    right = std::sin(a) * 1.41421356f;
}

// A finished sound: interleaved samples in -1..1 and whether it is meant to loop.
struct Sound {
    int channels = 1;
    bool loops = false;
    std::vector<float> samples;
};
}  // namespace synth
