#pragma once
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

// A short straight stroke (world points) across the uncut rope of that object name that crosses
// no other rope, tried from the rope's middle segment outward; used by the test harness.
std::optional<std::pair<Vec2, Vec2>> StrokeAcrossRope(const std::string& ropeName);

// Cuts every uncut rope of the level being played in one frame, each at its middle segment, as a
// player's strokes would; none while the level is not yet playing or still under the fade.
// Returns how many ropes it cut.
int CutEveryRope();

// Every body of the level being played that a rope can hold: name, position, speed, spin.
nlohmann::json LevelBodies();
