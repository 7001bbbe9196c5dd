#pragma once
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class GameObject;

// What the event system knows about the pointer while it is pressed: where it is, where it went
// down, and which objects took the press and the drag. Handlers may read and adjust it.
struct PointerEventData {
    Vec2 position;
    Vec2 delta;          // since the previous frame
    Vec2 pressPosition;
    Ref<GameObject> pointerCurrentRaycast;  // the topmost target under the pointer this frame
    Ref<GameObject> rawPointerPress;        // the target that was hit when the pointer went down
    Ref<GameObject> pointerPress;           // the object that handles the press (and the click)
    Ref<GameObject> pointerDrag;            // the object that handles dragging
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;  // a drag handler may clear it to start dragging at once
};

// Interfaces a UI behaviour implements to receive pointer events. The event system sends each one
// to the hit object or, when it has no such handler, to its nearest ancestor that has one.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
// A click: the pointer went down and up over the same handler, without a drag taking it over.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
// Sent to the drag handler when the pointer goes down, before any drag starts.
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
