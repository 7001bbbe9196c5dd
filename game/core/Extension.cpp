/*
 * Small helpers that forward to the engine's event system and scene loader, or inspect and walk
 * the object tree.
 */
#include "game/core/Extension.h"

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"

namespace Extension {
bool IsPointerOverUIObject() { return EventSystem::IsPointerOverUIObject(); }

bool IsPrefab(const GameObject& gameObject)
{
    const Scene* scene = gameObject.scene();
    // A scene without root objects counts as a template too.
    return !scene || scene->roots().empty();
}

void LoadScene(int scene) { Engine::Get().LoadScene(scene); }

void SetLayerToEntireObject(GameObject& target, int layer)
{
    target.setLayer(layer);
    for (auto& child : target.transform().children()) SetLayerToEntireObject(*child, layer);
}
}  // namespace Extension
