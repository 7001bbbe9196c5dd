/*
 * Splits a capsule into pieces for the base's rebuild: one box with a disc at each end, or a lone
 * disc when it is no longer than wide. Size, direction and scale together decide which, so each
 * setter rebuilds an active collider.
 */
#include "engine/physics/CapsuleCollider2D.h"

#include <cmath>

#include "engine/core/Fields.h"

void CapsuleCollider2D::Serialize(Fields& f)
{
    Collider2D::Serialize(f);
    f("size", sizeValue);
    // An unknown name is reported through fail and leaves the direction unchanged.
    if (f.has("direction") && f.json().at("direction").is_string()) {
        const std::string d = f.json().at("direction").get<std::string>();
        if (d == "Vertical") directionValue = CapsuleDirection2D::Vertical;
        else if (d == "Horizontal") directionValue = CapsuleDirection2D::Horizontal;
        else f.fail("direction", "expected \"Vertical\" or \"Horizontal\"");
    } else {
        f("direction", directionValue);
    }
}

void CapsuleCollider2D::setSize(Vec2 metres)
{
    sizeValue = metres;
    if (isActiveAndEnabled()) rebuild();
}

void CapsuleCollider2D::setDirection(CapsuleDirection2D d)
{
    directionValue = d;
    if (isActiveAndEnabled()) rebuild();
}

bool CapsuleCollider2D::buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const
{
    if (!(sizeValue.x > 0 && sizeValue.y > 0)) {
        error = "field \"size\" must be positive";
        return false;
    }
    const Vec2 c{offset().x * scale.x, offset().y * scale.y};
    const bool vertical = directionValue == CapsuleDirection2D::Vertical;
    // Measured in the scaled space, so a stretched capsule stays a capsule.
    const float width = std::fabs((vertical ? sizeValue.x * scale.x : sizeValue.y * scale.y));
    const float length = std::fabs((vertical ? sizeValue.y * scale.y : sizeValue.x * scale.x));
    const float r = width / 2;
    if (length <= width) {
        ColliderShape disc;
        disc.center = c;
        disc.radius = r;
        out.push_back(disc);
        return true;
    }
    // With size 0.5 by 1, vertical and unscaled, r is 0.25 and half is 0.5 - 0.25 = 0.25, so the
    // discs sit 0.25 either side of the centre and the tips reach 0.5.
    const float half = length / 2 - r;  // from the centre to each end disc's centre
    const Vec2 axis = vertical ? Vec2{0, 1} : Vec2{1, 0};
    const Vec2 side = vertical ? Vec2{1, 0} : Vec2{0, 1};
    ColliderShape box;
    box.kind = ColliderShape::Kind::Polygon;
    box.points = {c - axis * half - side * r, c - axis * half + side * r, c + axis * half + side * r,
                  c + axis * half - side * r};
    // Box first, then discs: a resize that keeps this order lets rebuild reshape the fixtures in
    // place, while crossing to the lone disc changes the count and recreates them.
    out.push_back(box);
    // Each disc has half of its area inside the box: at half density the mass is the capsule's.
    for (float end : {-half, half}) {
        ColliderShape disc;
        disc.center = c + axis * end;
        disc.radius = r;
        disc.densityScale = 0.5f;
        out.push_back(disc);
    }
    return true;
}
