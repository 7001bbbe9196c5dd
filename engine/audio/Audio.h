#pragma once
#include <cstdint>
#include <string>

// The audio device and the mixer behind every AudioSource. Without an open mixer the sources
// still keep their playing state on the frame clock, so game logic does not depend on a device.
namespace Audio {
// Opens the mixer at 44.1 kHz stereo. With `headless`, or when the default driver cannot open a
// device, the "dummy" driver is used, so the same mixer code runs with no sound card.
// True when a mixer is open afterwards.
bool Open(bool headless = false);
// Halts every channel and closes the mixer and the audio subsystem.
void Close();
// At exit: halts every channel and closes a real device. The dummy device is left to end with
// the process, since closing it only waits out its thread's sleep and drain, several
// milliseconds of a headless run.
void CloseAtExit();
[[nodiscard]] bool isOpen();
// The SDL audio driver in use, or "" when closed.
[[nodiscard]] std::string driver();
// Whether playback ends are judged on the frame clock instead of the device: true with no mixer
// and with the dummy driver, whose device runs on the wall clock, not the harness's virtual one.
[[nodiscard]] bool followsFrameClock();

// Engine side (used by AudioSource and AudioClip).
// Counts mixer openings, so decoded data made for an earlier mixer is recognised as stale.
[[nodiscard]] std::uint32_t openGeneration();
// Bytes per sample frame of the open mixer (0 when closed).
[[nodiscard]] int frameBytes();
[[nodiscard]] int frequency();
// A mixer channel for one source, for its whole life; the mixer grows to hold it.
[[nodiscard]] int AcquireChannel();
void ReleaseChannel(int channel);
}  // namespace Audio

// Adds the audio components to the component registry.
void RegisterAudioComponents();
