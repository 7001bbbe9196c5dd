#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/render/SoftwareTurn.h"

namespace {
// No font the game ships comes near it; a larger file in a font's place is not read.
constexpr std::size_t kFontReadLimit = 32u << 20;
Renderer* currentRenderer = nullptr;

// Raster sizes are rounded up to steps of about 1/8 of their size, so animated scaling reuses
// a few rasters instead of making one per frame.
int quantize(float px)
{
    int v = std::max(1, static_cast<int>(std::lround(px)));
    // Large pictures (backgrounds, panels) keep their exact size: a scaled copy of a full-screen
    // raster costs the software renderer milliseconds every frame.
    if (v >= 512) return v;
    int step = 4;
    while (step * 16 < v) step *= 2;
    return (v + step - 1) / step * step;
}

Uint8 byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The whole-pixel sides a copy of side `v` may be truncated to as it moves: a side a float's
// error from a whole pixel (a part at 91.99999 one frame, 92 the next) can land on either.
std::pair<int, int> sidesNear(float v)
{
    constexpr float slack = 1.0f / 64;
    return {static_cast<int>(std::max(0.0f, v - slack)), static_cast<int>(v + slack)};
}

struct CachedTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::uint64_t lastUse = 0;
    bool opaque = false;  // every pixel fully covered: drawn without blending when untinted
    // A fully covered block inside a raster that is not opaque as a whole (the body of a panel),
    // copied without blending: blending a covered pixel gives the same pixel, only slower.
    SDL_Rect solid{};
    // The edges around `solid` in textures of their own (the rows above and below it side by side,
    // then the columns left and right of it), always blended, while the raster's own texture copies
    // the block unblended: one texture copied both ways would have SDL remake its blit mapping, and
    // allocate, twice a frame.
    SDL_Texture* edgeRows = nullptr;
    SDL_Texture* edgeSides = nullptr;
    // Text drawn in one colour for a few frames gets a copy rendered in that colour: SDL's software
    // renderer blends a colour-modulated copy several times slower than a plain one.
    SDL_Texture* tinted = nullptr;
    Uint32 tintedRgb = ~0u, askedRgb = ~0u;
    int steadyDraws = 0;
    // The raster's pixels, for the software renderer's turned and stretched copies: in software a
    // view of the texture's own pixels (see textureWithPixels); otherwise made again from the SVG
    // the first time they are needed, with the size asked for then.
    SDL_Surface* pixels = nullptr;
    SDL_Surface* tintedPixels = nullptr;  // the same for `tinted`
    int askedW = 0, askedH = 0;
    bool fitted = false;
    // Where `pixels` are not fully transparent, found when first turned: a turned copy samples
    // and blends only what can reach that.
    SoftwareTurn::Box covered;
    bool coveredKnown = false;
    std::uint64_t turnId = 0;  // names these pixels in the kept turned copies; 0 until first turned
    bool primed = false;  // copied once ahead, made before it was first shown (see primeCopy)
    // Made ahead of the drawing that would have made it (Renderer::PrepareAhead): a UI picture's
    // choice of raster goes as if it were missing until then, so what is drawn stays the same.
    bool ahead = false;
};

// A turned copy kept for the next frames: most parts of people hold their angle from frame to
// frame, and turning again would give the very same pixels.
struct TurnedCopy {
    std::uint64_t id = 0;  // the turned raster's turnId; 0 for a free slot
    int w = 0, h = 0;
    double degrees = 0;
    float cx = 0, cy = 0;
    int way = 0;  // mirrors and tint flags: the texture keeps one way of copying
    SDL_Texture* texture = nullptr;
    int side = 0;  // the texture is side x side: any turn of a picture of this diagonal fits
    SoftwareTurn::Box box;  // in the turned box, at the texture's corner
    int boxX = 0, boxY = 0;  // the turned box, from the unturned corner
    std::uint64_t lastUse = 0;

    bool same(std::uint64_t i, int ww, int hh, double d, float x, float y, int wy) const
    {
        return id == i && w == ww && h == hh && degrees == d && cx == x && cy == y && way == wy;
    }
};

// Pixels kept from frame to frame for the software copies, grown when a larger copy needs them.
struct PixelBuffer {
    std::vector<Uint32> pixels;
    int w = 0, h = 0;  // rows are `w` pixels apart
    SDL_Surface* surface = nullptr;  // over `pixels`, for SDL's stretching

    ~PixelBuffer()
    {
        if (surface) SDL_FreeSurface(surface);
    }
    // False when it cannot hold w x h pixels.
    bool ensure(int needW, int needH)
    {
        if (needW > w || needH > h) {
            w = std::max(needW, w);
            h = std::max(needH, h);
            pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
            if (surface) SDL_FreeSurface(surface);
            surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
        }
        return surface != nullptr;
    }
};

void release(CachedTexture& c)
{
    for (SDL_Texture* t : {c.texture, c.edgeRows, c.edgeSides, c.tinted})
        if (t) SDL_DestroyTexture(t);
    for (SDL_Surface* p : {c.pixels, c.tintedPixels})
        if (p) SDL_FreeSurface(p);
    c.texture = c.edgeRows = c.edgeSides = c.tinted = nullptr;
    c.pixels = c.tintedPixels = nullptr;
}

// A texture of `surface`'s pixels. In software, when `view` is given, it is a streaming texture
// and `*view` a surface over its own pixels (the software renderer keeps a texture's pixels in
// memory, in place, for the texture's life): stretched and turned copies read them from there,
// where a texture made the plain way could not be read back and its picture would have to be made
// again, or kept twice.
SDL_Texture* textureWithPixels(SDL_Renderer* renderer, bool software, SDL_Surface* surface, SDL_Surface** view)
{
    if (view) *view = nullptr;
    if (!software || !view || surface->format->format != SDL_PIXELFORMAT_ARGB8888)
        return SDL_CreateTextureFromSurface(renderer, surface);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h);
    if (!t) return SDL_CreateTextureFromSurface(renderer, surface);
    void* at = nullptr;
    int pitch = 0;
    if (SDL_UpdateTexture(t, nullptr, surface->pixels, surface->pitch) != 0 || SDL_LockTexture(t, nullptr, &at, &pitch) != 0) {
        SDL_DestroyTexture(t);
        return SDL_CreateTextureFromSurface(renderer, surface);
    }
    SDL_UnlockTexture(t);
    *view = SDL_CreateRGBSurfaceWithFormatFrom(at, surface->w, surface->h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    return t;
}

// The largest fully covered rectangle grown row by row from the centre (exact for the convex
// shapes of panels and buttons, a fair guess for others), or empty.
SDL_Rect solidBlock(SDL_Surface* s)
{
    if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->w < 64 || s->h < 64) return {};
    const int cx = s->w / 2, cy = s->h / 2;
    auto covered = [&](int x, int y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        return (row[x] >> 24) == 0xff;
    };
    // Each row's covered run through the centre column, [left, right).
    auto run = [&](int y, int& l, int& r) {
        if (!covered(cx, y)) return false;
        l = cx;
        r = cx + 1;
        while (l > 0 && covered(l - 1, y)) --l;
        while (r < s->w && covered(r, y)) ++r;
        return true;
    };
    int left = 0, right = 0;
    if (!run(cy, left, right)) return {};
    int top = cy, bottom = cy + 1;
    for (bool grew = true; grew;) {
        grew = false;
        for (int y : {top - 1, bottom}) {
            int l = 0, r = 0;
            if (y < 0 || y >= s->h || !run(y, l, r)) continue;
            const int nl = std::max(left, l), nr = std::min(right, r);
            const long before = static_cast<long>(right - left) * (bottom - top);
            if (static_cast<long>(nr - nl) * (bottom - top + 1) < before) continue;
            left = nl;
            right = nr;
            if (y < top) top = y;
            else bottom = y + 1;
            grew = true;
        }
    }
    // Worth the extra copies only when it is most of the picture.
    if (static_cast<long>(right - left) * (bottom - top) * 2 < static_cast<long>(s->w) * s->h) return {};
    return {left, top, right - left, bottom - top};
}

bool everyPixelOpaque(SDL_Surface* s)
{
    if (!s) return false;
    const Uint32 f = s->format->format;
    if (f != SDL_PIXELFORMAT_ARGB8888 && f != SDL_PIXELFORMAT_ABGR8888 && f != SDL_PIXELFORMAT_RGBA8888 &&
        f != SDL_PIXELFORMAT_BGRA8888)
        return false;
    const Uint32 amask = s->format->Amask;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & amask) != amask) return false;
    }
    return true;
}
}  // namespace

struct Renderer::Impl {
    SDL_Texture* target = nullptr;
    // Offscreen: the window is never shown, so the renderer draws into a surface of one pixel
    // instead of a framebuffer the window's size that nobody reads; the frame texture is the output.
    SDL_Window* offscreenWindow = nullptr;
    SDL_Surface* offscreenSurface = nullptr;
    // Keyed by sprite id: a key holding the path would copy it on every lookup.
    std::map<std::tuple<std::uint64_t, int, int>, CachedTexture> sprites;
    SpriteRasterSizes spriteSizes;
    // Looked up by references to the caller's strings: a lookup copies nothing.
    std::map<std::tuple<std::string, std::string, int, int>, CachedTexture, std::less<>> texts;
    // By asset path, size and outline; found without building a key, as text is measured every frame.
    std::map<std::tuple<std::string, int, int>, TTF_Font*, std::less<>> fonts;
    // Measured texts by text, font and size: SDL_ttf shapes a text, allocating, each time it is
    // measured, and a label measures every new text it is given (a counter's next value, prepared).
    struct Measured {
        Vec2 size;
        std::uint64_t lastUse = 0;
    };
    std::map<std::tuple<std::string, std::string, int>, Measured, std::less<>> measured;
    std::map<std::tuple<std::uint64_t, int, int, int>, CachedTexture> sliced;
    // Large translucent fills (screen dims) as opaque pictures of their colour copied with an
    // alpha: the software renderer blends those several times faster than a filled rectangle.
    std::map<std::tuple<int, int, Uint32>, CachedTexture> fills;
    std::vector<WorldDrawable*> world;
    std::vector<ScreenDrawable*> screen;
    // This frame's drawing order, kept between frames so sorting it allocates nothing.
    std::vector<WorldDrawable*> worldOrder;
    std::vector<ScreenDrawable*> screenOrder;
    std::uint64_t removals = 0;  // drawables removed so far; one gone mid-frame is skipped
    std::vector<SDL_Vertex> vertices;
    // One white pixel: translucent triangles drawn as textured ones are blended in place, where
    // SDL's software renderer gives each untextured blended triangle a temporary surface.
    SDL_Texture* white = nullptr;
    std::uint64_t sequence = 0;
    std::uint64_t frame = 0;
    // Screen drawables (the UI) pick their rasters by SpriteRasterSizes; the world keeps its
    // stepped sizes, which its drawn look was made with.
    bool drawingScreen = false;
    bool preparingAhead = false;  // see PrepareAhead
    bool screenBeforeAhead = false;
    bool ttfStarted = false;

