#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/EventHandlers.h"

class CanvasGroup;
class RectTransform;

// An on-screen touch joystick: the base appears where the finger lands, the knob follows the
// finger, and a direction, an angle and two zone flags come out. Past `radius` the base follows
// the finger. Positions are in the touch area's local space (UI units, y up).
class VJoystick : public Behaviour,
                  public IPointerDownHandler,
                  public IInitializePotentialDragHandler,
                  public IDragHandler,
                  public IPointerUpHandler {
public:
    Ref<RectTransform> rectTransform;  // empty: the one on this object
    Ref<RectTransform> circle;
    Ref<RectTransform> pointer;
    Ref<CanvasGroup> canvasGroup;
    float radius = 120;
    float minRadius = 5;
    float midRadius = 50;
    Vec2 pointerPos;
    Vec2 circlePos;
    Vec2 dragVector;
    float dragDist = 0;

    void Serialize(Fields& f) override;
    void Awake() override;

    [[nodiscard]] Vec2 direction() const { return dir; }
    // Degrees from +x to the direction, counter-clockwise positive, in (-180, 180].
    [[nodiscard]] float angle() const { return ang; }
    [[nodiscard]] bool isLooking() const { return looking; }
    [[nodiscard]] bool isMoving() const { return moving; }

    // The joystick's object is active exactly when `value` is false; hiding releases the finger.
    void Hide(bool value);

    void OnPointerDown(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    // The same steps in local coordinates, for callers that have them already.
    void PressAt(Vec2 local);
    void DragTo(Vec2 local);
    void Release();

private:
    bool toLocal(Vec2 screen, Vec2& local) const;
    void place(const Ref<RectTransform>& rt, Vec2 p);
    Vec2 dir;
    float ang = 0;
    bool looking = false, moving = false;
};
