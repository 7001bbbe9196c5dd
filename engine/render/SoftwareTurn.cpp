#include "engine/render/SoftwareTurn.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// (sx, sy) turned by the angle about the centre. Doubles throughout, as the box is measured with them.
void turnPoint(double sx, double sy, double sine, double cosine, float cx, float cy, double& dx, double& dy)
{
    sx -= cx;
    sy -= cy;
    dx = cosine * sx - sine * sy + cx;
    dy = sine * sx + cosine * sy + cy;
}

// One channel (at `shift`) of the bilinear blend of four pixels; weights in 1/65536.
inline std::uint32_t blendChannel(std::uint32_t c00, std::uint32_t c01, std::uint32_t c10, std::uint32_t c11, int ex, int ey,
                                  int shift)
{
    const int a00 = static_cast<int>((c00 >> shift) & 0xff), a01 = static_cast<int>((c01 >> shift) & 0xff);
    const int a10 = static_cast<int>((c10 >> shift) & 0xff), a11 = static_cast<int>((c11 >> shift) & 0xff);
    const int t1 = ((((a01 - a00) * ex) >> 16) + a00) & 0xff;
    const int t2 = ((((a11 - a10) * ex) >> 16) + a10) & 0xff;
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>((((t2 - t1) * ey) >> 16) + t1)) << shift;
}
}  // namespace

SoftwareTurn SoftwareTurn::Plan(int w, int h, double degreesClockwise, float cx, float cy)
{
    SoftwareTurn t;
    t.centerX = cx;
    t.centerY = cy;
    const double radians = degreesClockwise * (std::numbers::pi / 180.0);
    const double sine = std::sin(radians), cosine = std::cos(radians);
    // The box around the corner pixels' centres, turned.
    double xs[4], ys[4];
    turnPoint(0.5, 0.5, sine, cosine, cx, cy, xs[0], ys[0]);
    turnPoint(w - 0.5, 0.5, sine, cosine, cx, cy, xs[1], ys[1]);
    turnPoint(0.5, h - 0.5, sine, cosine, cx, cy, xs[2], ys[2]);
    turnPoint(w - 0.5, h - 0.5, sine, cosine, cx, cy, xs[3], ys[3]);
    const int minX = static_cast<int>(std::floor(std::min(std::min(xs[0], xs[1]), std::min(xs[2], xs[3]))));
    const int maxX = static_cast<int>(std::ceil(std::max(std::max(xs[0], xs[1]), std::max(xs[2], xs[3]))));
    const int minY = static_cast<int>(std::floor(std::min(std::min(ys[0], ys[1]), std::min(ys[2], ys[3]))));
    const int maxY = static_cast<int>(std::ceil(std::max(std::max(ys[0], ys[1]), std::max(ys[2], ys[3]))));
    t.x = minX;
    t.y = minY;
    t.w = maxX - minX;
    t.h = maxY - minY;
    // The sampler walks the source backwards: the angle is reversed.
    t.sine = -sine;
    t.cosine = cosine;
    // Quarter turns are copied exactly; the trigonometry would be a pixel off in size.
    int quarters = static_cast<int>(degreesClockwise / 90);
    if (quarters == degreesClockwise / 90) {
        quarters %= 4;
        if (quarters < 0) quarters += 4;
        t.quarterTurns = quarters;
        if (quarters & 1) {
            t.w = h;
            t.h = w;
        } else {
            t.w = w;
            t.h = h;
        }
    }
    return t;
}

void SoftwareTurn::Draw(const std::uint32_t* src, int srcW, int srcH, int srcPitch, bool flipX, bool flipY,
                        std::uint32_t* dst, int dstPitch) const
{
    if (w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return;
    if (quarterTurns >= 0) {
        // Steps through the source per destination pixel and per destination row.
        long stepX = 0, stepY = 0;
        int signX = 1, signY = 1;
        const long pitch = flipY ? -srcPitch : srcPitch;
        const long pixel = flipX ? -1 : 1;
        switch (quarterTurns) {
        case 0:
            stepX = pixel;
            stepY = pitch - srcW * stepX;
            break;
        case 1:
            stepX = -pitch;
            stepY = pixel - stepX * srcH;
            signY = -1;
            break;
        case 2:
            stepX = -pixel;
            stepY = -srcW * stepX - pitch;
            signX = signY = -1;
            break;
        default:
            stepX = pitch;
            stepY = -stepX * srcH - pixel;
            signX = -1;
            break;
        }
        if (flipX) signX = -signX;
        if (flipY) signY = -signY;
        long at = 0;
        if (signX < 0) at += srcW - 1;
        if (signY < 0) at += static_cast<long>(srcH - 1) * srcPitch;
        for (int row = 0; row < h; ++row, at += stepY) {
            std::uint32_t* out = dst + static_cast<long>(row) * dstPitch;
            for (int col = 0; col < w; ++col, at += stepX) out[col] = src[at];
        }
        return;
    }

    const int isin = static_cast<int>(sine * 65536.0), icos = static_cast<int>(cosine * 65536.0);
    const int cx = static_cast<int>(centerX * 65536.0), cy = static_cast<int>(centerY * 65536.0);
    const int half = 1 << 15;
    const int lastX = srcW - 1, lastY = srcH - 1;
    for (int row = 0; row < h; ++row) {
        const double fromX = static_cast<double>(x) + 0 + 0.5 - centerX;
        const double fromY = static_cast<double>(y) + row + 0.5 - centerY;
        int sdx = static_cast<int>((icos * fromX - isin * fromY) + cx - half);
        int sdy = static_cast<int>((isin * fromX + icos * fromY) + cy - half);
        std::uint32_t* out = dst + static_cast<long>(row) * dstPitch;
        for (int col = 0; col < w; ++col, sdx += icos, sdy += isin) {
            int dx = sdx >> 16, dy = sdy >> 16;
            if (flipX) dx = lastX - dx;
            if (flipY) dy = lastY - dy;
            // Only where all four neighbours lie inside the source.
            if (dx <= -1 || dy <= -1 || dx >= lastX || dy >= lastY) {
                out[col] = 0;
                continue;
            }
            const std::uint32_t* p = src + static_cast<long>(dy) * srcPitch + dx;
            std::uint32_t c00 = p[0], c01 = p[1], c10 = p[srcPitch], c11 = p[srcPitch + 1];
            if (flipX) {
                std::swap(c00, c01);
                std::swap(c10, c11);
            }
            if (flipY) {
                std::swap(c00, c10);
                std::swap(c01, c11);
            }
            if ((c00 | c01 | c10 | c11) == 0) {
                out[col] = 0;
                continue;
            }
            const int ex = sdx & 0xffff, ey = sdy & 0xffff;
            out[col] = blendChannel(c00, c01, c10, c11, ex, ey, 0) | blendChannel(c00, c01, c10, c11, ex, ey, 8) |
                       blendChannel(c00, c01, c10, c11, ex, ey, 16) | blendChannel(c00, c01, c10, c11, ex, ey, 24);
        }
    }
}
