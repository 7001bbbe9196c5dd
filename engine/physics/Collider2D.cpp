#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/physics/PhysicsWorldAccess.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"

using PhysicsWorldAccess::toB2;
using PhysicsWorldAccess::toVec2;
using PhysicsWorldAccess::withinReach;

namespace {
std::uint64_t lastSerial = 0;

// The smallest piece worth a fixture; Box2D asserts on polygons of (near) zero area.
constexpr float minPolygonArea = 1e-5f;

float cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// A strictly convex hull of up to 8 well-separated points, or false: exactly what
// b2PolygonShape::Set accepts without asserting.
bool convexPolygon(const std::vector<b2Vec2>& in, b2PolygonShape& out)
{
    std::vector<b2Vec2> pts;
    for (const b2Vec2& p : in) {
        bool near = false;
        for (const b2Vec2& q : pts) near = near || b2DistanceSquared(p, q) < b2_linearSlop * b2_linearSlop;
        if (!near) pts.push_back(p);
    }
    if (pts.size() < 3) return false;
    std::sort(pts.begin(), pts.end(), [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<b2Vec2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    // Box2D wraps the points again in its own order, with its own rounding. A corner that turns by
    // next to nothing for the outline's size may come out the other way there, leaving it a
    // degenerate hull (it aborts); such a corner adds nothing, so it goes.
    float size = 0;
    for (const b2Vec2& p : hull) size = std::max({size, std::fabs(p.x - hull[0].x), std::fabs(p.y - hull[0].y)});
    const float minTurn = 1e-5f * size * size;
    for (std::size_t i = 0; hull.size() >= 3 && i < hull.size();) {
        const std::size_t n = hull.size();
        if (cross(hull[(i + n - 1) % n], hull[i], hull[(i + 1) % n]) > minTurn) {
            ++i;
            continue;
        }
        hull.erase(hull.begin() + static_cast<long>(i));
        i = 0;  // its neighbours turn differently now
    }
    if (hull.size() < 3 || hull.size() > static_cast<std::size_t>(b2_maxPolygonVertices)) return false;
    float area = 0;
    for (std::size_t i = 1; i + 1 < hull.size(); ++i) area += cross(hull[0], hull[i], hull[i + 1]) * 0.5f;
    if (!(area >= minPolygonArea)) return false;
    out.Set(hull.data(), static_cast<int32>(hull.size()));
    return true;
}

bool dyingInHierarchy(const GameObject& go)
{
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (t->gameObject().isDestroying()) return true;
    return false;
}

}  // namespace

void PhysicsMaterial2D::Serialize(Fields& f)
{
    f("friction", friction);
    f("bounciness", bounciness);
    // A pair's friction is sqrt(a·b): a negative one makes it NaN, and with it every pose it touches.
    if (f.has("friction") && !(friction >= 0)) f.fail("friction", f.json().at("friction").dump() + " is negative");
    if (f.has("bounciness") && !(bounciness >= 0)) f.fail("bounciness", f.json().at("bounciness").dump() + " is negative");
}

Collider2D::Collider2D() : serial(++lastSerial) {}

Collider2D::~Collider2D()
{
    destroyFixtures();
    releaseOwnBody();
    PhysicsWorld::Get().forgetCollider(this);
}

void Collider2D::Serialize(Fields& f)
{
    f("isTrigger", trigger);
    f("offset", offsetValue);
    f("density", densityValue);
    f.object("material", materialValue);
}

void Collider2D::OnEnable()
{
    PhysicsWorld::Get().EnsureRunning();
    rebuild();
}

void Collider2D::OnDisable()
{
    destroyFixtures();
    releaseOwnBody();
}

void Collider2D::OnDestroy()
{
    destroyFixtures();
    releaseOwnBody();
    PhysicsWorld::Get().forgetCollider(this);
}

bool Collider2D::isLive() const { return isActiveAndEnabled() && !dyingInHierarchy(gameObject()); }

Rigidbody2D* Collider2D::findBody() const
{
    // Asked for every contact of a collider that holds no body (the ground), every step.
    if (foundAt == GameObject::structureChanges()) {
        Rigidbody2D* rb = foundBody.get();
        if (!foundSome) return nullptr;
        if (rb && !rb->dying) return rb;
    }
    Rigidbody2D* found = nullptr;
    for (const Transform* t = &transform(); t && !found; t = t->parent())
        for (Rigidbody2D* rb : t->gameObject().GetComponents<Rigidbody2D>())
            if (!rb->dying) {
                found = rb;
                break;
            }
    foundBody = found;
    foundSome = found != nullptr;
    foundAt = GameObject::structureChanges();
    return found;
}

Rigidbody2D* Collider2D::attachedRigidbody() const { return body ? body : findBody(); }

void Collider2D::destroyFixtures()
{
    PhysicsWorld& w = PhysicsWorld::Get();
    b2Body* owner = body ? body->body : ownBody;
    if (owner)
        for (b2Fixture* f : fixtures) owner->DestroyFixture(f);
    fixtures.clear();
    w.removeCollider(this);
    if (body) {
        Rigidbody2D* rb = body;
        body = nullptr;
        rb->colliders.erase(std::remove(rb->colliders.begin(), rb->colliders.end(), this), rb->colliders.end());
        rb->refreshMass();
    }
}

void Collider2D::releaseOwnBody()
{
    if (!ownBody) return;
    PhysicsWorld& w = PhysicsWorld::Get();
    w.removeStaticCollider(this);
    b2Body* b = ownBody;
    ownBody = nullptr;
    w.destroyBody(b);
}

namespace {
// One outline piece as Box2D takes it, in the body's frame.
struct Piece {
    b2Shape::Type type = b2Shape::e_circle;
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    float density = 0;
    const b2Shape& shape() const
    {
        if (type == b2Shape::e_polygon) return polygon;
        if (type == b2Shape::e_edge) return edge;
        return circle;
    }
};

// Box2D sums a body's turning inertia in floats about the body's origin, then takes the centre's
// share off. A piece whose own share is lost in that rounding, alone or once its neighbours are
// gone, leaves a body that cannot turn, and Box2D aborts on it. Keeping each piece's own inertia
// above 1e-5 of its inertia about the origin keeps the rounding far below what any set of pieces
// has left.
const char* unweighableReason(const Piece& piece)
{
    if (piece.density <= 0 || piece.type == b2Shape::e_edge) return nullptr;
    b2MassData own;  // about the piece's own centre
    b2Vec2 centre;
    if (piece.type == b2Shape::e_circle) {
        b2CircleShape c = piece.circle;
        centre = c.m_p;
        c.m_p.SetZero();
        c.ComputeMass(&own, piece.density);
    } else {
        b2PolygonShape p = piece.polygon;
        centre = p.m_centroid;
        for (int32 i = 0; i < p.m_count; ++i) p.m_vertices[i] -= centre;
        p.m_centroid.SetZero();
        p.ComputeMass(&own, piece.density);
    }
    if (!(own.mass > 0) || !(own.I > 1e-30f) || !std::isfinite(own.I)) return "the density is too small to simulate";
    const double distance2 = double(centre.x) * centre.x + double(centre.y) * centre.y;
    if (distance2 * own.mass > 1e5 * own.I) return "the outline is too small for its distance from its body";
    return nullptr;
}

// Overwrites the fixtures' shapes when the pieces match them one for one, so contacts carry on
// through a resize (a sliding door) instead of ending and beginning again.
bool reshapeInPlace(b2Body& owner, const std::vector<b2Fixture*>& fixtures, const std::vector<Piece>& pieces, bool trigger)
{
    if (fixtures.empty() || fixtures.size() != pieces.size()) return false;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (fixtures[i]->GetType() != pieces[i].type || fixtures[i]->IsSensor() != trigger) return false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        b2Shape* shape = fixtures[i]->GetShape();
        if (pieces[i].type == b2Shape::e_polygon) *static_cast<b2PolygonShape*>(shape) = pieces[i].polygon;
        else if (pieces[i].type == b2Shape::e_edge) *static_cast<b2EdgeShape*>(shape) = pieces[i].edge;
        else *static_cast<b2CircleShape*>(shape) = pieces[i].circle;
        fixtures[i]->SetDensity(pieces[i].density);
    }
    owner.SetTransform(owner.GetPosition(), owner.GetAngle());  // refits the broad-phase boxes
    return true;
}
}  // namespace

void Collider2D::rebuild()
{
    PhysicsWorld& w = PhysicsWorld::Get();
    if (w.isLocked()) {
        Ref<Collider2D> self(this);
        w.runUnlocked([self] {
            if (self) self->rebuild();
        });
        return;
    }
    if (!isLive()) {
        destroyFixtures();
        releaseOwnBody();
        return;
    }

    const Vec2 scale = transform().lossyScale();
    std::vector<ColliderShape> shapes;
    std::string error;
    const std::string typeName = ComponentRegistry::NameOf(*this);
    auto report = [&](const std::string& what) {
        Log::Error((typeName.empty() ? std::string("Collider2D") : typeName) + " on \"" + gameObject().name + "\": " + what);
    };
    const bool described = buildShapes(scale, shapes, error);

    // Outline points are in the object's axes; the body's frame may be a parent's.
    Rigidbody2D* rb = findBody();
    const Transform& frame = rb ? rb->transform() : transform();
    const Vec2 objectPos = transform().position();
    const float objectRot = transform().rotation();
    const Vec2 framePos = frame.position();
    const float frameRot = frame.rotation();
    auto toFrame = [&](Vec2 p) { return toB2(Mathf::Rotate(objectPos + Mathf::Rotate(p, objectRot) - framePos, -frameRot)); };
    std::vector<Piece> pieces;
    bool droppedPiece = false;
    const char* refused = nullptr;  // why a piece was left out
    auto outOfReach = [&] { refused = "the outline reaches too far from its body to simulate"; };
    for (const ColliderShape& sh : shapes) {
        Piece piece;
        piece.density = std::max(0.0f, densityValue * sh.densityScale);
        if (sh.kind == ColliderShape::Kind::Circle) {
            if (!(sh.radius > 0)) {
                droppedPiece = true;
                continue;
            }
            piece.circle.m_p = toFrame(sh.center);
            piece.circle.m_radius = sh.radius;
            if (!withinReach(piece.circle.m_p) || !withinReach(sh.radius)) {
                outOfReach();
                continue;
            }
        } else if (sh.kind == ColliderShape::Kind::Polygon) {
            std::vector<b2Vec2> pts;
            for (Vec2 p : sh.points) pts.push_back(toFrame(p));
            if (!std::all_of(pts.begin(), pts.end(), [](b2Vec2 p) { return withinReach(p); })) {
                outOfReach();
                continue;
            }
            if (!convexPolygon(pts, piece.polygon)) {
                droppedPiece = true;
                continue;
            }
            piece.type = b2Shape::e_polygon;
        } else {
            if (sh.points.size() != 2) continue;
            const b2Vec2 a = toFrame(sh.points[0]), b = toFrame(sh.points[1]);
            if (!withinReach(a) || !withinReach(b)) {
                outOfReach();
                continue;
            }
            if (b2DistanceSquared(a, b) < b2_linearSlop * b2_linearSlop) continue;
            piece.edge.SetTwoSided(a, b);
            piece.type = b2Shape::e_edge;
            piece.density = 0;
        }
        if (const char* why = unweighableReason(piece)) {
            refused = why;
            continue;
        }
        pieces.push_back(piece);
    }

    builtScale = scale;
    builtLayer = gameObject().layer();
    b2Body* owner = body ? body->body : ownBody;
    if (described && owner && rb == body && reshapeInPlace(*owner, fixtures, pieces, trigger)) {
        if (rb) rb->refreshMass();
        return;
    }

    destroyFixtures();
    b2Body* target = nullptr;
    if (rb) {
        target = rb->ensureBody();
        if (!target) return;
        releaseOwnBody();
        body = rb;
        rb->colliders.push_back(this);
    } else {
        if (!ownBody) {
            if (!withinReach(transform().position())) {
                report("lies too far from the world's origin to simulate");
                return;
            }
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position = toB2(transform().position());
            def.angle = transform().rotation() * Mathf::Deg2Rad;
            ownBody = w.world().CreateBody(&def);
            stamp = w.stampOf(transform());
            w.addStaticCollider(this);
        }
        target = ownBody;
    }
    w.addCollider(this);  // watched for scale and layer changes even when the outline failed
    if (!described) {
        report(error);
        if (rb) rb->refreshMass();
        return;
    }

    b2FixtureDef def;
    def.friction = materialValue.friction;
    def.restitution = materialValue.bounciness;
    def.isSensor = trigger;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
    for (const Piece& piece : pieces) {
        def.shape = &piece.shape();
        def.density = piece.density;
        if (b2Fixture* made = target->CreateFixture(&def)) fixtures.push_back(made);
    }
    if (refused) report(refused);
    else if (fixtures.empty()) report(droppedPiece ? "the outline is too small to simulate" : "the outline is empty");
    if (rb) rb->refreshMass();
}

void Collider2D::setIsTrigger(bool value)
{
    if (trigger == value) return;
    trigger = value;
    // Rebuilt, so touching pairs end as one kind of contact and begin again as the other.
    if (isActiveAndEnabled()) rebuild();
}

void Collider2D::setOffset(Vec2 local)
{
    offsetValue = local;
    if (isActiveAndEnabled()) rebuild();
}

void Collider2D::setDensity(float value)
{
    densityValue = value;
    if (isActiveAndEnabled()) rebuild();
}

void Collider2D::setMaterial(PhysicsMaterial2D m)
{
    m.friction = std::max(0.0f, m.friction);  // as a template refuses; NaN too goes
    m.bounciness = std::max(0.0f, m.bounciness);
    materialValue = m;
    b2Body* owner = body ? body->body : ownBody;
    if (!owner) return;
    for (b2Fixture* f : fixtures) {
        f->SetFriction(m.friction);
        f->SetRestitution(m.bounciness);
    }
    // Existing contacts keep the mix they were made with unless told.
    for (b2ContactEdge* ce = owner->GetContactList(); ce; ce = ce->next) {
        b2Contact* c = ce->contact;
        if (std::find(fixtures.begin(), fixtures.end(), c->GetFixtureA()) != fixtures.end() ||
            std::find(fixtures.begin(), fixtures.end(), c->GetFixtureB()) != fixtures.end()) {
            c->ResetFriction();
            c->ResetRestitution();
        }
    }
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const
{
    b2Body* owner = body ? body->body : ownBody;
    if (!owner || !owner->IsEnabled()) return false;
    for (b2Fixture* f : fixtures)
        if (f->TestPoint(toB2(worldPoint))) return true;
    return false;
}
