#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace {
const char* kSquare = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'><rect width='100' height='100'/></svg>";

TEST(SpriteRasterSizes, stillSpritesGetTheirSizeAndMovingOnesAFewLadderSteps)
{
    const Sprite s("square", kSquare, {100, 100});
    SpriteRasterSizes sizes;
    std::uint64_t frame = 1;
    // Seen for the first time: taken to be still, drawn one to one.
    auto first = sizes.Choose(s, 80.4f, 80.4f, frame, false, false);
    EXPECT_TRUE(first.exact);
    EXPECT_EQ(std::make_pair(first.w, first.h), std::make_pair(80, 80));

    // An appear animation from 0.7 to 1.1 of 200 px over 30 frames, a raster existing.
    std::set<std::pair<int, int>> rasters;
    for (int i = 0; i < 30; ++i) {
        const float side = 200 * (0.7f + 0.4f * static_cast<float>(i) / 29);
        auto c = sizes.Choose(s, side, side, ++frame, false, true);
        EXPECT_FALSE(c.exact) << i;
        EXPECT_GE(c.w, std::lround(side)) << "a ladder raster is never smaller than drawn, at " << i;
        EXPECT_LE(c.w, std::lround(side * SpriteRasterSizes::ladderStep) + 1) << i;
        rasters.insert({c.w, c.h});
    }
    EXPECT_LE(rasters.size(), 3u) << "the animation should reuse a few ladder rasters";

    // Once the size holds, the sprite gets a raster of exactly that size.
    SpriteRasterSizes::Choice settled;
    for (int i = 0; i < SpriteRasterSizes::settleFrames; ++i) settled = sizes.Choose(s, 220, 180, ++frame, false, true);
    EXPECT_TRUE(settled.exact);
    EXPECT_EQ(std::make_pair(settled.w, settled.h), std::make_pair(220, 180));
}

TEST(SpriteRasterSizes, ladderKeepsTheAspectAndSnapsExactSteps)
{
    struct Case {
        float w, h;
        int expectW, expectH;
    } cases[] = {
        {100, 50, 100, 50},    // the natural size is a step
        {125, 10, 125, 63},    // one step up, aspect kept, the larger side decides
        {101, 50, 125, 63},    // a hair over a step takes the next
        {80, 40, 80, 40},      // a step down
    };
    for (const Case& c : cases) {
        auto got = SpriteRasterSizes::LadderSize({100, 50}, c.w, c.h);
        EXPECT_EQ(std::make_pair(got.w, got.h), std::make_pair(c.expectW, c.expectH)) << c.w << "x" << c.h;
    }
    EXPECT_EQ(SpriteRasterSizes::LadderSize({100, 50}, 9000, 10).w, SpriteRasterSizes::maxSide);
}

// The steps made ahead for a growing picture are every step its drawn sizes take on the way.
TEST(SpriteRasterSizes, ladderSizesCoverEveryScaleOfAGrowth)
{
    const Vec2 natural{100, 50};
    const float w = 920, h = 1120, from = 0.3f, to = 1.1f;
    const auto steps = SpriteRasterSizes::LadderSizes(natural, w, h, from, to);
    ASSERT_FALSE(steps.empty());
    for (float s = from; s <= to; s += 0.01f) {
        const auto drawn = SpriteRasterSizes::LadderSize(natural, w * s, h * s);
        const bool made = std::any_of(steps.begin(), steps.end(), [&](const auto& c) { return c.w == drawn.w && c.h == drawn.h; });
        EXPECT_TRUE(made) << "scale " << s << " draws from " << drawn.w << "x" << drawn.h;
    }
    // Nothing beyond the growth: the first step is the smallest scale's, the last the largest's.
    const auto first = SpriteRasterSizes::LadderSize(natural, w * from, h * from), last = SpriteRasterSizes::LadderSize(natural, w * to, h * to);
    EXPECT_EQ(std::make_pair(steps.front().w, steps.front().h), std::make_pair(first.w, first.h));
    EXPECT_EQ(std::make_pair(steps.back().w, steps.back().h), std::make_pair(last.w, last.h));
}

