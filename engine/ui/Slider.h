#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

class RectTransform;

// A value between minValue and maxValue, set by pressing or dragging along it (left to right).
// The fill rectangle grows with the value (a Filled image takes it as its fill amount); the handle
// rectangle moves to it.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    UIEvent<float> onValueChanged;

    void Serialize(Fields& f) override;
    void Awake() override;

    float value() const { return current; }
    // Clamped to the range (and rounded with wholeNumbers); listeners hear of real changes only.
    void setValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;

private:
    void pointerDown(PointerEventData& e) override;
    float clampValue(float v) const;
    void set(float v, bool notify);
    void setFromPointer(Vec2 screen);
    void updateVisuals();
    float current = 0;
};
