#pragma once
#include <vector>

#include "tools/synth/Effects.h"

// The background music: light, cheerful loops (chords, a melody, bass and soft percussion),
// each in its own key and tempo. Every note is rendered around the loop point, so the end of a
// track flows into its start without a seam.
namespace synth {
std::vector<NamedSound> makeMusic();
}
