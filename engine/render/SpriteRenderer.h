#pragma once
#include "engine/core/Component.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

enum class SpriteDrawMode { Simple = 0, Sliced = 1, Tiled = 2 };

// Draws an SVG sprite at its object's pose in the world. Simple drawing uses the sprite's natural
// size (100 units a metre) times the object's scale; sliced and tiled drawing fill `size` metres.
class SpriteRenderer : public Behaviour, public WorldDrawable {
public:
    SpriteRef sprite;
    Color color;
    int order = 0;  // sorting order
    bool flipX = false, flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    Vec2 size{1, 1};      // metres, for sliced and tiled drawing
    float border[4] = {}; // sliced edges in sprite units
    Vec2 pivot{0.5f, 0.5f};
    Vec2 textureOffset;   // tiled drawing: slides the pattern, in tiles (scrolling textures)

    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

    int sortingOrder() const override { return order; }
    void DrawWorld(Renderer& r) override;
    // The world-space size this renderer covers (before rotation).
    Vec2 drawnSize() const;
};
