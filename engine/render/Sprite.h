#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"

// An SVG picture. Its natural size is the SVG's viewBox; world sprites take 100 SVG units per metre,
// UI sprites one unit per reference pixel. Rasterised by the renderer at the size it is drawn.
class Sprite {
public:
    Sprite(std::string path, std::string svg, Vec2 size) : assetPath(std::move(path)), text(std::move(svg)), natural(size) {}

    const std::string& path() const { return assetPath; }
    const std::string& svg() const { return text; }
    Vec2 size() const { return natural; }
    static constexpr float pixelsPerUnit = 100.0f;
    Vec2 worldSize() const { return natural / pixelsPerUnit; }

    // Parses the width and height of an SVG document (viewBox first, then width/height).
    static bool ReadSvgSize(const std::string& svg, Vec2& size);

private:
    std::string assetPath;
    std::string text;
    Vec2 natural;
};

template <>
struct AssetLoader<Sprite> {
    static std::shared_ptr<const Sprite> Load(const std::string& path, std::string* error);
};

using SpriteRef = std::shared_ptr<const Sprite>;
