/*
 * Answers spatial queries on the Box2D world and holds the global physics switches. Casts gather
 * Candidate records, which are reduced to one nearest hit per collider and then turned into
 * RaycastHit2D; overlap queries gather colliders, drop duplicates and sort them by creation order.
 * Both find fixtures by bounding box or ray first and pass them through the same layer and trigger
 * filter. The ignore functions change the filter data and then have the affected fixtures judged
 * again.
 */
#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>

#include <box2d/b2_distance.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Project.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/DistanceJoint2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/PhysicsWorldAccess.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

using PhysicsWorldAccess::colliderOf;
using PhysicsWorldAccess::toB2;
using PhysicsWorldAccess::toVec2;

namespace {
// Stands in for an unbounded cast; far beyond any level.
constexpr float farAway = 1e4f;

// The cast to unsigned keeps the shift well defined for negative masks, so -1 accepts all 32
// layers. Mask 8 accepts layer 3 only.
bool inMask(int mask, int layer) { return (static_cast<std::uint32_t>(mask) >> (layer & 31)) & 1u; }

// The common filter of the casts and overlap queries. Fixtures that belong to no collider are
// passed over, and triggers count only while queriesHitTriggers() is on.
bool accepts(b2Fixture* f, int mask)
{
    const Collider2D* c = colliderOf(f);
    if (!c) return false;
    if (f->IsSensor() && !Physics2D::queriesHitTriggers()) return false;
    return inMask(mask, c->gameObject().layer());
}

// A raw hit before duplicates are removed. The fraction runs from 0 at the start of the cast to 1
// at its end; toHit turns it into metres.
struct Candidate {
    Collider2D* collider;
    Vec2 point;
    Vec2 normal;
    float fraction;
};

// Hands every fixture whose bounding box meets `box` to `fn` (bounding boxes are padded: confirm exactly).
template <class Fn>
void queryBox(const b2AABB& box, Fn&& fn)
{
    struct Cb : b2QueryCallback {
        Fn* fn;
        bool ReportFixture(b2Fixture* f) override
        {
            (*fn)(f);
            // Returning false would end the query at the first fixture.
            return true;
        }
    } cb;
    cb.fn = &fn;
    PhysicsWorld::Get().world().QueryAABB(&cb, box);
}

// One hit per collider (its nearest), nearest first; equal distances keep creation order.
std::vector<Candidate> nearestPerCollider(std::vector<Candidate> all)
{
    std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        return a.collider->creationOrder() < b.collider->creationOrder();
    });
    // After the sort, the first entry of a collider is its nearest, so later ones can be dropped:
    // fixtures of one collider hit at 0.2 and 0.5 leave only 0.2. The search is quadratic in the
    // number of hits.
    std::vector<Candidate> out;
    for (const Candidate& c : all)
        if (std::none_of(out.begin(), out.end(), [&](const Candidate& o) { return o.collider == c.collider; }))
            out.push_back(c);
    return out;
}

// Colliders that contain `point` (cast starts inside them).
void containing(Vec2 point, int mask, Vec2 castDirection, std::vector<Candidate>& out)
{
    const b2Vec2 p = toB2(point);
    b2AABB box;
    // The small box only collects fixtures near the point; TestPoint makes the decision. A match
    // counts as a hit at fraction 0 whose normal points back along the cast.
    box.lowerBound = p - b2Vec2(b2_linearSlop, b2_linearSlop);
    box.upperBound = p + b2Vec2(b2_linearSlop, b2_linearSlop);
    queryBox(box, [&](b2Fixture* f) {
        if (accepts(f, mask) && f->TestPoint(p)) out.push_back({colliderOf(f), point, -castDirection, 0});
    });
}