    // The software renderer's turned and stretched copies are made here: SDL makes and frees
    // several temporary surfaces for every such copy, and turns and stretches again each frame.
    bool software = false;
    // Rasters stretched to the size they are drawn at, by sprite, raster size and drawn size.
    std::map<std::tuple<std::uint64_t, int, int, int, int>, CachedTexture> stretched;
    // The pixels of one copy are made in `work` and copied through a scratch texture; a UI picture
    // turned at a size of its own is stretched into `bent` first.
    PixelBuffer work, bent;
    // One scratch texture for each way of copying (tinted, faded, blended): SDL remakes a picture's
    // blit mapping, allocating, whenever these change between two of its copies.
    struct Scratch {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };
    Scratch scratch[8];
    // Turned copies kept by what they were made from; a fixed number of slots, reused, so a turn
    // that changes every frame allocates nothing once they are made.
    std::vector<TurnedCopy> turned;
    std::uint64_t turnIds = 0;
    static constexpr std::size_t maxTurned = 256;
    // Slots go by tint flags and size: how many there are of each, and how many turns were drawn
    // in it this frame and the last.
    struct TurnBucket {
        int way = 0, side = 0;
        int slots = 0;
        int turnsNow = 0, turnsLast = 0;
        std::uint64_t frame = 0;
    };
    std::vector<TurnBucket> turnBuckets;
    bool clearPending = false;
    Color clearColor;
    // A large translucent fill (a screen dim) is held back until the next drawing: when that is an
    // opaque block copied over it unblended (a panel's middle), the fill leaves the block out.
    struct HeldFill {
        SDL_Texture* texture = nullptr;  // null when none is held
        SDL_Rect at{};
        Uint8 alpha = 0;
    } heldFill;
    // Issues the held fill, leaving out `cut` (or nothing).
    void issueFill(SDL_Renderer* r, const SDL_Rect* cut = nullptr);
    // Rows of the frame that an opaque world picture as wide as the frame covered (the ground): the
    // tallest this frame and last frame, and for how many frames in a row they held. Once they hold,
    // the background is not copied under them; a frame that then leaves them uncovered is drawn again.
    struct Rows {
        int from = 0, to = 0;
        bool operator==(const Rows&) const = default;
    };
    Rows coverRows, lastCoverRows, skippedRows;
    int steadyCovers = 0;
    void noteCover(const SDL_Rect& at, int frameW, int frameH)
    {
        if (!software || drawingScreen || at.x > 0 || at.x + at.w < frameW) return;
        const Rows rows{std::max(0, at.y), std::min(frameH, at.y + at.h)};
        if (rows.to - rows.from > coverRows.to - coverRows.from) coverRows = rows;
    }
    // An accelerated renderer draws the shown frame straight into the window, scaled into the
    // letterbox: switching to the frame texture and back makes a GL driver wait for all queued
    // drawing every frame. Screenshots then draw the frame again into the frame texture.
    bool intoWindow = false;

    CachedTexture* stretchedRaster(SDL_Renderer* r, CachedTexture& c, const Sprite& s, int w, int h, bool asTexture);
    CachedTexture* textFor(SDL_Renderer* r, const std::string& text, const std::string& fontPath, int sizePx, int outline,
                           int wrap, TextAlign align, Color& c, bool prepare, SDL_Texture*& shown);
    Scratch* scratchFor(SDL_Renderer* r, int w, int h, Color color, bool blend);
    void copyScratch(SDL_Renderer* r, Scratch& sc, int w, int h, int x, int y, Color color, bool blend);
    void copyWork(SDL_Renderer* r, int w, int h, int x, int y, Color color, bool blend);
    bool drawStretched(SDL_Renderer* r, CachedTexture& c, const Sprite& s, const SDL_FRect& dst, Color color);
    bool stretchThroughWork(SDL_Renderer* r, SDL_Surface* from, const SDL_Rect& to, Color color, bool blend);
    bool drawStretchedText(SDL_Renderer* r, const CachedTexture& c, SDL_Texture* shown, const SDL_FRect& dst, Color color);
    bool drawTurned(SDL_Renderer* r, CachedTexture& c, const Sprite& s, const SDL_FRect& dst, double degreesClockwise,
                    SDL_FPoint center, bool flipX, bool flipY, Color color);
    TurnedCopy* keptTurn(SDL_Renderer* r, const CachedTexture& c, int w, int h, double degrees, SDL_FPoint center, int way,
                         const SoftwareTurn& turn);
    TurnBucket& turnBucket(int way, int side);
    TurnedCopy* addTurnSlots(SDL_Renderer* r, TurnBucket& bucket, int way, int side, int wanted);
    static int turnSide(int w, int h, const SoftwareTurn& turn);
    // Tint flags and slot sides of the pictures prepared ahead turned since the last PrepareTurnsTogether.
    std::vector<std::pair<int, int>> aheadTurns;
    void primeCopy(SDL_Renderer* r, SDL_Texture* t);
    void primeCovered(SDL_Renderer* r, CachedTexture& c);

    TTF_Font* font(const std::string& assetPath, int size, int outline)
    {
        if (!ttfStarted) {
            if (TTF_Init() != 0) {
                Log::Error(std::string("cannot start SDL_ttf: ") + TTF_GetError());
                return nullptr;
            }
            ttfStarted = true;
        }
        if (auto it = fonts.find(std::tie(assetPath, size, outline)); it != fonts.end()) return it->second;
        // One font object per outline width: changing the outline drops the glyph cache.
        TTF_Font* f = nullptr;
        const std::string path = Assets::Path(assetPath);
        if (const auto* bytes = fontFile(path)) {
            // The fonts read the shared bytes lazily; they live as long as this renderer.
            SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
            f = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
            if (!f) {
                Log::Error("cannot open font " + path + ": " + TTF_GetError());
                fontFiles[path].reset();  // not a font: no other size tries it again
            }
        }
        if (f && outline > 0) TTF_SetFontOutline(f, outline);
        fonts[std::make_tuple(assetPath, size, outline)] = f;
        return f;
    }

    // A font file's bytes, read once through the file layer: a FIFO, a device or an oversized file
    // in its place is refused (logged once) instead of blocking or being read whole.
    std::map<std::string, std::optional<std::vector<std::uint8_t>>> fontFiles;
    const std::vector<std::uint8_t>* fontFile(const std::string& path)
    {
        auto it = fontFiles.find(path);
        if (it == fontFiles.end()) {
            std::string error;
            auto bytes = Files::ReadBytes(path, &error, kFontReadLimit);
            if (!bytes) Log::Error("cannot open font: " + error);
            else if (bytes->empty()) Log::Error("cannot open font " + path + ": the file is empty");
            if (bytes && bytes->empty()) bytes.reset();
            it = fontFiles.emplace(path, std::move(bytes)).first;
        }
        return it->second ? &*it->second : nullptr;
    }
};

Renderer::Renderer() : impl(std::make_unique<Impl>()) {}

Renderer::~Renderer()
{
    for (auto& [k, t] : impl->sprites) release(t);
    for (auto& [k, t] : impl->stretched) release(t);
    for (auto& [k, t] : impl->texts) release(t);
    for (auto& [k, t] : impl->sliced) release(t);
    for (auto& [k, t] : impl->fills) release(t);
    for (auto& t : impl->turned)
        if (t.texture) SDL_DestroyTexture(t.texture);
    for (auto& sc : impl->scratch)
        if (sc.texture) SDL_DestroyTexture(sc.texture);
    if (impl->white) SDL_DestroyTexture(impl->white);
    for (auto& [k, f] : impl->fonts)
        if (f) TTF_CloseFont(f);
    if (impl->ttfStarted) TTF_Quit();
    if (impl->target) SDL_DestroyTexture(impl->target);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (impl->offscreenSurface) SDL_FreeSurface(impl->offscreenSurface);
    if (currentRenderer == this) currentRenderer = nullptr;
}

Renderer* Renderer::current() { return currentRenderer; }

std::string Renderer::name() const
{
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
    return info.name;
}

bool Renderer::Init(SDL_Window* window, bool software, std::string* error, bool offscreen)
{
    if (offscreen) {
        impl->offscreenWindow = window;
        impl->offscreenSurface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = impl->offscreenSurface ? SDL_CreateSoftwareRenderer(impl->offscreenSurface) : nullptr;
    } else {
        Uint32 flags = software ? SDL_RENDERER_SOFTWARE : (SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer && !software) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!renderer) {
        if (error) *error = std::string("cannot create renderer: ") + SDL_GetError();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RendererInfo info{};
    impl->software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    currentRenderer = this;
    setLogicalSize(logicalW, logicalH);
    return true;
}

void Renderer::setLogicalSize(int width, int height)
{
    if (impl->target && width == logicalW && height == logicalH) return;
    logicalW = width;
    logicalH = height;
    if (!renderer) return;
    if (impl->target) SDL_DestroyTexture(impl->target);
    impl->steadyCovers = 0;  // a new frame texture holds none of the last frame's pixels
    // In software the frame is one unseen pixel wider, so its rows are not 16-byte aligned: SDL
    // then copies pictures with memcpy, which leaves the frame in the cache, where its aligned
    // copy streams every row past the cache and the next blend over it reads memory again.
    const int pad = impl->software ? 1 : 0;
    impl->target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width + pad, height);
    if (!impl->target) Log::Error(std::string("cannot create the frame texture: ") + SDL_GetError());
}

void Renderer::AddWorld(WorldDrawable* d)
{
    d->drawSequence = ++impl->sequence;
    impl->world.push_back(d);
}
void Renderer::RemoveWorld(WorldDrawable* d)
{
    std::erase(impl->world, d);
    ++impl->removals;
}
void Renderer::AddScreen(ScreenDrawable* d)
{
    d->drawSequence = ++impl->sequence;
    impl->screen.push_back(d);
}
void Renderer::RemoveScreen(ScreenDrawable* d)
{
    std::erase(impl->screen, d);
    ++impl->removals;
}

