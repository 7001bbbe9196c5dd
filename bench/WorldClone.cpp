/*
 * Copies a Box2D world so that stepping the copy does the same work as stepping the source.
 * Everything happens in the constructor, in an order that matters: settings and filter, bodies
 * with their fixtures, ignored pairs, joints, then a step of no time that creates the contacts.
 * Only after that step can contact impulses, the last step rate and the sleep state be written in.
 * Maps from source to copy, filled while bodies are made, let joints and contacts find their
 * counterparts. The helpers before the constructor read and write what Box2D's public interface
 * leaves out.
 */
#include "bench/WorldClone.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Project.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"

namespace {
Collider2D* colliderOf(const b2Fixture* f)
{
    // Holds for the source's fixtures only: there the user data is a Collider2D pointer, while in
    // the copy it is a fixture number plus one.
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

std::uint64_t pairKey(std::size_t a, std::size_t b)
{
    // The smaller number goes in the high half, so the order of the arguments does not matter: (5,
    // 2) and (2, 5) both give 0x0000000200000005. Numbers must fit in 32 bits or the halves would
    // overlap.
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint64_t>(b);
}

// Box2D puts each new body, fixture and joint at the head of its list; copying in reverse keeps
// the lists, and so the solver's order, as they are in the source.
template <class T, class Next>
std::vector<T*> inCreationOrder(T* head, Next next)
{
    std::vector<T*> out;
    for (T* x = head; x; x = next(x)) out.push_back(x);
    std::reverse(out.begin(), out.end());
    return out;
}

// Box2D has no setters for the state a faithful copy also needs: the joints' accumulated impulses
// (warm starting), the bodies' sleep timers and the world's last step rate (without it the first
// step drops every warm-start impulse). An explicit instantiation may name such members and hands
// out pointers to them.
template <class Tag, typename Tag::type Member>
struct Expose {
    // A friend defined in the class is found through its tag argument, so memberOf(WorldInvDt{})
    // yields &b2World::m_inv_dt0. The type given to the macro must be the member's exact type, or
    // the instantiation does not compile.
    friend typename Tag::type memberOf(Tag) { return Member; }
};
#define PLIMZO_EXPOSE(TagName, Class, Type, Name)   \
    struct TagName {                                 \
        using type = Type Class::*;                  \
        friend type memberOf(TagName);               \
    };                                               \
    template struct Expose<TagName, &Class::Name>;
PLIMZO_EXPOSE(WorldInvDt, b2World, float, m_inv_dt0)
PLIMZO_EXPOSE(BodySleepTime, b2Body, float, m_sleepTime)
PLIMZO_EXPOSE(RevoluteLinear, b2RevoluteJoint, b2Vec2, m_impulse)
PLIMZO_EXPOSE(RevoluteMotor, b2RevoluteJoint, float, m_motorImpulse)
PLIMZO_EXPOSE(RevoluteLower, b2RevoluteJoint, float, m_lowerImpulse)
PLIMZO_EXPOSE(RevoluteUpper, b2RevoluteJoint, float, m_upperImpulse)
PLIMZO_EXPOSE(DistanceAxial, b2DistanceJoint, float, m_impulse)
PLIMZO_EXPOSE(DistanceLower, b2DistanceJoint, float, m_lowerImpulse)
PLIMZO_EXPOSE(DistanceUpper, b2DistanceJoint, float, m_upperImpulse)
PLIMZO_EXPOSE(WeldAll, b2WeldJoint, b2Vec3, m_impulse)
#undef PLIMZO_EXPOSE

template <class T, class... Tags>
void copyMembers(T* from, T* to, Tags... tags)
{
    ((to->*memberOf(tags) = from->*memberOf(tags)), ...);
}

void copyImpulses(b2Joint* from, b2Joint* to)
{
    // The casts are unchecked: both joints must be of the same kind. That holds here because the
    // copy is created from the definition copyJoint filled for the source joint.
    switch (from->GetType()) {
    case e_revoluteJoint:
        copyMembers(static_cast<b2RevoluteJoint*>(from), static_cast<b2RevoluteJoint*>(to), RevoluteLinear{}, RevoluteMotor{},
                    RevoluteLower{}, RevoluteUpper{});
        break;
    case e_distanceJoint:
        copyMembers(static_cast<b2DistanceJoint*>(from), static_cast<b2DistanceJoint*>(to), DistanceAxial{}, DistanceLower{},
                    DistanceUpper{});
        break;
    case e_weldJoint: copyMembers(static_cast<b2WeldJoint*>(from), static_cast<b2WeldJoint*>(to), WeldAll{}); break;
    default: break;
    }
}

// A touching contact's impulses, matched point by point, so resting contacts start warm too.
void copyContactImpulses(b2Contact& from, b2Contact& to)
{
    const b2Manifold& a = *from.GetManifold();
    b2Manifold& b = *to.GetManifold();
    // Points are matched by contact id, since the two manifolds may list them in a different
    // order. A point with no partner keeps the impulse it already has.
    for (int i = 0; i < b.pointCount; ++i)
        for (int k = 0; k < a.pointCount; ++k)
            if (b.points[i].id.key == a.points[k].id.key) {
                b.points[i].normalImpulse = a.points[k].normalImpulse;
                b.points[i].tangentImpulse = a.points[k].tangentImpulse;
            }
}

// Fills the one definition that fits the joint and returns a pointer to it, so the caller's three
// definitions must outlive the result. Bodies and collideConnected are left to the caller; null
// means a kind that is not copied.
b2JointDef* copyJoint(b2Joint* j, b2RevoluteJointDef& rev, b2DistanceJointDef& dist, b2WeldJointDef& weld)
{
    switch (j->GetType()) {
    case e_revoluteJoint: {
        auto* r = static_cast<b2RevoluteJoint*>(j);
        rev.localAnchorA = r->GetLocalAnchorA();
        rev.localAnchorB = r->GetLocalAnchorB();
        // Taken from the joint, not worked out from the bodies' present angles, which would make
        // the current bend the new rest pose.
        rev.referenceAngle = r->GetReferenceAngle();
        rev.enableLimit = r->IsLimitEnabled();
        rev.lowerAngle = r->GetLowerLimit();
        rev.upperAngle = r->GetUpperLimit();
        rev.enableMotor = r->IsMotorEnabled();
        rev.motorSpeed = r->GetMotorSpeed();
        rev.maxMotorTorque = r->GetMaxMotorTorque();
        return &rev;
    }
    case e_distanceJoint: {
        auto* d = static_cast<b2DistanceJoint*>(j);
        dist.localAnchorA = d->GetLocalAnchorA();
        dist.localAnchorB = d->GetLocalAnchorB();
        // This is the joint's set length, not the present distance between its anchors, so a
        // stretched joint is still stretched in the copy.
        dist.length = d->GetLength();
        dist.minLength = d->GetMinLength();
        dist.maxLength = d->GetMaxLength();
        dist.stiffness = d->GetStiffness();
        dist.damping = d->GetDamping();
        return &dist;
    }
    case e_weldJoint: {
        auto* w = static_cast<b2WeldJoint*>(j);
        weld.localAnchorA = w->GetLocalAnchorA();
        weld.localAnchorB = w->GetLocalAnchorB();
        weld.referenceAngle = w->GetReferenceAngle();
        weld.stiffness = w->GetStiffness();
        weld.damping = w->GetDamping();
        return &weld;
    }
    default: return nullptr;
    }
}
}  // namespace

bool WorldClone::Filter::ShouldCollide(b2Fixture* fa, b2Fixture* fb)
{
    const std::uintptr_t a = fa->GetUserData().pointer, b = fb->GetUserData().pointer;
    // Zero means a fixture without a collider; it has no layer to look up and collides with
    // everything.
    if (!a || !b) return true;
    const int la = layerOf[a - 1], lb = layerOf[b - 1];
    // Each row is a bit mask over 32 layers: for layers 3 and 8 this tests bit 8 of collides[3].
    if (!((collides[static_cast<std::size_t>(la & 31)] >> (lb & 31)) & 1u)) return false;
    return ignored.empty() || !ignored.count(pairKey(a - 1, b - 1));
}

WorldClone::WorldClone(b2World& source)
{
    filter.collides = Project::Get().collides;
    copy = std::make_unique<b2World>(source.GetGravity());
    copy->SetAllowSleeping(source.GetAllowSleeping());
    copy->SetWarmStarting(source.GetWarmStarting());
    copy->SetContinuousPhysics(source.GetContinuousPhysics());
    copy->SetSubStepping(source.GetSubStepping());
    // The world keeps only a pointer to the filter, so its tables can still be filled below, as
    // long as they are complete before the first step.
    copy->SetContactFilter(&filter);

    std::unordered_map<const b2Body*, b2Body*> copyOf;
    std::unordered_map<const b2Fixture*, b2Fixture*> fixtureCopies;
    std::vector<Collider2D*> colliders;  // by fixture number
    for (b2Body* b : inCreationOrder(source.GetBodyList(), [](b2Body* x) { return x->GetNext(); })) {
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.linearDamping = b->GetLinearDamping();
        def.angularDamping = b->GetAngularDamping();
        def.allowSleep = b->IsSleepingAllowed();
        def.awake = b->IsAwake();
        def.fixedRotation = b->IsFixedRotation();
        def.bullet = b->IsBullet();
        def.enabled = b->IsEnabled();
        def.gravityScale = b->GetGravityScale();
        b2Body* c = copy->CreateBody(&def);
        copyOf[b] = c;
        bodyCopies.emplace_back(b, c);
        for (b2Fixture* f : inCreationOrder(b->GetFixtureList(), [](b2Fixture* x) { return x->GetNext(); })) {
            b2FixtureDef fd;
            // CreateFixture clones the shape, so lending it the source's own is enough.
            fd.shape = f->GetShape();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.restitutionThreshold = f->GetRestitutionThreshold();
            fd.density = f->GetDensity();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            Collider2D* owner = colliderOf(f);
            if (owner) {
                // Numbers count fixtures, not colliders: one with two fixtures is listed twice.
                // The push comes first, so size() is already the number plus one: the first
                // fixture is number 0 with user data 1.
                colliders.push_back(owner);
                filter.layerOf.push_back(owner->gameObject().layer());
                fd.userData.pointer = colliders.size();
            }
            fixtureCopies[f] = c->CreateFixture(&fd);
        }
        // Masses set in code (rope segments, weights) override what the fixtures' densities give.
        if (b->GetType() == b2_dynamicBody) {
            b2MassData md;
            b->GetMassData(&md);
            // Has to follow the last CreateFixture, because adding a fixture with density
            // recomputes the body's mass.
            c->SetMassData(&md);
        }
    }
    // Asks about each pair of fixtures once, so 4 fixtures mean 6 questions. Two fixtures of the
    // same collider are passed over.
    for (std::size_t i = 0; i < colliders.size(); ++i)
        for (std::size_t k = i + 1; k < colliders.size(); ++k)
            if (colliders[i] != colliders[k] && Physics2D::GetIgnoreCollision(*colliders[i], *colliders[k]))
                filter.ignored.insert(pairKey(i, k));

    // Joints need both bodies copied already, and must exist before the first step so that joined
    // bodies with collideConnected off make no contact.
    for (b2Joint* j : inCreationOrder(source.GetJointList(), [](b2Joint* x) { return x->GetNext(); })) {
        b2RevoluteJointDef rev;
        b2DistanceJointDef dist;
        b2WeldJointDef weld;
        b2JointDef* def = copyJoint(j, rev, dist, weld);
        if (!def) {
            ++skipped;
            continue;
        }
        def->bodyA = copyOf[j->GetBodyA()];
        def->bodyB = copyOf[j->GetBodyB()];
        def->collideConnected = j->GetCollideConnected();
        b2Joint* c = copy->CreateJoint(def);
        // A new joint starts with zero impulses, so they can only be written once it exists.
        copyImpulses(j, c);
        jointCopies.emplace_back(j, c);
    }

    // A step of no time makes the contacts and their manifolds without moving anything.
    copy->Step(0, 1, 1);
    for (b2Contact* c = source.GetContactList(); c; c = c->GetNext()) {
        if (!c->IsTouching()) continue;
        b2Fixture* fa = fixtureCopies[c->GetFixtureA()];
        b2Fixture* fb = fixtureCopies[c->GetFixtureB()];
        // Looks through the contacts of the copied body for the same fixtures in the same A and B
        // roles. The child indices tell apart the several contacts a chain shape can have with one
        // fixture.
        for (b2ContactEdge* e = fa ? fa->GetBody()->GetContactList() : nullptr; e; e = e->next)
            if (e->contact->GetFixtureA() == fa && e->contact->GetFixtureB() == fb &&
                e->contact->GetChildIndexA() == c->GetChildIndexA() && e->contact->GetChildIndexB() == c->GetChildIndexB())
                copyContactImpulses(*c, *e->contact);
    }
    // Box2D scales warm-start impulses by this rate times the new step: after steps of 1/50 s it
    // is 50, and another such step gives 1, keeping them whole. A step of no time does not set it.
    copy.get()->*memberOf(WorldInvDt{}) = source.*memberOf(WorldInvDt{});
    // Contacts that began touching in that step woke their bodies; they sleep and doze as in the source.
    for (const auto& [b, c] : bodyCopies) {
        // SetAwake(false) also clears the velocities and the sleep timer, so only bodies that are
        // awake need the timer copied.
        if (!b->IsAwake()) c->SetAwake(false);
        else c->*memberOf(BodySleepTime{}) = b->*memberOf(BodySleepTime{});
    }
}
