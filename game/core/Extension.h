#pragma once
#include <cstdint>

class GameObject;

// Utility functions the game shares.
namespace Extension {
// Whether `layer` (taken modulo 32) is in the mask, as a signed 32-bit test: layer 31 is never contained.
inline bool Contains(int layerMask, int layer)
{
    const std::uint32_t bit = 1u << (static_cast<unsigned>(layer) % 32u);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(layerMask) & bit) > 0;
}
// Whether the pointer is over a UI element that takes pointer events.
bool IsPointerOverUIObject();
// Whether the object is a template asset rather than part of a loaded scene.
bool IsPrefab(const GameObject& gameObject);
void LoadScene(int scene);
void SetLayerToEntireObject(GameObject& target, int layer);
}  // namespace Extension
