#include "engine/ui/EventSystem.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace {
int systemId = 0;
bool pressActive = false;
PointerEventData pointer;
Vec2 lastPosition;

// The enabled behaviours of `go` that handle H, as weak references: a handler may destroy any of them.
template <class H>
std::vector<Ref<Component>> handlersOn(GameObject& go)
{
    std::vector<Ref<Component>> out;
    for (const auto& c : go.allComponents()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && b->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) out.push_back(Ref<Component>(c.get()));
    }
    return out;
}

// The object, from `go` up to its root, that first has a handler of H.
template <class H>
GameObject* handlerObject(GameObject* go)
{
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (!handlersOn<H>(t->gameObject()).empty()) return &t->gameObject();
    return nullptr;
}

// Sends an event to every handler of H on `go`. False when there was none.
template <class H, class Send>
bool execute(GameObject* go, Send&& send)
{
    if (!go) return false;
    const auto handlers = handlersOn<H>(*go);
    for (const auto& ref : handlers) {
        Component* c = ref.get();
        auto* b = dynamic_cast<Behaviour*>(c);
        if (!c || !b || !b->isActiveAndEnabled()) continue;
        send(*dynamic_cast<H*>(c));
    }
    return !handlers.empty();
}

void press(GameObject* hit)
{
    pointer = PointerEventData{};
    pointer.position = pointer.pressPosition = Input::mousePosition();
    pointer.pointerCurrentRaycast = hit;
    pointer.rawPointerPress = hit;
    pointer.eligibleForClick = true;
    pressActive = true;
    if (!hit) return;
    const Ref<GameObject> hitRef(hit);
    const Ref<GameObject> downObject(handlerObject<IPointerDownHandler>(hit));
    execute<IPointerDownHandler>(downObject.get(), [](IPointerDownHandler& h) { h.OnPointerDown(pointer); });
    // A press with no down handler still belongs to the object that would take the click.
    pointer.pointerPress = downObject ? downObject.get() : handlerObject<IPointerClickHandler>(hitRef.get());
    pointer.pointerDrag = handlerObject<IDragHandler>(hitRef.get());
    execute<IInitializePotentialDragHandler>(pointer.pointerDrag.get(), [](IInitializePotentialDragHandler& h) {
        h.OnInitializePotentialDrag(pointer);
    });
}

void drag()
{
    GameObject* dragObject = pointer.pointerDrag.get();
    if (!dragObject) return;
    const bool moving = pointer.delta != Vec2{};
    if (!pointer.dragging) {
        const float threshold = pointer.useDragThreshold ? EventSystem::dragThresholdPixels : 0;
        if (!moving || (pointer.position - pointer.pressPosition).sqrMagnitude() < threshold * threshold) return;
        execute<IBeginDragHandler>(dragObject, [](IBeginDragHandler& h) { h.OnBeginDrag(pointer); });
        pointer.dragging = true;
        // The drag takes the pointer from a different press handler: that press ends without a click.
        if (pointer.pointerPress.get() != pointer.pointerDrag.get()) {
            execute<IPointerUpHandler>(pointer.pointerPress.get(), [](IPointerUpHandler& h) { h.OnPointerUp(pointer); });
            pointer.eligibleForClick = false;
            pointer.pointerPress.reset();
            pointer.rawPointerPress.reset();
        }
    }
    if (moving) execute<IDragHandler>(pointer.pointerDrag.get(), [](IDragHandler& h) { h.OnDrag(pointer); });
}

void release(const Ref<GameObject>& hit)
{
    GameObject* pressed = pointer.pointerPress.get();
    execute<IPointerUpHandler>(pressed, [](IPointerUpHandler& h) { h.OnPointerUp(pointer); });
    pressed = pointer.pointerPress.get();
    if (pressed && pointer.eligibleForClick && handlerObject<IPointerClickHandler>(hit.get()) == pressed)
        execute<IPointerClickHandler>(pressed, [](IPointerClickHandler& h) { h.OnPointerClick(pointer); });
    if (pointer.dragging)
        execute<IEndDragHandler>(pointer.pointerDrag.get(), [](IEndDragHandler& h) { h.OnEndDrag(pointer); });
    pointer = PointerEventData{};
    pressActive = false;
}