class RendererFill : public ::testing::Test {
protected:
    Window window;
    void SetUp() override
    {
        std::string error;
        WindowOptions options;
        options.headless = true;
        ASSERT_TRUE(window.Open(options, &error)) << error;
    }
    std::uint32_t pixel(int x, int y)
    {
        std::vector<std::uint32_t> argb;
        std::string error;
        EXPECT_TRUE(window.renderer().ReadFrame(argb, &error)) << error;
        return argb.empty() ? 0 : argb[static_cast<std::size_t>(y) * 1080 + x];
    }
};

// Large translucent fills take a different path from small ones; both must blend the same colour.
TEST_F(RendererFill, largeAndSmallTranslucentFillsBlendAlike)
{
    Renderer& r = window.renderer();
    const Color dim{0.05f, 0.6f, 0.2f, 0.66f};
    const Color clear{0.9f, 0.3f, 0.5f, 1};
    std::uint32_t seen[2] = {};
    const Rect rects[2] = {{0, 0, 1080, 1920}, {500, 900, 40, 40}};
    for (int i = 0; i < 2; ++i) {
        struct Fill : ScreenDrawable {
            Rect rect;
            Color color;
            int sortingOrder() const override { return 0; }
            void DrawScreen(Renderer& r) override { r.FillRect(rect, color); }
        } fill;
        fill.rect = rects[i];
        fill.color = dim;
        r.AddScreen(&fill);
        r.RenderFrame(clear);
        r.RemoveScreen(&fill);
        seen[i] = pixel(520, 920);
    }
    for (int shift = 0; shift < 24; shift += 8) {
        const int large = static_cast<int>((seen[0] >> shift) & 0xff), small = static_cast<int>((seen[1] >> shift) & 0xff);
        EXPECT_NEAR(large, small, 2) << "channel at bit " << shift;
    }
    // And the colour is the blend, not the plain fill or the background.
    const int green = static_cast<int>((seen[0] >> 8) & 0xff);
    EXPECT_NEAR(green, std::lround(255 * (0.6f * 0.66f + 0.3f * 0.34f)), 3);
}
}  // namespace

namespace {
// One frame drawn by `draw`, as the world's drawing or (`screen`) the UI's, read back.
std::vector<std::uint32_t> drawWorld(Renderer& r, const std::function<void(Renderer&)>& draw, bool screen = false)
{
    struct Drawing : WorldDrawable, ScreenDrawable {
        const std::function<void(Renderer&)>* draw = nullptr;
        int sortingOrder() const override { return 0; }
        void DrawWorld(Renderer& r) override { (*draw)(r); }
        void DrawScreen(Renderer& r) override { (*draw)(r); }
    } drawable;
    drawable.draw = &draw;
    if (screen) r.AddScreen(&drawable);
    else r.AddWorld(&drawable);
    r.RenderFrame({0.4f, 0.7f, 0.9f, 1});
    if (screen) r.RemoveScreen(&drawable);
    else r.RemoveWorld(&drawable);
    std::vector<std::uint32_t> argb;
    std::string error;
    EXPECT_TRUE(r.ReadFrame(argb, &error)) << error;
    return argb;
}

// Frames 0..count-1 drawn by one renderer in turn must each be drawn as a renderer that has seen
// none of the others draws it: what is kept from frame to frame changes nothing on screen.
void expectEachFrameAsFresh(std::size_t count, const std::function<void(Renderer&, std::size_t)>& frame)
{
    WindowOptions options;
    options.headless = true;
    std::string error;
    std::vector<std::vector<std::uint32_t>> drawn;
    {
        Window kept;
        ASSERT_TRUE(kept.Open(options, &error)) << error;
        for (std::size_t i = 0; i < count; ++i) drawn.push_back(drawWorld(kept.renderer(), [&](Renderer& r) { frame(r, i); }));
    }
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        Window fresh;
        ASSERT_TRUE(fresh.Open(options, &error)) << error;
        const std::vector<std::uint32_t> expected = drawWorld(fresh.renderer(), [&](Renderer& r) { frame(r, i); });
        ASSERT_EQ(expected.size(), drawn[i].size());
        long differing = 0;
        for (std::size_t k = 0; k < expected.size(); ++k) differing += expected[k] != drawn[i][k];
        EXPECT_EQ(differing, 0);
        // Something is drawn at all: the frame is not one colour.
        EXPECT_NE(std::count(expected.begin(), expected.end(), expected[0]), static_cast<long>(expected.size()));
    }
}

