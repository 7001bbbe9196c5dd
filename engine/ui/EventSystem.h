#pragma once
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/EventHandlers.h"

class GameObject;

// Turns the pointer into UI events once a frame, in the engine's pointer phase: it finds the
// topmost raycast target under the pointer (canvases by sorting order, then what is drawn last)
// and sends down, up, click, begin-drag, drag and end-drag to the handlers of that object or of
// its nearest ancestor that has one. A drag that starts on a different handler than the press
// cancels the click, so a button inside a scroll view does not fire when the view is dragged.
class EventSystem {
public:
    // Adds the per-frame system to the engine; calling it again (also after Engine::Reset) keeps one.
    static void Install();
    // One pass over this frame's pointer input (the installed system calls it).
    static void Process();

    // True when the pointer's current position is over any UI raycast target.
    [[nodiscard]] static bool IsPointerOverUIObject();
    // The topmost UI raycast target under a screen point, or null.
    [[nodiscard]] static GameObject* RaycastTopmost(Vec2 screen);

    // An active object of a UI tree by name ("Button", or a path tail such as "Panel/Button"),
    // searching the topmost canvas first; null when there is none.
    [[nodiscard]] static GameObject* FindByName(const std::string& name);
    // The namesake a finger would reach: of the active objects with that name, the first that is on
    // top at its own centre (not covered by a panel or a later sibling); the first namesake when
    // every one is covered.
    [[nodiscard]] static GameObject* FindTapTarget(const std::string& name);
    // The screen centre of an object's rectangle; empty when it is not part of a UI tree.
    [[nodiscard]] static std::optional<Vec2> ScreenCenterOf(GameObject& go);

    // The press being tracked, or null while the pointer is up.
    static const PointerEventData* currentPointer();

    // How far, in screen pixels, the pointer moves before a press becomes a drag.
    static inline float dragThresholdPixels = 10;
};