bool matchesPath(const GameObject& go, const std::string& path)
{
    const GameObject* at = &go;
    std::size_t end = path.size();
    while (true) {
        const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (at->name != path.substr(begin, end - begin)) return false;
        if (slash == std::string::npos) return true;
        const Transform* parent = at->transform().parent();
        if (!parent) return false;
        at = &parent->gameObject();
        end = slash;
    }
}

GameObject* findIn(GameObject& go, const std::string& name)
{
    if (!go.activeSelf() || go.isDestroying()) return nullptr;
    if (matchesPath(go, name)) return &go;
    for (const auto& child : go.transform().children())
        if (GameObject* found = findIn(*child, name)) return found;
    return nullptr;
}

void findAllIn(GameObject& go, const std::string& name, std::vector<GameObject*>& out)
{
    if (!go.activeSelf() || go.isDestroying()) return;
    if (matchesPath(go, name)) out.push_back(&go);
    for (const auto& child : go.transform().children()) findAllIn(*child, name, out);
}

bool inSubtreeOf(const GameObject* go, const GameObject& root)
{
    for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}
}  // namespace

void EventSystem::Install()
{
    Engine& engine = Engine::Get();
    engine.RemoveSystem(systemId);
    systemId = engine.AddSystem(FramePhase::Pointer, [] { Process(); });
    pointer = PointerEventData{};
    pressActive = false;
    lastPosition = Input::mousePosition();
}

void EventSystem::Process()
{
    const Vec2 position = Input::mousePosition();
    const bool wentDown = Input::GetMouseButtonDown(), wentUp = Input::GetMouseButtonUp();
    // One raycast a frame, before any handler runs, as every event of the frame sees the same scene.
    const Ref<GameObject> hit(wentDown || pressActive ? RaycastTopmost(position) : nullptr);
    const bool hadPress = pressActive;

    if (wentDown) {
        if (pressActive) release(hit);  // its release came in the same frame as this press
        press(hit.get());
    }
    if (pressActive) {
        pointer.position = position;
        pointer.delta = wentDown ? Vec2{} : position - lastPosition;
        pointer.pointerCurrentRaycast = hit.get();
        drag();
    }
    // A press and release inside one frame is a tap; an up edge after a fresh press that follows
    // an older one belongs to the older one, and the new press ends when the button is seen up.
    const bool upForThisPress = wentUp && !(wentDown && hadPress);
    if (pressActive && (upForThisPress || !Input::GetMouseButton())) release(hit);
    lastPosition = position;
}

GameObject* EventSystem::RaycastTopmost(Vec2 screen)
{
    for (Canvas* canvas : Canvas::TopmostFirst())
        if (GameObject* hit = canvas->Raycast(screen)) return hit;
    return nullptr;
}

bool EventSystem::IsPointerOverUIObject() { return RaycastTopmost(Input::mousePosition()) != nullptr; }

GameObject* EventSystem::FindByName(const std::string& name)
{
    if (name.empty()) return nullptr;
    for (Canvas* canvas : Canvas::TopmostFirst())
        if (GameObject* found = findIn(canvas->gameObject(), name)) return found;
    return nullptr;
}

GameObject* EventSystem::FindTapTarget(const std::string& name)
{
    if (name.empty()) return nullptr;
    std::vector<GameObject*> found;
    for (Canvas* canvas : Canvas::TopmostFirst()) findAllIn(canvas->gameObject(), name, found);
    for (GameObject* go : found) {
        const auto at = ScreenCenterOf(*go);
        if (!at) continue;
        // What the finger lands on is the object itself, a part of it, or what holds it (a label's button).
        GameObject* hit = RaycastTopmost(*at);
        if (hit && (inSubtreeOf(hit, *go) || inSubtreeOf(go, *hit))) return go;
    }
    return found.empty() ? nullptr : found.front();
}

std::optional<Vec2> EventSystem::ScreenCenterOf(GameObject& go)
{
    bool inUI = false;
    for (const Transform* t = &go.transform(); t && !inUI; t = t->parent())
        inUI = t->gameObject().GetComponent<RectTransform>() || t->gameObject().GetComponent<Canvas>();
    if (!inUI) return std::nullopt;
    const UIFrame frame = RectTransform::FrameOf(go);
    const Rect r = frame.localRect();
    return frame.ToScreen({r.x + r.w / 2, r.y + r.h / 2});
}

const PointerEventData* EventSystem::currentPointer() { return pressActive ? &pointer : nullptr; }
