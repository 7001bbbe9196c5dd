// Turned copies made by SoftwareTurn and copied with SDL's own blending must give the very pixels
// SDL's software renderer gives for the same rotated copy.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/SoftwareTurn.h"

namespace {
// Side of the square frame in pixels.
constexpr int kTarget = 160;

// A picture with soft edges, holes and every channel varying, so a sampling slip shows.
// `margin` pixels around it are fully transparent.
SDL_Surface* testPicture(int w, int h, int margin = 0)
{
    // The caller owns the surface and has to free it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // dx and dy run from -1 to about 1 across the picture, so r is 0 at the centre and 1
            // on the ellipse that touches its sides.
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            const double r = std::sqrt(dx * dx + dy * dy);
            const bool border = x < margin || y < margin || x >= w - margin || y >= h - margin;
            // Alpha is 0 in the border and outside the ellipse. It fades over the outer fifth, so
            // r = 0.9 gives 0.1 / 0.2 * 255, cut to 127. Further in, cells of 5 by 7 pixels have
            // 90 where the sum of their indexes divides by 4, and 255 elsewhere.
            const int a = r > 1 || border ? 0 : r > 0.8 ? static_cast<int>((1 - r) / 0.2 * 255) : ((x / 5 + y / 7) % 4 == 0 ? 90 : 255);
            const std::uint32_t px = (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(x * 255 / w) << 16) |
                                     (static_cast<std::uint32_t>(y * 255 / h) << 8) | static_cast<std::uint32_t>((x * y) & 0xff);
            // The pitch is in bytes, so it is divided by 4 to step in whole pixels.
            static_cast<std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = px;
        }
    return s;
}

// A patterned background, so blending over it counts.
std::uint32_t background(int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xff3060a0u : 0xffe0d040u; }

