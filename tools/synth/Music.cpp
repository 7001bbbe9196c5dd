/*
 * Composes and synthesises three looping stereo tracks from compact recipes, with one thread per
 * track. For each recipe, render draws one four-bar melody per section letter, walks the bars
 * adding chords, bass and percussion, and then lays the melodies on top. Each instrument builds a
 * per-sample function from oscillators, filters and envelopes and hands it to Mix::voice, which
 * pans it and adds it to the mix. Reverb and the soft clip need the whole mix, so they come after
 * the last note. All randomness starts from the seed in the recipe, which makes a track
 * repeatable.
 */
#include "tools/synth/Music.h"

#include <array>
#include <string>
#include <thread>

namespace synth {
namespace {
enum class Lead { Marimba, Ocarina, Glock };
enum class Comp { OffbeatKeys, Pad, Arpeggio };
enum class Bass { Bounce, Walk, Pulse };

// The recipe for one track. Letters in `form` must be A, B or C, because the letter minus 'A'
// indexes `chords`. The melody range has to contain notes of the key, or phrase has nothing to
// choose from.
struct Spec {
    const char* name;
    double bpm;
    int tonic;  // pitch class of the key, 0 = C
    Lead lead;
    int leadLow, leadHigh;  // melody range, MIDI notes
    Comp comp;
    Bass bass;
    std::string form;                         // sections in order, e.g. "AABA"
    std::array<std::array<int, 4>, 3> chords;  // scale degrees (0 = I) per bar of sections A, B, C
    // The three patterns are indexed by step 0 to 15, so each needs 16 characters. In `kick`, 'x'
    // is a hit; in `snare`, 'x' is a clap and 'r' a rim; in `hat`, 'x' is a hat and 's' a shaker.
    // Other characters are rests.
    const char* kick;                         // 16 steps a bar
    const char* snare;
    const char* hat;
    std::uint32_t seed;
};

constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};

// The stereo mix of one track. Writes wrap around the end, which makes the track loop seamlessly.
struct Mix {
    std::vector<float> left, right;
    double secondsPerBeat;
    // Both channels must already have the same non-zero size, since the modulo divides by it. A
    // note starting near the end of the track therefore rings on over the first bar.
    void add(std::size_t frame, float l, float r)
    {
        frame %= left.size();
        left[frame] += l;
        right[frame] += r;
    }
    // Calls `sample` once per frame, in time order from t = 0. The instruments rely on this,
    // because their lambdas advance oscillator, filter and noise state on each call. The centre
    // pan gives a gain of 1 on both sides.
    template <class Fn>
    void voice(double at, double length, float pan, Fn&& sample)
    {
        float gl, gr;
        panGains(pan, gl, gr);
        const std::size_t start = samplesFor(at);
        const std::size_t n = samplesFor(length);
        for (std::size_t i = 0; i < n; ++i) {
            const float v = sample(static_cast<float>(i) * kDt);
            add(start + i, v * gl, v * gr);
        }
    }
};

// Degrees may run past the octave, as stacked thirds do: in C, degree 4 plus 4 is 8, which folds
// to 1 and gives D, the fifth of G. The double modulo also folds negative degrees.
int pitchClassOfDegree(const Spec& s, int degree) { return (s.tonic + kMajor[((degree % 7) + 7) % 7]) % 12; }

bool inChord(const Spec& s, int midi, int degree)
{
    const int pc = midi % 12;
    for (int k = 0; k < 3; ++k)
        if (pitchClassOfDegree(s, degree + 2 * k) == pc) return true;
    return false;
}

bool inScale(const Spec& s, int midi)
{
    // The second modulo keeps the remainder non-negative when the note number is below the tonic.
    const int rel = ((midi - s.tonic) % 12 + 12) % 12;
    for (int step : kMajor)
        if (step == rel) return true;
    return false;
}

// The chord's three notes, each placed in [low, low + 12).
std::array<int, 3> voicing(const Spec& s, int degree, int low)
{
    std::array<int, 3> notes{};
    for (int k = 0; k < 3; ++k) {
        const int pc = pitchClassOfDegree(s, degree + 2 * k);
        // Picks the lowest note at or above `low` with this pitch class. The result is not sorted:
        // C major with low = 53 gives 60, 64, 55. Element 0 is still the root, which the arpeggio
        // depends on.
        int n = low + ((pc - low) % 12 + 12) % 12;
        notes[static_cast<std::size_t>(k)] = n;
    }
    return notes;
}

// Passing a root as `low` stacks another chord tone above it: with C at 48, the fifth lands on 55.
int rootIn(const Spec& s, int degree, int low)
{
    const int pc = pitchClassOfDegree(s, degree);
    return low + ((pc - low) % 12 + 12) % 12;
}

// --- Instruments. `at` in seconds from the start of the track; they add into the mix. ---

void marimba(Mix& m, double at, int midi, float vel, float pan, Noise& noise)
{
    const double f = midiToHz(midi);
    // Higher notes die sooner: tau is 0.55 s at 440 Hz and about 0.43 s at 880 Hz. The voice lasts
    // six time constants, by which point the fundamental is down to about 0.25 % and can stop
    // without a fade.
    const float tau = static_cast<float>(0.55 * std::pow(440.0 / f, 0.35));
    Osc p1(0), p2(0.3), p3(0.6);
    Svf mallet(3200, 1.2f);
    m.voice(at, tau * 6, pan, [&](float t) {
        const float a = rise(t, 0.002f);
        const float v = decay(t, tau) * p1.next(f) + 0.16f * decay(t, 0.07f) * p2.next(f * 3.98) +
                        0.05f * decay(t, 0.025f) * p3.next(f * 9.1) + 0.06f * decay(t, 0.004f) * mallet.process(noise.next()).band;
        return 0.3f * vel * a * v;
    });
}

void glock(Mix& m, double at, int midi, float vel, float pan)
{
    const double f = midiToHz(midi);
    Osc p1(0), p2(0.2), p3(0.5), p4(0.7);
    m.voice(at, 2.2, pan, [&](float t) {
        const float v = decay(t, 0.6f) * p1.next(f) + 0.25f * decay(t, 0.22f) * p2.next(f * 2.76) +
                        0.1f * decay(t, 0.08f) * p3.next(f * 5.4) + 0.3f * decay(t, 1.0f) * p4.next(f * 2);
        // The octave partial has a time constant of 1 s and is still at about 11 % after 2.2 s, so
        // the final fade is needed to avoid a click at the cut-off.
        return 0.22f * vel * rise(t, 0.0015f) * fall(t, 2.2f, 0.3f) * v;
    });
}

void ocarina(Mix& m, double at, double length, int midi, float vel, float pan, Noise& noise)
{
    const double f = midiToHz(midi);
    Osc p1(0), p2(0.25), p3(0.5);
    Svf breath(static_cast<float>(f * 2), 3);
    const float end = static_cast<float>(length);
    m.voice(at, length + 0.12, pan, [&](float t) {
        // Vibrato stays out for the first 0.15 s and reaches full depth at 0.35 s, so short notes
        // sound straight.
        const float vib = 1 + 0.004f * rise(t - 0.15f, 0.2f) * std::sin(2 * static_cast<float>(kPi) * 5.0f * t);
        const double fv = f * vib;
        const float env = rise(t, 0.035f) * (0.85f + 0.15f * decay(t, 0.15f)) * fall(t, end + 0.1f, 0.12f);
        const float v = p1.next(fv) + 0.12f * p2.next(fv * 2) + 0.04f * p3.next(fv * 3) +
                        0.03f * breath.process(noise.next()).band;
        return 0.28f * vel * env * v;
    });
}

// FM electric-piano chord tone: bright on the attack, mellow as it rings.
void keys(Mix& m, double at, double length, int midi, float vel, float pan, float detuneCents)
{
    const double f = midiToHz(midi) * std::pow(2.0, detuneCents / 1200.0);
    double carrier = 0, modulator = 0.1;
    const float end = static_cast<float>(length);
    m.voice(at, length + 0.1, pan, [&](float t) {
        const float index = 1.1f * decay(t, 0.22f) + 0.12f;
        // The modulation index is in radians while sine takes cycles, hence the division by 2 pi.
        // The index falls from 1.22 towards 0.12, which removes overtones as the note rings.
        // Neither phase needs wrapping here because sine drops the whole cycles.
        const float v = sine(carrier + index * sine(modulator) / (2 * kPi));
        carrier += f / kRate;
        modulator += f / kRate;
        const float env = rise(t, 0.003f) * decay(t, 0.8f) * fall(t, end + 0.08f, 0.09f);
        return 0.1f * vel * env * v;
    });
}

void pad(Mix& m, double at, double length, int midi, float vel)
{
    const double f = midiToHz(midi);
    // Shared by both passes of the loop below, so the right side starts at the phases where the
    // left side ended. Only the first two partials are detuned, in opposite directions per side,
    // which widens the stereo image.
    Osc a(0), b(0.33), c(0.66);
    const float end = static_cast<float>(length);
    for (int side = 0; side < 2; ++side) {
        const double detune = side == 0 ? 0.9975 : 1.0025;
        m.voice(at, length + 0.4, side == 0 ? -0.5f : 0.5f, [&](float t) {
            const float env = rise(t, 0.2f) * fall(t, end + 0.35f, 0.4f);
            return 0.045f * vel * env * (a.next(f * detune) + 0.35f * b.next(f * 2 * detune) + 0.1f * c.next(f * 3));
        });
    }
}

// A plucked tone: a saw through a low-pass that closes as the note dies, like a soft guitar.
void pluck(Mix& m, double at, int midi, float vel, float pan)
{
    const double f = midiToHz(midi);
    Saw saw;
    Svf filter;
    m.voice(at, 0.9, pan, [&](float t) {
        // The cutoff follows the pitch, from 6.3 times the fundamental down to 1.3 times.
        // Resetting the filter on each sample changes only its coefficients and keeps its memory,
        // so the sweep stays continuous.
        filter.set(static_cast<float>(f * (1.3 + 5 * decay(t, 0.06f))), 0.9f);
        const float env = rise(t, 0.002f) * decay(t, 0.28f) * fall(t, 0.9f, 0.2f);
        return 0.16f * vel * env * filter.process(saw.next(f)).low;
    });
}

void bassNote(Mix& m, double at, double length, int midi, float vel)
{
    const double f = midiToHz(midi);
    Osc p1(0), p2(0.25), p3(0.5);
    const float end = static_cast<float>(length);
    m.voice(at, length + 0.06, 0, [&](float t) {
        // Starts 1.5 % sharp and settles within a few hundredths of a second, which gives the note
        // a defined front.
        const double fv = f * glide(t, 1.015f, 1.0f, 0.008f);
        const float env = rise(t, 0.004f) * (0.55f + 0.45f * decay(t, 0.22f)) * fall(t, end + 0.05f, 0.06f);
        return 0.36f * vel * env * (p1.next(fv) + 0.3f * p2.next(fv * 2) + 0.1f * p3.next(fv * 3));
    });
}

// The drop from 145 Hz towards 48 Hz makes the beater attack; the last 0.1 s fades to zero before
// the voice ends.
void kick(Mix& m, double at, float vel)
{
    Osc body;
    m.voice(at, 0.45, 0, [&](float t) {
        return 0.5f * vel * rise(t, 0.0015f) * decay(t, 0.13f) * fall(t, 0.45f, 0.1f) * body.next(glide(t, 145, 48, 0.035f));
    });
}

void clap(Mix& m, double at, float vel, std::uint32_t seed)
{
    Noise noise(seed);
    Svf filter(1300, 1.1f);
    m.voice(at, 0.3, 0.1f, [&](float t) {
        // Three quick slaps and a short tail.
        float env = 0;
        // Slaps start at 0, 9 and 18 ms. Taking the maximum instead of the sum keeps overlapping
        // slaps from growing louder than a single one.
        for (int k = 0; k < 3; ++k) {
            const float tk = t - 0.009f * static_cast<float>(k);
            if (tk >= 0) env = std::max(env, rise(tk, 0.0008f) * decay(tk, 0.008f));
        }
        // The tail starts together with the third slap, since rise returns 0 until then. Clamping
        // the time stops the exponential from exceeding 1 beforehand.
        env = std::max(env, 0.6f * rise(t - 0.018f, 0.002f) * decay(std::max(0.0f, t - 0.018f), 0.06f));
        return 0.2f * vel * env * fall(t, 0.3f, 0.05f) * filter.process(noise.next()).band;
    });
}

// Like the other noise percussion, it owns a generator seeded by the caller, so a hit sounds the
// same whatever was played before it.
void rim(Mix& m, double at, float vel, std::uint32_t seed)
{
    Noise noise(seed);
    Osc tone;
    Svf filter(2500, 1.5f);
    m.voice(at, 0.12, -0.15f, [&](float t) {
        const float v = tone.next(1750) * decay(t, 0.012f) + 0.5f * filter.process(noise.next()).band * decay(t, 0.006f);
        return 0.13f * vel * rise(t, 0.0004f) * fall(t, 0.12f, 0.03f) * v;
    });
}

void hat(Mix& m, double at, float vel, std::uint32_t seed, float pan)
{
    Noise noise(seed);
    Svf filter(7500, 0.8f);
    m.voice(at, 0.12, pan, [&](float t) {
        return 0.06f * vel * rise(t, 0.0008f) * decay(t, 0.022f) * fall(t, 0.12f, 0.03f) * filter.process(noise.next()).high;
    });
}

void shaker(Mix& m, double at, float vel, std::uint32_t seed)
{
    Noise noise(seed);
    Svf filter(5200, 1.3f);
    m.voice(at, 0.12, 0.35f, [&](float t) {
        return 0.05f * vel * rise(t, 0.01f) * decay(t, 0.025f) * fall(t, 0.12f, 0.03f) * filter.process(noise.next()).band;
    });
}

// --- Composition. ---

struct MelodyNote {
    // Runs from 0 to 31, as a section has four bars of eight eighths; slot / 8 is therefore the
    // bar.
    int slot;    // eighth notes from the start of the section
    // Only the ocarina uses this; the marimba and glockenspiel ring for their own time.
    int length;  // in eighths
    int midi;
};

// Onsets in a bar of eight eighths.
constexpr std::array<std::array<int, 8>, 6> kRhythms = {{
    {1, 0, 1, 0, 1, 0, 1, 0},
    {1, 0, 1, 1, 0, 1, 1, 0},
    {1, 1, 1, 0, 1, 0, 0, 0},
    {1, 0, 0, 1, 0, 0, 1, 0},
    {1, 0, 1, 0, 1, 1, 1, 0},
    {0, 0, 1, 0, 1, 0, 1, 1},
}};
// No cadence has an onset after the fifth eighth, which leaves space before the next section.
constexpr std::array<std::array<int, 8>, 3> kCadences = {{
    {1, 0, 0, 0, 0, 0, 0, 0},
    {1, 0, 1, 0, 1, 0, 0, 0},
    {1, 0, 0, 0, 1, 0, 0, 0},
}};

// A four-bar phrase: bars 1 and 3 share a rhythm (the motif), bar 2 answers, bar 4 cadences.
// Strong beats take chord tones near the last note; weak ones move by step.
std::vector<MelodyNote> phrase(const Spec& s, const std::array<int, 4>& chords, Noise& rng)
{
    const int motif = rng.pick(static_cast<int>(kRhythms.size()));
    int answer = rng.pick(static_cast<int>(kRhythms.size()));
    // Moves on to the next rhythm, wrapping from 5 to 0, so that bar 2 differs from the motif.
    if (answer == motif) answer = (answer + 1) % static_cast<int>(kRhythms.size());
    const int cadence = rng.pick(static_cast<int>(kCadences.size()));
    std::vector<int> onsets;
    for (int bar = 0; bar < 4; ++bar) {
        const auto& r = bar == 3 ? kCadences[static_cast<std::size_t>(cadence)]
                                 : kRhythms[static_cast<std::size_t>(bar == 1 ? answer : motif)];
        for (int e = 0; e < 8; ++e)
            if (r[static_cast<std::size_t>(e)]) onsets.push_back(bar * 8 + e);
    }
    std::vector<int> pool;
    for (int n = s.leadLow; n <= s.leadHigh; ++n)
        if (inScale(s, n)) pool.push_back(n);
    const int centre = (s.leadLow + s.leadHigh) / 2;
    // The centre is just a reference for the first leap and may lie outside the key: for the range
    // 72 to 88 it is 80, which is not in C major.
    int current = centre;
    std::vector<MelodyNote> out;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const int slot = onsets[i];
        const int degree = chords[static_cast<std::size_t>(slot / 8)];
        const bool strong = slot % 2 == 0;
        std::vector<float> weights(pool.size());
        float total = 0;
        for (std::size_t k = 0; k < pool.size(); ++k) {
            const int n = pool[k];
            const int leap = std::abs(n - current);
            // Closeness to the previous note counts most, with a weaker pull to the centre that
            // keeps the line from drifting to an edge. For the first note of music_1 over C, the
            // previous note is taken as 80: 79 weighs 0.65, 76 and 84 weigh 0.18 each, 72 and 88
            // weigh 0.03 each. So 79 is chosen about 61 % of the time.
            float w = std::exp(-0.35f * static_cast<float>(leap)) * std::exp(-0.08f * static_cast<float>(std::abs(n - centre)));
            if (strong && !inChord(s, n, degree)) w = 0;
            if (!strong && leap > 4) w *= 0.2f;
            // Makes repeated notes less likely without ruling them out.
            if (n == current) w *= 0.35f;
            weights[k] = w;
            total += w;
        }
        // A weighted draw: walk the pool subtracting weights until the drawn amount is used up.
        // The test for a positive weight stops a draw of exactly 0 from landing on an excluded
        // note. If no note is reached, through rounding or a total of 0, the previous note is
        // kept.
        float pick = rng.uniform() * total;
        int chosen = current;
        for (std::size_t k = 0; k < pool.size(); ++k) {
            pick -= weights[k];
            if (pick <= 0 && weights[k] > 0) {
                chosen = pool[k];
                break;
            }
        }
        // The last note lasts to the end of the section, but lengths are capped at six eighths: a
        // lone onset at slot 24 gets 6, not 8.
        const int next = i + 1 < onsets.size() ? onsets[i + 1] : 32;
        out.push_back({slot, std::min(next - slot, 6), chosen});
        current = chosen;
    }
    return out;
}

