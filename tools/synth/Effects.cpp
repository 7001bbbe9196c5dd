#include "tools/synth/Effects.h"

namespace synth {
namespace {
using Buffer = std::vector<float>;

Buffer buffer(double seconds) { return Buffer(samplesFor(seconds), 0.0f); }

Sound mono(Buffer b, bool loops = false)
{
    Sound s;
    s.channels = 1;
    s.loops = loops;
    s.samples = std::move(b);
    return s;
}

// Adds `length` seconds of a generator starting at `at`, wrapping around the end for loops.
template <class Fn>
void render(Buffer& b, float at, float length, Fn&& sample, bool wrap = false)
{
    const std::size_t start = samplesFor(at);
    const std::size_t n = samplesFor(length);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = start + i;
        if (j >= b.size()) {
            if (!wrap) break;
            j %= b.size();
        }
        b[j] += sample(static_cast<float>(i) * kDt);
    }
}

// A pitched body whose frequency falls from f0 to f1: thuds, kicks, punches, bonks.
void thud(Buffer& b, float at, float f0, float f1, float sweepTau, float ampTau, float amp, float attack = 0.002f,
          bool wrap = false)
{
    Osc osc;
    render(
        b, at, ampTau * 7,
        [&](float t) { return amp * rise(t, attack) * decay(t, ampTau) * osc.next(glide(t, f0, f1, sweepTau)); }, wrap);
}

enum class Pass { Low, Band, High };

// Filtered noise with a fast attack and an exponential decay.
void noiseBurst(Buffer& b, float at, std::uint32_t seed, Pass pass, float cutoff, float q, float tau, float amp,
                float attack = 0.0008f, bool wrap = false)
{
    Noise noise(seed);
    Svf filter(cutoff, q);
    render(
        b, at, tau * 7,
        [&](float t) {
            auto o = filter.process(noise.next());
            const float v = pass == Pass::Low ? o.low : pass == Pass::Band ? o.band : o.high;
            return amp * rise(t, attack) * decay(t, tau) * v;
        },
        wrap);
}

// Struck resonant modes (wood, metal): each mode is a decaying sine.
struct Mode {
    float ratio, amp, tau;
};
void strike(Buffer& b, float at, float freq, const std::vector<Mode>& modes, float amp, float attack = 0.001f)
{
    for (const Mode& m : modes) {
        Osc osc(0.25 * m.ratio);  // phases spread so the modes do not all peak together
        render(b, at, m.tau * 7, [&](float t) {
            return amp * m.amp * rise(t, attack) * decay(t, m.tau) * osc.next(freq * m.ratio);
        });
    }
}

void bell(Buffer& b, float at, float freq, float amp, float length = 1.0f)
{
    strike(b, at, freq, {{1, 1, 0.45f * length}, {2, 0.3f, 0.25f * length}, {2.76f, 0.18f, 0.16f * length},
                         {5.4f, 0.07f, 0.07f * length}, {8.93f, 0.03f, 0.035f * length}},
           amp, 0.0015f);
}

// Air moved past the ear: band-passed noise whose centre sweeps up and back, with a smooth swell.
void whoosh(Buffer& b, float at, float length, float f0, float f1, std::uint32_t seed, float amp)
{
    Noise noise(seed);
    Svf low, high;
    render(b, at, length, [&](float t) {
        const float x = t / length;
        const float centre = f0 + (f1 - f0) * std::sin(static_cast<float>(kPi) * std::min(1.0f, x * 1.2f) * 0.5f);
        low.set(centre, 1.6f);
        high.set(centre * 2.1f, 2.5f);
        const float n = noise.next();
        const float v = low.process(n).band + 0.35f * high.process(n).band;
        // Front-loaded swell: a swipe is heard the moment it starts, then trails away.
        const float swell = std::pow(std::sin(static_cast<float>(kPi) * std::pow(x, 0.55f)), 2.0f) * (1.0f - 0.3f * x);
        return amp * swell * v;
    });
}

// A cartoon punch: low body, a slap and a crack, softly saturated for weight.
void punch(Buffer& b, float at, float pitch, std::uint32_t seed, float amp)
{
    Buffer layer = buffer(0.35);
    thud(layer, 0, 170 * pitch, 55 * pitch, 0.03f, 0.07f, 1.0f, 0.001f);
    noiseBurst(layer, 0, seed, Pass::Low, 1400 * pitch, 0.8f, 0.025f, 0.9f);
    noiseBurst(layer, 0, seed + 7, Pass::Band, 2600 * pitch, 1.2f, 0.008f, 0.7f, 0.0003f);
    for (std::size_t i = 0; i < layer.size(); ++i) {
        const std::size_t j = samplesFor(at) + i;
        if (j < b.size()) b[j] += amp * std::tanh(1.8f * layer[i]);
    }
}

Sound balloon()
{
    Buffer b = buffer(0.3);
    Noise noise(11);
    Svf filter;
    render(b, 0, 0.25f, [&](float t) {
        filter.set(glide(t, 3200, 700, 0.03f), 1.1f);
        return rise(t, 0.0004f) * decay(t, 0.028f) * filter.process(noise.next()).band * 1.4f;
    });
    noiseBurst(b, 0, 12, Pass::High, 5000, 0.7f, 0.006f, 0.5f, 0.0002f);
    thud(b, 0, 190, 70, 0.02f, 0.04f, 0.45f, 0.001f);
    return mono(std::move(b));
}

Sound catchRope()
{
    Buffer b = buffer(0.75);
    // The snap: a taut thwip and a fibre click.
    noiseBurst(b, 0, 21, Pass::High, 2500, 0.8f, 0.007f, 0.8f, 0.0003f);
    thud(b, 0, 780, 360, 0.025f, 0.045f, 0.6f, 0.0008f);
    // The creak: stick-slip pulses exciting two resonances, slowing down as the rope settles.
    // Each slip is a 3 ms grain of noise, which rings the resonances far more than a single sample.
    Noise jitter(22), grain(23);
    Svf woodLow(420, 14), woodHigh(1150, 10);
    float nextPulse = 0, pulseAt = -1;
    const float start = 0.07f, length = 0.6f;
    render(b, start, length, [&](float t) {
        if (t >= nextPulse) {
            pulseAt = t;
            const float rate = 46 - 22 * (t / length);
            nextPulse = t + (1.0f / rate) * jitter.range(0.8f, 1.2f);
        }
        const float excite = grain.next() * decay(t - pulseAt, 0.001f);
        const float env = rise(t, 0.08f) * fall(t, length, 0.25f);
        return 1.6f * env * (0.9f * woodLow.process(excite).band + 0.45f * woodHigh.process(excite).band);
    });
    return mono(std::move(b));
}

Sound drop()
{
    Buffer b = buffer(0.4);
    thud(b, 0, 115, 48, 0.05f, 0.085f, 1.0f, 0.003f);
    noiseBurst(b, 0, 31, Pass::Low, 420, 0.7f, 0.03f, 0.6f, 0.002f);
    noiseBurst(b, 0.004f, 32, Pass::Band, 900, 0.9f, 0.015f, 0.15f, 0.002f);
    return mono(std::move(b));
}

Sound itemDrop()
{
    Buffer b = buffer(0.6);
    const std::vector<Mode> wood = {{1, 1, 0.09f}, {2.3f, 0.5f, 0.05f}, {4.1f, 0.25f, 0.03f}};
    thud(b, 0, 130, 60, 0.03f, 0.06f, 0.6f, 0.0015f);
    strike(b, 0, 330, wood, 0.55f);
    noiseBurst(b, 0, 41, Pass::Band, 1800, 1.0f, 0.01f, 0.3f, 0.0005f);
    // One small bounce.
    strike(b, 0.15f, 335, wood, 0.22f);
    thud(b, 0.15f, 120, 60, 0.03f, 0.04f, 0.2f, 0.0015f);
    return mono(std::move(b));
}

Sound combat()
{
    Buffer b = buffer(1.7);
    // A dust cloud under the whole scuffle.
    Noise dust(51);
    Svf dustFilter(500, 0.9f);
    render(b, 0, 1.65f, [&](float t) {
        const float wobble = 0.7f + 0.3f * std::sin(2 * static_cast<float>(kPi) * 7.3f * t);
        return 0.22f * rise(t, 0.06f) * fall(t, 1.65f, 0.35f) * wobble * dustFilter.process(dust.next()).band;
    });
    whoosh(b, 0.00f, 0.2f, 500, 2300, 52, 0.55f);
    punch(b, 0.16f, 1.0f, 53, 0.8f);
    whoosh(b, 0.33f, 0.18f, 600, 2600, 54, 0.5f);
    punch(b, 0.47f, 1.2f, 55, 0.7f);
    punch(b, 0.62f, 0.9f, 56, 0.75f);
    whoosh(b, 0.78f, 0.22f, 450, 2000, 57, 0.55f);
    punch(b, 0.95f, 1.1f, 58, 0.8f);
    whoosh(b, 1.08f, 0.16f, 700, 2800, 59, 0.45f);
    // A final comic bonk.
    thud(b, 1.22f, 640, 330, 0.05f, 0.09f, 0.5f, 0.001f);
    strike(b, 1.22f, 640, {{2.4f, 0.25f, 0.05f}}, 0.5f);
    return mono(std::move(b));
}

Sound stuck()
{
    Buffer b = buffer(0.45);
    thud(b, 0, 560, 270, 0.045f, 0.085f, 1.0f, 0.0012f);
    Osc over(0.1);
    render(b, 0, 0.3f, [&](float t) { return 0.3f * rise(t, 0.001f) * decay(t, 0.03f) * over.next(glide(t, 1350, 650, 0.045f)); });
    noiseBurst(b, 0, 61, Pass::Band, 1500, 1.2f, 0.006f, 0.35f, 0.0003f);
    return mono(std::move(b));
}

Sound hint()
{
    Buffer b = buffer(1.3);
    bell(b, 0.00f, 1046.5f, 0.55f);  // C6
    bell(b, 0.07f, 1318.5f, 0.5f);   // E6
    bell(b, 0.14f, 1568.0f, 0.5f);   // G6
    bell(b, 0.21f, 2093.0f, 0.4f, 1.3f);  // C7, rings longest
    return mono(std::move(b));
}

// A trombone-like voice: a saw through a low-pass that opens on each attack ("wah"),
// with a scoop into the pitch and optional vibrato.
void brass(Buffer& b, float at, float length, double freq, float amp, float vibratoDepth, float brightness,
           std::uint32_t seed)
{
    Saw saw1(0.0), saw2(0.37);
    Svf filter;
    Noise breath(seed);
    render(b, at, length + 0.12f, [&](float t) {
        const float scoop = glide(t, 0.965f, 1.0f, 0.035f);
        const float vib = 1 + vibratoDepth * rise(t, 0.25f) * std::sin(2 * static_cast<float>(kPi) * 5.2f * t);
        const double f = freq * scoop * vib;
        const float open = rise(t, 0.06f) * (0.75f + 0.25f * decay(t, 0.3f)) * fall(t, length, 0.1f);
        filter.set(250 + brightness * 1500 * open, 1.4f);
        const float env = rise(t, 0.03f) * fall(t, length + 0.1f, 0.12f);
        const float x = 0.5f * (saw1.next(f) + saw2.next(f * 1.003)) + 0.02f * breath.next();
        return amp * env * filter.process(x).low;
    });
}

Sound lose()
{
    Buffer b = buffer(2.8);
    // "Wah wah wah waaah": four falling semitones, the last one held and shaking.
    const double notes[] = {233.08, 220.0, 207.65, 196.0};  // Bb3 A3 Ab3 G3
    const float starts[] = {0.0f, 0.5f, 1.0f, 1.5f};
    const float lengths[] = {0.42f, 0.42f, 0.42f, 1.05f};
    for (int i = 0; i < 4; ++i)
        brass(b, starts[i], lengths[i], notes[i], 0.8f, i == 3 ? 0.018f : 0.004f, i == 3 ? 0.8f : 1.0f,
              static_cast<std::uint32_t>(70 + i));
    return mono(std::move(b));
}

Sound win()
{
    Buffer b = buffer(2.0);
    // Pick-up triplet, then the tonic chord held, with a sparkle on top.
    brass(b, 0.00f, 0.1f, 392.0, 1.1f, 0, 2.2f, 81);   // G4
    brass(b, 0.12f, 0.1f, 523.25, 1.1f, 0, 2.2f, 82);  // C5
    brass(b, 0.24f, 0.1f, 659.25, 1.1f, 0, 2.2f, 83);  // E5
    brass(b, 0.36f, 1.05f, 783.99, 0.45f, 0.006f, 1.5f, 84);  // G5
    brass(b, 0.36f, 1.05f, 523.25, 0.25f, 0.004f, 1.2f, 85);  // C5
    brass(b, 0.36f, 1.05f, 659.25, 0.22f, 0.004f, 1.2f, 86);  // E5
    brass(b, 0.36f, 1.05f, 261.63, 0.22f, 0.0f, 0.8f, 87);    // C4
    const float sparkle[] = {1046.5f, 1318.5f, 1568.0f, 2093.0f};
    for (int i = 0; i < 4; ++i) bell(b, 0.38f + 0.06f * static_cast<float>(i), sparkle[i], 0.18f, 1.2f);
    noiseBurst(b, 0.36f, 88, Pass::High, 6000, 0.7f, 0.25f, 0.06f, 0.01f);
    return mono(std::move(b));
}

Sound correct()
{
    Buffer b = buffer(1.0);
    bell(b, 0, 1760.0f, 0.6f, 1.4f);         // A6
    bell(b, 0, 1760.0f * 1.003f, 0.2f, 1.4f);  // a slight shimmer
    return mono(std::move(b));
}

Sound cut(int variant)
{
    const float pitch[] = {1.0f, 1.18f, 0.86f};
    const float p = pitch[variant - 1];
    const auto seed = static_cast<std::uint32_t>(100 + variant * 10);
    Buffer b = buffer(0.2);
    noiseBurst(b, 0, seed, Pass::High, 4200 * p, 0.8f, 0.011f, 0.9f, 0.0002f);
    noiseBurst(b, 0.002f, seed + 1, Pass::Band, 2100 * p, 1.5f, 0.028f, 0.5f, 0.0005f);
    thud(b, 0, 950 * p, 620 * p, 0.02f, 0.025f, 0.35f, 0.0005f);
    return mono(std::move(b));
}

Sound swoosh(int variant)
{
    const float length[] = {0.3f, 0.36f, 0.42f};
    const float low[] = {380, 320, 450};
    const float high[] = {2300, 1900, 2700};
    Buffer b = buffer(length[variant - 1] + 0.02f);
    whoosh(b, 0, length[variant - 1], low[variant - 1], high[variant - 1], static_cast<std::uint32_t>(200 + variant), 1.0f);
    return mono(std::move(b));
}

// The airy hiss that follows a stroke while it is drawn; its volume follows the pointer's speed.
// Made longer than the loop and folded back on itself, so the loop point has no seam.
Sound drawLoop()
{
    const double loopSeconds = 1.2, fold = 0.25;
    const std::size_t n = samplesFor(loopSeconds), extra = samplesFor(fold);
    Buffer raw(n + extra, 0.0f);
    Noise noise(777);
    Svf band(1700, 0.9f), air(5200, 0.7f);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const float x = noise.next();
        raw[i] = 0.7f * band.process(x).band + 0.18f * air.process(x).high;
    }
    Buffer b(raw.begin(), raw.begin() + static_cast<long>(n));
    // The head starts as the continuation of the tail and fades into its own noise.
    for (std::size_t i = 0; i < extra; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(extra);
        b[i] = raw[i] * t + raw[n + i] * (1 - t);
    }
    return mono(std::move(b), true);
}