namespace {
// Sorting order, then registration; registration numbers are unique, so the order is total.
template <class D>
void drawInOrder(const std::vector<D*>& live, std::vector<D*>& order, const std::uint64_t& removals, Renderer& r,
                 void (D::*draw)(Renderer&))
{
    order.assign(live.begin(), live.end());
    std::sort(order.begin(), order.end(), [](D* a, D* b) {
        const int oa = a->sortingOrder(), ob = b->sortingOrder();
        return oa != ob ? oa < ob : a->drawSequence < b->drawSequence;
    });
    const std::uint64_t removalsBefore = removals;
    for (D* d : order) {
        // Drawing one may remove another (a routine ending); the removed one is not drawn.
        if (removals != removalsBefore && std::find(live.begin(), live.end(), d) == live.end()) continue;
        (d->*draw)(r);
    }
}
}  // namespace

void Renderer::RenderFrame(Color clear)
{
    if (!renderer || !impl->target) return;
    ++impl->frame;
    impl->intoWindow = present && !impl->software;
    if (impl->intoWindow) {
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);  // the bars
        int ww = 0, wh = 0;
        outputSize(ww, wh);
        const float scale = std::min(static_cast<float>(ww) / logicalW, static_cast<float>(wh) / logicalH);
        const int w = static_cast<int>(std::lround(logicalW * scale)), h = static_cast<int>(std::lround(logicalH * scale));
        const SDL_Rect shown{(ww - w) / 2, (wh - h) / 2, w, h};
        SDL_RenderSetScale(renderer, 1, 1);  // the viewport is given in scaled units
        SDL_RenderSetViewport(renderer, &shown);
        SDL_RenderSetScale(renderer, static_cast<float>(w) / logicalW, static_cast<float>(h) / logicalH);
    } else {
        SDL_SetRenderTarget(renderer, impl->target);
    }
    drawFrame(clear);

    if (impl->frame % 120 == 0) TrimCaches();
    // Headless, the frame texture is the output (screenshots read it); nobody sees a window.
    // The queued drawing still has to be carried out, or it piles up frame after frame.
    if (!present) {
        SDL_RenderFlush(renderer);
        return;
    }
    if (impl->intoWindow) {
        // Input events are mapped through the window's viewport and scale: leave them plain.
        SDL_RenderSetScale(renderer, 1, 1);
        SDL_RenderSetViewport(renderer, nullptr);
    } else {
        SDL_SetRenderTarget(renderer, nullptr);
        int ww = 0, wh = 0;
        outputSize(ww, wh);
        letterbox(ww, wh);
    }
    SDL_RenderPresent(renderer);
}

void Renderer::drawFrame(Color clear)
{
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Cleared by the first drawing, unless that is an opaque picture over the whole frame.
    impl->clearPending = true;
    impl->clearColor = clear;

    drawInOrder(impl->world, impl->worldOrder, impl->removals, *this, &WorldDrawable::DrawWorld);
    impl->drawingScreen = true;
    drawInOrder(impl->screen, impl->screenOrder, impl->removals, *this, &ScreenDrawable::DrawScreen);
    impl->drawingScreen = false;
    flushClear();

    const Impl::Rows skipped = impl->skippedRows, covered = impl->coverRows;
    const bool held = covered == impl->lastCoverRows && covered.to > covered.from;
    impl->steadyCovers = held ? impl->steadyCovers + 1 : 0;
    impl->lastCoverRows = covered;
    impl->coverRows = impl->skippedRows = {};
    // The background left out rows nothing covered this time (the ground moved or went): the frame
    // is drawn again with the whole background.
    if (skipped.to > skipped.from && !(covered.from <= skipped.from && covered.to >= skipped.to)) {
        impl->steadyCovers = 0;
        drawFrame(clear);
    }
}

void Renderer::Impl::issueFill(SDL_Renderer* r, const SDL_Rect* cut)
{
    HeldFill f = heldFill;
    heldFill.texture = nullptr;
    if (!f.texture) return;
    SDL_SetTextureAlphaMod(f.texture, f.alpha);
    SDL_Rect in{};
    if (!cut || !SDL_IntersectRect(&f.at, cut, &in)) {
        SDL_RenderCopy(r, f.texture, nullptr, &f.at);
        return;
    }
    // The rows above and below the cut, then the two sides beside it.
    const SDL_Rect parts[4] = {{f.at.x, f.at.y, f.at.w, in.y - f.at.y},
                               {f.at.x, in.y + in.h, f.at.w, f.at.y + f.at.h - in.y - in.h},
                               {f.at.x, in.y, in.x - f.at.x, in.h},
                               {in.x + in.w, in.y, f.at.x + f.at.w - in.x - in.w, in.h}};
    for (const SDL_Rect& to : parts) {
        if (to.w <= 0 || to.h <= 0) continue;
        const SDL_Rect from{to.x - f.at.x, to.y - f.at.y, to.w, to.h};
        SDL_RenderCopy(r, f.texture, &from, &to);
    }
}

void Renderer::FlushDrawing() { flushClear(); }

