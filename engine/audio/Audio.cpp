/*
 * Opens the sound device through SDL_mixer, falling back to SDL's dummy driver, and hands out
 * mixer channels by number. The state is shared by all the functions here. Channel reservations
 * are kept apart from the device: they can be made before Open and outlast Close, and the mixer is
 * grown to fit them whenever it is open.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/platform/Log.h"

namespace {
bool opened = false;
// Goes up with each successful Open and is not reset by Close, so a remembered value shows whether
// the device has been reopened since.
std::uint32_t generation = 0;
int bytesPerFrame = 0;
int mixFrequency = 0;
std::string driverName;
// Indexed by channel number; it grows but never shrinks, so numbers already handed out stay valid.
std::vector<bool> channelsInUse;
int allocatedChannels = 0;

// Override priority: a normal hint loses to an SDL_AUDIODRIVER environment variable, and the
// fallback must win over a driver that has just failed.
void useDummyDriver() { SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE); }

// Leaves nothing open when it fails, so Open can call it again with another driver.
bool initSubsystem()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // The dummy device sleeps a buffer's length between mixes, and closing it waits for that
    // sleep to end: a short buffer keeps a headless exit from waiting on it.
    const char* d = SDL_GetCurrentAudioDriver();
    // At 44100 Hz, 128 samples last about 3 ms and 1024 about 23 ms.
    const int samples = d && std::string(d) == "dummy" ? 128 : 1024;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, samples) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void growChannels()
{
    const int wanted = static_cast<int>(channelsInUse.size());
    // Never asks for fewer channels, which would stop the ones cut off. While closed it does
    // nothing; Open calls it again.
    if (!opened || wanted <= allocatedChannels) return;
    allocatedChannels = Mix_AllocateChannels(wanted);
}
}  // namespace

namespace Audio {
bool Open(bool headless)
{
    if (opened) return true;
    if (headless) useDummyDriver();
    if (!initSubsystem()) {
        // Copied at once, as later SDL calls can overwrite the message.
        const std::string why = SDL_GetError();
        if (headless) {
            Log::Error("cannot open the dummy audio driver: " + why);
            return false;
        }
        Log::Warning("no audio device (" + why + "); sound goes to the dummy driver");
        useDummyDriver();
        if (!initSubsystem()) {
            Log::Error(std::string("cannot open the dummy audio driver: ") + SDL_GetError());
            return false;
        }
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    mixFrequency = freq;
    // Uses the format reported by the mixer: 16-bit stereo gives 16 / 8 * 2 = 4 bytes.
    bytesPerFrame = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    const char* d = SDL_GetCurrentAudioDriver();
    driverName = d ? d : "";
    opened = true;
    ++generation;
    // Opening allocates the mixer's default channel count; sources made earlier may need more.
    allocatedChannels = Mix_AllocateChannels(-1);
    growChannels();
    Log::Debug("audio open: " + driverName + ", " + std::to_string(freq) + " Hz, " + std::to_string(channels) +
               " channels");
    return true;
}

void Close()
{
    if (!opened) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    opened = false;
    bytesPerFrame = 0;
    mixFrequency = 0;
    allocatedChannels = 0;
    driverName.clear();
}

void CloseAtExit()
{
    if (!opened) return;
    if (driverName != "dummy") {
        Close();
        return;
    }
    // Closing the dummy device would wait for its sleep, so it is only silenced. It still counts
    // as open afterwards.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
}

bool isOpen() { return opened; }
std::string driver() { return driverName; }
bool followsFrameClock() { return !opened || driverName == "dummy"; }
std::uint32_t openGeneration() { return generation; }
int frameBytes() { return bytesPerFrame; }
int frequency() { return mixFrequency; }

int AcquireChannel()
{
    auto it = std::find(channelsInUse.begin(), channelsInUse.end(), false);
    // The number is taken before push_back, which can invalidate the iterator. The lowest free
    // channel wins: with 0 and 2 in use it is 1.
    int channel = static_cast<int>(it - channelsInUse.begin());
    if (it == channelsInUse.end()) channelsInUse.push_back(true);
    else *it = true;
    growChannels();
    return channel;
}

void ReleaseChannel(int channel)
{
    // A negative number must not get through: Mix_HaltChannel(-1) stops every channel.
    if (channel < 0 || channel >= static_cast<int>(channelsInUse.size())) return;
    if (opened && channel < allocatedChannels) Mix_HaltChannel(channel);
    channelsInUse[static_cast<std::size_t>(channel)] = false;
}
}  // namespace Audio

void RegisterAudioComponents() { ComponentRegistry::Add<AudioSource>("AudioSource"); }
