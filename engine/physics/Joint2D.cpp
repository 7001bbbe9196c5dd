/*
 * Manages the life of a Box2D joint for its subclasses. Changes set the dirty flag and queue the
 * joint with PhysicsWorld; build later checks the bodies and anchors, fills a BuildFrame and lets
 * the subclass's create make the actual joint. When a build has to wait for a body or an unlocked
 * world, it queues itself again, whereas a wrong setup is logged and dropped. Teardown goes
 * through destroyJoint, which detaches the component at once even if Box2D has to destroy its
 * joint later.
 */
#include "engine/physics/Joint2D.h"

#include <cmath>
#include <tuple>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/physics/PhysicsWorldAccess.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "engine/routine/Time.h"

using PhysicsWorldAccess::toVec2;

namespace {
// A joint solves a 2x2 system made of each body's inverse mass plus its inverse turning inertia
// times the anchor's squared distance from its centre. Past this (a tiny body held far from its
// centre) the system's determinant overflows floats and the bodies' poses turn to NaN.
constexpr double maxLeverage = 1e16;

// The leverage the anchor gives on the body, in 1/kg.
double leverage(const b2Body& b, Vec2 anchor)
{
    // Static and kinematic bodies act as infinitely heavy in the solver, so they add nothing.
    if (b.GetType() != b2_dynamicBody) return 0;
    const double mass = b.GetMass();
    const b2Vec2 local = b.GetLocalCenter(), centre = b.GetWorldCenter();
    // Box2D gives the inertia about the body's origin; taking off mass times the squared centre
    // offset moves it to the centre of mass. With mass 2, centre 3 m out and inertia 20, 20 - 18
    // leaves 2.
    const double turning = double(b.GetInertia()) - mass * (double(local.x) * local.x + double(local.y) * local.y);
    const double dx = double(anchor.x) - centre.x, dy = double(anchor.y) - centre.y;
    // A body that cannot turn contributes only its inverse mass. With turning inertia 2, mass 2
    // and an anchor 2 m from the centre, the result is 4/2 + 1/2 = 2.5.
    const double perTurn = b.IsFixedRotation() || !(turning > 0) ? 0 : (dx * dx + dy * dy) / turning;
    return (mass > 0 ? 1 / mass : 0) + perTurn;
}
}  // namespace

Vec2 Joint2D::BuildFrame::local(Vec2 world, Vec2 framePosition, float frameDegrees)
{
    // Scale is not undone, since Box2D bodies have none: the result is in metres along the body's
    // axes.
    return Mathf::Rotate(world - framePosition, -frameDegrees);
}

Joint2D::~Joint2D()
{
    destroyJoint();
    // destroyJoint returns early when nothing is built, so a queued rebuild has to be dropped
    // here, or the world would keep a pointer to a dead component.
    PhysicsWorld::Get().removeJoint(this);
}

void Joint2D::Serialize(Fields& f)
{
    f("connectedBody", connected);
    f("enableCollision", collideConnected);
    f("anchor", anchorValue);
    f("connectedAnchor", connectedAnchorValue);
    f("autoConfigureConnectedAnchor", autoConnectedAnchor);
    f("breakForce", breakForceValue);
}

void Joint2D::OnEnable()
{
    PhysicsWorld::Get().EnsureRunning();
    markDirty();
}

void Joint2D::OnDisable()
{
    destroyJoint();
    PhysicsWorld::Get().removeJoint(this);
    dirty = false;
}

void Joint2D::OnDestroy()
{
    destroyJoint();
    PhysicsWorld::Get().removeJoint(this);
    dirty = false;
}

Rigidbody2D* Joint2D::attachedRigidbody() const
{
    for (Rigidbody2D* rb : gameObject().GetComponents<Rigidbody2D>())
        if (!rb->dying) return rb;
    return nullptr;
}

Rigidbody2D* Joint2D::connectedBody() const { return connected.get(); }

void Joint2D::setConnectedBody(Rigidbody2D* rb)
{
    connected = rb;
    // Without this, build would go on refusing a joint that is now meant to be tied to the world
    // (null).
    lostConnectedBody = false;
    markDirty();
}

void Joint2D::setEnableCollision(bool value)
{
    collideConnected = value;
    markDirty();
}

void Joint2D::setAnchor(Vec2 local)
{
    anchorValue = local;
    markDirty();
}

void Joint2D::setConnectedAnchor(Vec2 value)
{
    connectedAnchorValue = value;
    markDirty();
}

void Joint2D::setAutoConfigureConnectedAnchor(bool value)
{
    autoConnectedAnchor = value;
    markDirty();
}

void Joint2D::setBreakForce(float newtons)
{
    breakForceValue = newtons;
    // Break limits are not part of the Box2D joint, so no rebuild is needed.
    PhysicsWorld::Get().noteBreakLimits(this);
}

void Joint2D::setBreakTorqueLimit(float newtonMetres)
{
    breakTorqueValue = newtonMetres;
    PhysicsWorld::Get().noteBreakLimits(this);
}

