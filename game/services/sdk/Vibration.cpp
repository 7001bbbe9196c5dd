/*
 * Turns a vibration request into a log line and an event, and owns the one vibrator that Active
 * hands out.
 */
#include "game/services/sdk/Vibration.h"

#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"

namespace {
std::unique_ptr<IVibration>& active()
{
    static std::unique_ptr<IVibration> impl = std::make_unique<DesktopVibration>();
    return impl;
}
}  // namespace

void DesktopVibration::Vibrate(int milliseconds)
{
    Log::Debug("vibrate " + std::to_string(milliseconds) + " ms");
    EventLog::Emit("vibrate", {{"ms", milliseconds}});
}

namespace Vibration {
IVibration& Active() { return *active(); }

void SetActive(std::unique_ptr<IVibration> implementation)
{
    // The previous vibrator is destroyed here, so references from Active must not be kept across
    // this call.
    active() = implementation ? std::move(implementation) : std::make_unique<DesktopVibration>();
}
}  // namespace Vibration
