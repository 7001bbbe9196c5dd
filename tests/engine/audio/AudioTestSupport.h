/*
 * Gives the audio tests a folder that lives as long as its object, plus two functions that work in
 * opposite directions: wavBytes lays out 16-bit samples as a WAV image in memory, and readWav
 * parses such a file into floats. tone supplies samples to encode, and writeFile puts the bytes on
 * disk, creating the folders above the file. Failure shows as an empty path from ScratchDir and as
 * nullopt from readWav.
 */
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Helpers shared by the audio tests: a scratch folder and 16-bit PCM WAV files.
namespace audiotest {

// A fresh folder under the system temp dir, removed with the object.
class ScratchDir {
public:
    ScratchDir()
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer. dir is
        // set only on success and otherwise stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "plimzo-audio-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        // An empty dir means nothing was created, so nothing is removed. The error_code overload
        // keeps a filesystem error from throwing out of the destructor.
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    // A copy would remove the same folder a second time, perhaps while the other object still uses
    // it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

inline std::vector<std::uint8_t> wavBytes(const std::vector<std::int16_t>& samples, int rate = 44100, int channels = 1)
{
    std::vector<std::uint8_t> w;
    // Appends the low bytes first, as WAV requires: put(44100, 4) pushes 44 AC 00 00 in hex.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    tag("RIFF");
    // Counts everything after this field: 4 bytes of WAVE, 24 of the fmt chunk and 8 of the data
    // header make 36.
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * channels * 2), 4);
    put(static_cast<std::uint32_t>(channels * 2), 2);
    put(16, 2);
    tag("data");
    put(data, 4);
    for (auto s : samples) put(static_cast<std::uint16_t>(s), 2);
    return w;
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A quiet tone (not silence, so a decoder that drops samples shows).
inline std::vector<std::int16_t> tone(double seconds, int rate = 44100)
{
    // A fraction of a sample is cut off: 0.5 s at 44100 gives 22050 samples.
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>((i % 100) < 50 ? 800 : -800);
    return s;
}

struct Pcm {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<float> samples;  // interleaved, -1..1
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Reads a 16-bit PCM WAV file; nullopt when it is missing or of another kind.
inline std::optional<Pcm> readWav(const std::string& path)
{
    // Opening at the end makes tellg return the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> b(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    auto u32 = [&](std::size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24); };
    auto u16 = [&](std::size_t at) { return static_cast<int>(b[at] | (b[at + 1] << 8)); };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return std::nullopt;
    Pcm pcm;
    // Chunks start after the 12-byte RIFF header, and each needs 8 bytes for its own tag and size.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::size_t size = u32(at + 4);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (u16(at + 8) != 1) return std::nullopt;
            pcm.channels = u16(at + 10);
            pcm.rate = static_cast<int>(u32(at + 12));
            pcm.bits = u16(at + 22);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // bits is still 0 until a fmt chunk has been read, so data that comes before it is
            // refused, as is a size running past the end of the file.
            if (pcm.bits != 16 || at + 8 + size > b.size()) return std::nullopt;
            pcm.samples.resize(size / 2);
            const std::uint8_t* data = b.data() + at + 8;
            for (std::size_t i = 0; i < size / 2; ++i)
                pcm.samples[i] = static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8)) / 32768.0f;
            return pcm;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 14.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}
}  // namespace audiotest
