#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/routine/Time.h"

class Routine;

// What a suspended routine waits for. Every wait lasts at least until the next frame.
struct RoutineWait {
    enum class Kind { None, NextFrame, GameTime, RealTime, Until, Child };
    Kind kind = Kind::None;
    double wakeAt = 0;
    std::int64_t suspendedFrame = 0;
    std::function<bool()> predicate;
};

// A cooperative routine: a coroutine that resumes once a frame at most, owned by one runner.
// Move-only; destroying it destroys the coroutine frame, so RAII locals still clean up.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::unique_ptr<Routine> child;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();

    bool valid() const { return bool(handle); }
    bool done() const { return !handle || handle.done(); }
    // Resumes the routine if what it waits for has come; true when it has finished.
    bool Step();
    // Runs the first step (used by runners when the routine starts).
    void Begin();
    // Gives up ownership of the coroutine frame without destroying it.
    Handle release()
    {
        Handle h = handle;
        handle = {};
        return h;
    }

    bool isDue() const;

private:
    Handle handle;
};

// Suspends until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Suspends for a span of game (scaled) time.
struct Seconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Suspends for a span of real (unscaled) time.
struct RealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Suspends until the predicate holds, checked once a frame from the next frame on.
// Bind it to a named local before awaiting it (a temporary inside co_await trips g++ 12).
struct Until {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// `co_await` on a Routine runs it as a child: its first step runs at once, and the parent
// resumes in the frame the child finishes.
struct RoutineAwaiter {
    Routine child;
    bool await_ready();
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
inline RoutineAwaiter operator co_await(Routine&& r) { return RoutineAwaiter{std::move(r)}; }
