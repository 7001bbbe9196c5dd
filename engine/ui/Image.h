#pragma once
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

// Draws an SVG sprite, or a plain colour when it has none, in its object's rectangle:
// stretched (Simple), nine-sliced (Sliced), cut to a horizontal fill amount (Filled, for
// progress bars) or repeated (Tiled).
class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillOrigin { Left = 0, Right = 1 };

    SpriteRef sprite;
    Type type = Type::Simple;
    bool preserveAspect = false;  // Simple and Filled: fit the sprite's proportions inside the rectangle
    float border[4] = {};         // Sliced: edges in sprite units, left, top, right, bottom
    float pixelsPerUnitMultiplier = 1;  // Sliced and Tiled: larger values draw borders and tiles smaller
    float fillAmount = 1;               // Filled: the visible part, 0..1
    FillOrigin fillOrigin = FillOrigin::Left;
    Vec2 textureOffset;  // Tiled: slides the pattern, in tiles (scrolling textures)

    void Serialize(Fields& f) override;
    void Draw(Renderer& r, const UIFrame& frame, float alpha) override;
    // Makes the rasters the sprite is drawn from while an appear animation scales the image between
    // `fromScale` and `toScale` of its size now, and at that size (Simple and Filled images).
    void PrepareGrowth(Renderer& r, float fromScale, float toScale) const;
};
