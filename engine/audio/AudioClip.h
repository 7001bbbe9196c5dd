#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

// An immutable sound asset: its name (the file stem), its length and, while a mixer is open,
// its samples decoded for that mixer. Without a mixer it still knows its length, so game logic
// (how long an effect plays) works the same with and without a device.
class AudioClip {
public:
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Loads a WAV asset ("sounds/cut_1.wav"), found through Assets::Path. Loads of one path share
    // one clip while it is alive. Null, with `error` naming the file, when it is missing or broken.
    [[nodiscard]] static std::shared_ptr<const AudioClip> Load(const std::string& assetPath, std::string* error = nullptr);
    // A clip made from 16-bit samples (interleaved when `channels` is 2), e.g. for tests.
    [[nodiscard]] static std::shared_ptr<const AudioClip> FromSamples(std::string name, const std::vector<std::int16_t>& samples,
                                                                      int frequency = 44100, int channels = 1);

    const std::string& name() const { return clipName; }
    const std::string& path() const { return assetPath; }
    float length() const { return lengthSeconds; }
    int frequency() const { return sampleRate; }
    int channels() const { return channelCount; }
    std::int64_t samples() const { return frameCount; }

    // Long clips from files (music) are streamed from their file while they play instead of
    // being decoded whole; loading one reads only its header.
    static constexpr float streamedFromSeconds = 20;
    bool streamed() const { return !filePath.empty() && lengthSeconds >= streamedFromSeconds; }

    // Engine side: the samples in the open mixer's format, decoded on first use after the mixer
    // opened (and again after it reopened), not at load. Null without a mixer or when decoding
    // fails (logged, naming the file).
    Mix_Chunk* chunk() const;
    // Engine side, streamed clips: the mixer's music stream of the file, opened on first use.
    Mix_Music* music() const;

private:
    AudioClip() = default;
    // `fileSize` is the whole file's size when `bytes` holds only its beginning.
    bool readHeader(const std::vector<std::uint8_t>& bytes, std::string* error, std::size_t fileSize = 0);
    Mix_Chunk* decode(const std::vector<std::uint8_t>& bytes, std::string* error) const;

    std::string clipName;
    std::string assetPath;
    std::string filePath;                 // re-read when decoding lazily
    std::vector<std::uint8_t> memoryWav;  // clips made from samples keep their bytes
    float lengthSeconds = 0;
    int sampleRate = 0;
    int channelCount = 0;
    std::int64_t frameCount = 0;
    // Decoding cache; the clip's content never changes.
    mutable Mix_Chunk* decoded = nullptr;
    mutable std::uint32_t decodedFor = 0;
    mutable bool decodeFailed = false;
    mutable Mix_Music* stream = nullptr;
    mutable std::uint32_t streamFor = 0;
};

template <>
struct AssetLoader<AudioClip> {
    static std::shared_ptr<const AudioClip> Load(const std::string& path, std::string* error)
    {
        return AudioClip::Load(path, error);
    }
};

using AudioClipRef = std::shared_ptr<const AudioClip>;