// Parts of people are turned copies, kept from frame to frame while their angle holds.
TEST(TurnedCopies, keptCopiesDrawAsFreshOnes)
{
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 60 90">
        <rect x="8" y="6" width="44" height="78" rx="12" fill="#d04020"/><circle cx="30" cy="30" r="12" fill="#20a0e0"/></svg>)";
    const std::string other = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 60 90">
        <ellipse cx="30" cy="45" rx="26" ry="40" fill="#30c050"/></svg>)";
    const Sprite arm("arm.svg", svg, {60, 90}), leg("leg.svg", other, {60, 90});
    struct Part {
        const Sprite* sprite;
        float x, y, degrees;
    };
    const std::vector<std::vector<Part>> frames = {
        {{&arm, 100, 100, 12.5f}, {&leg, 300, 100, -7}},
        {{&arm, 100, 100, 12.5f}, {&leg, 300, 100, -7}},  // both held
        {{&arm, 140, 120, 12.5f}, {&leg, 300, 100, -7.25f}},  // one moved, one turned a little
        {{&leg, 100, 100, 12.5f}, {&arm, 300, 100, -7}},  // the pictures swapped at angles seen before
        {{&arm, 100, 100, 12.5f}, {&arm, 500, 300, 12.5f}, {&leg, 300, 100, 33}},
    };
    expectEachFrameAsFresh(frames.size(), [&](Renderer& r, std::size_t i) {
        for (const Part& p : frames[i]) r.DrawSprite(*p.sprite, {p.x, p.y, 60, 90}, p.degrees, {1, 1, 1, 1});
    });
}

// The background is not copied under the rows an opaque picture as wide as the frame (the ground)
// has covered in the last frames, so frames where it holds, moves, goes and comes back are the test.
TEST(BackgroundUnderGround, framesWhereTheGroundMovesOrGoesDrawAsFreshOnes)
{
    const Sprite sky("sky.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1080 1920">
        <rect width="1080" height="1920" fill="#7ccaf0"/><circle cx="540" cy="1600" r="500" fill="#f0e060"/></svg>)",
                     {1080, 1920});
    const Sprite ground("ground.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1120 440">
        <rect width="1120" height="440" fill="#805020"/><rect y="0" width="1120" height="40" fill="#40a020"/></svg>)",
                        {1120, 440});
    const float groundAt[] = {1480, 1480, 1480, 1480, 1400, 1400, 1400, 1400, 0, 1480, 1480, 1480, 1480, 1600};
    expectEachFrameAsFresh(std::size(groundAt), [&](Renderer& r, std::size_t i) {
        r.DrawSprite(sky, {0, 0, 1080, 1920}, 0, {1, 1, 1, 1});
        if (groundAt[i] > 0) r.DrawSprite(ground, {-20, groundAt[i], 1120, 440}, 0, {1, 1, 1, 1});
    });
}
}  // namespace

namespace {
// A sliced picture is put together from nine pieces; at fractional places and sizes no row or
// column between two pieces may be left showing what lies under it.
TEST(SlicedPictures, piecesMeetWithoutAGapAtAnyFractionalPlaceOrSize)
{
    WindowOptions options;
    options.headless = true;
    std::string error;
    Window window;
    ASSERT_TRUE(window.Open(options, &error)) << error;
    const Sprite square("square", kSquare, {100, 100});
    const float border[4] = {30, 30, 30, 30};
    struct Case {
        Rect dest;
        float borderScale;
    } cases[] = {
        {{100.3f, 200.6f, 500.5f, 120.5f}, 1.37f},
        {{50.7f, 700.2f, 333.3f, 95.9f}, 1.0f},
        {{10.5f, 1200.5f, 801.49f, 260.51f}, 2.33f},
        {{400.9f, 1500.1f, 97.7f, 150.3f}, 0.61f},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> argb = drawWorld(window.renderer(), [&](Renderer& r) {
            r.DrawSpriteSliced(square, c.dest, border, c.borderScale, {1, 1, 1, 1});
        });
        ASSERT_EQ(argb.size(), std::size_t{1080} * 1920);
        long gaps = 0;
        const int x0 = static_cast<int>(std::ceil(c.dest.x)) + 1, x1 = static_cast<int>(c.dest.x + c.dest.w) - 2;
        const int y0 = static_cast<int>(std::ceil(c.dest.y)) + 1, y1 = static_cast<int>(c.dest.y + c.dest.h) - 2;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) gaps += (argb[static_cast<std::size_t>(y) * 1080 + x] & 0xffffffu) != 0;
        EXPECT_EQ(gaps, 0) << "at " << c.dest.x << "," << c.dest.y << " " << c.dest.w << "x" << c.dest.h;
    }
}
}  // namespace

