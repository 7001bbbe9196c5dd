#include "engine/render/SoftwareTurn.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// (sx, sy) turned by the angle about the centre. Doubles throughout, as the box is measured with them.
void turnPoint(double sx, double sy, double sine, double cosine, float cx, float cy, double& dx, double& dy)
{
    sx -= cx;
    sy -= cy;
    dx = cosine * sx - sine * sy + cx;
    dy = sine * sx + cosine * sy + cy;
}

#if !defined(__SSE2__)
// Two channels of a pixel side by side in one 64-bit number, 32 bits apart, so each step of the
// blend works on both: channels 0 and 2 (`shift` 0) or 1 and 3 (`shift` 8).
inline std::int64_t pair(std::uint32_t p, int shift)
{
    p >>= shift;
    return static_cast<std::int64_t>(p & 0xff) | (static_cast<std::int64_t>((p >> 16) & 0xff) << 32);
}

// a + floor((b - a) * w / 65536) in each half, for halves a and b of 0..255 and w of 0..65535,
// rounding down as the plain integer sampler does. Each product is lifted by 2^24 so both halves stay
// positive and apart while shifted, and the lift (256 after the shift) is taken off again.
inline std::int64_t lerpPair(std::int64_t a, std::int64_t b, int w)
{
    constexpr std::int64_t lift = (std::int64_t{1} << 24) | (std::int64_t{1} << 56);
    constexpr std::int64_t nineBits = 0x1ff | (std::int64_t{0x1ff} << 32);
    constexpr std::int64_t back = 256 | (std::int64_t{256} << 32);
    return ((((b - a) * w + lift) >> 16) & nineBits) + a - back;
}
#else
// a + floor((b - a) * w / 65536) in each 16-bit lane, for lanes of 0..255 and w of 0..65535: the
// signed high half of the product takes w as w - 65536 from 32768 on, which the mask adds back.
inline __m128i lerpLanes(__m128i a, __m128i b, __m128i w, __m128i wHigh)
{
    const __m128i d = _mm_sub_epi16(b, a);
    return _mm_add_epi16(a, _mm_add_epi16(_mm_mulhi_epi16(d, w), _mm_and_si128(d, wHigh)));
}
#endif

// The bilinear blend of four pixels, weights in 1/65536, channel by channel as SDL's turned copy.
inline std::uint32_t bilinear(std::uint32_t c00, std::uint32_t c01, std::uint32_t c10, std::uint32_t c11, int ex, int ey)
{
#if defined(__SSE2__)
    // The top and bottom pairs blended side by side, then the two results.
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(c00)), _mm_cvtsi32_si128(static_cast<int>(c10))), zero);
    const __m128i right = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(c01)), _mm_cvtsi32_si128(static_cast<int>(c11))), zero);
    const __m128i wx = _mm_set1_epi16(static_cast<short>(ex)), wy = _mm_set1_epi16(static_cast<short>(ey));
    const __m128i rows = lerpLanes(left, right, wx, _mm_set1_epi16(ex & 0x8000 ? -1 : 0));
    const __m128i blend = lerpLanes(rows, _mm_srli_si128(rows, 8), wy, _mm_set1_epi16(ey & 0x8000 ? -1 : 0));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(blend, blend)));
#else
    const std::int64_t even = lerpPair(lerpPair(pair(c00, 0), pair(c01, 0), ex), lerpPair(pair(c10, 0), pair(c11, 0), ex), ey);
    const std::int64_t odd = lerpPair(lerpPair(pair(c00, 8), pair(c01, 8), ex), lerpPair(pair(c10, 8), pair(c11, 8), ex), ey);
    return static_cast<std::uint32_t>((even & 0xff) | ((even >> 16) & 0xff0000) | ((odd & 0xff) << 8) | ((odd >> 8) & 0xff000000));
#endif
}

// floor(a / b) for b > 0.
inline long floorDiv(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The columns [from, to) of a row where s + col * step lies in [lo, hi): the steps are linear in
// the column, so that is one run.
inline void runWithin(long s, long step, long lo, long hi, int& from, int& to)
{
    if (step == 0) {
        if (s < lo || s >= hi) from = to;
        return;
    }
    long first, end;
    if (step > 0) {
        first = floorDiv(lo - s + step - 1, step);
        end = floorDiv(hi - s + step - 1, step);
    } else {
        first = floorDiv(s - hi, -step) + 1;
        end = floorDiv(s - lo, -step) + 1;
    }
    from = static_cast<int>(std::clamp<long>(first, from, to));
    to = static_cast<int>(std::clamp<long>(end, from, to));
}
}  // namespace

SoftwareTurn::Box SoftwareTurn::Covered(const std::uint32_t* pixels, int w, int h, int pitch)
{
    int left = w, top = -1, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels + static_cast<long>(y) * pitch;
        int first = 0;
        while (first < w && (row[first] >> 24) == 0) ++first;
        if (first == w) continue;
        int last = w - 1;
        while ((row[last] >> 24) == 0) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    return right < 0 ? Box{} : Box{left, top, right - left + 1, bottom - top + 1};
}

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