void Renderer::flushClear()
{
    if (impl->heldFill.texture && renderer) impl->issueFill(renderer);
    if (!impl->clearPending || !renderer) return;
    impl->clearPending = false;
    const Color c = impl->clearColor;
    SDL_SetRenderDrawColor(renderer, byte(c.r), byte(c.g), byte(c.b), 255);
    if (SDL_GetRenderTarget(renderer)) {
        SDL_RenderClear(renderer);
        return;
    }
    // A clear would cover the bars too: only the frame is filled.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void Renderer::outputSize(int& w, int& h) const
{
    if (impl->offscreenWindow) SDL_GetWindowSize(impl->offscreenWindow, &w, &h);
    else SDL_GetRendererOutputSize(renderer, &w, &h);
}

void Renderer::letterbox(int w, int h)
{
    // The frame keeps its proportions, centred, with bars beside (or above and below) it.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const float scale = std::min(static_cast<float>(w) / logicalW, static_cast<float>(h) / logicalH);
    SDL_FRect dst{(w - logicalW * scale) / 2, (h - logicalH * scale) / 2, logicalW * scale, logicalH * scale};
    const SDL_Rect frame{0, 0, logicalW, logicalH};
    SDL_RenderCopyF(renderer, impl->target, &frame, &dst);
}

bool Renderer::ReadFrame(std::vector<std::uint32_t>& argb, std::string* error)
{
    if (!renderer || !impl->target) {
        if (error) *error = "no renderer";
        return false;
    }
    argb.resize(static_cast<std::size_t>(logicalW) * static_cast<std::size_t>(logicalH));
    SDL_SetRenderTarget(renderer, impl->target);
    if (impl->intoWindow) drawFrame(impl->clearColor);
    flushClear();
    const SDL_Rect frame{0, 0, logicalW, logicalH};
    const int rc = SDL_RenderReadPixels(renderer, &frame, SDL_PIXELFORMAT_ARGB8888, argb.data(), logicalW * 4);
    SDL_SetRenderTarget(renderer, nullptr);
    if (rc != 0) {
        if (error) *error = std::string("cannot read the frame: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool Renderer::SaveScreenshot(const std::string& path, std::string* error)
{
    std::vector<std::uint32_t> pixels;
    int w = logicalW, h = logicalH;
    int ww = 0, wh = 0;
    if (renderer) {
        // The software renderer reports the render target's size while one is set.
        SDL_SetRenderTarget(renderer, nullptr);
        outputSize(ww, wh);
    }
    // Headless, a window of other proportions than the frame is shown as the player would see it.
    if (!present && ww > 0 && wh > 0 && static_cast<long>(ww) * logicalH != static_cast<long>(wh) * logicalW) {
        if (!readLetterboxed(ww, wh, pixels, error)) return false;
        w = ww;
        h = wh;
    } else if (!ReadFrame(pixels, error)) {
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface || IMG_SavePNG(surface, path.c_str()) != 0) {
        if (error) *error = "cannot save screenshot " + path + ": " + SDL_GetError();
        SDL_FreeSurface(surface);
        return false;
    }
    SDL_FreeSurface(surface);
    return true;
}

bool Renderer::readLetterboxed(int w, int h, std::vector<std::uint32_t>& argb, std::string* error)
{
    if (!renderer || !impl->target) {
        if (error) *error = "no renderer";
        return false;
    }
    SDL_Texture* out = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!out) {
        if (error) *error = std::string("cannot create the window image: ") + SDL_GetError();
        return false;
    }
    SDL_SetRenderTarget(renderer, out);
    letterbox(w, h);
    argb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const int rc = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_DestroyTexture(out);
    if (rc != 0) {
        if (error) *error = std::string("cannot read the window image: ") + SDL_GetError();
        return false;
    }
    return true;
}

void Renderer::FillRect(const Rect& r, Color c)
{
    if (!renderer || c.a <= 0) return;
    flushClear();
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    SDL_FRect fr{r.x, r.y, r.w, r.h};
    const int w = static_cast<int>(std::lround(r.w)), h = static_cast<int>(std::lround(r.h));
    if (byte(c.a) < 255 && w * h >= 256 * 256 && w <= 4096 && h <= 4096) {
        const Uint32 rgb = (Uint32{byte(c.r)} << 16) | (Uint32{byte(c.g)} << 8) | byte(c.b);
        auto it = impl->fills.find(std::make_tuple(w, h, rgb));
        if (it == impl->fills.end()) {
            CachedTexture made;
            if (SDL_Surface* plain = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888)) {
                SDL_FillRect(plain, nullptr, rgb);
                made.texture = SDL_CreateTextureFromSurface(renderer, plain);
                SDL_FreeSurface(plain);
            }
            if (made.texture) SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
            it = impl->fills.emplace(std::make_tuple(w, h, rgb), made).first;
        }
        if (it->second.texture) {
            it->second.lastUse = impl->frame;
            const SDL_Rect exact{static_cast<int>(r.x), static_cast<int>(r.y), w, h};
            if (impl->software && !SDL_RenderIsClipEnabled(renderer)) {
                impl->heldFill = {it->second.texture, exact, byte(c.a)};
                return;
            }
            SDL_SetTextureAlphaMod(it->second.texture, byte(c.a));
            SDL_RenderCopy(renderer, it->second.texture, nullptr, &exact);
            return;
        }
    }
    SDL_RenderFillRectF(renderer, &fr);
}

namespace {
using SpriteCache = std::map<std::tuple<std::uint64_t, int, int>, CachedTexture>;

// The sprite's pixels in the frame's own format, or null. `stretchTo`: the raster is made at the
// sprite's own aspect, covering the size, then stretched to exactly that size, as a scaled copy
// would stretch it.
SDL_Surface* rasterPixels(const Sprite& s, int w, int h, bool stretchTo)
{
    int rw = w, rh = h;
    if (stretchTo) {
        const Vec2 n = s.size();
        const float scale = std::max(w / n.x, h / n.y);
        rw = std::clamp(static_cast<int>(std::lround(n.x * scale)), 1, SpriteRasterSizes::maxSide);
        rh = std::clamp(static_cast<int>(std::lround(n.y * scale)), 1, SpriteRasterSizes::maxSide);
    }
    SDL_RWops* io = SDL_RWFromConstMem(s.svg().data(), static_cast<int>(s.svg().size()));
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(io, rw, rh);
    SDL_RWclose(io);
    if (!surface) {
        Log::Error("cannot rasterise " + s.path() + ": " + IMG_GetError());
        return nullptr;
    }
    // In the frame's own pixel format, copies need no conversion.
    if (SDL_Surface* native = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
        SDL_FreeSurface(surface);
        surface = native;
    }
    if (stretchTo && (surface->w != w || surface->h != h)) {
        SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (sized && surface->format->format == SDL_PIXELFORMAT_ARGB8888 && SDL_SoftStretchLinear(surface, nullptr, sized, nullptr) == 0) {
            SDL_FreeSurface(surface);
            surface = sized;
        } else if (sized) {
            SDL_FreeSurface(sized);
        }
    }
    return surface;
}

// The edge textures around `out.solid`, from the raster's pixels; without them the raster is copied whole.
void makeEdges(SDL_Renderer* renderer, SDL_Surface* surface, CachedTexture& out)
{
    SDL_RendererInfo info{};
    // Blending costs a GPU nothing extra: only the software renderer gains from the split.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE) || surface->w > 4096) {
        out.solid = {};
        return;
    }
    const SDL_Rect& in = out.solid;
    const int w = surface->w, h = surface->h, top = in.y, bottom = h - in.y - in.h, left = in.x, right = w - in.x - in.w;
    const auto* px = static_cast<const Uint8*>(surface->pixels);
    auto at = [&](int x, int y) { return px + y * surface->pitch + x * 4; };
    auto make = [&](int tw, int th) {
        SDL_Texture* t = tw > 0 && th > 0 ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th) : nullptr;
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        return t;
    };
    out.edgeRows = make(w * 2, std::max(top, bottom));
    out.edgeSides = make(left + right, in.h);
    if ((top + bottom > 0 && !out.edgeRows) || (left + right > 0 && !out.edgeSides)) {
        out.solid = {};
        return;
    }
    auto put = [&](SDL_Texture* t, SDL_Rect to, int x, int y) {
        if (to.w > 0 && to.h > 0) SDL_UpdateTexture(t, &to, at(x, y), surface->pitch);
    };
    put(out.edgeRows, {0, 0, w, top}, 0, 0);
    put(out.edgeRows, {w, 0, w, bottom}, 0, in.y + in.h);
    put(out.edgeSides, {0, 0, left, in.h}, 0, in.y);
    put(out.edgeSides, {left, 0, right, in.h}, in.x + in.w, in.y);
}

SDL_Texture* rasterise(SDL_Renderer* renderer, const Sprite& s, int w, int h, CachedTexture& out, bool stretchTo = false)
{
    SDL_Surface* surface = rasterPixels(s, w, h, stretchTo);
    if (!surface) return nullptr;
    out.askedW = w;
    out.askedH = h;
    out.fitted = stretchTo;
    out.opaque = everyPixelOpaque(surface);
    if (!out.opaque) out.solid = solidBlock(surface);
    if (out.solid.w > 0) makeEdges(renderer, surface, out);
    SDL_RendererInfo info{};
    const bool software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
                          surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    // The software renderer blends only the box that is not transparent.
    if (software) {
        out.covered = SoftwareTurn::Covered(static_cast<const std::uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4);
        out.coveredKnown = true;
    }
    // The software renderer stretches and turns rasters from their pixels (the parts of people,
    // animated UI): read from the texture, rather than rasterised a second time when first needed.
    SDL_Texture* t = textureWithPixels(renderer, software, surface, &out.pixels);
    SDL_FreeSurface(surface);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// The kept raster of `s` at w x h, made if missing; `exact`: at that very size (see rasterise's stretchTo).
// `ahead`: made ahead of the drawing (see CachedTexture::ahead); otherwise one made ahead is now made.
CachedTexture* rasterAt(SpriteCache& cache, SDL_Renderer* r, const Sprite& s, int w, int h, bool exact, std::uint64_t frame,
                        bool ahead = false)
{
    const auto key = std::make_tuple(s.id(), w, h);
    auto it = cache.find(key);
    if (it == cache.end()) {
        CachedTexture c;
        c.texture = rasterise(r, s, w, h, c, exact);
        if (c.texture) SDL_QueryTexture(c.texture, nullptr, nullptr, &c.w, &c.h);
        c.ahead = ahead;
        it = cache.emplace(key, c).first;
    } else if (!ahead) {
        it->second.ahead = false;
    }
    it->second.lastUse = frame;
    return it->second.texture ? &it->second : nullptr;
}

// A raster of `s` at least `w` x `h` pixels, keeping the sprite's aspect.
CachedTexture* spriteRaster(SpriteCache& cache, SDL_Renderer* r, const Sprite& s, float w, float h, std::uint64_t frame,
                            bool ahead = false)
{
    const Vec2 n = s.size();
    const float scale = std::max(std::fabs(w) / n.x, std::fabs(h) / n.y);
    int qw = quantize(n.x * scale);
    int qh = std::max(1, static_cast<int>(std::lround(qw * n.y / n.x)));
    qw = std::min(qw, 4096);
    qh = std::min(qh, 4096);
    return rasterAt(cache, r, s, qw, qh, false, frame, ahead);
}

// The raster a UI sprite drawn at `w` x `h` is copied from (see SpriteRasterSizes).
CachedTexture* sizedRaster(SpriteCache& cache, SpriteRasterSizes& sizes, SDL_Renderer* r, const Sprite& s, float w, float h,
                             std::uint64_t frame)
{
    const int ew = std::clamp(static_cast<int>(std::lround(w)), 1, SpriteRasterSizes::maxSide);
    const int eh = std::clamp(static_cast<int>(std::lround(h)), 1, SpriteRasterSizes::maxSide);
    auto it = cache.find(std::make_tuple(s.id(), ew, eh));
    const bool haveExact = it != cache.end() && it->second.texture && !it->second.ahead;
    bool haveAny = false;
    for (auto at = cache.lower_bound(std::make_tuple(s.id(), 0, 0)); !haveAny && at != cache.end() && std::get<0>(at->first) == s.id(); ++at)
        haveAny = !at->second.ahead;
    const SpriteRasterSizes::Choice choice = sizes.Choose(s, w, h, frame, haveExact, haveAny);
    if (!haveExact) return rasterAt(cache, r, s, choice.w, choice.h, choice.exact, frame);
    it->second.lastUse = frame;
    return &it->second;
}

// The raster a UI sprite that has settled at `w` x `h` is copied from (the exact size), made if missing.
CachedTexture* settledRaster(SpriteCache& cache, SDL_Renderer* r, const Sprite& s, float w, float h, std::uint64_t frame,
                             bool ahead = false)
{
    const int ew = std::clamp(static_cast<int>(std::lround(w)), 1, SpriteRasterSizes::maxSide);
    const int eh = std::clamp(static_cast<int>(std::lround(h)), 1, SpriteRasterSizes::maxSide);
    return rasterAt(cache, r, s, ew, eh, true, frame, ahead);
}

// The pixels of the sprite raster `c`, made again from the SVG the first time they are asked for.
SDL_Surface* pixelsOf(CachedTexture& c, const Sprite& s)
{
    if (!c.pixels && c.askedW > 0 && c.askedH > 0) {
        c.pixels = rasterPixels(s, c.askedW, c.askedH, c.fitted);
        if (c.pixels && (c.pixels->w != c.w || c.pixels->h != c.h || c.pixels->format->format != SDL_PIXELFORMAT_ARGB8888)) {
            SDL_FreeSurface(c.pixels);
            c.pixels = nullptr;
        }
    }
    return c.pixels;
}

// Whether a copy to `to` would be cut by the clip rectangle: SDL then stretches only the part shown.
bool clipCuts(SDL_Renderer* r, const SDL_Rect& to)
{
    if (!SDL_RenderIsClipEnabled(r)) return false;
    SDL_Rect clip{};
    SDL_RenderGetClipRect(r, &clip);
    return to.x < clip.x || to.y < clip.y || to.x + to.w > clip.x + clip.w || to.y + to.h > clip.y + clip.h;
}

void tint(SDL_Texture* t, Color c)
{
    SDL_SetTextureColorMod(t, byte(c.r), byte(c.g), byte(c.b));
    SDL_SetTextureAlphaMod(t, byte(c.a));
}

// Opaque rasters drawn at full alpha need no blending, which the software renderer copies much faster.
void tint(const CachedTexture& c, Color color)
{
    tint(c.texture, color);
    SDL_SetTextureBlendMode(c.texture, c.opaque && byte(color.a) == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

// A one-to-one copy of `texture` (raster `c`'s pixels) to `at`, cut to the box that is not
// transparent when that is known: blending a transparent pixel leaves the frame as it was.
void copyShown(SDL_Renderer* renderer, const CachedTexture& c, SDL_Texture* texture, const SDL_Rect& at)
{
    if (!c.coveredKnown) {
        SDL_RenderCopy(renderer, texture, nullptr, &at);
        return;
    }
    const SoftwareTurn::Box& b = c.covered;
    if (b.w <= 0 || b.h <= 0) return;
    const SDL_Rect src{b.x, b.y, b.w, b.h}, dst{at.x + b.x, at.y + b.y, b.w, b.h};
    SDL_RenderCopy(renderer, texture, &src, &dst);
}

// A one-to-one copy of a tinted raster to `at`: its covered block unblended and the edges around
// it blended, or the whole raster as tinted when it has no block or is faded.
void copyCovered(SDL_Renderer* renderer, const CachedTexture& c, const SDL_Rect& at, Color color)
{
    const SDL_Rect& in = c.solid;
    if (in.w <= 0 || byte(color.a) < 255) {
        copyShown(renderer, c, c.texture, at);
        return;
    }
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
    const SDL_Rect block{at.x + in.x, at.y + in.y, in.w, in.h};
    SDL_RenderCopy(renderer, c.texture, &in, &block);
    const int bottom = c.h - in.y - in.h, right = c.w - in.x - in.w;
    const struct {
        SDL_Texture* from;
        SDL_Rect src, dst;
    } edges[4] = {{c.edgeRows, {0, 0, c.w, in.y}, {at.x, at.y, c.w, in.y}},
                  {c.edgeRows, {c.w, 0, c.w, bottom}, {at.x, block.y + in.h, c.w, bottom}},
                  {c.edgeSides, {0, 0, in.x, in.h}, {at.x, block.y, in.x, in.h}},
                  {c.edgeSides, {in.x, 0, right, in.h}, {block.x + in.w, block.y, right, in.h}}};
    for (const auto& e : edges) {
        if (!e.from || e.src.w <= 0 || e.src.h <= 0) continue;
        tint(e.from, color);
        SDL_RenderCopy(renderer, e.from, &e.src, &e.dst);
    }
}
}  // namespace

// Raster `c` stretched to w x h as SDL's linear scaling stretches a copy, kept for the next frames;
// `asTexture` also makes it a texture to copy from.
CachedTexture* Renderer::Impl::stretchedRaster(SDL_Renderer* r, CachedTexture& c, const Sprite& s, int w, int h, bool asTexture)
{
    const auto key = std::make_tuple(s.id(), c.w, c.h, w, h);
    auto it = stretched.find(key);
    if (it == stretched.end()) {
        CachedTexture made;
        SDL_Surface* from = w <= 4096 && h <= 4096 ? pixelsOf(c, s) : nullptr;
        if (from) {
            made.pixels = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (made.pixels && SDL_SoftStretchLinear(from, nullptr, made.pixels, nullptr) != 0) {
                SDL_FreeSurface(made.pixels);
                made.pixels = nullptr;
            }
            made.w = w;
            made.h = h;
            made.opaque = c.opaque;  // blends of covered pixels are covered
            if (made.pixels) {
                made.covered = SoftwareTurn::Covered(static_cast<const std::uint32_t*>(made.pixels->pixels), w, h, made.pixels->pitch / 4);
                made.coveredKnown = true;
            }
        }
        it = stretched.emplace(key, made).first;
    }
    CachedTexture& st = it->second;
    st.lastUse = frame;
    if (asTexture && !st.texture && st.pixels) {
        st.texture = SDL_CreateTextureFromSurface(r, st.pixels);
        if (st.texture) SDL_SetTextureBlendMode(st.texture, SDL_BLENDMODE_BLEND);
    }
    if (!st.pixels || (asTexture && !st.texture)) return nullptr;
    return &st;
}

// The scratch texture for copies tinted, faded and blended as asked, at least w x h pixels.
Renderer::Impl::Scratch* Renderer::Impl::scratchFor(SDL_Renderer* r, int w, int h, Color color, bool blend)
{
    const bool tinted = (byte(color.r) & byte(color.g) & byte(color.b)) != 255, faded = byte(color.a) != 255;
    Scratch& sc = scratch[(tinted ? 1 : 0) | (faded ? 2 : 0) | (blend ? 4 : 0)];
    if (!sc.texture || w > sc.w || h > sc.h) {
        if (sc.texture) SDL_DestroyTexture(sc.texture);
        sc.w = std::max({w, sc.w, 256});
        sc.h = std::max({h, sc.h, 256});
        sc.texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, sc.w, sc.h);
        if (!sc.texture) {
            sc.w = sc.h = 0;
            return nullptr;
        }
    }
    return &sc;
}

// Copies the top-left w x h pixels of the scratch texture to (x, y) of the frame, tinted.
void Renderer::Impl::copyScratch(SDL_Renderer* r, Scratch& sc, int w, int h, int x, int y, Color color, bool blend)
{
    tint(sc.texture, color);
    SDL_SetTextureBlendMode(sc.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    const SDL_Rect from{0, 0, w, h}, to{x, y, w, h};
    SDL_RenderCopy(r, sc.texture, &from, &to);
}

// Copies the top-left w x h pixels of `work` to (x, y) of the frame, tinted, as SDL copies its own
// temporary surfaces.
void Renderer::Impl::copyWork(SDL_Renderer* r, int w, int h, int x, int y, Color color, bool blend)
{
    Scratch* sc = scratchFor(r, w, h, color, blend);
    if (!sc) return;
    // Updating waits for queued copies from the scratch texture: each copy keeps its own pixels.
    const SDL_Rect from{0, 0, w, h};
    SDL_UpdateTexture(sc->texture, &from, work.pixels.data(), work.w * 4);
    copyScratch(r, *sc, w, h, x, y, color, blend);
}

// An unturned copy of `c` into `dst` that is not one to one; false leaves it to SDL.
bool Renderer::Impl::drawStretched(SDL_Renderer* r, CachedTexture& c, const Sprite& s, const SDL_FRect& dst, Color color)
{
    // Placed and sized as the renderer places a float rectangle: truncated.
    const SDL_Rect to{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w), static_cast<int>(dst.h)};
    if (to.w <= 0 || to.h <= 0) return true;
    if (to.w == c.w && to.h == c.h) {
        copyShown(r, c, c.texture, to);
        return true;
    }
    if (clipCuts(r, to)) return false;
    const bool blend = !(c.opaque && byte(color.a) == 255);
    if (!drawingScreen) {
        // The world's sizes hold still: the stretched raster is kept.
        CachedTexture* st = stretchedRaster(r, c, s, to.w, to.h, true);
        if (!st) return false;
        tint(*st, color);
        copyShown(r, *st, st->texture, to);
        return true;
    }
    // The UI draws a raster stretched only while its size is changing: stretched each frame.
    return stretchThroughWork(r, pixelsOf(c, s), to, color, blend);
}

// `from` stretched to `to`'s size in `work` and copied there, as SDL stretches a tinted or blended
// copy through a temporary surface of its own; false leaves it to SDL.
bool Renderer::Impl::stretchThroughWork(SDL_Renderer* r, SDL_Surface* from, const SDL_Rect& to, Color color, bool blend)
{
    if (!from || to.w > 4096 || to.h > 4096) return false;
    SDL_Rect into{0, 0, to.w, to.h};
    if (!work.ensure(to.w, to.h) || SDL_SoftStretchLinear(from, nullptr, work.surface, &into) != 0) return false;
    copyWork(r, to.w, to.h, to.x, to.y, color, blend);
    return true;
}

// An unturned copy of text texture `shown` (raster `c` or its tinted copy) into `dst`, tinted by
// `color`, when it is not one to one (text growing with its panel); false leaves it to SDL.
bool Renderer::Impl::drawStretchedText(SDL_Renderer* r, const CachedTexture& c, SDL_Texture* shown, const SDL_FRect& dst,
                                       Color color)
{
    const SDL_Rect to{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w), static_cast<int>(dst.h)};
    if (to.w <= 0 || to.h <= 0) return true;
    SDL_Surface* from = shown == c.texture ? c.pixels : shown == c.tinted ? c.tintedPixels : nullptr;
    if (!from || (to.w == from->w && to.h == from->h) || clipCuts(r, to)) return false;
    // Cut by the frame's edge, SDL stretches through a surface of its own the nearest-pixel way.
    int frameW = 0, frameH = 0;
    if (!target || SDL_QueryTexture(target, nullptr, nullptr, &frameW, &frameH) != 0 || to.x < 0 || to.y < 0 ||
        to.x + to.w > frameW || to.y + to.h > frameH)
        return false;
    return stretchThroughWork(r, from, to, color, true);
}

// A copy of `c` into `dst` turned about `center` (pixels from dst's corner); false leaves it to SDL.
bool Renderer::Impl::drawTurned(SDL_Renderer* r, CachedTexture& c, const Sprite& s, const SDL_FRect& dst,
                                double degreesClockwise, SDL_FPoint center, bool flipX, bool flipY, Color color)
{
    const SDL_Rect to{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w), static_cast<int>(dst.h)};
    if (to.w <= 0 || to.h <= 0) return true;
    // Stretched first, then turned, as SDL does.
    const std::uint32_t* from = nullptr;
    int fromPitch = 0;
    CachedTexture* kept = nullptr;  // whose pixels are turned, when they are kept
    if (to.w == c.w && to.h == c.h) {
        if (SDL_Surface* p = pixelsOf(c, s)) from = static_cast<const std::uint32_t*>(p->pixels), fromPitch = p->pitch / 4, kept = &c;
    } else if (!drawingScreen) {
        // The world's sizes hold still: the stretched raster is kept.
        if (CachedTexture* st = stretchedRaster(r, c, s, to.w, to.h, false))
            from = static_cast<const std::uint32_t*>(st->pixels->pixels), fromPitch = st->pixels->pitch / 4, kept = st;
    } else if (SDL_Surface* p = pixelsOf(c, s); p && to.w <= 4096 && to.h <= 4096 && bent.ensure(to.w, to.h)) {
        SDL_Rect into{0, 0, to.w, to.h};
        if (SDL_SoftStretchLinear(p, nullptr, bent.surface, &into) == 0) from = bent.pixels.data(), fromPitch = bent.w;
    }
    if (!from) return false;
    const SoftwareTurn turn = SoftwareTurn::Plan(to.w, to.h, degreesClockwise, center.x, center.y);
    if (turn.w <= 0 || turn.h <= 0) return true;
    if (static_cast<long>(turn.w) * turn.h > 4096L * 4096L) return false;
    if (kept && !kept->coveredKnown) {
        const SDL_Surface* p = kept->pixels;
        kept->covered = SoftwareTurn::Covered(static_cast<const std::uint32_t*>(p->pixels), p->w, p->h, p->pitch / 4);
        kept->coveredKnown = true;
    }
    if (kept && kept->turnId == 0) kept->turnId = ++turnIds;
    const bool tinted = (byte(color.r) & byte(color.g) & byte(color.b)) != 255, faded = byte(color.a) != 255;
    const int way = (flipX ? 1 : 0) | (flipY ? 2 : 0) | (tinted ? 4 : 0) | (faded ? 8 : 0);
    TurnedCopy* keep = kept ? keptTurn(r, *kept, to.w, to.h, degreesClockwise, center, way, turn) : nullptr;
    if (keep && keep->lastUse != 0) {
        if (keep->box.w > 0 && keep->box.h > 0) {
            tint(keep->texture, color);
            const SDL_Rect src{0, 0, keep->box.w, keep->box.h};
            const SDL_Rect at{to.x + keep->boxX + keep->box.x, to.y + keep->boxY + keep->box.y, keep->box.w, keep->box.h};
            SDL_RenderCopy(r, keep->texture, &src, &at);
        }
        return true;
    }
    // Turned straight into the kept copy's texture or the scratch texture; locking it waits for
    // queued copies from it, so each copy keeps its own pixels.
    Scratch* sc = keep ? nullptr : scratchFor(r, turn.w, turn.h, color, true);
    SDL_Texture* into = keep ? keep->texture : sc ? sc->texture : nullptr;
    void* locked = nullptr;
    int pitch = 0;
    const SDL_Rect area{0, 0, turn.w, turn.h};
    if (!into || SDL_LockTexture(into, &area, &locked, &pitch) != 0) return false;
    const SoftwareTurn::Box filled =
        turn.Draw(from, to.w, to.h, fromPitch, flipX, flipY, static_cast<std::uint32_t*>(locked), pitch / 4, kept ? &kept->covered : nullptr);
    SDL_UnlockTexture(into);
    if (keep) {
        keep->box = filled;
        keep->lastUse = frame;
        if (filled.w > 0 && filled.h > 0) {
            tint(keep->texture, color);
            const SDL_Rect src{0, 0, filled.w, filled.h};
            const SDL_Rect at{to.x + turn.x + filled.x, to.y + turn.y + filled.y, filled.w, filled.h};
            SDL_RenderCopy(r, keep->texture, &src, &at);
        }
        return true;
    }
    if (filled.w > 0 && filled.h > 0)
        copyScratch(r, *sc, filled.w, filled.h, to.x + turn.x + filled.x, to.y + turn.y + filled.y, color, true);
    return true;
}

