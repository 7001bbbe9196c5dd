/*
 * Conditions a clip in memory, then serialises it as a WAV file. finish edits the interleaved
 * samples in place: it filters first, then fades, and measures the peak last, because both earlier
 * steps change it. writeWav leaves the samples unchanged and clamps them to the range -1 to 1, so
 * finish has to run first for the level to be right. The two share no state beyond the Sound
 * passed in.
 */
#include "tools/synth/Output.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace synth {
namespace {
// Emits the lowest byte first, as RIFF requires, whatever the host's byte order: 0x01020304 goes
// out as 04 03 02 01.
void put32(std::ofstream& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::ofstream& out, std::uint16_t v)
{
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
}
}  // namespace

// Needs a nonzero channel count, since it divides by it.
void finish(Sound& sound)
{
    auto& s = sound.samples;
    const std::size_t ch = static_cast<std::size_t>(sound.channels);
    const std::size_t frames = s.size() / ch;
    if (frames == 0) return;
    // One-pole high-pass at ~15 Hz removes DC. A one-shot starts it from silence, which keeps its
    // first sample at zero; a loop runs it round twice and keeps the second, periodic pass.
    const float r = 1.0f - 2.0f * static_cast<float>(kPi) * 15.0f / kRate;
    for (std::size_t c = 0; c < ch; ++c) {
        // Filter state belongs to one channel but carries over between passes, so a loop's second
        // pass starts from the state its own end left behind.
        float prevIn = 0, prevOut = 0;
        const int passes = sound.loops ? 2 : 1;
        std::vector<float> filtered(frames);
        for (int pass = 0; pass < passes; ++pass)
            for (std::size_t f = 0; f < frames; ++f) {
                const float x = s[f * ch + c];
                // On a constant input x - prevIn is zero, so the output just decays by r each
                // frame.
                const float y = x - prevIn + r * prevOut;
                prevIn = x;
                prevOut = y;
                filtered[f] = y;
            }
        for (std::size_t f = 0; f < frames; ++f) s[f * ch + c] = filtered[f];
    }
    if (!sound.loops) {
        // Capping each fade at a quarter of the clip keeps the two from overlapping; under four
        // frames both lengths are zero and no fade runs.
        const std::size_t in = std::min(frames / 4, samplesFor(0.0015));
        const std::size_t out = std::min(frames / 4, samplesFor(0.008));
        for (std::size_t f = 0; f < frames; ++f) {
            float g = 1;
            if (f < in) g = rise(static_cast<float>(f), static_cast<float>(in));
            if (f + out >= frames) g = std::min(g, rise(static_cast<float>(frames - 1 - f), static_cast<float>(out)));
            for (std::size_t c = 0; c < ch; ++c) s[f * ch + c] *= g;
        }
    }
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    if (peak > 0) {
        // One gain for all channels keeps their balance; a peak of 0.5 gives about 1.416. Silence
        // skips the division.
        const float gain = kPeak / peak;
        for (float& v : s) v *= gain;
    }
}

bool writeWav(const std::string& path, const Sound& sound, std::string* error)
{
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            if (error) *error = "cannot write " + temp;
            return false;
        }
        const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
        const auto ch = static_cast<std::uint16_t>(sound.channels);
        out.write("RIFF", 4);
        // The RIFF size excludes its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
        // the data header make 36.
        put32(out, 36 + dataBytes);
        out.write("WAVEfmt ", 8);
        put32(out, 16);
        put16(out, 1);
        put16(out, ch);
        put32(out, kRate);
        put32(out, kRate * ch * 2u);
        put16(out, static_cast<std::uint16_t>(ch * 2));
        put16(out, 16);
        out.write("data", 4);
        put32(out, dataBytes);
        std::vector<char> pcm(sound.samples.size() * 2);
        for (std::size_t i = 0; i < sound.samples.size(); ++i) {
            // Going unsigned makes the shift below yield the plain high byte: -1.0 becomes -32767,
            // or 0x8001, stored as 01 80.
            const auto q = static_cast<std::uint16_t>(
                static_cast<std::int16_t>(std::lround(std::clamp(sound.samples[i], -1.0f, 1.0f) * 32767.0f)));
            pcm[2 * i] = static_cast<char>(q & 0xff);
            pcm[2 * i + 1] = static_cast<char>(q >> 8);
        }
        out.write(pcm.data(), static_cast<std::streamsize>(pcm.size()));
        // Flushing here exposes a failed buffered write before the rename can replace the target.
        if (!out.flush()) {
            if (error) *error = "cannot write " + temp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        if (error) *error = "cannot rename " + temp + ": " + ec.message();
        return false;
    }
    return true;
}
}  // namespace synth
