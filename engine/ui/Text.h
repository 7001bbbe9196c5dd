#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"

// A label: text in a font file of the assets, word-wrapped and aligned inside its object's
// rectangle, with an optional outline and shrink-to-fit. `<link="id">…</link>` spans are drawn
// without their tags and can be found under a screen point.
class Text : public Graphic {
public:
    std::string text;
    std::string font;  // asset path of a TTF/OTF file; empty uses the default font
    int fontSize = 40;
    TextAlign alignment = TextAlign::UpperLeft;
    bool outline = false;
    Color outlineColor = Color::Black();
    float outlineWidth = 2;  // pixels
    bool wordWrap = true;
    bool bestFit = false;  // shrink, down to minFontSize, until the text fits the rectangle
    int minFontSize = 10;
    float lineSpacing = 1;

    // The font of texts that name none, as an asset path.
    static void SetDefaultFont(const std::string& assetPath);
    static const std::string& defaultFont();

    void Serialize(Fields& f) override;
    void Draw(Renderer& r, const UIFrame& frame, float alpha) override;

    // Makes what drawing `shown` in place of the text would render, in this rectangle, at full
    // opacity, so a value the label shows later (a counter's) costs nothing then. The text is kept.
    void Prepare(const std::string& shown);

    // The text as drawn: markup removed.
    std::string plainText() const;
    // The size the text is drawn at in its current rectangle (below fontSize when best fit shrinks it).
    int drawnFontSize() const;
    // The id of the link drawn under a screen point, or "".
    std::string FindIntersectingLink(Vec2 screenPoint) const;

    // One drawn line: a byte range of the plain text, placed from the rectangle's top-left (y down).
    struct Line {
        std::size_t begin = 0, end = 0;
        float x = 0, y = 0, width = 0;
    };
    struct Link {
        std::string id;
        std::size_t begin = 0, end = 0;  // bytes of the plain text
    };
    struct Layout {
        std::string plain;
        std::vector<Link> links;
        std::vector<Line> lines;
        int fontSize = 0;
        float lineHeight = 0;
    };
    // The layout for a rectangle of `size` reference pixels; cached until something changes.
    const Layout& LayoutFor(Vec2 size) const;

private:
    const std::string& fontPath() const { return font.empty() ? defaultFont() : font; }
    // Draws the laid-out lines, or with `prepare` only makes what drawing them would render.
    void drawLines(Renderer& r, const UIFrame& frame, float alpha, bool prepare);
    void underlineLinks(Renderer& r, const UIFrame& frame, const Layout& layout, const Line& line, Color c);
    Vec2 measure(const std::string& s, int size) const;

    struct CacheKey {
        std::string text, font;
        int fontSize = 0, minFontSize = 0;
        float w = -1, h = -1, lineSpacing = 0;
        TextAlign alignment = TextAlign::UpperLeft;
        bool wordWrap = false, bestFit = false;
        const Renderer* measurer = nullptr;
    };
    mutable CacheKey cachedKey;
    mutable Layout cached;
    mutable std::string piece;  // a line or word being measured or drawn, kept so it does not allocate
};
