/*
 * Turns a frame and a group alpha into renderer calls. Draw fits the local rectangle, maps it to
 * the screen, then picks a call by image type and by whether there is a sprite. Filled images and
 * plain colours return early, which leaves the final switch to sprites of the other types.
 * PrepareGrowth repeats the same fit and scaling, so the two must change together for the prepared
 * size to match the drawn one.
 */
#include "engine/ui/Image.h"

#include <cmath>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIClip.h"

namespace {
// Fits the sprite's aspect inside `r` (local, y down), keeping the pivot's side, as an editor does.
Rect fitAspect(Rect r, Vec2 spriteSize, Vec2 pivot)
{
    // Without a positive size on both sides there is no usable ratio, and the divisions below
    // could be by zero.
    if (spriteSize.x <= 0 || spriteSize.y <= 0 || r.w <= 0 || r.h <= 0) return r;
    const float spriteRatio = spriteSize.x / spriteSize.y;
    // A 200 x 100 sprite in a 100 x 100 rectangle becomes 100 x 50, and a pivot.y of 0.5 moves it
    // down by 25. The factor is 1 - pivot.y because y runs down here: a pivot.y of 1 keeps the top
    // edge.
    if (spriteRatio > r.w / r.h) {
        const float h = r.w / spriteRatio;
        r.y += (r.h - h) * (1 - pivot.y);
        r.h = h;
    } else {
        const float w = r.h * spriteRatio;
        r.x += (r.w - w) * pivot.x;
        r.w = w;
    }
    return r;
}

void fillQuad(Renderer& r, const UIFrame& frame, const Rect& local, Color c)
{
    // Mapping each corner separately lets the quad follow the frame's rotation and mirroring,
    // which a position and size could not express.
    const Vec2 corners[4] = {frame.ToScreen({local.x, local.y}), frame.ToScreen({local.x + local.w, local.y}),
                             frame.ToScreen({local.x + local.w, local.y + local.h}),
                             frame.ToScreen({local.x, local.y + local.h})};
    std::vector<Vertex2D> v(4);
    for (int i = 0; i < 4; ++i) v[i] = {corners[i], c, {}};
    r.DrawTriangles(v, {0, 1, 2, 0, 2, 3});
}
}  // namespace

void Image::Serialize(Fields& f)
{
    Graphic::Serialize(f);
    f("sprite", sprite);
    EnumField(f, "imageType", type,
              {{"Simple", Type::Simple}, {"Sliced", Type::Sliced}, {"Tiled", Type::Tiled}, {"Filled", Type::Filled}});
    f("preserveAspect", preserveAspect);
    std::vector<float> b;
    f("border", b);
    if (f.has("border") && b.size() != 4) f.fail("border", "expected [left, top, right, bottom]");
    // Copies at most four values; sides not given keep their current width.
    for (std::size_t i = 0; i < b.size() && i < 4; ++i) border[i] = b[i];
    f("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
    f("fillAmount", fillAmount);
    EnumField(f, "fillOrigin", fillOrigin, {{"Left", FillOrigin::Left}, {"Right", FillOrigin::Right}});
}

void Image::PrepareGrowth(Renderer& r, float fromScale, float toScale) const
{
    // Only these two types are drawn through DrawSprite.
    if (!sprite || (type != Type::Simple && type != Type::Filled)) return;
    const UIFrame frame = RectTransform::FrameOf(gameObject());
    Rect local = frame.localRect();
    if (preserveAspect) local = fitAspect(local, sprite->size(), frame.pivot);
    const Vec2 scale = frame.scale();
    // A mirrored frame has a negative scale, but the raster needs a positive size.
    r.PrepareGrowingSprite(*sprite, std::fabs(local.w * scale.x), std::fabs(local.h * scale.y), fromScale, toScale);
}

void Image::Draw(Renderer& r, const UIFrame& frame, float alpha)
{
    const Color c = drawColor(alpha);
    if (c.a <= 0) return;
    Rect local = frame.localRect();
    if (sprite && preserveAspect && (type == Type::Simple || type == Type::Filled))
        local = fitAspect(local, sprite->size(), frame.pivot);

    const Vec2 scale = frame.scale();
    const float rotation = frame.rotationDegrees();
    const Vec2 origin = frame.ToScreen({0, 0});
    // The rectangle on screen before rotation; rotation turns it about the frame's origin (the pivot).
    const Rect dest{origin.x + local.x * scale.x, origin.y + local.y * scale.y, local.w * scale.x, local.h * scale.y};
    // A scale of 2 with a multiplier of 4 gives 0.5. The lower bound keeps a zero or negative
    // multiplier from dividing by zero or flipping the sign.
    const float tileScale = std::fabs(scale.x) / std::max(0.0001f, pixelsPerUnitMultiplier);

    if (type == Type::Filled) {
        const float amount = Mathf::Clamp01(fillAmount);
        if (amount <= 0) return;
        Rect part = local;
        part.w = local.w * amount;
        // With a width of 200 and an amount of 0.25, the part is 50 wide and starts 150 in from
        // the left edge.
        if (fillOrigin == FillOrigin::Right) part.x = local.x + local.w - part.w;
        if (!sprite) {
            fillQuad(r, frame, part, c);
            return;
        }
        // The sprite keeps its full size; a clip shows the filled part.
        Rect clip{origin.x + part.x * scale.x, dest.y, part.w * scale.x, dest.h};
        // Negative scales give negative extents; the same area is restated with positive ones, so
        // x 100 with width -40 becomes x 60 with width 40.
        if (clip.w < 0) clip = {clip.x + clip.w, clip.y, -clip.w, clip.h};
        if (clip.h < 0) clip = {clip.x, clip.y + clip.h, clip.w, -clip.h};
        if (!UIClip::Push(r, clip)) return;
        r.DrawSprite(*sprite, dest, 0, c);
        UIClip::Pop(r);
        return;
    }
    if (!sprite) {
        // A plain rectangle call suits only an upright, unmirrored frame.
        if (rotation == 0 && scale.x > 0 && scale.y > 0) r.FillRect(dest, c);
        else fillQuad(r, frame, local, c);
        return;
    }
    switch (type) {
    case Type::Simple: {
        // The pivot is local zero, expressed here as a fraction from the rectangle's top left: x
        // -50 with width 200 gives 0.25. A zero extent takes the middle to avoid dividing by zero.
        const Vec2 pivotInDest{local.w != 0 ? -local.x / local.w : 0.5f, local.h != 0 ? -local.y / local.h : 0.5f};
        r.DrawSprite(*sprite, dest, rotation, c, pivotInDest);
        break;
    }
    // Sliced and tiled images stay axis-aligned: the renderer draws them without rotation.
    case Type::Sliced: r.DrawSpriteSliced(*sprite, dest, border, tileScale, c); break;
    case Type::Tiled: r.DrawSpriteTiled(*sprite, dest, tileScale, c, textureOffset); break;
    case Type::Filled: break;
    }
}
