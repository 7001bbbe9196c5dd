#pragma once
#include <string>
#include <vector>

#include "tools/synth/Dsp.h"

// The game's sound effects, each built from a few synthesised layers. Variant numbers start at 1.
namespace synth {
struct NamedSound {
    std::string name;
    Sound sound;
};
// Every effect clip, not yet finished (normalised).
std::vector<NamedSound> makeEffects();
}  // namespace synth