// A software renderer drawing into a surface in memory, so the tests can write the background and
// read the result straight from the pixels. The renderer draws into the surface and is therefore
// destroyed before it.
struct Frame {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Frame()
    {
        // SDL takes the scale quality for a texture when the texture is created, so this is set
        // before any test makes one.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        surface = SDL_CreateRGBSurfaceWithFormat(0, kTarget, kTarget, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~Frame()
    {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void clear()
    {
        // SDL may hold draw commands back. Without the flush, a copy queued earlier could land on
        // top of the fresh background.
        SDL_RenderFlush(renderer);
        for (int y = 0; y < kTarget; ++y)
            for (int x = 0; x < kTarget; ++x) static_cast<std::uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x] = background(x, y);
    }
    std::vector<std::uint32_t> pixels()
    {
        // Queued copies reach the surface only once they are flushed, so reading without this
        // could miss the last one.
        SDL_RenderFlush(renderer);
        const auto* p = static_cast<const std::uint32_t*>(surface->pixels);
        // Takes the rows as lying end to end, which holds while the pitch is 160 * 4 = 640 bytes.
        return {p, p + kTarget * kTarget};
    }
};

// One copy to be drawn both ways. The center is measured from the corner of dst, as
// SDL_RenderCopyExF takes it, and not from the corner of the frame.
struct Case {
    const char* name;
    int srcW, srcH;
    SDL_FRect dst;
    double degrees;
    SDL_FPoint center;
    bool flipX, flipY;
    SDL_Color tint;
    int margin = 0;  // transparent pixels around the picture
};

// Draws each case with SDL's rotated copy, then again as a stretched, turned and plainly copied
// picture, over the same background. The two frames are compared pixel by pixel with no tolerance,
// so blend mode, tint and alpha must be set alike on both textures.
TEST(SoftwareTurn, matchesSdlsRotatedCopyPixelForPixel)
{
    const SDL_Color white{255, 255, 255, 255};
    const Case cases[] = {
        {"a small turn, one to one", 37, 53, {40.7f, 30.2f, 37, 53}, 17.3, {18.5f, 26.5f}, false, false, white},
        {"a turn back, about a corner", 37, 53, {60, 50, 37, 53}, -42.0, {0, 0}, false, false, white},
        {"stretched, then turned", 48, 48, {50.4f, 40.9f, 40.6f, 33.2f}, 123.4, {20.3f, 16.6f}, false, false, white},
        {"mirrored and turned", 37, 53, {50, 50, 37, 53}, 33.0, {18.5f, 26.5f}, false, true, white},
        {"both mirrors", 37, 53, {50, 50, 37, 53}, -71.5, {10, 40}, true, true, white},
        {"tinted and faded", 48, 48, {45, 45, 52.5f, 61.8f}, 250.2, {26, 30}, false, false, {200, 150, 255, 180}},
        {"a quarter turn", 37, 53, {50, 50, 37, 53}, 90, {18.5f, 26.5f}, false, false, white},
        {"a half turn, mirrored", 37, 53, {50, 50, 37, 53}, -180, {18.5f, 26.5f}, true, false, white},
        {"three quarters, mirrored", 37, 53, {50, 50, 37, 53}, 270, {5, 5}, false, true, white},
        {"unturned but mirrored", 37, 53, {50, 50, 37, 53}, 0, {18.5f, 26.5f}, true, false, white},
        {"over the frame's edge", 48, 48, {-20.5f, 130.2f, 48, 48}, 61, {24, 24}, false, false, white},
        // Nearly upright, as a person's parts mostly are: the rows' first and last samples sit on the source's edge.
        {"a slight lean", 37, 53, {50.3f, 50.6f, 37, 53}, 0.7, {18.5f, 0}, false, false, white},
        {"a slight lean back, mirrored", 37, 53, {50, 50, 37, 53}, -1.3, {18.5f, 26.5f}, true, false, white},
        {"a hair's turn, both mirrors", 48, 48, {40.2f, 40.7f, 48, 48}, 0.01, {24, 24}, true, true, white},
        {"inside a transparent border", 60, 70, {40.5f, 30.5f, 60, 70}, 23.0, {30, 35}, false, false, white, 9},
        {"inside a transparent border, mirrored and stretched", 60, 70, {30, 40, 71.3f, 58.6f}, -57.0, {10, 50}, true, false,
         white, 12},
    };
    Frame frame;
    ASSERT_TRUE(frame.renderer) << SDL_GetError();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* picture = testPicture(c.srcW, c.srcH, c.margin);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(frame.renderer, picture);
        ASSERT_TRUE(texture) << SDL_GetError();
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, c.tint.r, c.tint.g, c.tint.b);
        SDL_SetTextureAlphaMod(texture, c.tint.a);
        const int flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);

        frame.clear();
        SDL_RenderCopyExF(frame.renderer, texture, nullptr, &c.dst, c.degrees, &c.center, static_cast<SDL_RendererFlip>(flip));
        const std::vector<std::uint32_t> bySdl = frame.pixels();

        // The same copy: stretched to the truncated size as SDL stretches, turned, copied with the tint.
        const SDL_Rect to{static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), static_cast<int>(c.dst.w), static_cast<int>(c.dst.h)};
        // Truncation goes toward zero: 40.6 by 33.2 becomes 40 by 33, and a left edge of -20.5
        // becomes -20. Rounding instead would shift or resize the copy against SDL's.
        SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, to.w, to.h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_EQ(SDL_SoftStretchLinear(picture, nullptr, sized, nullptr), 0) << SDL_GetError();
        // The plan takes the truncated size but the center with its fraction. Its x and y are the
        // offset of the turned picture from the corner of the unturned one.
        const SoftwareTurn turn = SoftwareTurn::Plan(to.w, to.h, c.degrees, c.center.x, c.center.y);
        // Drawn knowing nothing of the picture, and knowing where its transparent border is.
        const SoftwareTurn::Box covered =
            SoftwareTurn::Covered(static_cast<const std::uint32_t*>(sized->pixels), sized->w, sized->h, sized->pitch / 4);
        // The cast gives both entries the same type, without which the braced list would not
        // compile.
        for (const SoftwareTurn::Box* content : {static_cast<const SoftwareTurn::Box*>(nullptr), &covered}) {
            SCOPED_TRACE(content ? "within the covered box" : "the whole picture");
            // Filled with a visible colour, so a pixel that Draw leaves unwritten inside its box
            // shows up as a difference.
            std::vector<std::uint32_t> turned(static_cast<std::size_t>(turn.w * turn.h), 0xdeadbeefu);
            const SoftwareTurn::Box filled = turn.Draw(static_cast<const std::uint32_t*>(sized->pixels), sized->w, sized->h,
                                                       sized->pitch / 4, c.flipX, c.flipY, turned.data(), turn.w, content);
            // SDL cannot make a texture with an empty side, so an empty box has to stop the test
            // here.
            ASSERT_GT(filled.w, 0);
            ASSERT_GT(filled.h, 0);
            ASSERT_LE(filled.x + filled.w, turn.w);
            ASSERT_LE(filled.y + filled.h, turn.h);
            SDL_Texture* out = SDL_CreateTexture(frame.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, filled.w, filled.h);
            ASSERT_TRUE(out) << SDL_GetError();
            // The upload starts at the first element of the buffer with rows turn.w pixels apart.
            // Draw thus has to put the corner of its filled box there, and filled.x and filled.y
            // count only in the placement below.
            SDL_UpdateTexture(out, nullptr, turned.data(), turn.w * 4);
            SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(out, c.tint.r, c.tint.g, c.tint.b);
            SDL_SetTextureAlphaMod(out, c.tint.a);
            frame.clear();
            // Three offsets add up: the unturned copy on the frame, the turned picture relative to
            // it, and the filled box within the turned picture.
            const SDL_Rect at{to.x + turn.x + filled.x, to.y + turn.y + filled.y, filled.w, filled.h};
            SDL_RenderCopy(frame.renderer, out, nullptr, &at);
            const std::vector<std::uint32_t> byTurn = frame.pixels();

            long differing = 0, drawn = 0;
            for (std::size_t i = 0; i < bySdl.size(); ++i) {
                differing += bySdl[i] != byTurn[i];
                // Counts what SDL's copy changed against the bare background, so two blank frames
                // cannot pass as equal. Index 165 is column 5 of row 1.
                drawn += bySdl[i] != background(static_cast<int>(i % kTarget), static_cast<int>(i / kTarget));
            }
            EXPECT_GT(drawn, 200) << "the copy should show on the frame";
            EXPECT_EQ(differing, 0) << "pixels differ from SDL's rotated copy";
            SDL_DestroyTexture(out);
        }

        SDL_FreeSurface(sized);
        SDL_DestroyTexture(texture);
        SDL_FreeSurface(picture);
    }
}
}  // namespace
