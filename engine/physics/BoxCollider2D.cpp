/*
 * Feeds the base's rebuild a single rectangle, taking the four corners from size and offset and
 * scaling them per axis.
 */
#include "engine/physics/BoxCollider2D.h"

#include <cmath>

#include "engine/core/Fields.h"

void BoxCollider2D::Serialize(Fields& f)
{
    Collider2D::Serialize(f);
    f("size", sizeValue);
}

void BoxCollider2D::setSize(Vec2 metres)
{
    sizeValue = metres;
    // While inactive the size is just stored; OnEnable rebuilds from it.
    if (isActiveAndEnabled()) rebuild();
}

bool BoxCollider2D::buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const
{
    if (!(sizeValue.x > 0 && sizeValue.y > 0)) {
        error = "field \"size\" must be positive";
        return false;
    }
    const Vec2 h{sizeValue.x / 2, sizeValue.y / 2};
    const Vec2 o = offset();
    ColliderShape box;
    box.kind = ColliderShape::Kind::Polygon;
    // A mirrored scale reverses the winding, but rebuild sorts the points into a hull anyway.
    for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}})
        box.points.push_back({(o.x + corner.x) * scale.x, (o.y + corner.y) * scale.y});
    out.push_back(box);
    return true;
}
