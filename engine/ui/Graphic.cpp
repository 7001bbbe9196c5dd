/*
 * Supplies the defaults a graphic inherits: an empty Draw, a hit test against the whole frame, and
 * colour mixing.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Fields.h"
#include "engine/ui/RectTransform.h"

void Graphic::Serialize(Fields& f)
{
    f("color", color);
    f("raycastTarget", raycastTarget);
}

void Graphic::Draw(Renderer&, const UIFrame&, float) {}

bool Graphic::RaycastContains(Vec2 screen, const UIFrame& frame) const { return frame.Contains(screen); }

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Color Graphic::drawColor(float alpha) const
{
    Color c = color * transitionTint;
    // Scales opacity only: 0.5 times 0.5 gives 0.25.
    c.a *= alpha;
    return c;
}
