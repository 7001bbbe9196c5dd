/*
 * Turns a polyline into triangle meshes in screen pixels and draws it, with an optional rim
 * beneath. Enabling puts the line on the current renderer's world list and disabling takes it off.
 * When the renderer draws the world it calls DrawWorld, which converts the points through the main
 * camera and hands them to BuildStroke, once for the rim and once for the line. The point and mesh
 * buffers are members refilled on each draw, so their contents last only until the next one.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/render/Camera.h"

void LineRenderer::Serialize(Fields& f)
{
    f("startColor", startColor);
    f("endColor", endColor);
    f("startWidth", startWidth);
    f("endWidth", endWidth);
    f("useWorldSpace", useWorldSpace);
    f("outlineWidth", outlineWidth);
    f("outlineColor", outlineColor);
    f("sortingOrder", order);
    f("positions", points);
}

void LineRenderer::OnEnable()
{
    if (auto* r = Renderer::current()) r->AddWorld(this);
}

void LineRenderer::OnDisable()
{
    if (auto* r = Renderer::current()) r->RemoveWorld(this);
}

void LineRenderer::SetPositionCount(int count) { points.resize(static_cast<std::size_t>(count < 0 ? 0 : count)); }

void LineRenderer::SetPosition(int index, Vec2 p)
{
    if (index >= 0 && index < positionCount()) points[static_cast<std::size_t>(index)] = p;
}

Vec2 LineRenderer::GetPosition(int index) const
{
    return index >= 0 && index < positionCount() ? points[static_cast<std::size_t>(index)] : Vec2{};
}

namespace {
void addDisc(Vec2 c, float radius, Color color, std::vector<Vertex2D>& v, std::vector<int>& idx)
{
    // A radius of 10 pixels gives 15 segments; radii under 6 stay at 8 and those from 16 up at 24.
    const int segments = std::clamp(static_cast<int>(radius * 1.5f), 8, 24);
    const int center = static_cast<int>(v.size());
    v.push_back({c, color, {}});
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * Mathf::PI * i / segments;
        v.push_back({{c.x + std::cos(a) * radius, c.y + std::sin(a) * radius}, color, {}});
        if (i > 0) {
            idx.push_back(center);
            idx.push_back(center + i);
            idx.push_back(center + i + 1);
        }
    }
}

// Below this turn the mitred strip already covers the corner and a round join adds nothing.
const float joinCosine = std::cos(20.0f * Mathf::Deg2Rad);
}  // namespace

void LineRenderer::Stroke::clear()
{
    body.clear();
    edge.clear();
    bodyIndices.clear();
    edgeIndices.clear();
}

// Appends to `out` without clearing it, so a caller that wants a fresh mesh clears it first; only
// `along` is rebuilt. Fewer than two points add nothing.
void LineRenderer::BuildStroke(const std::vector<Vec2>& p, float w0, float w1, Color a, Color b, Stroke& out)
{
    const std::size_t n = p.size();
    if (n < 2) return;
    // Arc length, so the colour and width blend along the line.
    auto& along = out.along;
    along.assign(n, 0);
    for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Vec2::Distance(p[i - 1], p[i]);
    // When all points coincide the length is 0; dividing by 1 instead leaves t at 0, the start's
    // colour and width.
    const float total = along.back() > 0 ? along.back() : 1;
    const float feather = 1.2f;
    // One strip with shared, mitred vertices: the body between the inner pair, and on each side a
    // feather from the body's colour to transparent at the outer pair.
    const int bodyBase = static_cast<int>(out.body.size()), edgeBase = static_cast<int>(out.edge.size());
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 dirPrev = i > 0 ? (p[i] - p[i - 1]).normalized() : (p[1] - p[0]).normalized();
        Vec2 dirNext = i + 1 < n ? (p[i + 1] - p[i]).normalized() : dirPrev;
        if (dirPrev.sqrMagnitude() == 0) dirPrev = dirNext;
        if (dirNext.sqrMagnitude() == 0) dirNext = dirPrev;
        Vec2 tangent = (dirPrev + dirNext).normalized();
        // On a full reversal the two directions cancel out, so the outgoing one stands in for the
        // tangent.
        if (tangent.sqrMagnitude() == 0) tangent = dirNext;
        Vec2 normal{-tangent.y, tangent.x};
        const Vec2 segNormal{-dirNext.y, dirNext.x};
        float miter = Vec2::Dot(normal, segNormal);
        // The offset grows by 1 over the cosine of half the turn to keep the strip's width: a 90
        // degree turn gives 1 / 0.707, about 1.41. Past 120 degrees the factor is held at 2, or
        // the corner would shoot far out.
        miter = miter < 0.5f ? 2.0f : 1.0f / miter;  // sharp turns are covered by the round joins
        const float t = along[i] / total;
        const float half = (w0 + (w1 - w0) * t) * 0.5f;
        Color c = Color::Lerp(a, b, t);
        Color clear = c;
        clear.a = 0;
        const Vec2 inner = normal * (half * miter);
        const Vec2 outer = normal * ((half + feather) * miter);
        out.body.push_back({p[i] + inner, c, {}});
        out.body.push_back({p[i] - inner, c, {}});
        out.edge.push_back({p[i] + outer, clear, {}});
        out.edge.push_back({p[i] + inner, c, {}});
        out.edge.push_back({p[i] - inner, c, {}});
        out.edge.push_back({p[i] - outer, clear, {}});
    }
    for (int i = 0; i + 1 < static_cast<int>(n); ++i) {
        const int b0 = bodyBase + i * 2, b1 = b0 + 2;
        out.bodyIndices.insert(out.bodyIndices.end(), {b0, b1, b0 + 1, b0 + 1, b1, b1 + 1});
        const int e0 = edgeBase + i * 4, e1 = e0 + 4;
        // Each point has four edge vertices: outer and inner on one side, then inner and outer on
        // the other. Starting at 0 and 2 joins each pair along the segment and skips the gap
        // between 1 and 2, which the body fills.
        for (int k : {0, 2}) out.edgeIndices.insert(out.edgeIndices.end(), {e0 + k, e1 + k, e0 + k + 1, e0 + k + 1, e1 + k, e1 + k + 1});
    }
    // Round caps at both ends, round joins where the line turns.
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && i + 1 < n) {
            const Vec2 d0 = (p[i] - p[i - 1]).normalized(), d1 = (p[i + 1] - p[i]).normalized();
            if (Vec2::Dot(d0, d1) > joinCosine) continue;
        }
        const float t = along[i] / total;
        addDisc(p[i], (w0 + (w1 - w0) * t) * 0.5f, Color::Lerp(a, b, t), out.body, out.bodyIndices);
    }
}

void LineRenderer::DrawWorld(Renderer& r)
{
    Camera* cam = Camera::main();
    if (!cam) return;
    // Runs before the points are counted, since it may add or remove some.
    if (beforeDraw) beforeDraw();
    if (points.size() < 2) return;
    screen.clear();
    for (const Vec2& p : points) screen.push_back(cam->WorldToScreenPoint(useWorldSpace ? p : transform().TransformPoint(p)));
    const float ppu = cam->pixelsPerUnit();
    rim.clear();
    core.clear();
    // The rim first, then the line over it; each draws its solid body, then its soft edge.
    if (outlineWidth > 0) {
        Color a = outlineColor, b = outlineColor;
        a.a *= startColor.a;
        b.a *= endColor.a;
        // The rim shows on both sides, hence twice: at 100 pixels per unit, a 0.1 line with a 0.02
        // rim is 10 + 4 = 14 pixels wide.
        const float width = 2 * outlineWidth * ppu;
        BuildStroke(screen, startWidth * ppu + width, endWidth * ppu + width, a, b, rim);
        r.DrawTriangles(rim.body, rim.bodyIndices);
        r.DrawTriangles(rim.edge, rim.edgeIndices);
    }
    BuildStroke(screen, startWidth * ppu, endWidth * ppu, startColor, endColor, core);
    r.DrawTriangles(core.body, core.bodyIndices);
    r.DrawTriangles(core.edge, core.edgeIndices);
}
