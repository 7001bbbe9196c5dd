/*
 * Reads SVG files into sprites and picks the raster size a sprite is drawn from. Loading goes from
 * the cache to the file text to the size in its first svg tag, and a sprite is built only once
 * that size is known to be positive. Choosing a size depends on a sorted list of recent requests
 * that lives from frame to frame, so callers must pass frame numbers that rise by one per frame. A
 * size still in motion falls back to the ladder, whose steps are powers of 1.25 of the natural
 * size.
 */
#include "engine/render/Sprite.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "engine/platform/Files.h"

namespace {
// Value of attribute `name` in the first <svg ...> tag, or "".
std::string svgAttribute(const std::string& svg, const std::string& name)
{
    auto open = svg.find("<svg");
    if (open == std::string::npos) return {};
    auto close = svg.find('>', open);
    std::string tag = svg.substr(open, close == std::string::npos ? std::string::npos : close - open);
    // A hit counts only after white space and before an equals sign: looking for width in
    // stroke-width="2" width="40" skips the first hit, as a hyphen precedes it, and returns 40.
    for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        const char before = at > 0 ? tag[at - 1] : ' ';
        if (before != ' ' && before != '\n' && before != '\t' && before != '\r') continue;
        auto eq = tag.find_first_not_of(" \t\r\n", at + name.size());
        if (eq == std::string::npos || tag[eq] != '=') continue;
        auto q = tag.find_first_of("\"'", eq);
        if (q == std::string::npos) return {};
        auto end = tag.find(tag[q], q + 1);
        if (end == std::string::npos) return {};
        return tag.substr(q + 1, end - q - 1);
    }
    return {};
}
}  // namespace

Sprite::Sprite(std::string path, std::string svg, Vec2 size)
    : assetPath(std::move(path)), text(std::move(svg)), natural(size)
{
    // Ids start at 1, and the atomic counter keeps them distinct even when sprites are built on
    // several threads.
    static std::atomic<std::uint64_t> next{0};
    uid = ++next;
}

namespace {
// The ladder step of a scale of the natural size: snapped first, so a size a hair over a step does
// not take the next one.
float spriteLadderIndex(Vec2 natural, float w, float h)
{
    // The larger ratio wins so the raster covers both sides. A 100 x 50 sprite drawn at 150 x 50
    // has scale 1.5, log 1.5 / log 1.25 is about 1.82, and step 2 gives 156 x 78. The lower bound
    // of 1e-4 keeps the logarithm finite at size zero.
    const float scale = std::max(std::fabs(w) / natural.x, std::fabs(h) / natural.y);
    return std::ceil(std::log(std::max(scale, 1e-4f)) / std::log(SpriteRasterSizes::ladderStep) - 1e-3f);
}
}  // namespace

std::vector<SpriteRasterSizes::Choice> SpriteRasterSizes::LadderSizes(Vec2 natural, float w, float h, float fromScale, float toScale)
{
    std::vector<Choice> out;
    // Needs fromScale <= toScale, or the list may come out empty. From 1 to 1.5 times the natural
    // size the steps are 0, 1 and 2.
    const float lo = spriteLadderIndex(natural, w * fromScale, h * fromScale), hi = spriteLadderIndex(natural, w * toScale, h * toScale);
    for (float step = lo; step <= hi && out.size() < 64; ++step) {
        const float stepScale = std::pow(ladderStep, step);
        out.push_back(LadderSize(natural, natural.x * stepScale, natural.y * stepScale));
    }
    return out;
}

SpriteRasterSizes::Choice SpriteRasterSizes::LadderSize(Vec2 natural, float w, float h)
{
    const float stepScale = std::pow(ladderStep, spriteLadderIndex(natural, w, h));
    Choice c;
    c.w = std::clamp(static_cast<int>(std::lround(natural.x * stepScale)), 1, maxSide);
    c.h = std::clamp(static_cast<int>(std::lround(natural.y * stepScale)), 1, maxSide);
    return c;
}

