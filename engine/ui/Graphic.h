#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

class Fields;
class Renderer;
class RectTransform;
struct UIFrame;

// Something a canvas draws in its object's rectangle, which the pointer can hit.
class Graphic : public Behaviour {
public:
    Color color;
    bool raycastTarget = true;
    // Set by a Selectable on its target (pressed, not interactable); multiplies `color` when drawn.
    Color transitionTint;

    void Serialize(Fields& f) override;

    // Called by the canvas with the frame of this object and the alpha of its canvas groups.
    virtual void Draw(Renderer& r, const UIFrame& frame, float alpha);
    virtual bool RaycastContains(Vec2 screen, const UIFrame& frame) const;

    RectTransform* rectTransform() const;
    // The colour to draw with: color, tint and group alpha together.
    Color drawColor(float alpha) const;
};
