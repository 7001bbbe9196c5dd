/*
 * Answers from one process-wide flag that starts out online, without probing a network.
 */
#include "game/services/sdk/Reachability.h"

namespace {
bool forcedOffline = false;
}

namespace Reachability {
bool IsReachable() { return !forcedOffline; }
void SetForcedOffline(bool offline) { forcedOffline = offline; }
}  // namespace Reachability
