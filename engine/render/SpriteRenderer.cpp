/*
 * Places a sprite on screen from its object's transform and the main camera. Enabling adds it to
 * the current renderer's world list and disabling removes it. On drawing, the pose and size become
 * a pixel rectangle, and the draw mode picks the renderer call that fills it.
 */
#include "engine/render/SpriteRenderer.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/render/Camera.h"

void SpriteRenderer::Serialize(Fields& f)
{
    f("sprite", sprite);
    f("color", color);
    f("sortingOrder", order);
    f("flipX", flipX);
    f("flipY", flipY);
    f("drawMode", drawMode);
    f("size", size);
    f("pivot", pivot);
    std::vector<float> b;
    f("border", b);
    // A shorter list leaves the remaining edges as they were, and entries past the fourth are
    // ignored.
    for (std::size_t i = 0; i < 4 && i < b.size(); ++i) border[i] = b[i];
}

void SpriteRenderer::OnEnable()
{
    if (auto* r = Renderer::current()) r->AddWorld(this);
}

void SpriteRenderer::OnDisable()
{
    if (auto* r = Renderer::current()) r->RemoveWorld(this);
}

Vec2 SpriteRenderer::drawnSize() const
{
    const Vec2 scale = transform().lossyScale();
    const Vec2 base = drawMode == SpriteDrawMode::Simple && sprite ? sprite->worldSize() : size;
    return {base.x * scale.x, base.y * scale.y};
}

void SpriteRenderer::DrawWorld(Renderer& r)
{
    Camera* cam = Camera::main();
    if (!sprite || !cam) return;
    const float ppu = cam->pixelsPerUnit();
    const Vec2 sizeWorld = drawnSize();
    const Vec2 pos = cam->WorldToScreenPoint(transform().position());
    // The pivot is measured from the bottom-left in world terms, from the top-left on screen.
    const Vec2 screenPivot{pivot.x, 1 - pivot.y};
    // Example: pivot y 0 becomes 1 on screen, so a sprite 2 m high at 100 pixels a metre has its
    // top 200 pixels above the position and stands on it.
    const Rect dest{pos.x - screenPivot.x * sizeWorld.x * ppu, pos.y - screenPivot.y * sizeWorld.y * ppu, sizeWorld.x * ppu,
                    sizeWorld.y * ppu};
    const float rot = transform().rotation();
    switch (drawMode) {
    case SpriteDrawMode::Simple: r.DrawSprite(*sprite, dest, rot, color, screenPivot, flipX, flipY); break;
    case SpriteDrawMode::Sliced:
        // Rotation is not applied to sliced and tiled sprites (ground, doors and walls stay axis-aligned).
        r.DrawSpriteSliced(*sprite, dest, border, ppu / Sprite::pixelsPerUnit, color);
        break;
    // The scale is in screen pixels per sprite unit: 50 pixels a metre gives 50 / 100 = 0.5.
    case SpriteDrawMode::Tiled: r.DrawSpriteTiled(*sprite, dest, ppu / Sprite::pixelsPerUnit, color, textureOffset); break;
    }
}
