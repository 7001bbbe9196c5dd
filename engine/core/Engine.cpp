/*
 * Runs the game frame by frame and decides when scenes, objects and behaviours are created,
 * stepped and freed. Tick alternates engine systems with passes over the behaviour hook lists.
 * Destroy and scene load requests made along the way are queued and carried out after those
 * passes. Lists that may change while being walked are edited in two steps: an entry is first
 * marked or nulled, then erased once the pass is over. The state lives in one Engine object, to
 * which the free functions at the end forward.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/platform/Log.h"
#include "engine/routine/Time.h"

// The loop is explicit because a vector's own destructor promises no order for its elements.
Scene::~Scene()
{
    // Roots go last-first so later objects, which may refer to earlier ones, die first.
    while (!rootObjects.empty()) rootObjects.pop_back();
}

// Takes ownership. The returned pointer stays good when the vector grows, since it points at the
// object and not at its slot.
GameObject* Scene::AddRoot(std::unique_ptr<GameObject> object)
{
    object->setSceneRoot(this);
    rootObjects.push_back(std::move(object));
    return rootObjects.back().get();
}

Engine& Engine::Get()
{
    static Engine engine;
    return engine;
}

// The scene file list, the step lock and the draw switch survive a reset. So does lastSystemId, so
// an id handed out earlier cannot match a system added later.
void Engine::Reset()
{
    // Destroy hooks first, while every object still exists, then free everything.
    for (auto& s : scenes)
        for (auto& root : s->roots()) root->markDestroying();
    // Walks a copy because a destroy hook may activate another behaviour, and its Register call
    // could reallocate the vector. Null entries are holes left by Unregister.
    for (auto* b : std::vector<Behaviour*>(registry))
        if (b) b->runDestroyHooks();
    // Freeing the scenes runs ~Behaviour, which may still bury the frame of a running routine, so
    // the buried frames are released further down, after this.
    scenes.clear();
    registry.clear();
    startQueue.clear();
    fixedList.items.clear();
    updateList.items.clear();
    lateList.items.clear();
    routineList.items.clear();
    buried.clear();
    // Marked rather than cleared, because Reset may be called from inside a system whose function
    // must outlive its own call.
    for (auto& list : systems)
        for (auto& sys : list) sys->removed = true;
    systemsRemoved = true;
    dropRemovedSystems();
    pendingDestroyObjects.clear();
    pendingDestroyComponents.clear();
    pendingSceneLoad = -1;
    pendingAsync.reset();
    asyncIndex = -1;
    fixedAccumulator = 0;
    onSceneLoaded = nullptr;
    Template::ClearCache();
    Time::Reset();
}

// Ids count up from 1, so 0 is not the id of any system.
int Engine::AddSystem(FramePhase phase, std::function<void()> fn)
{
    auto sys = std::make_unique<System>();
    sys->id = ++lastSystemId;
    sys->fn = std::move(fn);
    systems[static_cast<std::size_t>(phase)].push_back(std::move(sys));
    return lastSystemId;
}

void Engine::RemoveSystem(int id)
{
    for (auto& list : systems)
        for (auto& sys : list)
            if (sys->id == id) sys->removed = true;
    systemsRemoved = true;
    dropRemovedSystems();
}

// A system that is marked but still waiting in its list already counts as gone.
bool Engine::HasSystem(int id) const
{
    for (const auto& list : systems)
        for (const auto& sys : list)
            if (sys->id == id && !sys->removed) return true;
    return false;
}

// Erasing shifts the list runPhase is indexing and would free a function that may be executing, so
// this does nothing until the outermost phase has ended.
void Engine::dropRemovedSystems()
{
    if (runningPhases > 0 || !systemsRemoved) return;
    for (auto& list : systems) std::erase_if(list, [](const std::unique_ptr<System>& sys) { return sys->removed; });
    systemsRemoved = false;
}

void Engine::runPhase(FramePhase phase)
{
    // Systems added during the pass run in it too.
    auto& list = systems[static_cast<std::size_t>(phase)];
    // Counts the phase as running for as long as it is in scope. The destructor lowers the count
    // even if a system throws. It is a counter rather than a flag so that nested phases work.
    struct Running {
        Engine& e;
        explicit Running(Engine& engine) : e(engine) { ++e.runningPhases; }
        ~Running()
        {
            --e.runningPhases;
            e.dropRemovedSystems();
        }
    } running(*this);
    for (std::size_t i = 0; i < list.size(); ++i) {
        System& sys = *list[i];
        if (!sys.removed) sys.fn();
    }
}

// Made on first use. CreateScene calls this before adding its own scene, which keeps the
// persistent scene at index 0.
Scene& Engine::persistentScene()
{
    if (scenes.empty()) scenes.push_back(std::make_unique<Scene>("DontDestroyOnLoad", -1));
    return *scenes.front();
}

Scene& Engine::CreateScene(const std::string& name, int buildIndex)
{
    persistentScene();
    scenes.push_back(std::make_unique<Scene>(name, buildIndex));
    return *scenes.back();
}

Scene* Engine::activeScene() const { return scenes.size() > 1 ? scenes.back().get() : nullptr; }

// The persistent scene goes last, so FindObjectOfType prefers a match in an ordinary scene.
std::vector<Scene*> Engine::loadedScenes() const
{
    std::vector<Scene*> out;
    for (std::size_t i = 1; i < scenes.size(); ++i) out.push_back(scenes[i].get());
    if (!scenes.empty()) out.push_back(scenes.front().get());
    return out;
}

void Engine::DontDestroyOnLoad(GameObject& object)
{
    Transform& t = object.transform();
    if (t.parent()) {
        Log::Warning("DontDestroyOnLoad only works for root objects: " + object.name);
        return;
    }
    Scene* from = object.scene();
    Scene& to = persistentScene();
    if (!from || from == &to) return;
    auto& list = from->mutableRoots();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &object) {
            // Ownership is taken out first; erasing the slot while it still held the object would
            // destroy it.
            auto keep = std::move(*it);
            list.erase(it);
            to.AddRoot(std::move(keep));
            return;
        }
}

void Engine::LoadScene(int buildIndex)
{
    if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneFiles.size())) {
        Log::Error("no scene with build index " + std::to_string(buildIndex));
        return;
    }
    // A later call in the same frame replaces this one: asking for 1 and then 2 loads 2.
    pendingSceneLoad = buildIndex;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex)
{
    auto op = std::make_shared<AsyncOperation>();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneFiles.size())) {
        Log::Error("no scene with build index " + std::to_string(buildIndex));
        op->isDone = true;
        return op;
    }
    pendingAsync = op;
    asyncIndex = buildIndex;
    return op;
}

// The file is read before anything is unloaded, so when it cannot be read the current scenes stay
// as they are.
void Engine::performSceneLoad(int buildIndex)
{
    auto tpl = Template::Load(sceneFiles[static_cast<std::size_t>(buildIndex)]);
    if (!tpl) {  // the loader has logged which file and why
        if (onSceneLoadFailed) onSceneLoadFailed(buildIndex);
        return;
    }
    // Unload every scene but the persistent one.
    while (scenes.size() > 1) {
        Scene* s = scenes.back().get();
        for (auto& root : s->roots()) root->markDestroying();
        // Collected before any hook runs, since a hook may register behaviours and grow the
        // registry. The hooks all run before the scene is freed, so OnDestroy can still reach its
        // neighbours.
        std::vector<Behaviour*> dying;
        for (auto* b : registry)
            if (b && b->gameObject().scene() == s) dying.push_back(b);
        for (auto* b : dying) b->runDestroyHooks();
        scenes.pop_back();
    }
    Scene& scene = CreateScene(tpl->name(), buildIndex);
    if (!tpl->InstantiateScene(scene)) {
        if (onSceneLoadFailed) onSceneLoadFailed(buildIndex);
        return;
    }
    if (onSceneLoaded) onSceneLoaded(buildIndex);
}

// The mark takes effect at once: FindObjectOfType skips the object for the rest of the frame, and
// a second Destroy returns early instead of queueing it twice.
void Engine::Destroy(GameObject* object)
{
    if (!object || object->isDestroying()) return;
    object->markDestroying();
    pendingDestroyObjects.push_back(object);
}

void Engine::Destroy(Component* component)
{
    if (component) pendingDestroyComponents.push_back(component);
}

namespace {
// Parents come before their children. The entries are Refs because one behaviour's destroy hook
// may free another in the list.
void collectBehaviours(GameObject& go, std::vector<Ref<Behaviour>>& out)
{
    for (auto& c : go.allComponents())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.push_back(b);
    for (auto& child : go.transform().children()) collectBehaviours(*child, out);
}
}  // namespace

void Engine::destroyNow(GameObject* object)
{
    Ref<GameObject> ref(object);
    object->markDestroying();
    std::vector<Ref<Behaviour>> dying;
    collectBehaviours(*object, dying);
    for (auto& b : dying)
        if (b) b->runDestroyHooks();
    // One of the hooks may already have destroyed the object.
    if (!ref) return;
    Transform& t = object->transform();
    auto& list = t.parent() ? const_cast<std::vector<std::unique_ptr<GameObject>>&>(t.parent()->children())
                            : object->scene()->mutableRoots();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == object) {
            // The object leaves its owner's list before it is freed, so destructors that reach
            // that list find it in a consistent state.
            auto doomed = std::move(*it);
            list.erase(it);
            doomed.reset();
            return;
        }
}

void Engine::DestroyImmediate(GameObject* object)
{
    if (object) destroyNow(object);
}

void Engine::DestroyImmediate(Component* component)
{
    if (!component) return;
    if (auto* b = dynamic_cast<Behaviour*>(component)) b->runDestroyHooks();
    component->gameObject().RemoveComponentNow(component);
}

void Engine::flushDestroyed()
{
    // Destroying may queue more destruction (OnDestroy of one object destroying another).
    while (!pendingDestroyObjects.empty() || !pendingDestroyComponents.empty()) {
        // Each round works on local copies, so hooks can queue more without disturbing the loops.
        // Those additions are handled in the next round, still within this frame.
        auto components = std::move(pendingDestroyComponents);
        pendingDestroyComponents.clear();
        for (auto& c : components)
            if (c) DestroyImmediate(c.get());
        auto objects = std::move(pendingDestroyObjects);
        pendingDestroyObjects.clear();
        for (auto& o : objects)
            if (o) destroyNow(o.get());
    }
}

// Calling it twice is harmless, as registryIndex is SIZE_MAX only while unregistered. A behaviour
// joins all three hook lists because whether it overrides a hook shows only when the hook is first
// called.
void Engine::Register(Behaviour* b)
{
    if (b->registryIndex != SIZE_MAX) return;
    b->registryIndex = registry.size();
    registry.push_back(b);
    fixedList.items.push_back(b);
    updateList.items.push_back(b);
    lateList.items.push_back(b);
}

void Engine::NoteRoutines(Behaviour* b)
{
    if (b->inRoutineList) return;
    b->inRoutineList = true;
    routineList.items.push_back(b);
}

// Calls `call` on each behaviour of the list present when the pass began; `call` returns false
// when the behaviour should leave the list. Entries added during the pass wait for the next one.
template <class Call>
void Engine::runHookList(HookList& list, Call&& call)
{
    const std::size_t count = list.items.size();
    bool removed = false;
    for (std::size_t i = 0; i < count && i < list.items.size(); ++i) {
        Behaviour* b = list.items[i].get();
        // The call may add entries and move the vector, so the slot is looked up again by index.
        // It is nulled, not erased, to keep later indexes steady.
        if (!b || !call(*b)) {
            list.items[i].reset();
            removed = true;
        }
    }
    if (removed) std::erase_if(list.items, [](const Ref<Behaviour>& r) { return !r; });
}

// Leaves a hole so other behaviours keep their indexes. The hook lists need no change, as their
// Refs become null. The size check covers a registry that has since been emptied.
void Engine::Unregister(Behaviour* b)
{
    if (b->registryIndex == SIZE_MAX || b->registryIndex >= registry.size()) return;
    registry[b->registryIndex] = nullptr;
    b->registryIndex = SIZE_MAX;
    registryHoles = true;
}

// Closes the holes and keeps the order: A, null, C becomes A, C, and C's registryIndex goes from 2
// to 1.
void Engine::compactRegistry()
{
    if (!registryHoles) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < registry.size(); ++r) {
        if (!registry[r]) continue;
        registry[w] = registry[r];
        registry[w]->registryIndex = w;
        ++w;
    }
    registry.resize(w);
    registryHoles = false;
}

void Engine::RunPendingStarts()
{
    // Behaviours enabled since the last pass; a Start may enable more, which join this pass.
    while (!startQueue.empty()) {
        auto queued = std::move(startQueue);
        startQueue.clear();
        // A behaviour disabled again before its turn is passed over, and queued anew when next
        // enabled. Duplicate entries are harmless because Start runs once.
        for (auto& b : queued)
            if (Behaviour* behaviour = b.get()) behaviour->runStartIfNeeded();
    }
}

void Engine::Tick(float unscaledSeconds)
{
    Time::BeginFrame(unscaledSeconds);
    runPhase(FramePhase::Input);

    int steps = 1;
    if (!lockSteps) {
        // The remainder carries over: with a fixed step of 0.02 and a frame of 0.05, two steps run
        // and about 0.01 is kept for the next frame.
        fixedAccumulator += Time::deltaTime();
        steps = 0;
        while (fixedAccumulator >= Time::fixedDeltaTime() && steps < 8) {
            fixedAccumulator -= Time::fixedDeltaTime();
            ++steps;
        }
        if (steps == 8) fixedAccumulator = 0;  // far behind: drop the backlog rather than spiral
    } else if (Time::timeScale() <= 0) {
        steps = 0;
    }
    for (int i = 0; i < steps; ++i) {
        // Repeated for each step, so a behaviour enabled during one step gets its FixedUpdate in
        // the next.
        RunPendingStarts();
        // A disabled behaviour stays in the list: its hook has not run, so nothing is yet known
        // about whether it is overridden.
        runHookList(fixedList, [](Behaviour& b) {
            if (b.isActiveAndEnabled() && b.hasStarted()) b.FixedUpdate();
            return !b.lacks(Behaviour::NoFixedUpdate);
        });
        runPhase(FramePhase::FixedStep);
    }

    runPhase(FramePhase::Pointer);
    // Needed even after the fixed steps, since a frame may have none and the pointer systems may
    // have just enabled something.
    RunPendingStarts();
    runHookList(updateList, [](Behaviour& b) {
        if (b.isActiveAndEnabled() && b.hasStarted()) b.Update();
        return !b.lacks(Behaviour::NoUpdate);
    });
    runHookList(routineList, [](Behaviour& b) {
        // A step may destroy the behaviour, so it is checked before being touched again. Clearing
        // inRoutineList lets a later StartRoutine add it back.
        const Ref<Behaviour> alive(&b);
        if (b.hasRoutines()) b.stepRoutines();
        if (!alive) return false;
        if (b.hasRoutines()) return true;
        b.inRoutineList = false;
        return false;
    });
    runHookList(lateList, [](Behaviour& b) {
        if (b.isActiveAndEnabled() && b.hasStarted()) b.LateUpdate();
        return !b.lacks(Behaviour::NoLateUpdate);
    });
    runPhase(FramePhase::Tween);
    if (drawEnabled) runPhase(FramePhase::Draw);
    runPhase(FramePhase::EndOfFrame);

    flushDestroyed();
    // Comes after the flush, which makes new holes. Those made by the scene loads below remain
    // until the next frame, so readers of the registry must accept null.
    compactRegistry();

    // A load asked for during a frame is parsed at the end of that frame, which sets 0.9, and
    // takes over at the end of the next at the earliest. It stays at 0.9 while
    // allowSceneActivation is false.
    if (pendingAsync && pendingAsync->progress < 0.9f) {
        // Parsing the scene file is the background part of the load.
        if (Template::Load(sceneFiles[static_cast<std::size_t>(asyncIndex)])) pendingAsync->progress = 0.9f;
        else {
            pendingAsync->isDone = true;
            pendingAsync.reset();
            // A background load that cannot be read fails as loudly as a direct one.
            if (onSceneLoadFailed) onSceneLoadFailed(asyncIndex);
        }
    } else if (pendingAsync && pendingAsync->allowSceneActivation) {
        auto op = pendingAsync;
        // Emptied before the load, so an async request made by a hook during it is kept.
        pendingAsync.reset();
        performSceneLoad(asyncIndex);
        op->progress = 1;
        op->isDone = true;
    }
    if (pendingSceneLoad >= 0) {
        int index = pendingSceneLoad;
        pendingSceneLoad = -1;
        performSceneLoad(index);
    }
}

namespace detail {
namespace {
// An inactive object hides its whole subtree but does not end the search; false from visit does.
// Children are reached by index because visit may add some.
bool visitTree(GameObject& go, const std::function<bool(GameObject&)>& visit)
{
    if (!go.activeSelf()) return true;
    if (!visit(go)) return false;
    for (std::size_t i = 0; i < go.transform().children().size(); ++i)
        if (!visitTree(*go.transform().children()[i], visit)) return false;
    return true;
}
}  // namespace

void forEachObject(const std::vector<Scene*>& scenes, const std::function<bool(GameObject&)>& visit)
{
    for (Scene* s : scenes)
        for (std::size_t i = 0; i < s->roots().size(); ++i)
            if (!visitTree(*s->roots()[i], visit)) return;
}
}  // namespace detail

void Destroy(GameObject* object) { Engine::Get().Destroy(object); }
void Destroy(Component* component) { Engine::Get().Destroy(component); }
void DestroyImmediate(GameObject* object) { Engine::Get().DestroyImmediate(object); }
void DestroyImmediate(Component* component) { Engine::Get().DestroyImmediate(component); }
void DontDestroyOnLoad(GameObject& object) { Engine::Get().DontDestroyOnLoad(object); }