Sound hit(int variant)
{
    const float pitch[] = {1.0f, 0.82f, 1.2f};
    Buffer b = buffer(0.32);
    punch(b, 0, pitch[variant - 1], static_cast<std::uint32_t>(300 + variant * 5), 1.0f);
    return mono(std::move(b));
}

// Footsteps for a walking loop: two steps a loop, each a soft heel and a scuff. The steps end
// well before the loop point, so it repeats seamlessly.
Sound walk(int variant)
{
    const float loopLength = variant == 1 ? 0.56f : 0.48f;
    Buffer b = buffer(loopLength);
    for (int step = 0; step < 2; ++step) {
        const float at = 0.004f + static_cast<float>(step) * loopLength / 2;
        const float accent = step == 0 ? 1.0f : 0.85f;
        const auto seed = static_cast<std::uint32_t>(400 + variant * 10 + step);
        if (variant == 1) {
            thud(b, at, 105, 62, 0.02f, 0.035f, accent, 0.002f);
            noiseBurst(b, at + 0.012f, seed, Pass::Band, 950, 1.1f, 0.022f, 0.45f * accent, 0.002f);
        } else {
            thud(b, at, 150, 90, 0.015f, 0.025f, 0.7f * accent, 0.0015f);
            strike(b, at, 1450, {{1, 1, 0.018f}, {1.9f, 0.4f, 0.01f}}, 0.35f * accent);
            noiseBurst(b, at + 0.006f, seed, Pass::Band, 2300, 1.3f, 0.012f, 0.3f * accent, 0.001f);
        }
    }
    return mono(std::move(b), true);
}