namespace {
const Color kWhite{1, 1, 1, 1};

long differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    if (a.size() != b.size()) return static_cast<long>(std::max(a.size(), b.size()));
    long n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// A screen dim is held back and drawn around the opaque middle of a panel copied over it next:
// the frame must be the one the whole dim under the panel gives.
TEST(HeldDim, aPanelOverADimDrawsAsOverTheWholeDim)
{
    WindowOptions options;
    options.headless = true;
    std::string error;
    Window window;
    ASSERT_TRUE(window.Open(options, &error)) << error;
    const Sprite sky("sky.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1080 1920">
        <rect width="1080" height="1920" fill="#7ccaf0"/><circle cx="540" cy="900" r="500" fill="#f0e060"/></svg>)",
                     {1080, 1920});
    const Sprite panel("panel.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 600 700">
        <rect x="4" y="8" width="592" height="688" rx="60" fill="#000" fill-opacity="0.3"/>
        <rect x="10" y="10" width="580" height="670" rx="60" fill="#f4e8c8"/><circle cx="300" cy="200" r="90" fill="#c05020"/></svg>)",
                       {600, 700});
    const Color dim{0.04f, 0.09f, 0.19f, 0.66f};
    struct Case {
        const char* name;
        Rect dim, panel;
        float alpha;
    } cases[] = {
        {"at rest over the whole frame's dim", {0, 0, 1080, 1920}, {240, 600, 600, 700}, 1},
        {"faded in part", {0, 0, 1080, 1920}, {240, 600, 600, 700}, 0.6f},
        {"half off the frame", {0, 0, 1080, 1920}, {700, 1500, 600, 700}, 1},
        {"over a dim smaller than its middle", {300, 800, 400, 300}, {240, 600, 600, 700}, 1},
        {"beside the dim", {0, 0, 1080, 500}, {240, 600, 600, 700}, 1},
    };
    for (const Case& c : cases) {
        auto frame = [&](bool wholeDim) {
            return drawWorld(window.renderer(), [&](Renderer& r) {
                r.DrawSprite(sky, {0, 0, 1080, 1920}, 0, kWhite);
                r.FillRect(c.dim, dim);
                if (wholeDim) r.FlushDrawing();
                r.DrawSprite(panel, c.panel, 0, {1, 1, 1, c.alpha});
            });
        };
        const std::vector<std::uint32_t> whole = frame(true), held = frame(false);
        EXPECT_EQ(differing(whole, held), 0) << c.name;
        EXPECT_NE(std::count(whole.begin(), whole.end(), whole[0]), static_cast<long>(whole.size())) << c.name;
    }
}

// Rasters made ahead for a UI picture count as missing until the drawing would have made them: a
// picture that grows, overshoots and settles is drawn on every frame as it is without them.
TEST(PreparedAhead, aGrowingPictureDrawsAsWithoutThem)
{
    const Sprite badge("badge.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
        <circle cx="50" cy="50" r="46" fill="#e0a020"/><circle cx="50" cy="50" r="30" fill="#fff4c0"/>
        <rect x="44" y="10" width="12" height="80" fill="#c03010"/></svg>)",
                       {100, 100});
    const float sides[] = {120, 150, 170, 183, 183, 181, 180, 180, 180, 180};
    auto run = [&](bool ahead) {
        std::vector<std::vector<std::uint32_t>> frames;
        WindowOptions options;
        options.headless = true;
        std::string error;
        Window window;
        EXPECT_TRUE(window.Open(options, &error)) << error;
        Renderer& r = window.renderer();
        if (ahead) {
            r.PrepareAhead(true);
            for (const float s : {180.0f, 183.0f}) r.PrepareSprite(badge, {0, 0, s, s}, 0);
            r.PrepareAhead(false);
        }
        for (const float s : sides)
            frames.push_back(drawWorld(r, [&](Renderer& r) { r.DrawSprite(badge, {300.5f, 400.25f, s, s}, 0, kWhite); }, true));
        return frames;
    };
    const auto plain = run(false), prepared = run(true);
    ASSERT_EQ(plain.size(), prepared.size());
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(differing(plain[i], prepared[i]), 0) << "frame " << i;
}
}  // namespace