// The kept turned copy of raster `c` for this turn, marked used this frame; otherwise a slot to turn
// into (its lastUse 0), big enough for `turn`'s box; null when every slot is in use.
TurnedCopy* Renderer::Impl::keptTurn(SDL_Renderer* r, const CachedTexture& c, int w, int h, double degrees, SDL_FPoint center,
                                     int way, const SoftwareTurn& turn)
{
    const int side = turnSide(w, h, turn);
    // A slot keeps one way of copying (tint flags): SDL remakes a texture's blit mapping, allocating,
    // when they change.
    const int copyWay = way & 12;
    TurnBucket& bucket = turnBucket(copyWay, side);
    ++bucket.turnsNow;
    TurnedCopy* free = nullptr;
    for (TurnedCopy& t : turned) {
        if (t.same(c.turnId, w, h, degrees, center.x, center.y, way)) {
            t.lastUse = frame;
            return &t;
        }
        // Kept ones of the last frame may be drawn again later in this one: not taken.
        if (t.side != side || (t.way & 12) != copyWay || t.lastUse + 1 >= frame) continue;
        if (!free || t.lastUse < free->lastUse) free = &t;
    }
    if (!free) {
        // Enough slots for twice as many turns as the busier of this frame and the last, so the
        // turns of the next frames find a slot that no kept copy of the last frame holds.
        free = addTurnSlots(r, bucket, way, side, std::max(bucket.slots + 1, 2 * std::max(bucket.turnsNow, bucket.turnsLast)));
    }
    if (!free) return nullptr;
    free->id = c.turnId;
    free->w = w;
    free->h = h;
    free->degrees = degrees;
    free->cx = center.x;
    free->cy = center.y;
    free->way = way;
    free->boxX = turn.x;
    free->boxY = turn.y;
    free->lastUse = 0;  // turned by the caller
    return free;
}