template <bool FlipX, bool FlipY>
SoftwareTurn::Box SoftwareTurn::turnRows(const std::uint32_t* src, int srcW, int srcH, int srcPitch, const Box& content,
                                         std::uint32_t* dst, int dstPitch) const
{
    const int isin = static_cast<int>(sine * 65536.0), icos = static_cast<int>(cosine * 65536.0);
    const int cx = static_cast<int>(centerX * 65536.0), cy = static_cast<int>(centerY * 65536.0);
    const int half = 1 << 15;
    const int lastX = srcW - 1, lastY = srcH - 1;
    // A sample is taken where all four neighbours lie inside the source and one of them inside the
    // content: its whole-pixel part (mirrored) in [first, last] below, as a range of the step.
    auto reach = [](int lastPixel, int contentFrom, int contentEnd, bool mirrored, long& lo, long& hi) {
        int first = std::max(0, contentFrom - 1), last = std::min(lastPixel - 1, contentEnd - 1);
        if (mirrored) {
            const int t = lastPixel - last;
            last = lastPixel - first;
            first = t;
        }
        lo = static_cast<long>(first) << 16;
        hi = (static_cast<long>(last) + 1) << 16;
    };
    long loX = 0, hiX = 0, loY = 0, hiY = 0;
    reach(lastX, content.x, content.x + content.w, FlipX, loX, hiX);
    reach(lastY, content.y, content.y + content.h, FlipY, loY, hiY);
    auto run = [&](int row, int& from, int& to, int& sdx, int& sdy) {
        const double fromX = static_cast<double>(x) + 0 + 0.5 - centerX;
        const double fromY = static_cast<double>(y) + row + 0.5 - centerY;
        sdx = static_cast<int>((icos * fromX - isin * fromY) + cx - half);
        sdy = static_cast<int>((isin * fromX + icos * fromY) + cy - half);
        from = 0;
        to = w;
        runWithin(sdx, icos, loX, hiX, from, to);
        runWithin(sdy, isin, loY, hiY, from, to);
    };
    // The rows and columns any sample reaches.
    int top = -1, bottom = -1, left = w, right = 0;
    for (int row = 0; row < h; ++row) {
        int from = 0, to = 0, sdx = 0, sdy = 0;
        run(row, from, to, sdx, sdy);
        if (from >= to) continue;
        if (top < 0) top = row;
        bottom = row;
        left = std::min(left, from);
        right = std::max(right, to);
    }
    if (top < 0) return {};
    for (int row = top; row <= bottom; ++row) {
        int from = 0, to = 0, sdx = 0, sdy = 0;
        run(row, from, to, sdx, sdy);
        std::uint32_t* out = dst + static_cast<long>(row - top) * dstPitch;
        if (from >= to) from = to = right;
        std::fill(out, out + (from - left), 0u);
        sdx += from * icos;
        sdy += from * isin;
        for (int col = from; col < to; ++col, sdx += icos, sdy += isin) {
            int dx = sdx >> 16, dy = sdy >> 16;
            if (FlipX) dx = lastX - dx;
            if (FlipY) dy = lastY - dy;
            const std::uint32_t* p = src + static_cast<long>(dy) * srcPitch + dx;
            std::uint32_t c00 = p[0], c01 = p[1], c10 = p[srcPitch], c11 = p[srcPitch + 1];
            if (FlipX) {
                std::swap(c00, c01);
                std::swap(c10, c11);
            }
            if (FlipY) {
                std::swap(c00, c10);
                std::swap(c01, c11);
            }
            // Inside a patch of one colour (most of a cartoon, and the clear around it) the blend is that colour.
            if (c00 == c01 && c10 == c11 && c00 == c10) {
                out[col - left] = c00;
                continue;
            }
            out[col - left] = bilinear(c00, c01, c10, c11, sdx & 0xffff, sdy & 0xffff);
        }
        std::fill(out + (to - left), out + (right - left), 0u);
    }
    return {left, top, right - left, bottom - top + 1};
}

SoftwareTurn::Box SoftwareTurn::Draw(const std::uint32_t* src, int srcW, int srcH, int srcPitch, bool flipX, bool flipY,
                                     std::uint32_t* dst, int dstPitch, const Box* content) const
{
    if (w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return {};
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
        return {0, 0, w, h};
    }
    const Box all{0, 0, srcW, srcH};
    const Box& within = content ? *content : all;

    if (flipX) return flipY ? turnRows<true, true>(src, srcW, srcH, srcPitch, within, dst, dstPitch)
                            : turnRows<true, false>(src, srcW, srcH, srcPitch, within, dst, dstPitch);
    return flipY ? turnRows<false, true>(src, srcW, srcH, srcPitch, within, dst, dstPitch)
                 : turnRows<false, false>(src, srcW, srcH, srcPitch, within, dst, dstPitch);
}
