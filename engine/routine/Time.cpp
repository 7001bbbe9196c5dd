/*
 * Advances the shared frame clocks by one real frame length, or puts them back to zero.
 */
#include "engine/routine/Time.h"

void Time::BeginFrame(float unscaledSeconds)
{
    ++frames;
    unscaledDelta = unscaledSeconds;
    delta = unscaledSeconds * scale;
    realTime += unscaledSeconds;
    gameTime += delta;
}

void Time::Reset()
{
    gameTime = realTime = 0;
    delta = unscaledDelta = 0;
    scale = 1;
    frames = 0;
}