Sound click()
{
    Buffer b = buffer(0.07);
    Osc tone(0.0);
    render(b, 0, 0.06f, [&](float t) { return rise(t, 0.0005f) * decay(t, 0.008f) * tone.next(glide(t, 2600, 2000, 0.01f)); });
    thud(b, 0, 1100, 900, 0.01f, 0.012f, 0.5f, 0.0005f);
    noiseBurst(b, 0, 501, Pass::High, 3000, 0.8f, 0.0015f, 0.5f, 0.0002f);
    return mono(std::move(b));
}
}  // namespace

std::vector<NamedSound> makeEffects()
{
    std::vector<NamedSound> out;
    out.push_back({"balloon", balloon()});
    out.push_back({"catch_rope", catchRope()});
    out.push_back({"drop", drop()});
    out.push_back({"item_drop", itemDrop()});
    out.push_back({"combat", combat()});
    out.push_back({"stuck", stuck()});
    out.push_back({"hint", hint()});
    out.push_back({"lose", lose()});
    out.push_back({"win", win()});
    out.push_back({"correct", correct()});
    out.push_back({"click", click()});
    out.push_back({"draw_loop", drawLoop()});
    for (int v = 1; v <= 3; ++v) out.push_back({"cut_" + std::to_string(v), cut(v)});
    for (int v = 1; v <= 3; ++v) out.push_back({"swoosh_" + std::to_string(v), swoosh(v)});
    for (int v = 1; v <= 3; ++v) out.push_back({"hit_" + std::to_string(v), hit(v)});
    for (int v = 1; v <= 2; ++v) out.push_back({"walk_" + std::to_string(v), walk(v)});
    return out;
}
}  // namespace synth
