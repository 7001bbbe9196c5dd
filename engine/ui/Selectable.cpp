/*
 * Tracks whether a widget is held down and, in LateUpdate, shows it on the target graphic as a
 * tint or an eased scale. The pointer handlers decide whether a press counts, update the flag and
 * then call the pointerDown and pointerUp hooks that derived widgets override. The lookups this
 * needs every frame are kept in mutable caches.
 */
#include "engine/ui/Selectable.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {
constexpr float pressSeconds = 0.06f;  // time to shrink to the pressed scale and back
}

void Selectable::Serialize(Fields& f)
{
    f("interactable", interactable);
    EnumField(f, "transition", transition,
              {{"None", Transition::None}, {"ColorTint", Transition::ColorTint}, {"Scale", Transition::Scale}});
    f("targetGraphic", targetGraphic);
    f("pressedScale", pressedScale);
    f("pressedColor", pressedColor);
    f("disabledColor", disabledColor);
}

bool Selectable::IsInteractable() const { return interactable && groupsAllow(); }

// The groups above are gathered again only when the tree's make-up changes.
bool Selectable::groupsAllow() const
{
    if (groupsGathered != GameObject::structureChanges()) {
        CanvasGroup::GroupsAbove(gameObject(), groupsAbove);
        groupsGathered = GameObject::structureChanges();
    }
    // Only the list is cached; the groups' verdict is asked for on each call.
    return CanvasGroup::InteractableAmong(groupsAbove);
}

RectTransform* Selectable::targetRect(Graphic& g) const
{
    // Looked up again when the target changes, and also while no rectangle is held.
    if (rectOf.get() != &g || !rect) {
        rectOf = &g;
        rect = g.rectTransform();
    }
    return rect.get();
}

Graphic* Selectable::target() const
{
    if (targetGraphic) return targetGraphic.get();
    if (!ownGraphic) ownGraphic = GetComponent<Graphic>();
    return ownGraphic.get();
}

void Selectable::OnPointerDown(PointerEventData& e)
{
    if (!IsInteractable()) return;
    pressed = true;
    pointerDown(e);
}

void Selectable::OnPointerUp(PointerEventData& e)
{
    // The flag is cleared before the hook, so isPressed() is already false inside pointerUp. A
    // release whose press was refused does not reach the hook.
    const bool was = pressed;
    pressed = false;
    if (was) pointerUp(e);
}

void Selectable::LateUpdate()
{
    Graphic* g = target();
    if (!g) return;
    const bool usable = IsInteractable();
    const bool showPressed = pressed && usable;
    Color tint = Color::White();
    // The disabled tint applies to Scale as well as ColorTint.
    if (transition != Transition::None && !usable) tint = disabledColor;
    else if (transition == Transition::ColorTint && showPressed) tint = pressedColor;
    g->transitionTint = tint;
    if (transition != Transition::Scale) return;
    if (RectTransform* rt = targetRect(*g)) {
        const float goal = showPressed ? pressedScale : 1.0f;
        if (rt->pressScale == goal) return;  // at rest: nothing to move
        // The speed follows from the depth, so any pressedScale takes the same time: 0.08 / 0.06
        // is about 1.33 a second for the default 0.92.
        const float speed = std::fabs(1.0f - pressedScale) / pressSeconds;
        rt->pressScale = Mathf::MoveTowards(rt->pressScale, goal, speed * Time::unscaledDeltaTime());
    }
}

void Selectable::OnDisable()
{
    // A release arriving after this no longer reaches pointerUp.
    pressed = false;
    resetFeedback();
}

void Selectable::resetFeedback()
{
    Graphic* g = target();
    if (!g) return;
    g->transitionTint = Color::White();
    if (RectTransform* rt = targetRect(*g)) rt->pressScale = 1;
}