SpriteRasterSizes::Choice SpriteRasterSizes::Choose(const Sprite& s, float w, float h, std::uint64_t frame, bool haveExact,
                                                     bool haveAny)
{
    Choice exact;
    // Mirrored sizes may be negative, hence the absolute value. The clamp to 1..4096 also lets
    // each side, less one, fit its 12 bits of the key.
    exact.w = std::clamp(static_cast<int>(std::lround(std::fabs(w))), 1, maxSide);
    exact.h = std::clamp(static_cast<int>(std::lround(std::fabs(h))), 1, maxSide);
    exact.exact = true;
    // Ids and sides fit: 40 bits of id, 12 bits a side.
    const std::uint64_t key = (s.id() << 24) ^ (static_cast<std::uint64_t>(exact.w - 1) << 12) ^ static_cast<std::uint64_t>(exact.h - 1);
    const auto byKey = [](const Seen& e, std::uint64_t k) { return e.key < k; };
    auto at = std::lower_bound(seen.begin(), seen.end(), key, byKey);
    if (at == seen.end() || at->key != key) {
        // Old entries are dropped before the list may grow: on frame 10 those last seen on frame 8
        // or earlier go, those of frame 9 stay. Both steps invalidate the iterator, so the place
        // is searched again.
        if (seen.size() == seen.capacity()) {
            // A size not asked for on the last frame starts a new run either way.
            std::erase_if(seen, [&](const Seen& e) { return e.lastFrame + 1 < frame; });
            if (seen.size() == seen.capacity()) seen.reserve(std::max<std::size_t>(256, seen.capacity() * 2));
            at = std::lower_bound(seen.begin(), seen.end(), key, byKey);
        }
        at = seen.insert(at, Seen{key});
    }
    Seen& seenAt = *at;
    // Requests on frames 7, 8 and 9 make runs of 1, 2 and 3, which settles the size on frame 9. A
    // second request in the same frame leaves the run alone, and a gap restarts it at 1.
    if (seenAt.lastFrame + 1 == frame) ++seenAt.run;
    else if (seenAt.lastFrame != frame || seenAt.run == 0) seenAt.run = 1;
    seenAt.lastFrame = frame;
    if (haveExact || !haveAny || seenAt.run >= settleFrames) return exact;
    return LadderSize(s.size(), w, h);
}

void SpriteRasterSizes::Trim(std::uint64_t frame)
{
    std::erase_if(seen, [&](const Seen& e) { return e.lastFrame < frame; });
}

// A viewBox that is present but malformed fails at once, without trying width and height.
bool Sprite::ReadSvgSize(const std::string& svg, Vec2& size)
{
    std::string viewBox = svgAttribute(svg, "viewBox");
    if (!viewBox.empty()) {
        float v[4];
        const char* p = viewBox.c_str();
        for (float& x : v) {
            char* end = nullptr;
            x = std::strtof(p, &end);
            // No progress means no number was found, as when the list holds fewer than four.
            if (end == p) return false;
            p = end;
            while (*p == ',' || *p == ' ') ++p;
        }
        if (v[2] <= 0 || v[3] <= 0) return false;
        size = {v[2], v[3]};
        return true;
    }
    std::string w = svgAttribute(svg, "width"), h = svgAttribute(svg, "height");
    if (w.empty() || h.empty()) return false;
    // Parsing stops at a unit, so "64px" reads as 64.
    size = {std::strtof(w.c_str(), nullptr), std::strtof(h.c_str(), nullptr)};
    return size.x > 0 && size.y > 0;
}

std::shared_ptr<const Sprite> AssetLoader<Sprite>::Load(const std::string& path, std::string* error)
{
    // The cache shares ownership, so a loaded sprite stays alive and later loads of the path
    // return the same object. Failures are not stored and are tried again on the next call.
    static std::unordered_map<std::string, std::shared_ptr<const Sprite>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto text = Files::ReadText(Assets::Path(path), error);
    if (!text) return nullptr;
    Vec2 size;
    if (!Sprite::ReadSvgSize(*text, size)) {
        if (error) *error = path + ": not an SVG with a viewBox or a size";
        return nullptr;
    }
    auto sprite = std::make_shared<const Sprite>(path, std::move(*text), size);
    cache[path] = sprite;
    return sprite;
}