// Makes slots of `side` for copies of `way` (mirrors and tint flags) until the bucket has `wanted`
// of them: the first one made, or null.
TurnedCopy* Renderer::Impl::addTurnSlots(SDL_Renderer* r, TurnBucket& bucket, int way, int side, int wanted)
{
    const int copyWay = way & 12;
    TurnedCopy* free = nullptr;
    if (bucket.slots < wanted && turned.capacity() < maxTurned) turned.reserve(maxTurned);
    while (bucket.slots < wanted) {
        TurnedCopy* into = nullptr;
        if (turned.size() < maxTurned) {
            into = &turned.emplace_back();
        } else {
            // All slots made: the longest unused one of another size or way is made again.
            for (TurnedCopy& t : turned)
                if (t.lastUse + 1 < frame && (t.side != side || (t.way & 12) != copyWay) && (!into || t.lastUse < into->lastUse))
                    into = &t;
            if (!into) break;
            if (into->texture) {
                turnBucket(into->way & 12, into->side).slots--;
                SDL_DestroyTexture(into->texture);
            }
            *into = TurnedCopy{};
        }
        into->side = side;
        into->way = way;
        into->texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, side, side);
        if (!into->texture) {
            if (into == &turned.back()) turned.pop_back();
            else into->side = 0;  // no bucket has it
            break;
        }
        SDL_SetTextureBlendMode(into->texture, SDL_BLENDMODE_BLEND);
        const Uint8 mod = copyWay & 4 ? 254 : 255, alpha = copyWay & 8 ? 254 : 255;
        SDL_SetTextureColorMod(into->texture, mod, mod, mod);
        SDL_SetTextureAlphaMod(into->texture, alpha);
        primeCopy(r, into->texture);
        ++bucket.slots;
        if (!free) free = into;
    }
    return free;
}

// The side of the slots a turn of a w x h picture takes: a slot fits every angle of the picture
// (the box around its turned corner pixels' centres is at most their diagonal and a pixel on each
// side), in steps of 32 so the buckets are few.
int Renderer::Impl::turnSide(int w, int h, const SoftwareTurn& turn)
{
    const int diagonal = static_cast<int>(std::ceil(std::hypot(std::max(0, w - 1), std::max(0, h - 1)))) + 2;
    return (std::max({diagonal, turn.w, turn.h}) + 31) / 32 * 32;
}

void Renderer::PrepareTurnsTogether()
{
    auto& ahead = impl->aheadTurns;
    std::sort(ahead.begin(), ahead.end());
    for (std::size_t i = 0; i < ahead.size();) {
        std::size_t j = i;
        while (j < ahead.size() && ahead[j] == ahead[i]) ++j;
        // Twice the turns of a frame with them and those of the last drawn frame (the world's people
        // share the slots), as a bucket that runs out while drawing is filled.
        const auto [way, side] = ahead[i];
        Impl::TurnBucket& bucket = impl->turnBucket(way, side);
        const int turns = std::max(bucket.turnsNow, bucket.turnsLast) + static_cast<int>(j - i);
        impl->addTurnSlots(renderer, bucket, way, side, 2 * turns);
        i = j;
    }
    ahead.clear();
}
// The bucket of slots for turns of this way and size, its counts rolled over to this frame.
Renderer::Impl::TurnBucket& Renderer::Impl::turnBucket(int way, int side)
{
    auto it = std::find_if(turnBuckets.begin(), turnBuckets.end(), [&](const TurnBucket& b) { return b.way == way && b.side == side; });
    if (it == turnBuckets.end()) {
        turnBuckets.push_back({way, side});
        it = turnBuckets.end() - 1;
    }
    if (it->frame != frame) {
        it->turnsLast = it->frame + 1 == frame ? it->turnsNow : 0;
        it->turnsNow = 0;
        it->frame = frame;
    }
    return *it;
}

// SDL's software renderer makes a texture's blit mapping for the frame, allocating, on its first
// copy and whenever the way it is copied changes. A texture made ahead is copied once, as it is set
// to be copied, to one pixel of the frame's unseen column, so its first copy in view allocates nothing.
void Renderer::Impl::primeCopy(SDL_Renderer* r, SDL_Texture* t)
{
    int targetW = 0;
    if (!software || !t || !target || SDL_GetRenderTarget(r) != target || SDL_RenderIsClipEnabled(r) ||
        SDL_QueryTexture(target, nullptr, nullptr, &targetW, nullptr) != 0)
        return;
    const SDL_Rect from{0, 0, 1, 1}, to{targetW - 1, 0, 1, 1};
    SDL_RenderCopy(r, t, &from, &to);
}

// Primes the textures a one-to-one copy of `c` in its own colours uses (see copyCovered).
void Renderer::Impl::primeCovered(SDL_Renderer* r, CachedTexture& c)
{
    if (c.primed || !software) return;
    c.primed = true;
    tint(c, {1, 1, 1, 1});
    if (c.solid.w > 0) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
    primeCopy(r, c.texture);
    if (c.solid.w <= 0) return;
    for (SDL_Texture* e : {c.edgeRows, c.edgeSides}) {
        tint(e, {1, 1, 1, 1});
        primeCopy(r, e);
    }
}

void Renderer::DrawSprite(const Sprite& s, const Rect& dest, float rotationDegrees, Color color, Vec2 pivot, bool flipX,
                          bool flipY)
{
    if (!renderer || color.a <= 0 || dest.w == 0 || dest.h == 0) return;
    // Turning sprites too: a raster of the drawn size spares the rotation a scaling pass.
    const bool sized = impl->drawingScreen && !flipX && !flipY && dest.w > 0 && dest.h > 0;
    CachedTexture* c = sized ? sizedRaster(impl->sprites, impl->spriteSizes, renderer, s, dest.w, dest.h, impl->frame)
                             : spriteRaster(impl->sprites, renderer, s, dest.w, dest.h, impl->frame);
    if (!c) return;
    tint(*c, color);
    SDL_FRect dst{dest.x, dest.y, dest.w, dest.h};
    int flip = SDL_FLIP_NONE;
    if (dst.w < 0) {
        dst.x += dst.w;
        dst.w = -dst.w;
        flipX = !flipX;
        pivot.x = 1 - pivot.x;
    }
    if (dst.h < 0) {
        dst.y += dst.h;
        dst.h = -dst.h;
        flipY = !flipY;
        pivot.y = 1 - pivot.y;
    }
    if (flipX) flip |= SDL_FLIP_HORIZONTAL;
    if (flipY) flip |= SDL_FLIP_VERTICAL;
    if (rotationDegrees == 0 && flip == SDL_FLIP_NONE) {
        // Within a pixel of the raster's own size, the copy is one to one: a destination of
        // 1079.99 would be truncated to 1079 and take the software renderer's scaling path.
        if (std::fabs(dst.w - c->w) < 1 && std::fabs(dst.h - c->h) < 1) {
            // Placed as the renderer places a float rectangle: truncated.
            const SDL_Rect exact{static_cast<int>(dst.x), static_cast<int>(dst.y), c->w, c->h};
            const bool unclippedOpaque = c->opaque && byte(color.a) == 255 && !SDL_RenderIsClipEnabled(renderer);
            // An opaque picture over the whole frame (the background) leaves nothing to clear.
            const bool whole = impl->clearPending && unclippedOpaque && exact.x <= 0 && exact.y <= 0 &&
                               exact.x + exact.w >= logicalW && exact.y + exact.h >= logicalH;
            if (whole) impl->clearPending = false;
            // The covered block is copied over a held dim unblended: the dim leaves it out.
            if (impl->heldFill.texture && c->solid.w > 0 && byte(color.a) == 255 && !SDL_RenderIsClipEnabled(renderer)) {
                const SDL_Rect block{exact.x + c->solid.x, exact.y + c->solid.y, c->solid.w, c->solid.h};
                impl->issueFill(renderer, &block);
            }
            flushClear();
            const Impl::Rows under = impl->lastCoverRows;
            if (whole && impl->software && impl->steadyCovers >= 2 && under.to > under.from) {
                // Not under the rows the ground covers again later in the frame.
                for (const auto& [from, to] : {std::pair{0, under.from}, std::pair{under.to, logicalH}}) {
                    if (to <= from) continue;
                    const SDL_Rect src{-exact.x, from - exact.y, logicalW, to - from}, rows{0, from, logicalW, to - from};
                    SDL_RenderCopy(renderer, c->texture, &src, &rows);
                }
                impl->skippedRows = under;
                return;
            }
            if (unclippedOpaque && !whole) impl->noteCover(exact, logicalW, logicalH);
            copyCovered(renderer, *c, exact, color);
            return;
        }
        flushClear();
        if (impl->software && impl->drawStretched(renderer, *c, s, dst, color)) return;
        SDL_RenderCopyF(renderer, c->texture, nullptr, &dst);
        return;
    }
    flushClear();
    SDL_FPoint center{pivot.x * dst.w, pivot.y * dst.h};
    if (impl->software &&
        impl->drawTurned(renderer, *c, s, dst, -static_cast<double>(rotationDegrees), center, flipX, flipY, color))
        return;
    SDL_RenderCopyExF(renderer, c->texture, nullptr, &dst, -rotationDegrees, &center, static_cast<SDL_RendererFlip>(flip));
}