// Callers give a different `offset` per channel; it shifts all delay lengths, so the two outputs
// of one input differ and sound wide. It must leave each length positive.
std::vector<float> reverbPass(const std::vector<float>& in, int offset)
{
    // A small Schroeder reverb, run over the loop twice so its tail wraps around the seam.
    const int combLengths[4] = {1116 + offset, 1188 + offset, 1277 + offset, 1356 + offset};
    const int allpassLengths[2] = {556 + offset, 441 + offset};
    std::vector<std::vector<float>> combs, allpasses;
    for (int len : combLengths) combs.emplace_back(static_cast<std::size_t>(len), 0.0f);
    for (int len : allpassLengths) allpasses.emplace_back(static_cast<std::size_t>(len), 0.0f);
    std::array<std::size_t, 4> ci{};
    std::array<std::size_t, 2> ai{};
    std::array<float, 4> damp{};
    std::vector<float> out(in.size());
    // Delay lines and filters keep their contents between passes. The second pass overwrites
    // `out`, so the start of the result already contains the tail left by the end of the loop.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < in.size(); ++i) {
            float acc = 0;
            for (std::size_t c = 0; c < 4; ++c) {
                // The cell at the ring index holds the oldest sample and must be read before it is
                // overwritten. The feedback goes through a low-pass, so highs fade faster, and the
                // factor 0.8 keeps the loop decaying.
                float& cell = combs[c][ci[c]];
                damp[c] = cell * 0.7f + damp[c] * 0.3f;
                acc += cell;
                cell = in[i] * 0.25f + damp[c] * 0.8f;
                ci[c] = (ci[c] + 1) % combs[c].size();
            }
            for (std::size_t a = 0; a < 2; ++a) {
                float& cell = allpasses[a][ai[a]];
                // The output needs the old cell value, and the update after it needs the old
                // `acc`, so `acc` is replaced last.
                const float y = cell - acc;
                cell = acc + cell * 0.5f;
                acc = y;
                ai[a] = (ai[a] + 1) % allpasses[a].size();
            }
            out[i] = acc;
        }
    return out;
}

