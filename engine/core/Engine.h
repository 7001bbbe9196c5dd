#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

class Behaviour;
class Component;
class GameObject;
class Scene;
class Transform;

// Progress of a scene loading in the background.
struct AsyncOperation {
    float progress = 0;
    bool isDone = false;
    bool allowSceneActivation = true;
};

// The places in a frame where engine systems (physics, UI events, tweens, drawing) run.
enum class FramePhase { Input, FixedStep, Pointer, Tween, Draw, EndOfFrame };
inline constexpr std::size_t kFramePhaseCount = static_cast<std::size_t>(FramePhase::EndOfFrame) + 1;

// Owns the loaded scenes and runs the frame loop. One frame is one call of Tick.
class Engine {
public:
    static Engine& Get();

    // Drops every scene and object, clears systems and resets the clocks (tests start from here).
    void Reset();

    // One frame of `unscaledSeconds` real time: input, fixed steps, pointer, Update, routines,
    // LateUpdate, tweens, draw, end-of-frame destruction and scene loads.
    void Tick(float unscaledSeconds);
    // In headless mode every frame is exactly one fixed step.
    void setFixedStepsPerFrameLocked(bool locked) { lockSteps = locked; }
    void setDrawEnabled(bool enabled) { drawEnabled = enabled; }

    // Systems: called at their phase in the order added. Returns an id for RemoveSystem.
    int AddSystem(FramePhase phase, std::function<void()> fn);
    void RemoveSystem(int id);
    // False once the system was removed, or dropped by Reset (lazily installed systems re-add themselves).
    bool HasSystem(int id) const;

    // Scenes.
    Scene& CreateScene(const std::string& name, int buildIndex = -1);
    Scene* activeScene() const;
    Scene& persistentScene();
    std::vector<Scene*> loadedScenes() const;
    // Scene files by build index; a load happens at the end of the frame.
    void setSceneFiles(std::vector<std::string> files) { sceneFiles = std::move(files); }
    const std::vector<std::string>& sceneFilesList() const { return sceneFiles; }
    void LoadScene(int buildIndex);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    // Raised after a scene has been loaded, with its build index.
    std::function<void(int)> onSceneLoaded;
    // A scene file that could not be read or built (the loader has logged why).
    std::function<void(int)> onSceneLoadFailed;
    void DontDestroyOnLoad(GameObject& object);

    // Destruction.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DestroyImmediate(GameObject* object);
    void DestroyImmediate(Component* component);

    // Behaviour bookkeeping (used by Behaviour).
    void Register(Behaviour* b);
    void Unregister(Behaviour* b);
    // A behaviour that started a routine joins the routine pass.
    void NoteRoutines(Behaviour* b);
    // A behaviour enabled before its first Start.
    void QueueStart(Behaviour* b) { startQueue.push_back(b); }
    void BuryRoutine(Routine r) { buried.push_back(std::move(r)); }
    void ReleaseBuried() { buried.clear(); }
    bool isDeferringActivation() const { return deferActivation > 0; }
    void beginDeferredActivation() { ++deferActivation; }
    void endDeferredActivation() { --deferActivation; }

    void RunPendingStarts();

    template <class T>
    T* FindObjectOfType() const;
    const std::vector<Behaviour*>& behaviours() const { return registry; }

private:
    Engine() = default;
    void runPhase(FramePhase phase);
    void dropRemovedSystems();
    void flushDestroyed();
    void destroyNow(GameObject* object);
    void performSceneLoad(int buildIndex);
    void compactRegistry();

    struct System {
        int id;
        std::function<void()> fn;
        bool removed = false;
    };
    // One list per phase, in the order added. Each system keeps its place in memory, so one may
    // add or remove systems (itself too) while it runs; removed ones go once no phase is running.
    std::array<std::vector<std::unique_ptr<System>>, kFramePhaseCount> systems;
    int runningPhases = 0;
    bool systemsRemoved = false;
    int lastSystemId = 0;
    std::vector<std::unique_ptr<Scene>> scenes;  // [0] is the persistent scene
    std::vector<std::string> sceneFiles;
    std::vector<Behaviour*> registry;
    // Per-hook lists: a behaviour leaves one once it shows it has nothing to do there
    // (the hook is not overridden, or it has no routines), so passes touch only the busy ones.
    struct HookList {
        std::vector<Ref<Behaviour>> items;
    };
    template <class Call>
    void runHookList(HookList& list, Call&& call);
    HookList fixedList, updateList, lateList, routineList;
    std::vector<Ref<Behaviour>> startQueue;
    bool registryHoles = false;
    std::vector<Ref<GameObject>> pendingDestroyObjects;
    std::vector<Ref<Component>> pendingDestroyComponents;
    std::vector<Routine> buried;
    int pendingSceneLoad = -1;
    std::shared_ptr<AsyncOperation> pendingAsync;
    int asyncIndex = -1;
    int deferActivation = 0;
    float fixedAccumulator = 0;
    bool lockSteps = false;
    bool drawEnabled = true;
};

// Free functions an engine user expects.
GameObject* Instantiate(const class Template& tpl, Transform* parent = nullptr);
void Destroy(GameObject* object);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);
void DontDestroyOnLoad(GameObject& object);

namespace detail {
void forEachObject(const std::vector<Scene*>& scenes, const std::function<bool(GameObject&)>& visit);
}

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

template <class T>
T* Engine::FindObjectOfType() const
{
    T* found = nullptr;
    detail::forEachObject(loadedScenes(), [&](GameObject& go) {
        if (go.isDestroying()) return true;
        if (auto* t = go.GetComponent<T>()) {
            found = t;
            return false;
        }
        return true;
    });
    return found;
}

template <class T>
T* FindObjectOfType()
{
    return Engine::Get().FindObjectOfType<T>();
}