void Renderer::PrepareSprite(const Sprite& s, const Rect& dest, float rotationDegrees, bool flipX, bool flipY, Color tint)
{
    if (!renderer || dest.w == 0 || dest.h == 0) return;
    // The raster DrawSprite copies from once the picture holds still at this size.
    const bool sized = impl->drawingScreen && !flipX && !flipY && dest.w > 0 && dest.h > 0;
    CachedTexture* c = sized ? settledRaster(impl->sprites, renderer, s, dest.w, dest.h, impl->frame, impl->preparingAhead)
                             : spriteRaster(impl->sprites, renderer, s, dest.w, dest.h, impl->frame, impl->preparingAhead);
    if (!c || !impl->software) return;
    if (dest.w < 0) flipX = !flipX;
    if (dest.h < 0) flipY = !flipY;
    const float w = std::fabs(dest.w), h = std::fabs(dest.h);
    const bool turned = rotationDegrees != 0 || flipX || flipY;
    if (!turned && std::fabs(w - c->w) < 1 && std::fabs(h - c->h) < 1) {
        impl->primeCovered(renderer, *c);
        return;
    }
    // The stretched copies are made at the truncated sizes drawStretched and drawTurned make them,
    // on both sides of a whole pixel the size is within a float's error of.
    const auto [w0, w1] = sidesNear(w);
    const auto [h0, h1] = sidesNear(h);
    if (turned && impl->preparingAhead && w1 > 0 && h1 > 0) {
        // The larger of the sizes it may be truncated to, turned about its centre as rigs turn parts.
        const SoftwareTurn turn = SoftwareTurn::Plan(w1, h1, -static_cast<double>(rotationDegrees), w1 / 2.0f, h1 / 2.0f);
        const bool tinted = (byte(tint.r) & byte(tint.g) & byte(tint.b)) != 255;
        impl->aheadTurns.push_back({tinted ? 4 : 0, Impl::turnSide(w1, h1, turn)});
    }
    for (const int tw : {w0, w1})
        for (const int th : {h0, h1}) {
            if (tw <= 0 || th <= 0) continue;
            if (tw == c->w && th == c->h) {
                if (turned) pixelsOf(*c, s);
            } else if (!impl->drawingScreen) {
                CachedTexture* st = impl->stretchedRaster(renderer, *c, s, tw, th, !turned);
                if (st && !turned) impl->primeCovered(renderer, *st);
            } else {
                pixelsOf(*c, s);
            }
        }
}

void Renderer::PrepareAhead(bool on)
{
    // Outside the drawing the UI's way of choosing rasters is taken on for it, and given back after.
    if (on && !impl->preparingAhead) impl->screenBeforeAhead = impl->drawingScreen;
    impl->drawingScreen = on || impl->screenBeforeAhead;
    impl->preparingAhead = on;
}

void Renderer::PrepareGrowingSprite(const Sprite& s, float w, float h, float fromScale, float toScale)
{
    if (!renderer || w <= 0 || h <= 0 || fromScale <= 0 || toScale < fromScale) return;
    if (CachedTexture* resting = settledRaster(impl->sprites, renderer, s, w, h, impl->frame)) impl->primeCovered(renderer, *resting);
    for (const SpriteRasterSizes::Choice& c : SpriteRasterSizes::LadderSizes(s.size(), w, h, fromScale, toScale))
        rasterAt(impl->sprites, renderer, s, c.w, c.h, false, impl->frame);
}

namespace {
// Draws the nine pieces of a sliced raster into `dest`.
void drawNinePieces(SDL_Renderer* renderer, const CachedTexture& c, Vec2 natural, const Rect& dest, const float border[4],
                    float borderScale)
{
    const float sx = c.w / natural.x, sy = c.h / natural.y;
    // Source edges in raster pixels; destination edges in screen pixels, shrunk when dest is small.
    float srcL = border[0] * sx, srcT = border[1] * sy, srcR = border[2] * sx, srcB = border[3] * sy;
    float dL = border[0] * borderScale, dT = border[1] * borderScale, dR = border[2] * borderScale, dB = border[3] * borderScale;
    float fitX = std::min(1.0f, dest.w / std::max(1.0f, dL + dR)), fitY = std::min(1.0f, dest.h / std::max(1.0f, dT + dB));
    dL *= fitX;
    dR *= fitX;
    dT *= fitY;
    dB *= fitY;
    const float srcX[4] = {0, srcL, c.w - srcR, static_cast<float>(c.w)};
    const float srcY[4] = {0, srcT, c.h - srcB, static_cast<float>(c.h)};
    const float dstX[4] = {dest.x, dest.x + dL, dest.x + dest.w - dR, dest.x + dest.w};
    const float dstY[4] = {dest.y, dest.y + dT, dest.y + dest.h - dB, dest.y + dest.h};
    // Every edge is rounded once and shared by the pieces on both sides of it: rounding each piece's
    // place and size apart leaves a pixel uncovered between two pieces now and then.
    const auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect src{px(srcX[col]), px(srcY[row]), px(srcX[col + 1]) - px(srcX[col]),
                               px(srcY[row + 1]) - px(srcY[row])};
            const SDL_Rect dst{px(dstX[col]), px(dstY[row]), px(dstX[col + 1]) - px(dstX[col]),
                               px(dstY[row + 1]) - px(dstY[row])};
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            SDL_RenderCopy(renderer, c.texture, &src, &dst);
        }
}
}  // namespace

void Renderer::DrawSpriteSliced(const Sprite& s, const Rect& dest, const float border[4], float borderScale, Color color)
{
    if (!renderer || color.a <= 0 || dest.w <= 0 || dest.h <= 0) return;
    flushClear();
    const Vec2 n = s.size();
    CachedTexture* c = spriteRaster(impl->sprites, renderer, s, n.x * borderScale, n.y * borderScale, impl->frame);
    if (!c) return;
    // The nine scaled pieces are put together once per size into a picture of their own, so a
    // frame copies it whole (scaled copies are slow in the software renderer).
    const int w = static_cast<int>(std::lround(dest.w)), h = static_cast<int>(std::lround(dest.h));
    const auto key = std::make_tuple(s.id(), w, h, static_cast<int>(std::lround(borderScale * 1000)));
    auto it = impl->sliced.find(key);
    if (it == impl->sliced.end() && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
        CachedTexture made;
        made.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (made.texture) {
            made.w = w;
            made.h = h;
            SDL_Texture* frameTarget = SDL_GetRenderTarget(renderer);
            SDL_SetRenderTarget(renderer, made.texture);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
            SDL_RenderClear(renderer);
            tint(c->texture, {1, 1, 1, 1});
            SDL_SetTextureBlendMode(c->texture, SDL_BLENDMODE_NONE);  // the pieces' own alpha is kept
            drawNinePieces(renderer, *c, n, {0, 0, static_cast<float>(w), static_cast<float>(h)}, border, borderScale);
            made.opaque = c->opaque;
            // The software renderer copies a covered body (a panel's middle) unblended.
            if (impl->software && !made.opaque) {
                if (SDL_Surface* put = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
                    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, put->pixels, put->pitch) == 0) {
                        made.solid = solidBlock(put);
                        if (made.solid.w > 0) makeEdges(renderer, put, made);
                    }
                    SDL_FreeSurface(put);
                }
            }
            SDL_SetRenderTarget(renderer, frameTarget);
        }
        it = impl->sliced.emplace(key, made).first;
    }
    if (it != impl->sliced.end() && it->second.texture) {
        it->second.lastUse = impl->frame;
        tint(it->second, color);
        const SDL_Rect exact{static_cast<int>(dest.x), static_cast<int>(dest.y), w, h};
        if (it->second.opaque && byte(color.a) == 255 && !SDL_RenderIsClipEnabled(renderer)) impl->noteCover(exact, logicalW, logicalH);
        copyCovered(renderer, it->second, exact, color);
        return;
    }
    tint(*c, color);
    drawNinePieces(renderer, *c, n, dest, border, borderScale);
}

void Renderer::DrawSpriteTiled(const Sprite& s, const Rect& dest, float tileScale, Color color, Vec2 offset)
{
    if (!renderer || color.a <= 0 || dest.w <= 0 || dest.h <= 0) return;
    flushClear();
    const Vec2 n = s.size();
    const float tw = n.x * tileScale, th = n.y * tileScale;
    if (tw < 1 || th < 1) return;
    CachedTexture* c = spriteRaster(impl->sprites, renderer, s, tw, th, impl->frame);
    if (!c) return;
    tint(*c, color);
    // The pattern starts up to one tile before dest when offset; tiles are cut to dest on all sides.
    const float ox = (offset.x - std::floor(offset.x)) * tw, oy = (offset.y - std::floor(offset.y)) * th;
    const float right = dest.x + dest.w, bottom = dest.y + dest.h;
    for (float y = dest.y - oy; y < bottom; y += th)
        for (float x = dest.x - ox; x < right; x += tw) {
            const float x0 = std::max(x, dest.x), y0 = std::max(y, dest.y);
            const float x1 = std::min(x + tw, right), y1 = std::min(y + th, bottom);
            if (x1 - x0 <= 0 || y1 - y0 <= 0) continue;
            const int sx = static_cast<int>(c->w * (x0 - x) / tw), sy = static_cast<int>(c->h * (y0 - y) / th);
            SDL_Rect src{sx, sy, std::max(1, static_cast<int>(c->w * (x1 - x0) / tw)),
                         std::max(1, static_cast<int>(c->h * (y1 - y0) / th))};
            SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
            SDL_RenderCopyF(renderer, c->texture, &src, &dst);
        }
}