Sound render(const Spec& s)
{
    const int bars = static_cast<int>(s.form.size()) * 4;
    const double spb = 60.0 / s.bpm;
    const double barSeconds = 4 * spb;
    const double eighth = spb / 2;
    const double sixteenth = spb / 4;
    Mix m;
    // Four sections at 112 bpm make 16 bars, or about 34.29 s and 1512000 frames. The buffers must
    // have this size before the first note, because it sets the wrap point.
    const std::size_t frames = samplesFor(bars * barSeconds);
    m.left.assign(frames, 0);
    m.right.assign(frames, 0);
    m.secondsPerBeat = spb;

    Noise rng(s.seed);
    // A separate stream for the breath and mallet noise, so sound texture takes no draws from the
    // composition.
    Noise texture(s.seed * 31 + 7);
    // Each section letter gets one melody, reused wherever the letter repeats.
    std::array<std::vector<MelodyNote>, 3> melodies;
    // The phrases are drawn in the order A, B, C from one generator. Changing the number of draws
    // in one phrase, for instance through its rhythm, changes the phrases after it.
    for (int k = 0; k < 3; ++k) melodies[static_cast<std::size_t>(k)] = phrase(s, s.chords[static_cast<std::size_t>(k)], rng);

    for (int bar = 0; bar < bars; ++bar) {
        const int section = s.form[static_cast<std::size_t>(bar / 4)] - 'A';
        const auto& chords = s.chords[static_cast<std::size_t>(section)];
        const int degree = chords[static_cast<std::size_t>(bar % 4)];
        // After the last bar comes the first chord of the form, since the track loops; this lets
        // the bass lead correctly across the seam.
        const int nextDegree = bar + 1 < bars ? s.chords[static_cast<std::size_t>(s.form[static_cast<std::size_t>((bar + 1) / 4)] - 'A')]
                                                        [static_cast<std::size_t>((bar + 1) % 4)]
                                              : s.chords[static_cast<std::size_t>(s.form[0] - 'A')][0];
        const double t0 = bar * barSeconds;
        const auto chord = voicing(s, degree, 53);
        const float barAccent = bar % 4 == 0 ? 1.0f : 0.92f;

        switch (s.comp) {
        case Comp::OffbeatKeys:
            for (int e = 1; e < 8; e += 2)
                for (std::size_t k = 0; k < 3; ++k)
                    keys(m, t0 + e * eighth, eighth * 0.8, chord[k], 0.9f * barAccent, k == 0 ? -0.35f : k == 1 ? 0.0f : 0.35f,
                         k == 1 ? 3.0f : -2.0f);
            break;
        case Comp::Pad:
            for (std::size_t k = 0; k < 3; ++k) {
                // The release runs 0.4 s past the given length, so each chord overlaps the start
                // of the next bar.
                pad(m, t0, barSeconds - 0.05, chord[k], 1.0f);
                keys(m, t0, spb * 1.5, chord[k], 0.6f, k == 0 ? -0.3f : 0.3f, 0);
                keys(m, t0 + 2 * spb, spb * 1.5, chord[k], 0.5f, k == 0 ? -0.3f : 0.3f, 0);
            }
            break;
        case Comp::Arpeggio: {
            // Indices 0 to 2 are the chord notes as voiced, and 3 is the root an octave higher.
            const int order[8] = {0, 1, 2, 3, 2, 1, 0, 1};
            for (int e = 0; e < 8; ++e) {
                const int idx = order[e];
                const int note = idx == 3 ? chord[0] + 12 : chord[static_cast<std::size_t>(idx)];
                pluck(m, t0 + e * eighth, note, (e % 2 == 0 ? 1.0f : 0.8f) * barAccent, e % 2 == 0 ? -0.4f : 0.4f);
            }
            break;
        }
        }

        // Roots lie in 38 to 49 and the fifth is the first one above the root, so it stays below
        // the next octave.
        const int root = rootIn(s, degree, 38);
        const int fifth = rootIn(s, degree + 4, root);
        switch (s.bass) {
        case Bass::Bounce:
            bassNote(m, t0, spb * 0.9, root, 1.0f);
            bassNote(m, t0 + 1.5 * spb, spb * 0.4, root + 12, 0.7f);
            bassNote(m, t0 + 2 * spb, spb * 0.9, fifth, 0.9f);
            bassNote(m, t0 + 3.5 * spb, spb * 0.4, rootIn(s, nextDegree, 38), 0.75f);  // leads into the next bar
            break;
        case Bass::Walk: {
            const int third = rootIn(s, degree + 2, root);
            const int nextRoot = rootIn(s, nextDegree, 38);
            // Beat four leads into the next root from a semitone below when the bass rises,
            // otherwise from a whole tone above. In music_2, F (41) to D (38) gives 40, which is
            // in the key. D (38) to G (43) gives 42, which is not, so the fifth, 45, is played.
            const int approach = nextRoot > root ? nextRoot - 1 : nextRoot + 2;
            const int line[4] = {root, third, fifth, inScale(s, approach) ? approach : fifth};
            for (int q = 0; q < 4; ++q) bassNote(m, t0 + q * spb, spb * 0.85, line[q], q == 0 ? 1.0f : 0.85f);
            break;
        }
        case Bass::Pulse:
            for (int e = 0; e < 8; ++e)
                bassNote(m, t0 + e * eighth, eighth * 0.7, e == 3 || e == 7 ? root + 12 : root, e % 2 == 0 ? 1.0f : 0.75f);
            break;
        }

        for (int step = 0; step < 16; ++step) {
            const double at = t0 + step * sixteenth;
            // Differs for each step of the track, so repeated hits do not share identical noise;
            // the factors 3 and 5 below separate the snare line from the hat line.
            const auto seed = static_cast<std::uint32_t>(s.seed + bar * 16 + step + 1);
            if (s.kick[step] == 'x') kick(m, at, step == 0 ? 1.0f : 0.85f);
            if (s.snare[step] == 'x') clap(m, at, 1.0f, seed * 3);
            if (s.snare[step] == 'r') rim(m, at, 1.0f, seed * 3);
            // The off-beat eighths are louder than the other hits, which gives the hats their
            // lift.
            if (s.hat[step] == 'x') hat(m, at, step % 4 == 2 ? 1.0f : 0.7f, seed * 5, 0.3f);
            if (s.hat[step] == 's') shaker(m, at, step % 2 == 0 ? 1.0f : 0.6f, seed * 5);
        }
    }

    for (std::size_t i = 0; i < s.form.size(); ++i) {
        const int section = s.form[i] - 'A';
        const double sectionStart = static_cast<double>(i) * 4 * barSeconds;
        // A repeated letter replays the same notes, though instruments using `texture` get fresh
        // noise as that generator runs on.
        for (const MelodyNote& n : melodies[static_cast<std::size_t>(section)]) {
            const double at = sectionStart + n.slot * eighth;
            const float vel = (n.slot % 8 == 0 ? 1.0f : n.slot % 2 == 0 ? 0.9f : 0.78f);
            const float pan = 0.1f;
            switch (s.lead) {
            case Lead::Marimba: marimba(m, at, n.midi, vel, pan, texture); break;
            case Lead::Ocarina: ocarina(m, at, n.length * eighth * 0.95, n.midi, vel, pan, texture); break;
            case Lead::Glock: glock(m, at, n.midi, vel, pan); break;
            }
        }
    }

    // Room, then a gentle soft clip so rare peaks do not set the level of the whole track.
    std::vector<float> send(frames);
    for (std::size_t i = 0; i < frames; ++i) send[i] = 0.5f * (m.left[i] + m.right[i]);
    // One mono send feeds both reverbs, and the offset of 23 samples alone separates left from
    // right.
    const auto wetL = reverbPass(send, 0), wetR = reverbPass(send, 23);
    Sound out;
    out.channels = 2;
    out.loops = true;
    out.samples.resize(frames * 2);
    float peak = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        out.samples[2 * i] = m.left[i] + 0.16f * wetL[i];
        out.samples[2 * i + 1] = m.right[i] + 0.16f * wetR[i];
        // Measured after the reverb is added, since the scaling below must cover the final signal.
        peak = std::max({peak, std::fabs(out.samples[2 * i]), std::fabs(out.samples[2 * i + 1])});
    }
    // A silent mix skips this, as it would divide by zero. Scaling by the peak first puts the
    // loudest sample at tanh(1.4), about 0.89, while one at half the peak comes out at 0.60, so
    // quieter parts gain relative to peaks.
    if (peak > 0)
        for (float& v : out.samples) v = std::tanh(1.4f * v / peak);
    return out;
}
}  // namespace