std::vector<Candidate> castRay(Vec2 origin, Vec2 direction, float length, int mask, bool all)
{
    std::vector<Candidate> found;
    // Box2D's tree asserts on a ray that is not finite; such a ray meets nothing.
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(direction.x) || !std::isfinite(direction.y) ||
        !std::isfinite(length))
        return found;
    // Needed as a separate step because Box2D's ray test reports no hit on a circle or polygon the
    // ray starts in.
    containing(origin, mask, direction, found);
    // Nothing can be nearer than fraction 0, so the ray itself is skipped when only the nearest
    // hit is wanted.
    if (!all && !found.empty()) return nearestPerCollider(found);
    // Box2D asserts on a ray without length; the containment test above is then the whole answer.
    if (length > 0) {
        struct Cb : b2RayCastCallback {
            std::vector<Candidate>* found;
            int mask;
            bool all;
            float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override
            {
                if (!accepts(f, mask)) return -1;  // look through it
                found->push_back({colliderOf(f), toVec2(point), toVec2(normal), fraction});
                return all ? 1.0f : fraction;  // Box2D reports in no order: keep all, or clip to the nearest
            }
        } cb;
        cb.found = &found;
        cb.mask = mask;
        cb.all = all;
        PhysicsWorld::Get().world().RayCast(&cb, toB2(origin), toB2(origin + direction * length));
    }
    return nearestPerCollider(found);
}

// The length must be the one used for the cast, since the fraction is relative to it: 0.25 of 8 m
// gives a distance of 2 m.
RaycastHit2D toHit(const Candidate& c, float length)
{
    RaycastHit2D h;
    h.point = c.point;
    h.normal = c.normal;
    h.fraction = c.fraction;
    h.distance = c.fraction * length;
    h.collider = c.collider;
    h.rigidbody = c.collider->attachedRigidbody();
    h.transform = &c.collider->transform();
    return h;
}

std::vector<Collider2D*> collidersOf(std::vector<Collider2D*> list)
{
    // A collider with several fixtures can be listed several times. Sorting by creation order puts
    // these repeats side by side, which std::unique relies on, and leaves the oldest collider
    // first.
    std::sort(list.begin(), list.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->creationOrder() < b->creationOrder(); });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

std::vector<Collider2D*> overlapCircle(Vec2 point, float radius, int mask)
{
    std::vector<Collider2D*> out;
    // Written this way so that NaN is turned down along with negative radii. A radius of 0 is
    // allowed.
    if (!(radius >= 0)) return out;
    const b2Vec2 c = toB2(point);
    b2AABB box;
    box.lowerBound = c - b2Vec2(radius, radius);
    box.upperBound = c + b2Vec2(radius, radius);
    b2DistanceProxy centre;
    // The proxy keeps a pointer to c instead of copying it, so c has to outlive the query.
    centre.Set(&c, 1, 0);
    queryBox(box, [&](b2Fixture* f) {
        if (!accepts(f, mask)) return;
        // Distance between the shape's core and the centre, without Box2D's polygon skin.
        const b2Shape* shape = f->GetShape();
        b2DistanceInput in;
        in.proxyA.Set(shape, 0);
        in.proxyB = centre;
        in.transformA = f->GetBody()->GetTransform();
        // The centre is already in world coordinates.
        in.transformB.SetIdentity();
        in.useRadii = false;
        b2SimplexCache cache;
        // An empty cache tells b2Distance to start from scratch; it reads the count, so it must be
        // set.
        cache.count = 0;
        b2DistanceOutput result;
        b2Distance(&result, &cache, &in);
        // For a circle the core is just its centre, so its own radius is added back. A circle of
        // radius 0.5 whose centre is 1.4 m away is found by a search radius of 1, as 1.4 <= 1.5.
        const float reach = radius + (shape->GetType() == b2Shape::e_circle ? shape->m_radius : 0.0f);
        if (result.distance <= reach) out.push_back(colliderOf(f));
    });
    return collidersOf(std::move(out));
}

std::vector<Collider2D*> overlapPoint(Vec2 point, int mask)
{
    std::vector<Candidate> found;
    // Only the colliders are used afterwards, so the cast direction is left at zero.
    containing(point, mask, {}, found);
    std::vector<Collider2D*> out;
    for (auto& c : found) out.push_back(c.collider);
    return collidersOf(std::move(out));
}

}  // namespace

