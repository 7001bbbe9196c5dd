/*
 * Keeps one mutex-guarded list of calls that threads append to and Drain empties by swapping it
 * out. The calls then run with the lock released, so they may post more without deadlocking.
 */
#include "game/services/sdk/MainThread.h"

#include <mutex>
#include <vector>

namespace {
std::mutex& queueLock()
{
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& queue()
{
    static std::vector<std::function<void()>> q;
    return q;
}
}  // namespace

namespace MainThread {
void Post(std::function<void()> call)
{
    if (!call) return;
    std::lock_guard<std::mutex> hold(queueLock());
    queue().push_back(std::move(call));
}

void Drain()
{
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> hold(queueLock());
        due.swap(queue());
    }
    for (auto& call : due) call();
}

void Clear()
{
    std::lock_guard<std::mutex> hold(queueLock());
    queue().clear();
}
}  // namespace MainThread