std::vector<NamedSound> makeMusic()
{
    const Spec specs[] = {
        {"music_1", 112, 0, Lead::Marimba, 72, 88, Comp::OffbeatKeys, Bass::Bounce, "AABA",
         {{{0, 4, 5, 3}, {3, 0, 1, 4}, {0, 0, 0, 0}}},
         "x.......x.x.....", "....x.......x...", "..x...x...x...x.", 1001},
        {"music_2", 96, 5, Lead::Ocarina, 65, 82, Comp::Pad, Bass::Walk, "ABAC",
         {{{0, 5, 1, 4}, {3, 4, 2, 5}, {3, 4, 0, 0}}},
         "x.........x.....", "....r.......r...", "s.ss.ss.s.ss.ss.", 2002},
        {"music_3", 126, 7, Lead::Glock, 67, 84, Comp::Arpeggio, Bass::Pulse, "AABBCA",
         {{{0, 3, 0, 4}, {5, 3, 0, 4}, {1, 4, 0, 3}}},
         "x...x...x...x...", "....x.......x...", "x.x.x.x.x.x.x.x.", 3003},
    };
    // The tracks are independent: render them side by side.
    std::vector<NamedSound> out(std::size(specs));
    // Each worker writes only its own element of `out`, which is sized beforehand and must not be
    // resized while they run. The workers share the sine table; its local static is built by
    // whichever thread arrives first while the others wait.
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < std::size(specs); ++i)
        workers.emplace_back([&out, &specs, i] { out[i] = {specs[i].name, render(specs[i])}; });
    // The workers hold references to the locals `out` and `specs`, so they must all finish before
    // this function returns.
    for (auto& w : workers) w.join();
    return out;
}
}  // namespace synth
