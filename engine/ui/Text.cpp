/*
 * Lays out a label, draws it line by line and finds the link under a screen point. LayoutFor
 * strips the link markup, breaks and aligns the lines and caches the result; drawing, underlining
 * and hit testing all read that layout, so they agree on where each line lies. Line positions
 * count from the rectangle's top-left corner, y down, and line and link ranges are byte offsets
 * into the text without its tags. The string piece is a shared scratch buffer that layout and
 * drawing overwrite, so its contents last only until the next use.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assets.h"
#include "engine/core/Fields.h"
#include "engine/platform/Files.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/RectTransform.h"

namespace {
std::string defaultFontPath;

bool startsWith(const std::string& s, std::size_t at, const char* prefix)
{
    // Near the end of the string compare sees a shorter piece and reports a mismatch; the offset
    // itself must not exceed the string's size.
    return s.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Splits `<link="id">…</link>` markup from the drawn text. An unclosed link runs to the end.
void parseMarkup(const std::string& src, std::string& plain, std::vector<Text::Link>& links)
{
    plain.clear();
    links.clear();
    bool open = false;
    for (std::size_t i = 0; i < src.size();) {
        if (startsWith(src, i, "<link=")) {
            // Without a closing bracket the tag is not markup, and its characters are copied as
            // ordinary text.
            const std::size_t close = src.find('>', i);
            if (close != std::string::npos) {
                std::string id = src.substr(i + 6, close - i - 6);
                // Quotes are optional and are removed only as a matching pair.
                if (id.size() >= 2 && (id.front() == '"' || id.front() == '\'') && id.back() == id.front())
                    id = id.substr(1, id.size() - 2);
                // Links do not nest: a new one ends the one before it. Each range covers plain
                // text, so a link around "here" in "Go here!" is stored as 3 to 7.
                if (open) links.back().end = plain.size();
                links.push_back({id, plain.size(), plain.size()});
                open = true;
                i = close + 1;
                continue;
            }
        }
        if (startsWith(src, i, "</link>")) {
            // A closing tag without an open link is dropped from the text and has no other effect.
            if (open) links.back().end = plain.size();
            open = false;
            i += 7;
            continue;
        }
        plain += src[i++];
    }
    if (open) links.back().end = plain.size();
}

int codePoints(const std::string& s)
{
    int n = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped, so an accented letter stored
    // in two bytes counts once.
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

void Text::SetDefaultFont(const std::string& assetPath) { defaultFontPath = assetPath; }
const std::string& Text::defaultFont() { return defaultFontPath; }

void Text::Serialize(Fields& f)
{
    Graphic::Serialize(f);
    f("text", text);
    f("font", font);
    // Checked only when the field is present and names a font, so a missing file is reported at
    // this point and not at drawing time.
    if (f.has("font") && !font.empty() && !Files::Exists(Assets::Path(font))) f.fail("font", "no font file " + font);
    f("fontSize", fontSize);
    EnumField(f, "alignment", alignment,
              {{"UpperLeft", TextAlign::UpperLeft}, {"UpperCenter", TextAlign::UpperCenter},
               {"UpperRight", TextAlign::UpperRight}, {"MiddleLeft", TextAlign::MiddleLeft},
               {"MiddleCenter", TextAlign::MiddleCenter}, {"MiddleRight", TextAlign::MiddleRight},
               {"LowerLeft", TextAlign::LowerLeft}, {"LowerCenter", TextAlign::LowerCenter},
               {"LowerRight", TextAlign::LowerRight}});
    f("outline", outline);
    f("outlineColor", outlineColor);
    f("outlineWidth", outlineWidth);
    f("wordWrap", wordWrap);
    f("bestFit", bestFit);
    f("minFontSize", minFontSize);
    f("lineSpacing", lineSpacing);
}

Vec2 Text::measure(const std::string& s, int size) const
{
    if (Renderer* r = Renderer::current(); r && !fontPath().empty()) {
        const Vec2 m = r->MeasureText(s, fontPath(), size);
        // A height of zero counts as a failed measurement and falls through to the estimate: five
        // characters at size 20 become 50 wide and 24 high.
        if (m.y > 0) return m;
    }
    // No renderer or no font (logic tests): a rough width keeps layout and links working.
    return {0.5f * static_cast<float>(size) * static_cast<float>(codePoints(s)), 1.2f * static_cast<float>(size)};
}

const Text::Layout& Text::LayoutFor(Vec2 size) const
{
    const CacheKey& k = cachedKey;
    // The renderer is part of the key because measure gives rough widths without one; a layout
    // made then must not be reused once a renderer exists.
    const Renderer* measurer = Renderer::current();
    // Compared field by field: this runs every frame for every label, and must not allocate.
    if (k.w == size.x && k.h == size.y && k.fontSize == fontSize && k.minFontSize == minFontSize &&
        k.lineSpacing == lineSpacing && k.alignment == alignment && k.wordWrap == wordWrap && k.bestFit == bestFit &&
        k.measurer == measurer && k.text == text && k.font == fontPath())
        return cached;
    // Assigned in place, so a label whose text changes each frame (a counter) reuses its strings.
    cachedKey.text = text;
    cachedKey.font = fontPath();
    cachedKey.fontSize = fontSize;
    cachedKey.minFontSize = minFontSize;
    cachedKey.w = size.x;
    cachedKey.h = size.y;
    cachedKey.lineSpacing = lineSpacing;
    cachedKey.alignment = alignment;
    cachedKey.wordWrap = wordWrap;
    cachedKey.bestFit = bestFit;
    cachedKey.measurer = measurer;
    // Callers receive a reference to this one cache, so a later call with another size or text
    // changes what they hold.
    Layout& out = cached;
    parseMarkup(text, out.plain, out.links);
    const std::string& plain = out.plain;

    auto width = [&](std::size_t b, std::size_t e, int px) {
        piece.assign(plain, b, e - b);
        return measure(piece, px).x;
    };
    // Breaks lines at newlines and, when wrapping, at the last space that keeps a line inside
    // the rectangle; a word wider than the rectangle stays whole on its own line.
    auto breakLines = [&](int px, std::vector<Line>& lines) {
        lines.clear();
        std::size_t paragraph = 0;
        // The comparison includes the end, so empty text still yields one line and a trailing
        // newline yields an empty last one.
        while (paragraph <= plain.size()) {
            std::size_t end = plain.find('\n', paragraph);
            if (end == std::string::npos) end = plain.size();
            std::size_t lineStart = paragraph, lastSpace = std::string::npos;
            for (std::size_t i = paragraph; i <= end;) {
                if (i < end && plain[i] != ' ') {
                    ++i;
                    continue;
                }
                // Tested at the end of each word. With room for five equal characters, "aa bb cc"
                // fits up to the second space, overflows at the end and is cut there into "aa bb"
                // and "cc".
                if (wordWrap && lastSpace != std::string::npos && width(lineStart, i, px) > size.x) {
                    lines.push_back({lineStart, lastSpace, 0, 0, 0});
                    lineStart = lastSpace + 1;
                    // Forgetting the space guarantees progress: the same position is tried again
                    // but cannot break twice, which is how an overlong word stays whole.
                    lastSpace = std::string::npos;
                    continue;  // the same words again, on the new line
                }
                if (i == end) break;
                lastSpace = i++;
            }
            lines.push_back({lineStart, end, 0, 0, 0});
            paragraph = end + 1;
        }
        float widest = 0;
        for (auto& l : lines) {
            l.width = width(l.begin, l.end, px);
            widest = std::max(widest, l.width);
        }
        return widest;
    };
    // Measuring an empty string gives the height of a line, which therefore does not depend on the
    // text.
    auto lineHeightAt = [&](int px) { return measure("", px).y * lineSpacing; };
    auto fits = [&](int px, std::vector<Line>& lines) {
        const float widest = breakLines(px, lines);
        // The half pixel absorbs rounding, so text that exactly fills the rectangle is not shrunk.
        return widest <= size.x + 0.5f && lineHeightAt(px) * static_cast<float>(lines.size()) <= size.y + 0.5f;
    };

    int px = std::max(1, fontSize);
    // fontSize is the upper limit: best fit only ever shrinks the text.
    if (bestFit && !fits(px, out.lines)) {
        // The largest size that fits, by bisection; the smallest allowed when none does.
        int lo = std::clamp(minFontSize, 1, px), hi = px - 1, best = lo;
        // From a minimum of 10 and a size of 40 the first probe is (10 + 39) / 2 = 24; a fit moves
        // the search to 25 and up, a miss to 23 and down.
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (fits(mid, out.lines)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        px = best;
    }
    // The last probe may have been a size that was rejected, leaving its line breaks in out.lines,
    // so they are made again for the chosen size.
    breakLines(px, out.lines);
    out.fontSize = px;
    out.lineHeight = lineHeightAt(px);

    const float blockHeight = out.lineHeight * static_cast<float>(out.lines.size());
    float top = 0;
    switch (alignment) {
    case TextAlign::MiddleLeft:
    case TextAlign::MiddleCenter:
    // A block taller than the rectangle gives a negative top and spills out equally above and
    // below.
    case TextAlign::MiddleRight: top = (size.y - blockHeight) / 2; break;
    case TextAlign::LowerLeft:
    case TextAlign::LowerCenter:
    case TextAlign::LowerRight: top = size.y - blockHeight; break;
    default: break;
    }
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        Line& l = out.lines[i];
        l.y = top + out.lineHeight * static_cast<float>(i);
        switch (alignment) {
        case TextAlign::UpperCenter:
        case TextAlign::MiddleCenter:
        case TextAlign::LowerCenter: l.x = (size.x - l.width) / 2; break;
        case TextAlign::UpperRight:
        case TextAlign::MiddleRight:
        case TextAlign::LowerRight: l.x = size.x - l.width; break;
        default: l.x = 0; break;
        }
    }
    return out;
}

std::string Text::plainText() const
{
    // Parsed into locals, so the cached layout is left alone.
    std::string plain;
    std::vector<Link> links;
    parseMarkup(text, plain, links);
    return plain;
}

int Text::drawnFontSize() const { return LayoutFor(RectTransform::FrameOf(gameObject()).size).fontSize; }

std::string Text::FindIntersectingLink(Vec2 screenPoint) const
{
    // Taken without the pressed-button feedback, so links keep their full-size hit area while the
    // label is drawn shrunk.
    const UIFrame frame = RectTransform::FrameOf(gameObject());
    const Layout& layout = LayoutFor(frame.size);
    if (layout.links.empty()) return "";
    const auto local = frame.ToLocal(screenPoint);
    if (!local) return "";
    const Rect box = frame.localRect();
    for (const Line& line : layout.lines) {
        const float top = box.y + line.y;
        // The lower edge is excluded, so a point between two lines belongs to just one of them.
        if (local->y < top || local->y >= top + layout.lineHeight) continue;
        for (const Link& link : layout.links) {
            // The link is cut to this line, so one that wraps can be hit on each line it covers;
            // an empty overlap means it is not here.
            const std::size_t b = std::max(link.begin, line.begin), e = std::min(link.end, line.end);
            if (b >= e) continue;
            const float left = box.x + line.x;
            // Both ends are measured as prefixes from the start of the line, the same way
            // underlineLinks does it, so the hit area and the underline match in width.
            const float x0 = left + measure(layout.plain.substr(line.begin, b - line.begin), layout.fontSize).x;
            const float x1 = left + measure(layout.plain.substr(line.begin, e - line.begin), layout.fontSize).x;
            if (local->x >= x0 && local->x < x1) return link.id;
        }
    }
    return "";
}

void Text::Draw(Renderer& r, const UIFrame& frame, float alpha) { drawLines(r, frame, alpha, false); }

void Text::Prepare(const std::string& shown)
{
    Renderer* r = Renderer::current();
    if (!r || shown.empty() || fontPath().empty()) return;
    // The label's own text is set aside while the given one goes through the drawing path, so font
    // size, line breaks and colours are worked out by the same code as in Draw. The cache then
    // holds the given text, and the next Draw lays out the label again if its text differs.
    std::string kept = std::move(text);
    text = shown;
    drawLines(*r, RectTransform::FrameOf(gameObject()), 1, true);
    text = std::move(kept);
}

void Text::drawLines(Renderer& r, const UIFrame& frame, float alpha, bool prepare)
{
    const Color c = drawColor(alpha);
    if (c.a <= 0 || text.empty() || fontPath().empty()) return;
    const Layout& layout = LayoutFor(frame.size);
    Color oc = outlineColor;
    // The outline fades together with the label and its transition tint.
    oc.a *= alpha * transitionTint.a;
    const int outlinePx = outline ? std::max(1, static_cast<int>(std::lround(outlineWidth))) : 0;
    const Rect box = frame.localRect();
    const Vec2 scale = frame.scale();
    const float rotation = frame.rotationDegrees();
    // Each line is drawn centred on its own place, so the layout above (and the link hit-test)
    // is exactly what shows, at any scale or rotation of the frame. The box is wider than the
    // line so the renderer never wraps it again.
    for (const Line& line : layout.lines) {
        // An empty line draws nothing but keeps its height, since each line's y comes from its
        // index.
        if (line.end <= line.begin) continue;
        const Vec2 centre = frame.ToScreen(
            {box.x + line.x + line.width / 2, box.y + line.y + layout.lineHeight / 2});
        const float w = std::ceil(line.width) + 2.0f * static_cast<float>(outlinePx) + 16.0f, h = layout.lineHeight;
        piece.assign(layout.plain, line.begin, line.end - line.begin);
        const Rect lineBox{centre.x - w / 2, centre.y - h / 2, w, h};
        if (prepare) r.PrepareText(piece, fontPath(), layout.fontSize, lineBox, TextAlign::MiddleCenter, c, outlinePx, oc);
        else r.DrawText(piece, fontPath(), layout.fontSize, lineBox, TextAlign::MiddleCenter, c, outlinePx, oc, rotation,
                        {std::fabs(scale.x), scale.y});
        // Underlines are axis-aligned rectangles, so rotated labels go without. This comes after
        // the text call because it overwrites piece.
        if (!prepare && rotation == 0) underlineLinks(r, frame, layout, line, c);
    }
}

void Text::underlineLinks(Renderer& r, const UIFrame& frame, const Layout& layout, const Line& line, Color c)
{
    // A link is underlined so a player can tell what a tap opens.
    const Rect box = frame.localRect();
    const float left = box.x + line.x;
    const float y = box.y + line.y + layout.lineHeight * 0.86f;
    // At least 2 units thick, growing with the font above size 28: size 56 gives 4.
    const float thickness = std::max(2.0f, static_cast<float>(layout.fontSize) / 14.0f);
    for (const Link& link : layout.links) {
        const std::size_t b = std::max(link.begin, line.begin), e = std::min(link.end, line.end);
        if (b >= e) continue;
        piece.assign(layout.plain, line.begin, b - line.begin);
        const float x0 = left + measure(piece, layout.fontSize).x;
        piece.assign(layout.plain, line.begin, e - line.begin);
        const float x1 = left + measure(piece, layout.fontSize).x;
        // Two opposite corners are enough because the caller rules out rotation, and mapping both
        // scales the thickness with the frame.
        const Vec2 from = frame.ToScreen({x0, y}), to = frame.ToScreen({x1, y + thickness});
        r.FillRect({from.x, from.y, to.x - from.x, to.y - from.y}, c);
    }
}
