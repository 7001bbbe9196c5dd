/*
 * Keeps a number within a range and ties it to pointer input and to the fill and handle
 * rectangles. A press or drag becomes a fraction of the track's width, then a value, and the
 * setters all end in set, which clamps, stores, updates the visuals and notifies in that order.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

void Slider::Serialize(Fields& f)
{
    Selectable::Serialize(f);
    f("minValue", minValue);
    f("maxValue", maxValue);
    f("wholeNumbers", wholeNumbers);
    f("value", current);
    f("fillRect", fillRect);
    f("handleRect", handleRect);
}

void Slider::Awake()
{
    // Serialize stores the value as it comes, so it is brought into range here, without notifying
    // listeners.
    current = clampValue(current);
    updateVisuals();
}

float Slider::clampValue(float v) const
{
    // std::clamp needs its bounds in order, and minValue may be the larger one.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::set(float v, bool notify)
{
    v = clampValue(v);
    // Compared after clamping, so dragging on beyond an end raises no further events.
    if (v == current) return;
    current = v;
    updateVisuals();
    if (notify) onValueChanged.Invoke(v);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::SetValueWithoutNotify(float v) { set(v, false); }

float Slider::normalizedValue() const
{
    if (std::fabs(maxValue - minValue) < 1e-6f) return 0;
    // Also works for a reversed range: from 10 to 0, a value of 7 gives -3 / -10 = 0.3.
    return Mathf::Clamp01((current - minValue) / (maxValue - minValue));
}

void Slider::setNormalizedValue(float t) { setValue(Mathf::LerpUnclamped(minValue, maxValue, Mathf::Clamp01(t))); }

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::pointerDown(PointerEventData& e) { setFromPointer(e.position); }

void Slider::OnDrag(PointerEventData& e)
{
    // Checked on each event, because the slider may be disabled in the middle of a drag.
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    setFromPointer(e.position);
}

void Slider::setFromPointer(Vec2 screen)
{
    // The handle (or fill) moves within its parent's rectangle, so that is the slider's track.
    RectTransform* track = nullptr;
    for (RectTransform* part : {handleRect.get(), fillRect.get()})
        if (part && part->transform().parent()) {
            track = part->transform().parent()->gameObject().GetComponent<RectTransform>();
            if (track) break;
        }
    if (!track) track = GetComponent<RectTransform>();
    if (!track) return;
    const auto local = track->ScreenToLocalPoint(screen);
    const Rect r = track->rect();
    if (!local || r.w <= 0) return;
    // On a track 200 wide with a centred pivot, r.x is -100, so a local x of 50 gives 0.75.
    setNormalizedValue((local->x - r.x) / r.w);
}

void Slider::updateVisuals()
{
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        Image* image = fill->GetComponent<Image>();
        if (image && image->type == Image::Type::Filled) {
            image->fillAmount = t;
        } else {
            // Only the x anchors move, so the fill spans from the track's left edge to the value.
            fill->anchorMin.x = 0;
            fill->anchorMax.x = t;
        }
    }
    if (RectTransform* handle = handleRect.get()) handle->anchorMin.x = handle->anchorMax.x = t;
}
