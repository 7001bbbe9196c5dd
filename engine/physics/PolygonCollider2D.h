#pragma once
#include <vector>

#include "engine/physics/Collider2D.h"

// A closed outline of local points (offset applied). Convex outlines of up to 8 points become one
// fixture; others are cut into triangles. A self-crossing outline is an error naming the object.
class PolygonCollider2D : public Collider2D {
public:
    void Serialize(Fields& f) override;
    const std::vector<Vec2>& points() const { return pointList; }
    void setPoints(std::vector<Vec2> local);

protected:
    bool buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const override;

private:
    std::vector<Vec2> pointList;
};