void Physics2D::Install() { PhysicsWorld::Get().EnsureRunning(); }

std::optional<RaycastHit2D> Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask)
{
    PhysicsWorld::Get().EnsureRunning();
    const Vec2 d = direction.normalized();
    // Without a direction or with a negative distance there is no hit, not even on a collider
    // around the origin. A distance of 0 still tests the origin.
    if (d == Vec2{} || distance < 0) return std::nullopt;
    // An infinite distance becomes 10000 m, and the hit's fraction refers to that: a hit at 10 m
    // has fraction 0.001.
    const float length = std::isfinite(distance) ? distance : farAway;
    auto found = castRay(origin, d, length, layerMask, false);
    if (found.empty()) return std::nullopt;
    return toHit(found.front(), length);
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance, int layerMask)
{
    PhysicsWorld::Get().EnsureRunning();
    std::vector<RaycastHit2D> hits;
    const Vec2 d = direction.normalized();
    if (d == Vec2{} || distance < 0) return hits;
    const float length = std::isfinite(distance) ? distance : farAway;
    // Hits arrive nearest first, one per collider, and share the length that their fractions are
    // measured against.
    for (const Candidate& c : castRay(origin, d, length, layerMask, true)) hits.push_back(toHit(c, length));
    return hits;
}

std::optional<RaycastHit2D> Physics2D::Linecast(Vec2 start, Vec2 end, int layerMask)
{
    PhysicsWorld::Get().EnsureRunning();
    const float length = Vec2::Distance(start, end);
    // Avoids dividing by zero when both ends coincide.
    const Vec2 d = length > 0 ? (end - start) / length : Vec2{};
    auto found = castRay(start, d, length, layerMask, false);  // a zero-length line only tests its point
    if (found.empty()) return std::nullopt;
    return toHit(found.front(), length);
}

std::vector<RaycastHit2D> Physics2D::LinecastAll(Vec2 start, Vec2 end, int layerMask)
{
    PhysicsWorld::Get().EnsureRunning();
    const float length = Vec2::Distance(start, end);
    const Vec2 d = length > 0 ? (end - start) / length : Vec2{};
    std::vector<RaycastHit2D> hits;
    // Colliders around the start come first with fraction 0, followed by those met along the line.
    for (const Candidate& c : castRay(start, d, length, layerMask, true)) hits.push_back(toHit(c, length));
    return hits;
}

