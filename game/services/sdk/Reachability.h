#pragma once

// Whether the internet can be reached. The desktop is online unless told otherwise (`--offline`).
namespace Reachability {
[[nodiscard]] bool IsReachable();
void SetForcedOffline(bool offline);
}  // namespace Reachability
