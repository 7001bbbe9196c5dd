#pragma once
#include "engine/physics/Collider2D.h"

enum class CapsuleDirection2D { Vertical, Horizontal };

// A rounded rectangle of `size` metres: two end discs joined by a box, along `direction`.
// A capsule whose length does not exceed its width is a disc.
class CapsuleCollider2D : public Collider2D {
public:
    void Serialize(Fields& f) override;
    Vec2 size() const { return sizeValue; }
    void setSize(Vec2 metres);
    CapsuleDirection2D direction() const { return directionValue; }
    void setDirection(CapsuleDirection2D d);

protected:
    bool buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const override;

private:
    Vec2 sizeValue{0.5f, 1};
    CapsuleDirection2D directionValue = CapsuleDirection2D::Vertical;
};
