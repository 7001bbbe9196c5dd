/*
 * Runs coroutines in steps, resuming each one when the wait it last recorded is over. Awaiting
 * something writes a kind, a wake time or a predicate into the coroutine's promise, and Step
 * checks that record before it resumes. An awaited child routine is owned by its parent's promise
 * and is stepped through the parent.
 */
#include "engine/routine/Routine.h"

#include <exception>
#include <string>

#include "engine/platform/Log.h"

void Routine::promise_type::unhandled_exception()
{
    // Exceptions must not cross the frame loop: log and end the routine.
    try {
        // Rethrown only to reach the message by type. Returning normally afterwards sends the
        // coroutine on to its final suspend point.
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by exception: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept
{
    if (this != &o) {
        if (handle) handle.destroy();
        // Emptying the source keeps one owner per coroutine frame, so it is destroyed once.
        handle = o.handle;
        o.handle = {};
    }
    return *this;
}

Routine::~Routine()
{
    if (handle) handle.destroy();
}

void Routine::Begin()
{
    if (handle && !handle.done()) handle.resume();
}

bool Routine::isDue() const
{
    if (!handle || handle.done()) return false;
    const RoutineWait& w = handle.promise().wait;
    // A wait cannot end in the frame it began: one started on frame 10 is due from frame 11 at the
    // earliest, even for zero seconds.
    if (Time::frameCount() <= w.suspendedFrame) return false;
    switch (w.kind) {
    case RoutineWait::Kind::None:
    case RoutineWait::Kind::NextFrame: return true;
    case RoutineWait::Kind::GameTime: return Time::timeAsDouble() >= w.wakeAt;
    case RoutineWait::Kind::RealTime: return Time::unscaledTimeAsDouble() >= w.wakeAt;
    case RoutineWait::Kind::Until: return !w.predicate || w.predicate();
    // Step turns a finished child wait into None before it asks here.
    case RoutineWait::Kind::Child: return false;
    }
    return true;
}

bool Routine::Step()
{
    // True means finished, and an empty routine counts as finished.
    if (!handle || handle.done()) return true;
    auto& p = handle.promise();
    if (p.wait.kind == RoutineWait::Kind::Child) {
        // A parent waits for its child; the child is stepped through it.
        if (p.child && !p.child->done()) {
            p.child->Step();
            if (!p.child->done()) return false;
        }
        p.child.reset();
        p.wait.kind = RoutineWait::Kind::None;
        // The parent resumes in the frame its child ends.
        p.wait.suspendedFrame = Time::frameCount() - 1;
    }
    if (!isDue()) return false;
    p.wait.predicate = nullptr;
    // The step may destroy the owner of this Routine object: use only the local handle after it.
    Handle h = handle;
    h.resume();
    return h.done();
}

namespace {
void suspendWith(Routine::Handle h, RoutineWait::Kind kind, double wakeAt = 0)
{
    auto& w = h.promise().wait;
    w.kind = kind;
    w.wakeAt = wakeAt;
    w.suspendedFrame = Time::frameCount();
    w.predicate = nullptr;
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const noexcept { suspendWith(h, RoutineWait::Kind::NextFrame); }

void Seconds::await_suspend(Routine::Handle h) const noexcept
{
    // At game time 12.0, a wait of 0.5 ends on the first step at 12.5 or later.
    suspendWith(h, RoutineWait::Kind::GameTime, Time::timeAsDouble() + seconds);
}

void RealSeconds::await_suspend(Routine::Handle h) const noexcept
{
    suspendWith(h, RoutineWait::Kind::RealTime, Time::unscaledTimeAsDouble() + seconds);
}

void Until::await_suspend(Routine::Handle h) const
{
    suspendWith(h, RoutineWait::Kind::Until);
    // Set after suspendWith, which clears the predicate.
    h.promise().wait.predicate = predicate;
}

bool RoutineAwaiter::await_ready()
{
    // The child starts at once, within the parent's step. If it finishes without suspending, the
    // parent carries on without a wait.
    child.Begin();
    return child.done();
}

void RoutineAwaiter::await_suspend(Routine::Handle h)
{
    suspendWith(h, RoutineWait::Kind::Child);
    // The promise now owns the child, so destroying the parent's frame destroys the child too.
    h.promise().child = std::make_unique<Routine>(std::move(child));
}
