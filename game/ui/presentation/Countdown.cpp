/*
 * Waits by subtracting unscaled or game time each frame; 0.25 s at 0.1 s frames takes three
 * frames.
 */
#include "game/ui/presentation/Countdown.h"

#include "engine/routine/Time.h"

Routine RealCountdown(float seconds)
{
    for (float t = seconds; t > countdownEpsilon; co_await NextFrame()) t -= Time::unscaledDeltaTime();
}

Routine GameCountdown(float seconds)
{
    for (float t = seconds; t > countdownEpsilon; co_await NextFrame()) t -= Time::deltaTime();
}
