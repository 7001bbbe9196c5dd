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
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

std::uint64_t pairKey(std::size_t a, std::size_t b)
{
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

b2JointDef* copyJoint(b2Joint* j, b2RevoluteJointDef& rev, b2DistanceJointDef& dist, b2WeldJointDef& weld)
{
    switch (j->GetType()) {
    case e_revoluteJoint: {
        auto* r = static_cast<b2RevoluteJoint*>(j);
        rev.localAnchorA = r->GetLocalAnchorA();
        rev.localAnchorB = r->GetLocalAnchorB();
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
    if (!a || !b) return true;
    const int la = layerOf[a - 1], lb = layerOf[b - 1];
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
    copy->SetContactFilter(&filter);

    std::unordered_map<const b2Body*, b2Body*> bodyCopies;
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
        bodyCopies[b] = c;
        for (b2Fixture* f : inCreationOrder(b->GetFixtureList(), [](b2Fixture* x) { return x->GetNext(); })) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.restitutionThreshold = f->GetRestitutionThreshold();
            fd.density = f->GetDensity();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            Collider2D* owner = colliderOf(f);
            if (owner) {
                colliders.push_back(owner);
                filter.layerOf.push_back(owner->gameObject().layer());
                fd.userData.pointer = colliders.size();
            }
            c->CreateFixture(&fd);
        }
        // Masses set in code (rope segments, weights) override what the fixtures' densities give.
        if (b->GetType() == b2_dynamicBody) {
            b2MassData md;
            b->GetMassData(&md);
            c->SetMassData(&md);
        }
    }
    for (std::size_t i = 0; i < colliders.size(); ++i)
        for (std::size_t k = i + 1; k < colliders.size(); ++k)
            if (colliders[i] != colliders[k] && Physics2D::GetIgnoreCollision(*colliders[i], *colliders[k]))
                filter.ignored.insert(pairKey(i, k));

    for (b2Joint* j : inCreationOrder(source.GetJointList(), [](b2Joint* x) { return x->GetNext(); })) {
        b2RevoluteJointDef rev;
        b2DistanceJointDef dist;
        b2WeldJointDef weld;
        b2JointDef* def = copyJoint(j, rev, dist, weld);
        if (!def) {
            ++skipped;
            continue;
        }
        def->bodyA = bodyCopies[j->GetBodyA()];
        def->bodyB = bodyCopies[j->GetBodyB()];
        def->collideConnected = j->GetCollideConnected();
        jointCopies.emplace_back(j, copy->CreateJoint(def));
    }
}
