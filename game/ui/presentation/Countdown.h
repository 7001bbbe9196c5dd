#pragma once
#include "engine/routine/Routine.h"

// A countdown is over once less than this is left: sums of float frame times miss zero by a hair.
constexpr float countdownEpsilon = 1e-5f;

// Waits that subtract the frame time and then wait a frame, ending once nothing is left; the first
// subtraction happens in the frame the wait begins. Zero or less ends at once.
Routine RealCountdown(float seconds);
Routine GameCountdown(float seconds);
