/*
 * Turns touch events on an area into a direction, an angle and the looking and moving flags. The
 * pointer handlers convert the screen position with toLocal and pass it to PressAt or DragTo,
 * while a lift goes to Release. PressAt fixes the base position that each DragTo measures from, so
 * a press has to come before its drags. A position that can't be converted leaves the state as it
 * was.
 */
#include "game/ui/presentation/VJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

void VJoystick::Serialize(Fields& f)
{
    f("rectTransform", rectTransform);
    f("circle", circle);
    f("pointer", pointer);
    f("canvasGroup", canvasGroup);
    f("radius", radius);
    f("minRadius", minRadius);
    f("midRadius", midRadius);
}

void VJoystick::Awake()
{
    if (!rectTransform) rectTransform = GetComponent<RectTransform>();
    if (!canvasGroup) canvasGroup = GetComponent<CanvasGroup>();
}

void VJoystick::Hide(bool value)
{
    // Released before deactivation, so neither flag stays set while the joystick is hidden.
    if (value) Release();
    gameObject().SetActive(!value);
}

bool VJoystick::toLocal(Vec2 screen, Vec2& local) const
{
    if (!rectTransform) return false;
    const auto p = rectTransform->ScreenToLocalPoint(screen);
    if (!p) return false;
    local = *p;
    return true;
}

void VJoystick::place(const Ref<RectTransform>& rt, Vec2 p)
{
    if (rt) rt->anchoredPosition = p;
}

void VJoystick::OnPointerDown(PointerEventData& e)
{
    Vec2 local;
    if (toLocal(e.position, local)) PressAt(local);
}

// The knob follows from the first movement, not after the usual drag threshold.
void VJoystick::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void VJoystick::OnDrag(PointerEventData& e)
{
    Vec2 local;
    if (toLocal(e.position, local)) DragTo(local);
}

void VJoystick::OnPointerUp(PointerEventData&) { Release(); }

void VJoystick::PressAt(Vec2 local)
{
    circlePos = local;
    place(circle, circlePos);
    place(pointer, circlePos);
    if (pointer) pointer->gameObject().SetActive(true);
}

// With the default radii, a distance under 5 sets neither flag, 5 to 50 sets looking, and more
// than 50 sets moving.
void VJoystick::DragTo(Vec2 local)
{
    pointerPos = local;
    dragVector = pointerPos - circlePos;
    dragDist = dragVector.magnitude();
    if (dragDist < minRadius) {
        // Direction and angle keep their last values here, so the flags tell whether they are
        // current.
        looking = moving = false;
    } else {
        if (canvasGroup) canvasGroup->alpha = 0.5f;
        const float len = dragVector.magnitude();
        dir = len > 1e-5f ? dragVector / len : Vec2{};
        // Unsigned angle from +x by the clamped cosine, signed by the cross product (zero counts as positive).
        const Vec2 right{1, 0};
        const float denom = std::sqrt(right.sqrMagnitude() * dir.sqrMagnitude());
        float unsignedAngle = 0;
        if (right.sqrMagnitude() * dir.sqrMagnitude() >= 1e-15f)
            unsignedAngle = std::acos(std::clamp(Vec2::Dot(right, dir) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
        // A drag straight down gives an unsigned 90 and a negative cross product, hence -90.
        ang = Vec2::Cross(right, dir) < 0 ? -unsignedAngle : unsignedAngle;
        if (dragDist <= midRadius) {
            looking = true;
            moving = false;
        } else {
            looking = false;
            moving = true;
            if (dragDist > radius) {
                // Keeps the base exactly `radius` behind the knob: base at (0, 0), knob at (200,
                // 0) and radius 120 move the base to (80, 0).
                circlePos = pointerPos - dir * radius;
                place(circle, circlePos);
            }
        }
    }
    place(pointer, pointerPos);
}

void VJoystick::Release()
{
    looking = moving = false;
    pointerPos = circlePos = {};
    place(circle, {});
    place(pointer, {});
    if (pointer) pointer->gameObject().SetActive(false);
    if (canvasGroup) canvasGroup->alpha = 1;
}
