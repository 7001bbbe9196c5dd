#pragma once
#include <functional>

// Hands work from any thread to the frame loop: a posted call runs on the main thread at the next
// drain, in the order posted. Service SDKs deliver their events through it so that no callback
// touches game state off the main thread.
namespace MainThread {
// Safe from any thread.
void Post(std::function<void()> call);
// Runs what is queued (the calls posted while draining wait for the next drain). Main thread only.
void Drain();
// Drops what is queued (between tests).
void Clear();
}  // namespace MainThread
