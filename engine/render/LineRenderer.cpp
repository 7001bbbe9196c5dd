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
}  // namespace

void LineRenderer::BuildStroke(const std::vector<Vec2>& p, float w0, float w1, Color a, Color b,
                               std::vector<Vertex2D>& v, std::vector<int>& idx)
{
    const std::size_t n = p.size();
    if (n < 2) return;
    // Arc length, so the colour and width blend along the line.
    std::vector<float> along(n, 0);
    for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Vec2::Distance(p[i - 1], p[i]);
    const float total = along.back() > 0 ? along.back() : 1;
    const float feather = 1.2f;
    // One strip with shared, mitred vertices: inner core plus a transparent feather on each side.
    const int base = static_cast<int>(v.size());
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 dirPrev = i > 0 ? (p[i] - p[i - 1]).normalized() : (p[1] - p[0]).normalized();
        Vec2 dirNext = i + 1 < n ? (p[i + 1] - p[i]).normalized() : dirPrev;
        if (dirPrev.sqrMagnitude() == 0) dirPrev = dirNext;
        if (dirNext.sqrMagnitude() == 0) dirNext = dirPrev;
        Vec2 tangent = (dirPrev + dirNext).normalized();
        if (tangent.sqrMagnitude() == 0) tangent = dirNext;
        Vec2 normal{-tangent.y, tangent.x};
        const Vec2 segNormal{-dirNext.y, dirNext.x};
        float miter = Vec2::Dot(normal, segNormal);
        miter = miter < 0.5f ? 2.0f : 1.0f / miter;  // sharp turns are covered by the round joins
        const float t = along[i] / total;
        const float half = (w0 + (w1 - w0) * t) * 0.5f;
        Color c = Color::Lerp(a, b, t);
        Color clear = c;
        clear.a = 0;
        const Vec2 inner = normal * (half * miter);
        const Vec2 outer = normal * ((half + feather) * miter);
        v.push_back({p[i] + outer, clear, {}});
        v.push_back({p[i] + inner, c, {}});
        v.push_back({p[i] - inner, c, {}});
        v.push_back({p[i] - outer, clear, {}});
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const int r0 = base + static_cast<int>(i) * 4, r1 = r0 + 4;
        for (int k = 0; k < 3; ++k) {
            idx.insert(idx.end(), {r0 + k, r1 + k, r0 + k + 1});
            idx.insert(idx.end(), {r0 + k + 1, r1 + k, r1 + k + 1});
        }
    }
    // Round joins and caps.
    for (std::size_t i = 0; i < n; ++i) {
        const float t = along[i] / total;
        addDisc(p[i], (w0 + (w1 - w0) * t) * 0.5f, Color::Lerp(a, b, t), v, idx);
    }
}

void LineRenderer::DrawWorld(Renderer& r)
{
    Camera* cam = Camera::main();
    if (!cam || points.size() < 2) return;
    std::vector<Vec2> screen;
    screen.reserve(points.size());
    for (const Vec2& p : points) screen.push_back(cam->WorldToScreenPoint(useWorldSpace ? p : transform().TransformPoint(p)));
    const float ppu = cam->pixelsPerUnit();
    std::vector<Vertex2D> vertices;
    std::vector<int> indices;
    if (outlineWidth > 0) {
        Color a = outlineColor, b = outlineColor;
        a.a *= startColor.a;
        b.a *= endColor.a;
        const float rim = 2 * outlineWidth * ppu;
        BuildStroke(screen, startWidth * ppu + rim, endWidth * ppu + rim, a, b, vertices, indices);
    }
    BuildStroke(screen, startWidth * ppu, endWidth * ppu, startColor, endColor, vertices, indices);
    r.DrawTriangles(vertices, indices);
}
