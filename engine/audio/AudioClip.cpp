/*
 * Turns WAV files or raw 16-bit samples into clips in two stages. Loading parses only the header,
 * from at most the first 64 KiB of a file, which is enough for length, rate and channel count;
 * clips made from samples are written out as a WAV image in memory and go through the same parser.
 * Playable data is made later, when a source asks for it while a mixer is open, and is tagged with
 * the mixer generation so that it is rebuilt after a reopen.
 */
#include "engine/audio/AudioClip.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/audio/Audio.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace {
// The pointers are weak, so the cache keeps no clip alive. An expired entry stays in the map until
// the same path is loaded again and overwrites it.
std::unordered_map<std::string, std::weak_ptr<const AudioClip>>& clipCache()
{
    static std::unordered_map<std::string, std::weak_ptr<const AudioClip>> c;
    return c;
}

// The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
// 24 would not fit an int. Bytes 44 AC 00 00 (hex) give 44100.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// "sounds/cut_1.wav" becomes "cut_1". A name whose only dot comes first, such as ".wav", is kept
// whole.
std::string stem(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}
}  // namespace

// The clip owns both handles, so a source has to hold a reference to the clip for as long as it
// plays from them.
AudioClip::~AudioClip()
{
    if (decoded) Mix_FreeChunk(decoded);
    if (stream) Mix_FreeMusic(stream);
}

// Walks the chunks until it meets the sample data and derives the length from that chunk's size,
// without touching the samples. In a plain 44-byte header the format chunk sits at 12, its body at
// 20, the data chunk at 36 and the samples at 44.
bool AudioClip::readHeader(const std::vector<std::uint8_t>& bytes, std::string* error, std::size_t fileSize)
{
    if (fileSize < bytes.size()) fileSize = bytes.size();
    auto fail = [&](const std::string& why) {
        if (error) *error = (assetPath.empty() ? clipName : assetPath) + ": " + why;
        return false;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a WAV file");
    std::uint16_t blockAlign = 0;
    bool haveFormat = false;
    std::size_t at = 12;
    // Eight bytes are needed for a chunk's id and size. The data chunk's head must lie within
    // `bytes`, but its samples need not.
    while (at + 8 <= bytes.size()) {
        const std::uint8_t* head = bytes.data() + at;
        const std::size_t size = le32(head + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > bytes.size()) return fail("damaged format chunk");
            const std::uint16_t formatTag = le16(bytes.data() + body);
            if (formatTag != 1) return fail("only PCM WAV files are supported");
            channelCount = le16(bytes.data() + body + 2);
            sampleRate = static_cast<int>(le32(bytes.data() + body + 4));
            blockAlign = le16(bytes.data() + body + 12);
            // Zero values are refused here because the length calculation divides by both
            // blockAlign and sampleRate.
            haveFormat = channelCount > 0 && sampleRate > 0 && blockAlign > 0;
            if (!haveFormat) return fail("damaged format chunk");
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) return fail("data before the format chunk");
            // A truncated file plays what it has.
            const std::size_t available = std::min(size, fileSize - body);
            // body is at most bytes.size(), which is at most fileSize, so the subtraction above
            // cannot wrap. Partial frames are dropped: 10 bytes with a blockAlign of 4 give 2
            // frames.
            frameCount = static_cast<std::int64_t>(available / blockAlign);
            lengthSeconds = static_cast<float>(static_cast<double>(frameCount) / sampleRate);
            return true;
        }
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return fail("no sample data");
}

// The memory is not copied by the stream, so `bytes` must live through this call. The 1 makes the
// mixer library close the stream, on failure too.
Mix_Chunk* AudioClip::decode(const std::vector<std::uint8_t>& bytes, std::string* error) const
{
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* c = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!c && error) *error = (assetPath.empty() ? clipName : assetPath) + ": cannot decode: " + Mix_GetError();
    return c;
}

