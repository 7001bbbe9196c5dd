#include "engine/core/Component.h"

#include "engine/core/Engine.h"

Behaviour::~Behaviour()
{
    Engine::Get().Unregister(this);
    // A routine that is running right now (it destroyed its own behaviour) must finish its step
    // before its frame goes away.
    for (auto& r : routines)
        if (steppingDepth > 0) Engine::Get().BuryRoutine(std::move(r.routine));
}

void Behaviour::setEnabled(bool value)
{
    if (enabledFlag == value) return;
    enabledFlag = value;
    refreshActivation();
}

void Behaviour::refreshActivation()
{
    if (Engine::Get().isDeferringActivation()) return;  // a template is being built
    const bool objectActive = gameObject().activeInHierarchy() && !destroyed;
    if (objectActive && !awoken) {
        awoken = true;
        Engine::Get().Register(this);
        Awake();
        if (destroyed) return;
    }
    const bool wantEnabled = enabledFlag && gameObject().activeInHierarchy() && !destroyed;
    if (wantEnabled && !onEnableCalled) {
        onEnableCalled = true;
        if (!started) Engine::Get().QueueStart(this);
        OnEnable();
    } else if (!wantEnabled && onEnableCalled) {
        onEnableCalled = false;
        OnDisable();
    }
    // Deactivating the object ends its routines; disabling the behaviour alone does not.
    if (!gameObject().activeInHierarchy()) StopAllRoutines();
}

void Behaviour::runStartIfNeeded()
{
    if (started || !onEnableCalled) return;
    started = true;
    Start();
}

std::uint64_t Behaviour::StartRoutine(Routine routine)
{
    if (!routine.valid() || !gameObject().activeInHierarchy() || destroyed) return 0;
    const std::uint64_t id = ++lastRoutineId;
    const Ref<Behaviour> self(this);
    ++steppingDepth;
    routine.Begin();
    if (!self) return 0;  // the first step destroyed this behaviour
    --steppingDepth;
    if (routine.done() || destroyed) return 0;
    routines.push_back({id, std::move(routine)});
    Engine::Get().NoteRoutines(this);
    return id;
}

void Behaviour::StopRoutine(std::uint64_t id)
{
    for (std::size_t i = 0; i < routines.size(); ++i) {
        if (routines[i].id != id) continue;
        if (steppingDepth > 0) {
            routines[i].stopped = true;  // removed once the running step returns
        } else {
            routines.erase(routines.begin() + static_cast<long>(i));
        }
        return;
    }
}

void Behaviour::StopAllRoutines()
{
    if (steppingDepth > 0) {
        for (auto& r : routines) r.stopped = true;
        return;
    }
    routines.clear();
}

bool Behaviour::isRoutineRunning(std::uint64_t id) const
{
    for (auto& r : routines)
        if (r.id == id && !r.stopped) return true;
    return false;
}

namespace {
Routine invokeLater(std::function<void()> fn, float delaySeconds)
{
    co_await Seconds{delaySeconds};
    fn();
}
}  // namespace

std::uint64_t Behaviour::Invoke(std::function<void()> fn, float delaySeconds)
{
    return StartRoutine(invokeLater(std::move(fn), delaySeconds));
}

void Behaviour::stepRoutines()
{
    // Index loop: a step may start new routines on this behaviour (they wait for the next frame).
    const std::size_t count = routines.size();
    const Ref<Behaviour> self(this);
    for (std::size_t i = 0; i < count && i < routines.size(); ++i) {
        if (routines[i].stopped) continue;
        ++steppingDepth;
        bool finished = routines[i].routine.Step();
        if (!self) {
            Engine::Get().ReleaseBuried();
            return;  // the step destroyed this behaviour
        }
        --steppingDepth;
        if (finished) routines[i].stopped = true;
    }
    if (steppingDepth == 0) {
        std::erase_if(routines, [](const RunningRoutine& r) { return r.stopped; });
    }
}

void Behaviour::runDestroyHooks()
{
    if (destroyed) return;
    if (onEnableCalled) {
        onEnableCalled = false;
        OnDisable();
    }
    destroyed = true;
    StopAllRoutines();
    if (awoken) OnDestroy();
}
