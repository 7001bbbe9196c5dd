/*
 * Turns anchors, pivots and Transform values into affine frames that map a UI object's local space
 * to screen pixels. FrameOf climbs from the object to its root, then folds ChildFrame back down
 * the chain, each step composing onto its parent through UIFrame::Then. Sizes, bounds and hit
 * tests are read from the resulting frame; nothing is cached, so each query walks the hierarchy
 * again. Frames are y-down while anchors and anchored positions are y-up, so ChildFrame and
 * ScreenToLocalPoint flip the sign where the two meet.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

std::optional<Vec2> UIFrame::ToLocal(Vec2 screen) const
{
    const float det = a * d - b * c;
    // The determinant is the product of the two axis scales, so a flat frame would divide by about
    // zero below.
    if (std::fabs(det) < 1e-9f) return std::nullopt;
    const float px = screen.x - tx, py = screen.y - ty;
    return Vec2{(d * px - c * py) / det, (-b * px + a * py) / det};
}

bool UIFrame::Contains(Vec2 screen) const
{
    auto local = ToLocal(screen);
    return local && localRect().Contains(*local);
}

Rect UIFrame::screenBounds() const
{
    const Rect r = localRect();
    // All four corners are needed, because under rotation any of them can be the extreme one.
    const Vec2 corners[4] = {ToScreen({r.x, r.y}), ToScreen({r.x + r.w, r.y}), ToScreen({r.x, r.y + r.h}),
                             ToScreen({r.x + r.w, r.y + r.h})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Vec2 UIFrame::scale() const
{
    const float det = a * d - b * c;
    const float sx = std::sqrt(a * a + b * b), sy = std::sqrt(c * c + d * d);
    // A mirror is reported on x alone. With a = 1 and d = -1 the result is (-1, 1), and
    // rotationDegrees then adds the half turn that makes it a vertical flip.
    return {det < 0 ? -sx : sx, sy};
}

float UIFrame::rotationDegrees() const
{
    // A mirrored frame is drawn as a flip plus a rotation of the un-mirrored x axis.
    const float sign = a * d - b * c < 0 ? -1.0f : 1.0f;
    return std::atan2(-b * sign, a * sign) * Mathf::Rad2Deg;
}

UIFrame UIFrame::Then(Vec2 offset, float rotationDegrees, Vec2 s) const
{
    // Counter-clockwise on a y-down screen: (x, y) -> (x cos + y sin, -x sin + y cos).
    const float rad = rotationDegrees * Mathf::Deg2Rad;
    const float cs = rotationDegrees == 0 ? 1.0f : std::cos(rad), sn = rotationDegrees == 0 ? 0.0f : std::sin(rad);
    UIFrame f;
    f.tx = a * offset.x + c * offset.y + tx;
    f.ty = b * offset.x + d * offset.y + ty;
    // The scale multiplies whole columns, so it acts along the child's own axes before the
    // rotation turns them.
    f.a = (a * cs - c * sn) * s.x;
    f.b = (b * cs - d * sn) * s.x;
    f.c = (a * sn + c * cs) * s.y;
    f.d = (b * sn + d * cs) * s.y;
    return f;
}

void RectTransform::Serialize(Fields& f)
{
    f("anchorMin", anchorMin);
    f("anchorMax", anchorMax);
    f("pivot", pivot);
    f("anchoredPosition", anchoredPosition);
    f("sizeDelta", sizeDelta);
}

UIFrame RectTransform::ScreenFrame()
{
    const float scale = Canvas::scaleFactor();
    UIFrame f;
    f.a = f.d = scale;
    // At a scale factor of 2, a 1920 by 1080 screen is laid out as 960 by 540 reference pixels.
    f.size = Canvas::screenSize() / scale;
    f.pivot = {0, 1};
    return f;
}

UIFrame RectTransform::ChildFrame(const UIFrame& parent, const GameObject& child, bool forDrawing)
{
    // Without a RectTransform an object stretches over its parent.
    Vec2 aMin{0, 0}, aMax{1, 1}, piv{0.5f, 0.5f}, pos, delta;
    float press = 1;
    if (const auto* rt = child.GetComponent<RectTransform>()) {
        aMin = rt->anchorMin;
        aMax = rt->anchorMax;
        piv = rt->pivot;
        pos = rt->anchoredPosition;
        delta = rt->sizeDelta;
        press = rt->pressScale;
    }
    const Vec2 p = parent.size;
    // The anchors claim a share of the parent and sizeDelta adds to it: a parent 400 wide, anchors
    // 0.25 to 0.75 and a delta of -20 give 180. With both anchors equal, sizeDelta is the size
    // itself.
    const Vec2 size{(aMax.x - aMin.x) * p.x + delta.x, (aMax.y - aMin.y) * p.y + delta.y};
    // The pivot's place measured y-up from the parent's bottom-left corner...
    const Vec2 up{p.x * (aMin.x + (aMax.x - aMin.x) * piv.x) + pos.x, p.y * (aMin.y + (aMax.y - aMin.y) * piv.y) + pos.y};
    // ...and in the parent's local space (origin at its pivot, y down).
    const Vec2 offset{-parent.pivot.x * p.x + up.x, parent.pivot.y * p.y - up.y};
    Vec2 scale = child.transform().localScale();
    // Descendants compose onto this frame, so the press shrinks them too, while the layout size
    // below stays unscaled.
    if (forDrawing) scale *= press;
    UIFrame f = parent.Then(offset, child.transform().localRotation(), scale);
    f.size = size;
    f.pivot = piv;
    return f;
}

UIFrame RectTransform::FrameOf(const GameObject& go, bool forDrawing)
{
    std::vector<const GameObject*> chain;  // from `go` up to its root
    for (const Transform* t = &go.transform(); t; t = t->parent()) chain.push_back(&t->gameObject());
    // The topmost canvas of the chain covers the screen; everything below lays out inside it.
    std::size_t start = chain.size();
    // Searching from the root end makes the first enabled canvas found the topmost one; canvases
    // nested below it are laid out as ordinary children.
    for (std::size_t i = chain.size(); i-- > 0;) {
        const Canvas* canvas = chain[i]->GetComponent<Canvas>();
        if (canvas && canvas->enabled()) {
            start = i;
            break;
        }
    }
    UIFrame f = ScreenFrame();
    // With no enabled canvas the root is laid out as a child of the screen. Otherwise the canvas
    // object takes the screen frame directly and its own anchors are ignored.
    if (start == chain.size()) f = ChildFrame(f, *chain[--start], forDrawing);
    for (std::size_t i = start; i-- > 0;) f = ChildFrame(f, *chain[i], forDrawing);
    return f;
}

Rect RectTransform::rect() const
{
    const Vec2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::size() const { return FrameOf(gameObject()).size; }

Rect RectTransform::screenRect() const { return FrameOf(gameObject()).screenBounds(); }

UIFrame RectTransform::frame() const { return FrameOf(gameObject()); }

std::optional<Vec2> RectTransform::ScreenToLocalPoint(Vec2 screen) const
{
    auto local = frame().ToLocal(screen);
    if (!local) return std::nullopt;
    // Frames are y-down, while callers of this method get y-up like anchoredPosition.
    return Vec2{local->x, -local->y};
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const { return frame().Contains(screen); }
