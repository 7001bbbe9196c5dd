#pragma once
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Math.h"

// A short straight stroke (world points) across the uncut rope of that object name that crosses
// no other rope, tried from the rope's middle segment outward; used by the test harness.
std::optional<std::pair<Vec2, Vec2>> StrokeAcrossRope(const std::string& ropeName);
