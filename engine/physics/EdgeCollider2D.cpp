/*
 * Builds an open polyline as separate edge shapes, one for each pair of neighbouring points.
 */
#include "engine/physics/EdgeCollider2D.h"

#include "engine/core/Fields.h"

void EdgeCollider2D::Serialize(Fields& f)
{
    Collider2D::Serialize(f);
    f("points", pointList);
}

void EdgeCollider2D::setPoints(std::vector<Vec2> local)
{
    pointList = std::move(local);
    // While inactive, only the points are stored.
    if (isActiveAndEnabled()) rebuild();
}

bool EdgeCollider2D::buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const
{
    if (pointList.size() < 2) {
        error = "field \"points\" needs at least two points";
        return false;
    }
    // One two-sided edge per segment: a Box2D chain would collide from one side only.
    const Vec2 o = offset();
    // The offset is scaled too: x 1 with offset 1 and scale 2 lands at 4.
    auto place = [&](Vec2 p) { return Vec2{(p.x + o.x) * scale.x, (p.y + o.y) * scale.y}; };
    // Three points give two edges; the last is not joined to the first.
    for (std::size_t i = 0; i + 1 < pointList.size(); ++i) {
        ColliderShape edge;
        edge.kind = ColliderShape::Kind::Edge;
        edge.points = {place(pointList[i]), place(pointList[i + 1])};
        out.push_back(edge);
    }
    return true;
}
