#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace {
// The clips the build synthesised, checked by numbers since nobody can listen here: every clip the
// settings name (and the button click) exists, is normalised below full scale, carries no DC, and
// has no click where it starts, ends or loops.
class SynthSoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Assets::SetRoot(PLIMZO_SOURCE_DIR "/assets");
        Assets::SetGeneratedRoot((std::filesystem::path(PLIMZO_BINARY).parent_path() / "generated").string());
    }
};

float decibels(float amplitude) { return 20 * std::log10(std::max(amplitude, 1e-9f)); }

// The largest sample-to-sample step of one channel over [from, to) of the frames.
float largestStep(const audiotest::Pcm& pcm, std::size_t channel, std::size_t from, std::size_t to)
{
    float step = 0;
    const auto ch = static_cast<std::size_t>(pcm.channels);
    for (std::size_t f = from + 1; f < to; ++f)
        step = std::max(step, std::fabs(pcm.samples[f * ch + channel] - pcm.samples[(f - 1) * ch + channel]));
    return step;
}

TEST_F(SynthSoundsTest, everyClipIsCleanNormalisedAndWhereItShouldBe)
{
    struct Clip {
        std::string path;
        bool loops;
        bool isMusic;
    };
    // The clip paths straight from the settings file (loading the clips is another test's job).
    std::ifstream file(Assets::Path("settings/game_setting.json"));
    const auto doc = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(doc.is_object());
    std::vector<Clip> clips{{"sounds/click.wav", false, false}};
    const auto isSound = [](const nlohmann::json& v) { return v.is_string() && v.get<std::string>().rfind("sounds/", 0) == 0; };
    for (const auto& [key, value] : doc.items()) {
        const bool loops = key == "walks" || key == "musics";
        if (isSound(value)) clips.push_back({value.get<std::string>(), loops, false});
        if (value.is_array())
            for (const auto& v : value)
                if (isSound(v)) clips.push_back({v.get<std::string>(), loops, key == "musics"});
    }
    ASSERT_TRUE(doc.contains("musics") && doc.contains("walks"));

    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.path);
        const auto pcm = audiotest::readWav(Assets::Path(clip.path));
        ASSERT_TRUE(pcm) << "missing or not 16-bit PCM: " << Assets::Path(clip.path);
        EXPECT_EQ(pcm->rate, 44100);
        EXPECT_EQ(pcm->channels, clip.isMusic ? 2 : 1);
        const std::size_t frames = pcm->frames();
        const auto ch = static_cast<std::size_t>(pcm->channels);
        const double seconds = static_cast<double>(frames) / pcm->rate;
        if (clip.isMusic) {
            EXPECT_GE(seconds, 30.0);
            EXPECT_LE(seconds, 60.0);
        } else {
            EXPECT_GE(seconds, 0.03);
            EXPECT_LE(seconds, 3.0);
        }

        float peak = 0;
        double squares = 0;
        for (float v : pcm->samples) {
            peak = std::max(peak, std::fabs(v));
            squares += static_cast<double>(v) * v;
        }
        EXPECT_GT(decibels(peak), -4.0f) << "normalised to about -3 dBFS";
        EXPECT_LT(decibels(peak), -2.5f) << "headroom below full scale";
        EXPECT_GT(decibels(static_cast<float>(std::sqrt(squares / static_cast<double>(pcm->samples.size())))), -30.0f);

        for (std::size_t c = 0; c < ch; ++c) {
            SCOPED_TRACE(c);
            double sum = 0;
            for (std::size_t f = 0; f < frames; ++f) sum += pcm->samples[f * ch + c];
            EXPECT_LT(std::fabs(sum / static_cast<double>(frames)), 0.002) << "DC offset";
            const float first = pcm->samples[c], last = pcm->samples[(frames - 1) * ch + c];
            if (clip.loops) {
                // The seam is no steeper than the waveform on either side of it (the two samples
                // that meet there left out, so a spike on either cannot excuse itself).
                const float around = std::max(largestStep(*pcm, c, 1, 65), largestStep(*pcm, c, frames - 65, frames - 1));
                EXPECT_LE(std::fabs(first - last), 1.5f * around + 0.002f) << "click at the loop point";
            } else {
                EXPECT_LT(std::fabs(first), 0.002f) << "click at the start";
                EXPECT_LT(std::fabs(last), 0.002f) << "click at the end";
                // A sound that is due is heard at once: within its first 30 ms.
                float early = 0;
                for (std::size_t f = 0; f < std::min<std::size_t>(frames, 1323); ++f) early = std::max(early, std::fabs(pcm->samples[f * ch + c]));
                EXPECT_GT(decibels(early), -30.0f) << "late start";
            }
        }
        if (clip.isMusic) {
            // No stretch of half a second falls silent.
            const std::size_t window = 22050;
            for (std::size_t start = 0; start + window <= frames; start += window) {
                double sq = 0;
                for (std::size_t i = start * ch; i < (start + window) * ch; ++i) sq += static_cast<double>(pcm->samples[i]) * pcm->samples[i];
                EXPECT_GT(decibels(static_cast<float>(std::sqrt(sq / static_cast<double>(window * ch)))), -40.0f) << "silent at " << start;
            }
        }
    }
}
}  // namespace