std::optional<RaycastHit2D> Physics2D::BoxCast(Vec2 origin, Vec2 size, float angleDegrees, Vec2 direction, float distance,
                                               int layerMask)
{
    PhysicsWorld::Get().EnsureRunning();
    // SetAsBox takes half extents. Negative sizes are used as their absolute values.
    const float hx = std::fabs(size.x) / 2, hy = std::fabs(size.y) / 2;
    // A box that is flat on either axis is refused, as is a NaN size.
    if (!(hx > 0 && hy > 0) || distance < 0) return std::nullopt;
    const Vec2 d = direction.normalized();
    // Unlike Raycast, a zero direction is accepted here: the box is then tested only where it
    // stands.
    const float length = d == Vec2{} ? 0 : (std::isfinite(distance) ? distance : farAway);
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    const b2Transform start(toB2(origin), b2Rot(angleDegrees * Mathf::Deg2Rad));
    const b2Vec2 travel = toB2(d * length);
    b2AABB from, to, swept;
    // The box does not turn on its way, so its bounds at the end are the starting bounds moved by
    // the travel. The union of the two covers the whole sweep and limits which fixtures need the
    // exact test.
    box.ComputeAABB(&from, start, 0);
    to.lowerBound = from.lowerBound + travel;
    to.upperBound = from.upperBound + travel;
    swept.Combine(from, to);

    std::vector<b2Fixture*> fixtures;
    queryBox(swept, [&](b2Fixture* f) {
        // Box2D reports a chain once for each child whose box is met, so repeats are filtered out.
        if (accepts(f, layerMask) && std::find(fixtures.begin(), fixtures.end(), f) == fixtures.end())
            fixtures.push_back(f);
    });
    // Each candidate: overlapping at the start is a hit at 0; otherwise Box2D's shape cast gives
    // the first touch along the sweep (within its linear slop of 5 mm).
    std::vector<Candidate> found;
    for (b2Fixture* f : fixtures) {
        const b2Transform& xf = f->GetBody()->GetTransform();
        // Tested first because the shape cast does not report shapes that overlap from the outset.
        // No contact point is worked out in this case: the hit carries the box's origin and the
        // reversed direction.
        if (b2TestOverlap(f->GetShape(), 0, &box, 0, xf, start)) {
            found.push_back({colliderOf(f), origin, -d, 0});
            continue;
        }
        if (length <= 0) continue;
        b2ShapeCastInput in;
        in.proxyA.Set(f->GetShape(), 0);
        in.proxyB.Set(&box, 0);
        in.transformA = xf;
        in.transformB = start;
        // Only the box moves, so lambda is the share of its travel before the touch: 0.5 of a 6 m
        // sweep is a hit at 3 m.
        in.translationB = travel;
        b2ShapeCastOutput out;
        if (!b2ShapeCast(&out, &in) || out.lambda > 1) continue;
        Vec2 n = toVec2(out.normal);
        if (Vec2::Dot(n, d) > 0) n = -n;  // facing the box as it arrives
        found.push_back({colliderOf(f), toVec2(out.point), n, out.lambda});
    }
    auto hits = nearestPerCollider(found);
    if (hits.empty()) return std::nullopt;
    return toHit(hits.front(), length);
}

Collider2D* Physics2D::OverlapCircle(Vec2 point, float radius, int layerMask)
{
    PhysicsWorld::Get().EnsureRunning();
    auto all = overlapCircle(point, radius, layerMask);
    // When several colliders overlap, the one created first is returned, not the one nearest to
    // the point.
    return all.empty() ? nullptr : all.front();
}

// Selects by layer alone, so triggers are included whatever queriesHitTriggers() says. The refs
// let a caller keep the list: AnyMayOverlapCircle skips entries whose collider is gone.
std::vector<Ref<Collider2D>> Physics2D::CollidersOnLayers(int layerMask)
{
    PhysicsWorld& w = PhysicsWorld::Get();
    w.EnsureRunning();
    std::vector<Ref<Collider2D>> out;
    for (Collider2D* c : w.simulatedColliders())
        if (inMask(layerMask, c->gameObject().layer())) out.emplace_back(c);
    return out;
}

// A caller that keeps a list from CollidersOnLayers can compare this number with the one it saw
// before and fetch the list again when they differ.
std::uint64_t Physics2D::colliderListChanges()
{
    // Both counts only grow, so their sum moves whenever either does.
    return PhysicsWorld::Get().colliderArrivals() + GameObject::layerChanges();
}

// A cheap test to run before an exact overlap query. It compares bounding boxes only and treats
// the disc as a square, so true means an overlap is possible, while false means no box in the list
// comes near. Layers and triggers are not checked; the choice of list decides that.
bool Physics2D::AnyMayOverlapCircle(const std::vector<Ref<Collider2D>>& colliders, Vec2 point, float radius)
{
    if (!(radius >= 0)) return false;
    // Each fixture's box covers its shape where the last step left it; the slop absorbs rounding
    // in the exact distance test.
    const float reach = radius + b2_linearSlop;
    b2AABB disc;
    disc.lowerBound = toB2(point) - b2Vec2(reach, reach);
    disc.upperBound = toB2(point) + b2Vec2(reach, reach);
    for (const Ref<Collider2D>& ref : colliders) {
        const Collider2D* c = ref.get();
        if (!c) continue;
        for (b2Fixture* f : c->fixtures) {
            if (!f->GetBody()->IsEnabled()) break;  // out of the simulation (all its fixtures share the body)
            // Only a chain has more than one child; asking the others costs a virtual call each.
            const int children = f->GetType() == b2Shape::e_chain ? f->GetShape()->GetChildCount() : 1;
            for (int i = 0; i < children; ++i)
                if (b2TestOverlap(f->GetAABB(i), disc)) return true;
        }
    }
    return false;
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 point, float radius, int layerMask)
{
    PhysicsWorld::Get().EnsureRunning();
    return overlapCircle(point, radius, layerMask);
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, int layerMask)
{
    PhysicsWorld::Get().EnsureRunning();
    auto all = overlapPoint(point, layerMask);
    // As with OverlapCircle, the oldest collider wins.
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 point, int layerMask)
{
    PhysicsWorld::Get().EnsureRunning();
    return overlapPoint(point, layerMask);
}

