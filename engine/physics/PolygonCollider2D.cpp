/*
 * Turns a list of local points into convex pieces for physics shapes. buildShapes offsets and
 * scales the points, drops repeats, rejects a crossing outline, makes the order counter-clockwise,
 * then emits one polygon or hands over to ear clipping. That order of steps matters: isConvex and
 * triangulate read a left turn as an outward corner, which holds only for a simple
 * counter-clockwise outline.
 */
#include "engine/physics/PolygonCollider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"

namespace {
float cross(Vec2 o, Vec2 a, Vec2 b) { return Vec2::Cross(a - o, b - o); }

float signedArea(const std::vector<Vec2>& p)
{
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) a += Vec2::Cross(p[i], p[(i + 1) % p.size()]);
    return a / 2;
}

// Segments cross when each one's ends lie on opposite sides of the other's line. For (0,0)-(2,2)
// and (0,2)-(2,0), d1 and d2 are -4 and 4, d3 and d4 are 4 and -4. A zero means an end on the
// other line, so a mere touch counts too.
bool segmentsMeet(Vec2 a, Vec2 b, Vec2 c, Vec2 d)
{
    const float d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    auto onSegment = [](Vec2 p, Vec2 q, Vec2 r) {  // r on pq, given collinear
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) || (d3 == 0 && onSegment(a, b, c)) ||
           (d4 == 0 && onSegment(a, b, d));
}

bool isSimple(const std::vector<Vec2>& p)
{
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share a corner
            if (segmentsMeet(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    return true;
}

// Straight corners pass. A five-pointed star also turns left at each corner, so isSimple must have
// run first.
bool isConvex(const std::vector<Vec2>& p)
{
    for (std::size_t i = 0; i < p.size(); ++i)
        if (cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]) < 0) return false;
    return true;
}

bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c)
{
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping of a simple counter-clockwise outline.
bool triangulate(const std::vector<Vec2>& p, std::vector<ColliderShape>& out)
{
    std::vector<std::size_t> idx(p.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    auto emit = [&](Vec2 a, Vec2 b, Vec2 c) {
        ColliderShape t;
        t.kind = ColliderShape::Kind::Polygon;
        t.points = {a, b, c};
        out.push_back(t);
    };
    // A pass removes one corner or gives up, so the loop ends.
    while (idx.size() > 3) {
        const std::size_t m = idx.size();
        bool clipped = false;
        for (std::size_t i = 0; i < m && !clipped; ++i) {
            // Adding m before taking one off keeps the unsigned index from wrapping: with i = 0
            // and m = 4 it gives 3.
            const Vec2 a = p[idx[(i + m - 1) % m]], b = p[idx[i]], c = p[idx[(i + 1) % m]];
            const float turn = cross(a, b, c);
            if (turn == 0) {  // a straight corner adds nothing
                idx.erase(idx.begin() + static_cast<long>(i));
                clipped = true;
                break;
            }
            if (turn < 0) continue;
            bool blocked = false;
            for (std::size_t k = 0; k < m && !blocked; ++k) {
                if (k == i || k == (i + 1) % m || k == (i + m - 1) % m) continue;
                const Vec2 q = p[idx[k]];
                // Points on the triangle's edge block the cut as well, except those equal to its
                // ends a and c.
                blocked = !(q == a) && !(q == c) && inTriangle(q, a, b, c);
            }
            if (blocked) continue;
            emit(a, b, c);
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
        }
        if (!clipped) return false;
    }
    if (idx.size() == 3) emit(p[idx[0]], p[idx[1]], p[idx[2]]);
    return true;
}
}  // namespace

void PolygonCollider2D::Serialize(Fields& f)
{
    Collider2D::Serialize(f);
    f("points", pointList);
}

void PolygonCollider2D::setPoints(std::vector<Vec2> local)
{
    pointList = std::move(local);
    if (isActiveAndEnabled()) rebuild();
}

bool PolygonCollider2D::buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const
{
    std::vector<Vec2> pts;
    const Vec2 o = offset();
    for (Vec2 p : pointList) {
        const Vec2 q{(p.x + o.x) * scale.x, (p.y + o.y) * scale.y};
        // Repeats are judged after scaling: with x scale 0, (0,0), (1,0), (1,1) shrink to two
        // points and are refused below.
        if (pts.empty() || !(pts.back() == q)) pts.push_back(q);
    }
    if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    if (pts.size() < 3) {
        error = "field \"points\" needs at least three distinct points";
        return false;
    }
    if (!isSimple(pts)) {
        error = "field \"points\": the outline crosses itself";
        return false;
    }
    // Scale (-1,1) turns (0,0), (1,0), (0,1) into an outline of area -0.5, which is reversed here.
    if (signedArea(pts) < 0) std::reverse(pts.begin(), pts.end());  // a mirrored object turns it over
    // Eight is Box2D's default vertex limit. A convex outline of nine corners, none straight,
    // becomes seven triangles.
    if (pts.size() <= 8 && isConvex(pts)) {
        ColliderShape poly;
        poly.kind = ColliderShape::Kind::Polygon;
        poly.points = pts;
        out.push_back(poly);
        return true;
    }
    if (!triangulate(pts, out)) {
        error = "field \"points\": the outline cannot be cut into convex pieces";
        return false;
    }
    return true;
}
