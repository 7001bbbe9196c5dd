/*
 * Gives the base's rebuild one disc, its centre scaled per axis and its radius by a single factor.
 */
#include "engine/physics/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"

void CircleCollider2D::Serialize(Fields& f)
{
    Collider2D::Serialize(f);
    f("radius", radiusValue);
}

void CircleCollider2D::setRadius(float metres)
{
    radiusValue = metres;
    if (isActiveAndEnabled()) rebuild();
}

bool CircleCollider2D::buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const
{
    // Written as a negation so that NaN is refused too.
    if (!(radiusValue > 0)) {
        error = "field \"radius\" must be positive";
        return false;
    }
    ColliderShape disc;
    disc.center = {offset().x * scale.x, offset().y * scale.y};
    // Absolute values keep the radius positive under a mirrored scale: 0.5 at scale (-3, 2) gives
    // 1.5.
    disc.radius = radiusValue * std::max(std::fabs(scale.x), std::fabs(scale.y));
    out.push_back(disc);
    return true;
}