void Renderer::DrawTriangles(const std::vector<Vertex2D>& vertices, const std::vector<int>& indices)
{
    if (!renderer || vertices.empty()) return;
    flushClear();
    auto& v = impl->vertices;
    v.resize(vertices.size());
    bool opaque = true;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto& s = vertices[i];
        v[i].position = {s.position.x, s.position.y};
        v[i].color = {byte(s.color.r), byte(s.color.g), byte(s.color.b), byte(s.color.a)};
        v[i].tex_coord = {0.5f, 0.5f};
        opaque = opaque && v[i].color.a == 255;
    }
    const int* idx = indices.empty() ? nullptr : indices.data();
    const int count = static_cast<int>(indices.size());
    if (opaque) {
        // Nothing to blend: written straight into the frame.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_RenderGeometry(renderer, nullptr, v.data(), static_cast<int>(v.size()), idx, count);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        return;
    }
    if (!impl->white) {
        impl->white = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
        const Uint32 pixel = 0xffffffffu;
        if (impl->white) {
            SDL_UpdateTexture(impl->white, nullptr, &pixel, 4);
            SDL_SetTextureBlendMode(impl->white, SDL_BLENDMODE_BLEND);
        }
    }
    SDL_RenderGeometry(renderer, impl->white, v.data(), static_cast<int>(v.size()), idx, count);
}

namespace {
// `pixels`, when given, gets a view of the texture's pixels (software only; see textureWithPixels).
SDL_Texture* renderText(SDL_Renderer* r, TTF_Font* font, const std::string& text, int wrap, TextAlign align,
                        SDL_Color color = {255, 255, 255, 255}, SDL_Surface** pixels = nullptr)
{
    int wrapAlign = TTF_WRAPPED_ALIGN_LEFT;
    switch (align) {
    case TextAlign::UpperCenter:
    case TextAlign::MiddleCenter:
    case TextAlign::LowerCenter: wrapAlign = TTF_WRAPPED_ALIGN_CENTER; break;
    case TextAlign::UpperRight:
    case TextAlign::MiddleRight:
    case TextAlign::LowerRight: wrapAlign = TTF_WRAPPED_ALIGN_RIGHT; break;
    default: break;
    }
    TTF_SetFontWrappedAlign(font, wrapAlign);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), color, static_cast<Uint32>(std::max(0, wrap)));
    if (!s) return nullptr;
    SDL_Texture* t = textureWithPixels(r, pixels != nullptr, s, pixels);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}
}  // namespace

// The kept texture of `text` (its outline when `outline` > 0) and in `shown` the texture to copy
// tinted by `c`, which is changed to the tint left to apply. In software, a text drawn in one colour
// for a few frames gets a copy rendered in it (at once when `prepare`): colour-modulated blending is
// SDL's slow path.
CachedTexture* Renderer::Impl::textFor(SDL_Renderer* r, const std::string& text, const std::string& fontPath, int sizePx,
                                       int outline, int wrap, TextAlign align, Color& c, bool prepare, SDL_Texture*& shown)
{
    const int sizeKey = sizePx * 1000 + outline;
    auto it = texts.find(std::tie(text, fontPath, sizeKey, wrap));
    if (it == texts.end()) {
        CachedTexture ct;
        if (TTF_Font* f = font(fontPath, sizePx, outline)) {
            ct.texture = renderText(r, f, text, wrap, align, {255, 255, 255, 255}, software ? &ct.pixels : nullptr);
            if (ct.texture) SDL_QueryTexture(ct.texture, nullptr, nullptr, &ct.w, &ct.h);
        }
        it = texts.emplace(std::make_tuple(text, fontPath, sizeKey, wrap), ct).first;
    }
    CachedTexture& e = it->second;
    e.lastUse = frame;
    if (!e.texture) return nullptr;
    shown = e.texture;
    const Uint32 rgb = (Uint32{byte(c.r)} << 16) | (Uint32{byte(c.g)} << 8) | byte(c.b);
    if (software && rgb != 0xffffff) {
        if (rgb == e.askedRgb) ++e.steadyDraws;
        else e.askedRgb = rgb, e.steadyDraws = 0;
        if (e.tintedRgb != rgb && (e.steadyDraws >= 3 || prepare)) {
            const SDL_Color fg{byte(c.r), byte(c.g), byte(c.b), 255};
            TTF_Font* f = font(fontPath, sizePx, outline);
            SDL_Surface* view = nullptr;
            if (SDL_Texture* t = f ? renderText(r, f, text, wrap, align, fg, &view) : nullptr) {
                if (e.tinted) SDL_DestroyTexture(e.tinted);
                if (e.tintedPixels) SDL_FreeSurface(e.tintedPixels);
                e.tinted = t;
                e.tintedPixels = view;
                e.tintedRgb = rgb;
            }
        }
        if (e.tinted && e.tintedRgb == rgb) {
            shown = e.tinted;
            c = {1, 1, 1, c.a};
        }
    }
    return &e;
}

void Renderer::PrepareText(const std::string& text, const std::string& fontPath, int sizePx, const Rect& box,
                           TextAlign align, Color color, int outlinePx, Color outlineColor)
{
    if (!renderer || text.empty() || sizePx <= 0) return;
    const int wrap = static_cast<int>(box.w);
    // Each texture is copied once ahead as it will be drawn, so its first copy allocates nothing.
    auto prepare = [&](int outline, Color c) {
        SDL_Texture* shown = nullptr;
        if (!impl->textFor(renderer, text, fontPath, sizePx, outline, wrap, align, c, true, shown)) return;
        tint(shown, c);
        impl->primeCopy(renderer, shown);
    };
    prepare(0, color);
    if (outlinePx > 0) prepare(outlinePx, outlineColor);
}

void Renderer::DrawText(const std::string& text, const std::string& fontPath, int sizePx, const Rect& box, TextAlign align,
                        Color color, int outlinePx, Color outlineColor, float rotationDegrees, Vec2 scale)
{
    if (!renderer || text.empty() || color.a <= 0 || sizePx <= 0) return;
    flushClear();
    const int wrap = static_cast<int>(box.w);
    // `c` is left as the tint still to apply to `shown`.
    auto draw = [&](int outline, Color& c, CachedTexture*& out, SDL_Texture*& shown) {
        out = impl->textFor(renderer, text, fontPath, sizePx, outline, wrap, align, c, false, shown);
        if (out) tint(shown, c);
    };
    CachedTexture* body = nullptr;
    SDL_Texture* bodyTexture = nullptr;
    draw(0, color, body, bodyTexture);
    if (!body) return;
    CachedTexture* outline = nullptr;
    SDL_Texture* outlineTexture = nullptr;
    if (outlinePx > 0) draw(outlinePx, outlineColor, outline, outlineTexture);

    const float w = body->w * scale.x, h = body->h * scale.y;
    float x = box.x, y = box.y;
    switch (align) {
    case TextAlign::UpperCenter:
    case TextAlign::MiddleCenter:
    case TextAlign::LowerCenter: x = box.x + (box.w - w) / 2; break;
    case TextAlign::UpperRight:
    case TextAlign::MiddleRight:
    case TextAlign::LowerRight: x = box.x + box.w - w; break;
    default: break;
    }
    switch (align) {
    case TextAlign::MiddleLeft:
    case TextAlign::MiddleCenter:
    case TextAlign::MiddleRight: y = box.y + (box.h - h) / 2; break;
    case TextAlign::LowerLeft:
    case TextAlign::LowerCenter:
    case TextAlign::LowerRight: y = box.y + box.h - h; break;
    default: break;
    }
    if (rotationDegrees == 0) {
        // Unrotated: plain copies, which the software renderer does without a temporary surface.
        // Scaled, SDL would stretch a tinted copy through temporary surfaces it makes each time.
        if (outline) {
            const float o = outlinePx * scale.x;
            const SDL_FRect odst{x - o, y - o, outline->w * scale.x, outline->h * scale.y};
            if (!impl->software || !impl->drawStretchedText(renderer, *outline, outlineTexture, odst, outlineColor))
                SDL_RenderCopyF(renderer, outlineTexture, nullptr, &odst);
        }
        const SDL_FRect dst{x, y, w, h};
        if (impl->software && impl->drawStretchedText(renderer, *body, bodyTexture, dst, color)) return;
        SDL_RenderCopyF(renderer, bodyTexture, nullptr, &dst);
        return;
    }
    const SDL_FPoint center{box.x + box.w / 2 - x, box.y + box.h / 2 - y};
    if (outline) {
        const float o = outlinePx * scale.x;
        SDL_FRect dst{x - o, y - o, outline->w * scale.x, outline->h * scale.y};
        SDL_FPoint oc{center.x + o, center.y + o};
        SDL_RenderCopyExF(renderer, outlineTexture, nullptr, &dst, -rotationDegrees, &oc, SDL_FLIP_NONE);
    }
    SDL_FRect dst{x, y, w, h};
    SDL_RenderCopyExF(renderer, bodyTexture, nullptr, &dst, -rotationDegrees, &center, SDL_FLIP_NONE);
}

Vec2 Renderer::MeasureText(const std::string& text, const std::string& fontPath, int sizePx)
{
    auto it = impl->measured.find(std::tie(text, fontPath, sizePx));
    if (it == impl->measured.end()) {
        TTF_Font* f = impl->font(fontPath, sizePx, 0);
        if (!f) return {};
        int w = 0, h = 0;
        if (!text.empty()) TTF_SizeUTF8(f, text.c_str(), &w, &h);
        else h = TTF_FontHeight(f);
        it = impl->measured.emplace(std::make_tuple(text, fontPath, sizePx), Impl::Measured{{static_cast<float>(w), static_cast<float>(h)}}).first;
    }
    it->second.lastUse = impl->frame;
    return it->second.size;
}

void Renderer::TrimCaches()
{
    const std::uint64_t keep = 600;  // frames
    auto trim = [&](auto& cache) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (impl->frame - it->second.lastUse > keep) {
                release(it->second);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    trim(impl->sprites);
    trim(impl->stretched);
    impl->spriteSizes.Trim(impl->frame > 2 ? impl->frame - 2 : 0);
    trim(impl->texts);
    trim(impl->sliced);
    trim(impl->fills);
    std::erase_if(impl->measured, [&](const auto& m) { return impl->frame - m.second.lastUse > keep; });
}
