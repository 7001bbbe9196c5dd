#pragma once
#include <vector>

#include "engine/physics/Collider2D.h"

// An open line through local points (offset applied), solid from both sides. It has no area,
// so it adds no mass and OverlapPoint never finds it.
class EdgeCollider2D : public Collider2D {
public:
    void Serialize(Fields& f) override;
    const std::vector<Vec2>& points() const { return pointList; }
    void setPoints(std::vector<Vec2> local);

protected:
    bool buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const override;

private:
    std::vector<Vec2> pointList{{-0.5f, 0}, {0.5f, 0}};
};
