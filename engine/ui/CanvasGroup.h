#pragma once
#include <vector>

#include "engine/core/Component.h"

class Fields;

// Fades, disables or lets the pointer through a whole subtree of the UI at once. Alpha multiplies
// down the tree; a group with ignoreParentGroups starts afresh.
class CanvasGroup : public Behaviour {
public:
    CanvasGroup();
    ~CanvasGroup() override;
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    void Serialize(Fields& f) override;

    // The groups' verdict for one object, from it up to the root.
    static float AlphaAt(const GameObject& go);
    static bool BlocksRaycastsAt(const GameObject& go);
    // Every group on `go` and above it, enabled or not, nearest first: what the verdicts above read,
    // for a caller that keeps it until GameObject::structureChanges() moves on.
    static void GroupsAbove(const GameObject& go, std::vector<Ref<const CanvasGroup>>& groups);
    // Whether the groups gathered by GroupsAbove let their object be interacted with.
    static bool InteractableAmong(const std::vector<Ref<const CanvasGroup>>& groups);
};

// Clips the drawing of its object's children to its rectangle, and hides from the pointer what
// lies outside it (a scroll view's viewport).
class RectMask2D : public Behaviour {
};
