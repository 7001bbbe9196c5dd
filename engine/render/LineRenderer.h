#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Renderer.h"

// A thick polyline through world points (or points local to its object), with round joins and
// caps, a colour at each end blended along the line, and a width at each end.
class LineRenderer : public Behaviour, public WorldDrawable {
public:
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 1};
    float startWidth = 0.1f;  // metres
    float endWidth = 0.1f;
    bool useWorldSpace = true;
    // An optional darker rim drawn under the line, in metres beyond each side.
    float outlineWidth = 0;
    Color outlineColor{0, 0, 0, 1};
    int order = 0;
    // Called just before the line is drawn, to bring its points up to date; a line that follows
    // moving bodies pays for its points only in frames that are drawn.
    std::function<void()> beforeDraw;

    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

    int positionCount() const { return static_cast<int>(points.size()); }
    void SetPositionCount(int count);
    void SetPosition(int index, Vec2 p);
    Vec2 GetPosition(int index) const;
    void SetPositions(const std::vector<Vec2>& ps) { points = ps; }
    const std::vector<Vec2>& positions() const { return points; }

    int sortingOrder() const override { return order; }
    void DrawWorld(Renderer& r) override;

    // The triangles of a polyline in screen pixels: the solid body (strip, round joins and caps)
    // and apart from it the soft edge, which alone needs blending.
    struct Stroke {
        std::vector<Vertex2D> body, edge;
        std::vector<int> bodyIndices, edgeIndices;
        std::vector<float> along;  // scratch: arc length at each point
        void clear();
    };
    static void BuildStroke(const std::vector<Vec2>& screenPoints, float startWidthPx, float endWidthPx, Color a, Color b,
                            Stroke& out);

private:
    std::vector<Vec2> points;
    // Kept between frames, so drawing allocates nothing once warm.
    std::vector<Vec2> screen;
    Stroke rim, core;
};
