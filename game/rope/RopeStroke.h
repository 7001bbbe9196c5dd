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

// Why the named rope can no longer be cut: "ended" once the level is won or lost, "gone" when the
// level is up and has no uncut rope of that name (cut, or let go by a body that landed); empty while
// it may still be cut (it is there, or the level is still fading in).
std::string RopeGone(const std::string& ropeName);

// What is left for the player to do in the level being played: uncut ropes and balloons to tap.
nlohmann::json LevelLeftToDo();

// Every body of the level being played that a rope can hold: name, position, speed, spin.
nlohmann::json LevelBodies();

// The level being played as a stroke sees it: every uncut rope's segment boxes (world corners), the world
// rectangle the screen shows, and the stretches of each screen edge where a press lands on the UI
// (world intervals along that edge), so a harness can aim long strokes across the whole screen.
nlohmann::json LevelRopes();