void Joint2D::markDirty()
{
    // An inactive joint is not queued; OnEnable marks it dirty again, so the stored changes are
    // picked up then.
    if (!isActiveAndEnabled()) return;
    dirty = true;
    PhysicsWorld::Get().markJointDirty(this);
}

bool Joint2D::Apply()
{
    if (!isActiveAndEnabled()) return false;
    // Takes the joint off the pending list so the next step does not build it a second time. The
    // flag must be cleared before build, because destroyJoint queues a dirty joint again.
    PhysicsWorld::Get().removeJoint(this);
    dirty = false;
    return build();
}

void Joint2D::destroyJoint()
{
    if (!joint) return;
    PhysicsWorld& w = PhysicsWorld::Get();
    b2Joint* j = joint;
    // Cleared before anything else, so isBuilt is false from here on even if the Box2D joint lives
    // a little longer.
    joint = nullptr;
    w.removeJoint(this);
    if (dirty) w.markJointDirty(this);  // removeJoint also dropped the pending rebuild
    // The destruction below may be deferred, and until then Box2D's joint must not lead back to
    // this component. The lambda captures only the Box2D pointer for the same reason.
    j->GetUserData().pointer = 0;
    w.runUnlocked([j] { PhysicsWorld::Get().world().DestroyJoint(j); });
}

bool Joint2D::build()
{
    PhysicsWorld& w = PhysicsWorld::Get();
    // Box2D does not allow joints to be created during a step, so the build is put off.
    if (w.isLocked()) {
        markDirty();
        return false;
    }
    destroyJoint();
    if (!isActiveAndEnabled()) return false;
    auto fail = [&](const std::string& why) {
        const std::string typeName = ComponentRegistry::NameOf(*this);
        Log::Error((typeName.empty() ? std::string("Joint2D") : typeName) + " on \"" + gameObject().name + "\": " + why);
        return false;
    };
    Rigidbody2D* own = attachedRigidbody();
    if (!own) return fail("needs a Rigidbody2D on its object");
    Rigidbody2D* other = connected.get();
    if (other == own) return fail("is connected to its own body");
    // Falling through would tie the body to the world instead.
    if (!other && lostConnectedBody) return false;  // its connected body was destroyed
    b2Body* ownBody = own->ensureBody();
    // Box2D joints need two bodies; the ground body takes the place of the world.
    b2Body* otherBody = &w.groundBody();
    if (other) {
        // A body that is not in the scene yet (inactive) is waited for.
        if (!other->gameObject().activeInHierarchy()) {
            markDirty();
            return false;
        }
        otherBody = other->ensureBody();
    }
    if (!ownBody || !otherBody) {
        markDirty();
        return false;
    }

    BuildFrame frame;
    frame.world = &w.world();
    frame.own = ownBody;
    frame.other = otherBody;
    frame.ownPosition = own->transform().position();
    frame.ownRotation = own->transform().rotation();
    frame.worldAnchor = transform().TransformPoint(anchorValue);
    if (other) {
        frame.otherPosition = other->transform().position();
        frame.otherRotation = other->transform().rotation();
        // The computed anchor is stored, so connectedAnchor() returns the point really used and it
        // remains if automatic placing is turned off.
        if (autoConnectedAnchor) connectedAnchorValue = other->transform().InverseTransformPoint(frame.worldAnchor);
        frame.worldConnectedAnchor = other->transform().TransformPoint(connectedAnchorValue);
    } else {
        if (autoConnectedAnchor) connectedAnchorValue = frame.worldAnchor;
        frame.worldConnectedAnchor = connectedAnchorValue;
    }
    if (!PhysicsWorldAccess::withinReach(frame.worldAnchor) || !PhysicsWorldAccess::withinReach(frame.worldConnectedAnchor))
        return fail("an anchor lies too far out to simulate");
    // Both ends are checked, since either body can upset the solver. The negated comparison also
    // rejects a NaN leverage.
    for (auto [b, anchor, name] : {std::tuple{ownBody, frame.worldAnchor, &own->gameObject().name},
                                   std::tuple{otherBody, frame.worldConnectedAnchor, other ? &other->gameObject().name : nullptr}})
        if (!(leverage(*b, anchor) <= maxLeverage))
            return fail("the body of \"" + *name + "\" is too light to hold at an anchor so far from its centre");
    joint = create(frame);
    if (!joint) return false;
    // Lets the component be found again from the Box2D joint.
    joint->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(this);
    builtWithBody = other != nullptr;
    w.addBuiltJoint(this);
    return true;
}

Vec2 Joint2D::reactionForce() const
{
    // Box2D keeps impulses and multiplies them by the inverse step: 0.2 N·s over a 0.02 s step is
    // 10 N.
    return joint ? toVec2(joint->GetReactionForce(1.0f / Time::fixedDeltaTime())) : Vec2{};
}

float Joint2D::reactionTorque() const { return joint ? joint->GetReactionTorque(1.0f / Time::fixedDeltaTime()) : 0; }
