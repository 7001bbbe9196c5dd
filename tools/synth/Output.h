#pragma once
#include <string>

#include "tools/synth/Dsp.h"

// The last steps every clip goes through before it is written: DC removal, peak normalisation
// to -3 dBFS and, for one-shots, short fades so the first and last samples are silent.
namespace synth {
constexpr float kPeak = 0.7079f;  // -3 dBFS

void finish(Sound& sound);
// 16-bit PCM WAV, written beside the target and renamed over it.
bool writeWav(const std::string& path, const Sound& sound, std::string* error);
}  // namespace synth
