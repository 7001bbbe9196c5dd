#pragma once
#include <cstdint>

// Turns a 32-bit picture about a point the way SDL's software renderer turns a rotated copy
// (bounding box, fixed-point bilinear sampling, the exact quarter-turn path), into a buffer the
// caller owns. The renderer copies the result with SDL's own blending, so a frame drawn this way
// matches one drawn by SDL pixel for pixel, without the temporary surfaces SDL makes per copy.
struct SoftwareTurn {
    // The turned picture's box, relative to the top-left corner of the unturned one.
    int x = 0, y = 0, w = 0, h = 0;

    // A picture of `w` x `h` pixels turned `degreesClockwise` about (`cx`, `cy`), in pixels from
    // its top-left corner.
    [[nodiscard]] static SoftwareTurn Plan(int w, int h, double degreesClockwise, float cx, float cy);

    // A rectangle of pixels.
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
    };

    // The box around the pixels that are not fully transparent (empty if none), of `w` x `h` pixels
    // whose rows are `pitch` apart.
    [[nodiscard]] static Box Covered(const std::uint32_t* pixels, int w, int h, int pitch);

    // Draws the turned picture: `src` holds `srcW` x `srcH` pixels, rows `srcPitch` apart, of which
    // only `content` (all of them when null) is not fully transparent. Only the part of the box the
    // picture can reach is filled, with transparent black where it does not: the returned box,
    // relative to this one's corner, written from `dst` on (rows `dstPitch` pixels apart). Copied with
    // blending, it gives the frame the whole box would give.
    Box Draw(const std::uint32_t* src, int srcW, int srcH, int srcPitch, bool flipX, bool flipY, std::uint32_t* dst, int dstPitch,
             const Box* content = nullptr) const;

private:
    template <bool FlipX, bool FlipY>
    Box turnRows(const std::uint32_t* src, int srcW, int srcH, int srcPitch, const Box& content, std::uint32_t* dst,
                 int dstPitch) const;
    double cosine = 1, sine = 0;  // of the reversed angle, as the sampler steps through the source
    float centerX = 0, centerY = 0;
    int quarterTurns = -1;  // 0..3 for an exact multiple of 90 degrees, else -1
};
