/*
 * Moves a content rectangle behind a viewport by drag and, in LateUpdate, lets it coast, spring
 * back or stop at the edges. Everything rests on bounds(), which measures both rectangles in the
 * viewport's y-up space, and the content is moved solely by writing its anchoredPosition.
 * OnBeginDrag records where pointer and content started, OnDrag places the content from those two
 * points, and LateUpdate estimates the velocity during the drag and spends it after release.
 * LateUpdate also compares against the snapshot of its last change to decide when onValueChanged
 * is raised.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/routine/Time.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/RectTransform.h"

namespace {
float& axisOf(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float axisOf(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far content dragged `overStretching` past an edge actually moves: less and less the further it goes.
float rubberDelta(float overStretching, float viewSize)
{
    if (viewSize <= 0) return 0;
    // The result keeps the sign of the input and approaches viewSize without reaching it: in a
    // view of 100, a drag 100 past the edge gives about 35.5.
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards `target` (the usual smooth-damp).
float smoothDamp(float current, float target, float& speed, float smoothTime, float dt)
{
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // This polynomial stands in for exp(-x) and stays between 0 and 1 for any positive step, so a
    // long frame cannot make the spring blow up.
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // True when the step reached or passed the target from either side. Snapping there prevents
    // oscillation and leaves the speed at zero.
    if ((target - current > 0) == (out > target)) {
        out = target;
        speed = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}

// The tolerance keeps floating-point noise from counting as movement and raising onValueChanged.
bool sameBounds(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f; }
}  // namespace

void ScrollRect::Serialize(Fields& f)
{
    f("content", content);
    f("viewport", viewport);
    f("horizontal", horizontal);
    f("vertical", vertical);
    EnumField(f, "movementType", movementType,
              {{"Unrestricted", MovementType::Unrestricted}, {"Elastic", MovementType::Elastic},
               {"Clamped", MovementType::Clamped}});
    f("elasticity", elasticity);
    f("inertia", inertia);
    f("decelerationRate", decelerationRate);
}

RectTransform* ScrollRect::viewRect() const { return viewport ? viewport.get() : GetComponent<RectTransform>(); }

bool ScrollRect::bounds(Bounds& view, Bounds& cb) const
{
    RectTransform* v = viewRect();
    RectTransform* c = content.get();
    if (!v || !c) return false;
    const UIFrame vf = RectTransform::FrameOf(v->gameObject());
    const UIFrame cf = RectTransform::FrameOf(c->gameObject());
    const Rect vr = v->rect();
    view = {{vr.x, vr.y}, {vr.x + vr.w, vr.y + vr.h}};

    const Rect cr = cf.localRect();
    bool first = true;
    // Each corner goes from content space to the screen and back into viewport space, so scale and
    // rotation on either side are accounted for. The result is the box around the content as the
    // viewport sees it.
    for (Vec2 corner : {Vec2{cr.x, cr.y}, Vec2{cr.x + cr.w, cr.y}, Vec2{cr.x, cr.y + cr.h}, Vec2{cr.x + cr.w, cr.y + cr.h}}) {
        auto local = vf.ToLocal(cf.ToScreen(corner));
        // A viewport scaled flat has no inverse; the callers then leave the content where it is or
        // report 0.
        if (!local) return false;
        const Vec2 up{local->x, -local->y};
        if (first) cb.min = cb.max = up;
        cb.min = {std::min(cb.min.x, up.x), std::min(cb.min.y, up.y)};
        cb.max = {std::max(cb.max.x, up.x), std::max(cb.max.y, up.y)};
        first = false;
    }
    // Content smaller than the view behaves as if it filled it, placed by its pivot.
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = axisOf(view.size(), axis) - axisOf(cb.size(), axis);
        if (excess <= 0) continue;
        // The padding is shared out by the pivot. In a view from -50 to 50, content from 10 to 50
        // with pivot 1 has an excess of 60 and a centre of 30 - 60 * 0.5 = 0, so it counts as
        // filling the view and stays at the top.
        const float centre = (axisOf(cb.min, axis) + axisOf(cb.max, axis)) / 2 - excess * (axisOf(c->pivot, axis) - 0.5f);
        const float half = axisOf(view.size(), axis) / 2;
        axisOf(cb.min, axis) = centre - half;
        axisOf(cb.max, axis) = centre + half;
    }
    return true;
}

Vec2 ScrollRect::calculateOffset(Vec2 delta) const
{
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Bounds view, cb;
    if (!bounds(view, cb)) return offset;
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        const float lo = axisOf(cb.min, axis) + axisOf(delta, axis), hi = axisOf(cb.max, axis) + axisOf(delta, axis);
        // With the view at 0 to 100 and content at 0 to 300, a delta of 20 leaves a gap at the low
        // edge and yields -20. Both edges cannot gap at once, because bounds() has already padded
        // small content to the view's size.
        if (lo > axisOf(view.min, axis)) axisOf(offset, axis) = axisOf(view.min, axis) - lo;
        else if (hi < axisOf(view.max, axis)) axisOf(offset, axis) = axisOf(view.max, axis) - hi;
    }
    return offset;
}

void ScrollRect::setContentAnchoredPosition(Vec2 position)
{
    RectTransform* c = content.get();
    if (!c) return;
    // A locked axis keeps its current coordinate, whatever the drag or the inertia worked out.
    if (!horizontal) position.x = c->anchoredPosition.x;
    if (!vertical) position.y = c->anchoredPosition.y;
    c->anchoredPosition = position;
}

float ScrollRect::normalizedOnAxis(int axis) const
{
    Bounds view, cb;
    if (!bounds(view, cb)) return 0;
    const float hidden = axisOf(cb.size(), axis) - axisOf(view.size(), axis);
    // Nothing is hidden, so there is no range to divide by; the answer is one end or the other.
    if (hidden <= 0) return axisOf(view.min, axis) > axisOf(cb.min, axis) ? 1.0f : 0.0f;
    // With the view at 0 to 100 and content at -50 to 250, 200 is hidden and the position is 50 /
    // 200 = 0.25.
    return (axisOf(view.min, axis) - axisOf(cb.min, axis)) / hidden;
}

void ScrollRect::setNormalizedOnAxis(float value, int axis)
{
    Bounds view, cb;
    RectTransform* c = content.get();
    if (!c || !bounds(view, cb)) return;
    const float hidden = axisOf(cb.size(), axis) - axisOf(view.size(), axis);
    // The inverse of normalizedOnAxis: 0.25 of 200 hidden puts the content's low edge 50 below the
    // view's. The position is written directly, so this also works on an axis that is locked for
    // dragging.
    const float wantedMin = axisOf(view.min, axis) - value * hidden;
    Vec2 position = c->anchoredPosition;
    axisOf(position, axis) += wantedMin - axisOf(cb.min, axis);
    c->anchoredPosition = position;
}

float ScrollRect::horizontalNormalizedPosition() const { return normalizedOnAxis(0); }
void ScrollRect::setHorizontalNormalizedPosition(float v) { setNormalizedOnAxis(v, 0); }
float ScrollRect::verticalNormalizedPosition() const { return normalizedOnAxis(1); }
void ScrollRect::setVerticalNormalizedPosition(float v) { setNormalizedOnAxis(v, 1); }
void ScrollRect::setNormalizedPosition(Vec2 p)
{
    setNormalizedOnAxis(p.x, 0);
    setNormalizedOnAxis(p.y, 1);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e)
{
    RectTransform* v = viewRect();
    if (!v || !content) return;
    const auto local = v->ScreenToLocalPoint(e.position);
    if (!local) return;
    // The drag is anchored here once and set as active only after the pointer could be mapped, so
    // OnDrag never runs from stale start points.
    pointerStartLocal = *local;
    contentStartPosition = content->anchoredPosition;
    dragging = true;
    onBeginDrag.Invoke(e);
}

void ScrollRect::OnDrag(PointerEventData& e)
{
    RectTransform* v = viewRect();
    if (!dragging || !v || !content) return;
    const auto local = v->ScreenToLocalPoint(e.position);
    if (!local) return;
    // Working from the start of the drag, not from the last event, keeps the content under the
    // finger without accumulating error.
    Vec2 position = contentStartPosition + (*local - pointerStartLocal);
    // Past an edge the content follows the finger less and less.
    const Vec2 offset = calculateOffset(position - content->anchoredPosition);
    // This first brings the content back to the edge. In Elastic mode the offset's rubber share is
    // then subtracted, which lets it out again: an offset of -100 in a view of 100 ends about 35.5
    // past the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        Bounds view, cb;
        if (bounds(view, cb)) {
            if (offset.x != 0) position.x -= rubberDelta(offset.x, view.size().x);
            if (offset.y != 0) position.y -= rubberDelta(offset.y, view.size().y);
        }
    }
    setContentAnchoredPosition(position);
    onDrag.Invoke(e);
}

void ScrollRect::OnEndDrag(PointerEventData& e)
{
    if (!dragging) return;
    dragging = false;
    onEndDrag.Invoke(e);
}

void ScrollRect::OnDisable()
{
    dragging = false;
    velocity = {};
    // The next LateUpdate takes a fresh baseline, so re-enabling does not raise onValueChanged by
    // itself.
    hasPrev = false;
}

void ScrollRect::LateUpdate()
{
    RectTransform* c = content.get();
    if (!c) return;
    const float dt = Time::unscaledDeltaTime();
    const Vec2 offset = calculateOffset({});
    if (!dragging && dt > 0 && (offset != Vec2{} || velocity != Vec2{})) {
        Vec2 position = c->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            float& speed = axisOf(velocity, axis);
            if (movementType == MovementType::Elastic && axisOf(offset, axis) != 0) {
                const float now = axisOf(c->anchoredPosition, axis);
                // The speed is passed by reference, so momentum from the coast carries into the
                // spring and is worn down there.
                axisOf(position, axis) = smoothDamp(now, now + axisOf(offset, axis), speed, elasticity, dt);
                if (std::fabs(speed) < 1) speed = 0;
            } else if (inertia) {
                // Raising the rate to the power of dt makes the slowdown independent of the frame
                // rate: two steps of half a second leave the same 0.135 as one full second.
                speed *= std::pow(decelerationRate, dt);
                // Decay alone never gets to zero; the cut-off lets the check above find the
                // content at rest.
                if (std::fabs(speed) < 1) speed = 0;
                axisOf(position, axis) += speed * dt;
            } else {
                speed = 0;
            }
        }
        // Checks the tentative position, not the current one, so a fast coast stops at the edge
        // within the same frame.
        if (movementType == MovementType::Clamped) position += calculateOffset(position - c->anchoredPosition);
        setContentAnchoredPosition(position);
    }
    if (dragging && inertia && dt > 0 && hasPrev) {
        const Vec2 moved = (c->anchoredPosition - prevPosition) / dt;
        // Blends towards the measured speed to smooth out uneven pointer events; the weight is
        // 0.16 at 16 ms and is capped at 1 from 100 ms on. This must run before prevPosition is
        // overwritten below.
        velocity = Vec2::Lerp(velocity, moved, std::min(1.0f, dt * 10));
    }
    Bounds view, cb;
    if (!bounds(view, cb)) return;
    const bool changed = !hasPrev || !sameBounds(c->anchoredPosition, prevPosition) || !sameBounds(view.min, prevView.min) ||
                         !sameBounds(view.max, prevView.max) || !sameBounds(cb.min, prevContent.min) ||
                         !sameBounds(cb.max, prevContent.max);
    if (!changed) return;
    // The first measurement only sets the baseline. The snapshot is stored before listeners run,
    // so if one moves the content, the next LateUpdate sees that as a new change.
    const bool notify = hasPrev;
    prevPosition = c->anchoredPosition;
    prevView = view;
    prevContent = cb;
    hasPrev = true;
    if (notify) onValueChanged.Invoke(normalizedPosition());
}
