#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"

// An SVG picture. Its natural size is the SVG's viewBox; world sprites take 100 SVG units per metre,
// UI sprites one unit per reference pixel. Rasterised by the renderer at the size it is drawn.
class Sprite {
public:
    Sprite(std::string path, std::string svg, Vec2 size);

    // Unique for the life of the process: raster caches key on it, never on an address that a
    // later sprite could reuse.
    std::uint64_t id() const { return uid; }

    const std::string& path() const { return assetPath; }
    const std::string& svg() const { return text; }
    Vec2 size() const { return natural; }
    static constexpr float pixelsPerUnit = 100.0f;
    Vec2 worldSize() const { return natural / pixelsPerUnit; }

    // Parses the width and height of an SVG document (viewBox first, then width/height).
    static bool ReadSvgSize(const std::string& svg, Vec2& size);

private:
    std::uint64_t uid = 0;
    std::string assetPath;
    std::string text;
    Vec2 natural;
};

// Which raster a UI sprite drawn at a given size is copied from. A sprite drawn at one size
// frame after frame gets a raster of exactly that size, copied one to one (the cheapest copy, and
// the sharpest). While its size keeps changing (appear animations, pulses, wobbles) it is drawn
// scaled from a raster on a ladder of sizes 1.25 apart, so an animation makes a few rasters
// instead of one per frame.
class SpriteRasterSizes {
public:
    struct Choice {
        int w = 0, h = 0;
        bool exact = false;  // w x h is the drawn size itself; else a ladder step at the sprite's aspect
    };
    static constexpr float ladderStep = 1.25f;
    static constexpr int maxSide = 4096;
    // A size asked for on this many frames in a row has settled.
    static constexpr int settleFrames = 3;

    // `w` x `h`: the drawn size in pixels; `haveExact`: a raster of that exact size exists already;
    // `haveAny`: some raster of the sprite exists (a sprite seen for the first time is taken to be still).
    Choice Choose(const Sprite& s, float w, float h, std::uint64_t frame, bool haveExact, bool haveAny);
    // The ladder raster for a drawn size: the smallest step at least as large, at the sprite's aspect.
    static Choice LadderSize(Vec2 natural, float w, float h);
    // The ladder steps a sprite drawn at `w` x `h` takes while scaled from `fromScale` to `toScale` of it.
    static std::vector<Choice> LadderSizes(Vec2 natural, float w, float h, float fromScale, float toScale);
    // Forgets sizes not asked for since `frame`.
    void Trim(std::uint64_t frame);

private:
    struct Seen {
        std::uint64_t key = 0;  // sprite id and drawn size
        std::uint64_t lastFrame = 0;
        int run = 0;
    };
    // In order of key. A list, not a hash map: a size first asked for (every frame of a growing
    // picture) allocates nothing once the list has room, and sizes not asked for since the last
    // frame make room when it is full.
    std::vector<Seen> seen;
};

template <>
struct AssetLoader<Sprite> {
    static std::shared_ptr<const Sprite> Load(const std::string& path, std::string* error);
};

using SpriteRef = std::shared_ptr<const Sprite>;
