#pragma once
#include "engine/physics/Collider2D.h"

// A disc of `radius` metres around the offset; a non-uniform scale uses its larger axis.
class CircleCollider2D : public Collider2D {
public:
    void Serialize(Fields& f) override;
    float radius() const { return radiusValue; }
    void setRadius(float metres);

protected:
    bool buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const override;

private:
    float radiusValue = 0.5f;
};