// A failed open leaves `stream` null, so the next call tries and logs again, unlike chunk(), which
// remembers its failure.
Mix_Music* AudioClip::music() const
{
    if (!Audio::isOpen() || filePath.empty()) return nullptr;
    if (stream && streamFor == Audio::openGeneration()) return stream;
    if (stream) Mix_FreeMusic(stream);  // opened for a mixer that has since closed
    streamFor = Audio::openGeneration();
    stream = Mix_LoadMUS(filePath.c_str());
    if (!stream) Log::Error(assetPath + ": cannot stream: " + Mix_GetError());
    return stream;
}

Mix_Chunk* AudioClip::chunk() const
{
    if (!Audio::isOpen()) return nullptr;
    if (decoded && decodedFor == Audio::openGeneration()) return decoded;
    if (decodeFailed && decodedFor == Audio::openGeneration()) return nullptr;
    if (decoded) Mix_FreeChunk(decoded);  // made for a mixer that has since closed
    decoded = nullptr;
    // Set before the attempt, so a failure also counts for this mixer opening: it is logged once,
    // then chunk() returns null quietly until the mixer is reopened.
    decodedFor = Audio::openGeneration();
    std::string error;
    if (!memoryWav.empty()) {
        decoded = decode(memoryWav, &error);
    } else if (auto bytes = Files::ReadBytes(filePath, &error)) {
        decoded = decode(*bytes, &error);
    }
    decodeFailed = !decoded;
    if (decodeFailed) Log::Error(error);
    return decoded;
}

// A live cached clip is returned without touching the disk. Failures are not cached, so a later
// call tries the file again.
std::shared_ptr<const AudioClip> AudioClip::Load(const std::string& path, std::string* error)
{
    if (auto it = clipCache().find(path); it != clipCache().end())
        if (auto alive = it->second.lock()) return alive;
    const std::string file = Assets::Path(path);
    // Only the header now: its length is all game logic needs until the clip plays.
    std::vector<std::uint8_t> head(64 * 1024);
    std::size_t fileSize = 0;
    {
        std::error_code ec;
        std::ifstream in;
        // Opening at the end lets tellg give the file's size; the seek below then goes back for
        // the header.
        if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary | std::ios::ate);
        if (!in.is_open() || !in) {
            if (error) *error = path + ": cannot read sound (cannot open " + file + ")";
            return nullptr;
        }
        fileSize = static_cast<std::size_t>(in.tellg());
        in.seekg(0);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(std::min(head.size(), fileSize)));
        // Trims the buffer to what was really read, so the parser does not take the zero filling
        // for chunks.
        head.resize(static_cast<std::size_t>(in.gcount()));
    }
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->clipName = stem(path);
    clip->assetPath = path;
    clip->filePath = file;
    if (!clip->readHeader(head, error, fileSize)) return nullptr;
    // The samples are decoded when the clip first plays: a scene names many sounds, and a
    // player hears only some of them.
    clipCache()[path] = clip;
    return clip;
}

// Four stereo samples at 44100 Hz give 8 data bytes, a RIFF size of 44, 176400 bytes per second, a
// block of 4 bytes and a length of 2 frames. filePath stays empty, so such a clip is never
// streamed, whatever its length.
std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, const std::vector<std::int16_t>& samples,
                                                        int frequency, int channels)
{
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->clipName = std::move(name);
    if (channels < 1) channels = 1;
    if (frequency < 1) frequency = 44100;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    auto& w = clip->memoryWav;
    w.reserve(44 + dataBytes);
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    put32(w, 36 + dataBytes);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(w, 16);
    put16(w, 1);
    put16(w, static_cast<std::uint16_t>(channels));
    put32(w, static_cast<std::uint32_t>(frequency));
    put32(w, static_cast<std::uint32_t>(frequency * channels * 2));
    put16(w, static_cast<std::uint16_t>(channels * 2));
    put16(w, 16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    put32(w, dataBytes);
    for (std::int16_t s : samples) put16(w, static_cast<std::uint16_t>(s));
    clip->readHeader(w, nullptr);
    return clip;
}