void Physics2D::IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore)
{
    PhysicsWorld& w = PhysicsWorld::Get();
    w.EnsureRunning();
    // The pair is recorded before its contacts are flagged. Passing false for ignore goes through
    // the same steps, so both directions take effect alike.
    w.setIgnored(&a, &b, ignore);
    // Existing contacts of the pair are re-judged by the filter at the next step.
    for (b2Fixture* f : a.fixtures) f->Refilter();
    for (b2Fixture* f : b.fixtures) f->Refilter();
}

bool Physics2D::GetIgnoreCollision(const Collider2D& a, const Collider2D& b)
{
    return PhysicsWorld::Get().isIgnored(&a, &b);
}

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    PhysicsWorld& w = PhysicsWorld::Get();
    w.EnsureRunning();
    auto& matrix = Project::Get().collides;
    // Keeps the index within the 32 rows and the shift within 32 bits; layer 33 is treated as
    // layer 1.
    const auto a = static_cast<std::size_t>(layerA & 31), b = static_cast<std::size_t>(layerB & 31);
    if (ignore) {
        // Both rows are changed to keep the matrix symmetric: for layers 2 and 5, bit 5 of row 2
        // and bit 2 of row 5. Changing one alone would make the answer depend on the order of the
        // layers.
        matrix[a] &= ~(1u << b);
        matrix[b] &= ~(1u << a);
    } else {
        matrix[a] |= 1u << b;
        matrix[b] |= 1u << a;
    }
    // Existing contacts keep their old verdict until refiltered. Every fixture in the world is
    // flagged, not just those on the two layers, so the cost grows with the scene.
    for (b2Body* body = w.world().GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) { return !Project::Get().LayersCollide(layerA, layerB); }

Vec2 Physics2D::gravity()
{
    PhysicsWorld::Get().EnsureRunning();
    return PhysicsWorld::Get().gravity();
}

void Physics2D::setGravity(Vec2 g)
{
    PhysicsWorld::Get().EnsureRunning();
    PhysicsWorld::Get().setGravity(g);
}

void Physics2D::SyncTransforms()
{
    PhysicsWorld::Get().EnsureRunning();
    PhysicsWorld::Get().SyncTransforms();
}

// Makes the concrete physics components known to the registry by name; Joint2D looks these names
// up for its error messages. Collider2D and Joint2D are abstract and cannot be created themselves,
// so a new subclass needs its own line here.
void RegisterPhysicsComponents()
{
    ComponentRegistry::Add<Rigidbody2D>("Rigidbody2D");
    ComponentRegistry::Add<BoxCollider2D>("BoxCollider2D");
    ComponentRegistry::Add<CircleCollider2D>("CircleCollider2D");
    ComponentRegistry::Add<CapsuleCollider2D>("CapsuleCollider2D");
    ComponentRegistry::Add<PolygonCollider2D>("PolygonCollider2D");
    ComponentRegistry::Add<EdgeCollider2D>("EdgeCollider2D");
    ComponentRegistry::Add<HingeJoint2D>("HingeJoint2D");
    ComponentRegistry::Add<DistanceJoint2D>("DistanceJoint2D");
}
