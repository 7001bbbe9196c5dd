#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

struct SDL_Renderer;
struct SDL_Window;
class Behaviour;

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// One vertex of a triangle list, in logical screen pixels.
struct Vertex2D {
    Vec2 position;
    Color color;
    Vec2 uv;
};

// Something drawn in world space, in order of `sortingOrder` and then of registration.
class WorldDrawable {
public:
    virtual ~WorldDrawable() = default;
    virtual int sortingOrder() const = 0;
    virtual void DrawWorld(class Renderer& r) = 0;
    std::uint64_t drawSequence = 0;
};

// Something drawn over the world in screen space (a UI canvas), in order of `sortingOrder`.
class ScreenDrawable {
public:
    virtual ~ScreenDrawable() = default;
    virtual int sortingOrder() const = 0;
    virtual void DrawScreen(class Renderer& r) = 0;
    std::uint64_t drawSequence = 0;
};

// Draws into a window (or into a software surface when headless) at a logical resolution
// of 1080 pixels wide. SVGs are rasterised at their drawn size and cached; text likewise.
class Renderer {
public:
    Renderer();
    ~Renderer();
    static Renderer* current();

    // Creates the SDL renderer for `window`; software rendering when `software` is true.
    // `offscreen` (headless) draws in software without the window's framebuffer: the window
    // only gives the size screenshots show.
    bool Init(SDL_Window* window, bool software, std::string* error, bool offscreen = false);
    // The logical size follows the window's aspect: 1080 wide, height from the window.
    void setLogicalSize(int width, int height);
    Vec2 logicalSize() const { return {static_cast<float>(logicalW), static_cast<float>(logicalH)}; }
    SDL_Renderer* sdl() const { return renderer; }
    // The SDL renderer in use ("software", "opengl", ...), or "" before Init.
    std::string name() const;

    // Whether frames are shown in the window (off when headless).
    void setPresent(bool value) { present = value; }
    // Draws one frame: clear, world drawables, screen drawables, present.
    void RenderFrame(Color clear);
    bool SaveScreenshot(const std::string& path, std::string* error);
    // The last drawn frame as ARGB8888 pixels, row by row.
    bool ReadFrame(std::vector<std::uint32_t>& argb, std::string* error);

    void AddWorld(WorldDrawable* d);
    void RemoveWorld(WorldDrawable* d);
    void AddScreen(ScreenDrawable* d);
    void RemoveScreen(ScreenDrawable* d);

    // Drawing, in logical pixels (y downward). Rotation is in degrees, counter-clockwise on screen.
    // A large translucent fill (a screen dim) is drawn with the next drawing (see FlushDrawing).
    void FillRect(const Rect& r, Color c);
    // Draws a sprite into `dest`, rotated about `pivot` (0..1 within dest) by `rotation` degrees.
    void DrawSprite(const Sprite& s, const Rect& dest, float rotationDegrees, Color tint, Vec2 pivot = {0.5f, 0.5f},
                    bool flipX = false, bool flipY = false);
    // Makes the rasters DrawSprite would copy from for the same arguments, without drawing, so a
    // picture first shown later costs nothing then (a UI picture: once it holds still at that size).
    // `tint`: the colour it will be drawn in, when known (it picks the slot a turned copy is kept in).
    void PrepareSprite(const Sprite& s, const Rect& dest, float rotationDegrees, bool flipX = false, bool flipY = false,
                       Color tint = {1, 1, 1, 1});
    // Makes the rasters a UI picture resting at `w` x `h` pixels is copied from while an appear
    // animation scales it between `fromScale` and `toScale` of that size, and once it rests.
    void PrepareGrowingSprite(const Sprite& s, float w, float h, float fromScale, float toScale);
    // Between true and false, PrepareSprite makes the rasters a UI picture will be drawn from, ahead
    // of the drawing: they are taken as made only when the drawing would have made them (a picture
    // that grows and settles is drawn as it would be without them), so they only save the work then.
    void PrepareAhead(bool on);
    // While preparing ahead: the pictures prepared turned since the last call are drawn in one frame
    // (a rig's pose), so the slots their turned copies are kept in are made for them now.
    void PrepareTurnsTogether();
    // Nine-slice: `border` is the unscaled edge size in sprite units (left, top, right, bottom).
    void DrawSpriteSliced(const Sprite& s, const Rect& dest, const float border[4], float borderScale, Color tint);
    // Repeats the sprite across dest at its natural size scaled by `tileScale` (pixels per sprite unit).
    // `offset` (in tiles, x right, y down) slides the pattern inside dest, for scrolling textures.
    void DrawSpriteTiled(const Sprite& s, const Rect& dest, float tileScale, Color tint, Vec2 offset = {});
    void DrawTriangles(const std::vector<Vertex2D>& vertices, const std::vector<int>& indices);
    // Text in a font of the assets' font file; `outline` in pixels (0 for none).
    void DrawText(const std::string& text, const std::string& fontPath, int sizePx, const Rect& box, TextAlign align,
                  Color color, int outlinePx, Color outlineColor, float rotationDegrees = 0, Vec2 scale = {1, 1});
    Vec2 MeasureText(const std::string& text, const std::string& fontPath, int sizePx);
    // Makes the textures DrawText would copy from for the same arguments, without drawing, so a
    // text shown later (a counter's next values) costs nothing then.
    void PrepareText(const std::string& text, const std::string& fontPath, int sizePx, const Rect& box, TextAlign align,
                     Color color, int outlinePx, Color outlineColor);

    // Issues drawing held back for the next copy (see FillRect); before changing the SDL renderer's
    // state (its clip) directly.
    void FlushDrawing();

    // Drops cached rasters that were not drawn for a while.
    void TrimCaches();

private:
    // Draws the frame into the current target of w x h pixels, centred, with black bars.
    void letterbox(int w, int h);
    // The size of what the player sees: the window's, in pixels.
    void outputSize(int& w, int& h) const;
    bool readLetterboxed(int w, int h, std::vector<std::uint32_t>& argb, std::string* error);
    // Every drawable, in order, into the current target.
    void drawFrame(Color clear);
    // Clears the frame if this frame has not drawn yet: the first drawing clears it first.
    void flushClear();
    struct Impl;
    std::unique_ptr<Impl> impl;
    SDL_Renderer* renderer = nullptr;
    int logicalW = 1080, logicalH = 1920;
    bool present = true;
};
