/*
 * Runs a panel's countdown as a coroutine on unscaled time, so a paused or slowed game clock does
 * not delay it.
 */
#include "game/services/PreInterUI.h"

#include "engine/core/Fields.h"

namespace QUOX {

void PreInterUI::Serialize(Fields& f) { f("duration", duration); }

void PreInterUI::Show(std::function<void()> callback)
{
    gameObject().SetActive(true);
    // Showing again drops the countdown in progress, and with it a callback that has not run yet.
    StopAllRoutines();
    StartRoutine(countdown(std::move(callback)));
}

Routine PreInterUI::countdown(std::function<void()> callback)
{
    float remaining = duration;
    while (remaining > 0) {
        co_await NextFrame();
        remaining -= Time::unscaledDeltaTime();
    }
    if (callback) callback();
    remaining = 1 - Time::unscaledDeltaTime();
    while (remaining > 0) {
        co_await NextFrame();
        remaining -= Time::unscaledDeltaTime();
    }
    Disable();
}

void PreInterUI::Disable() { gameObject().SetActive(false); }

}  // namespace QUOX
