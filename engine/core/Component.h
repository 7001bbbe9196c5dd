#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

class Fields;
struct Collision2D;
class Collider2D;

// A part of a scene object. The engine creates it, fills its editor-set fields and calls its hooks.
class Component : public Object {
public:
    GameObject& gameObject() const { return *owner; }
    bool attached() const { return owner != nullptr; }  // false until its object takes it
    Transform& transform() const { return owner->transform(); }
    template <class T>
    T* GetComponent() const
    {
        return owner->GetComponent<T>();
    }
    // Lists the fields a template may set, by name.
    virtual void Serialize(Fields&) {}
    // This as a Behaviour, or null; without a cast, as contacts ask it of every component they reach.
    class Behaviour* asBehaviour();

private:
    friend class GameObject;
    friend class Behaviour;
    GameObject* owner = nullptr;
    bool behaviour = false;
};

// A component with an enabled switch, the life hooks and its own routines.
// The engine calls hooks through the non-virtual wrappers below, which keep the bookkeeping,
// so an override never has to call its base.
class Behaviour : public Component {
public:
    Behaviour() { behaviour = true; }
    ~Behaviour() override;

    bool enabled() const { return enabledFlag; }
    void setEnabled(bool value);
    bool isActiveAndEnabled() const { return onEnableCalled; }

    // Starts a routine owned by this behaviour; its first step runs inside the call.
    // Returns an id for StopRoutine, or 0 when the routine ended in its first step.
    std::uint64_t StartRoutine(Routine routine);
    void StopRoutine(std::uint64_t id);
    void StopAllRoutines();
    bool isRoutineRunning(std::uint64_t id) const;
    // Calls `fn` after `delaySeconds` of game time, unless the behaviour's routines are stopped first.
    std::uint64_t Invoke(std::function<void()> fn, float delaySeconds);

    // Hooks, in the order the engine calls them over an object's life.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions only note that they are not overridden, so the frame loop can skip them.
    virtual void FixedUpdate() { noHooks |= NoFixedUpdate; }
    virtual void Update() { noHooks |= NoUpdate; }
    virtual void LateUpdate() { noHooks |= NoLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionStay2D(const Collision2D&) { noHooks |= NoCollisionStay; }
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}
    virtual void OnMouseDown() {}

    // Engine side.
    void refreshActivation();
    void runStartIfNeeded();
    void stepRoutines();
    void runDestroyHooks();
    bool hasStarted() const { return started; }
    enum : std::uint8_t { NoFixedUpdate = 1, NoUpdate = 2, NoLateUpdate = 4, NoCollisionStay = 8 };
    bool lacks(std::uint8_t hook) const { return (noHooks & hook) != 0; }
    bool hasRoutines() const { return !routines.empty(); }
    std::size_t registryIndex = SIZE_MAX;
    bool inRoutineList = false;

private:
    struct RunningRoutine {
        std::uint64_t id;
        Routine routine;
        bool stopped = false;
    };
    std::vector<RunningRoutine> routines;
    std::uint64_t lastRoutineId = 0;
    int steppingDepth = 0;
    bool enabledFlag = true;
    bool awoken = false;
    bool started = false;
    bool onEnableCalled = false;
    bool destroyed = false;
    std::uint8_t noHooks = 0;
};

inline Behaviour* Component::asBehaviour() { return behaviour ? static_cast<Behaviour*>(this) : nullptr; }
