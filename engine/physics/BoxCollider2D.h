#pragma once
#include "engine/physics/Collider2D.h"

// A rectangle of `size` metres centred on the offset, turned with its object.
class BoxCollider2D : public Collider2D {
public:
    void Serialize(Fields& f) override;
    Vec2 size() const { return sizeValue; }
    void setSize(Vec2 metres);

protected:
    bool buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const override;

private:
    Vec2 sizeValue{1, 1};
};
