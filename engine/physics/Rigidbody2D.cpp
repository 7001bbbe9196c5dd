/*
 * Ties one component to one Box2D body: builds the body from the component's fields, passes later
 * changes on to it and takes it down again. The body pointer is null until ensureBody succeeds, so
 * setters of lasting properties store their value first and forward it only if there is a body.
 * Box2D refuses structural changes during a step, so those are queued with runUnlocked or left to
 * the next transform sync. Angles are degrees in the public methods and radians in Box2D.
 */
#include "engine/physics/Rigidbody2D.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/PhysicsWorldAccess.h"
#include "engine/platform/Log.h"

using PhysicsWorldAccess::toB2;
using PhysicsWorldAccess::toVec2;
using PhysicsWorldAccess::withinReach;

namespace {
// The least mass a body may be given: no body of the game weighs less. Box2D divides by the mass
// and by the turning inertia; far below these the quotients overflow, and the body's pose, then
// the poses of whatever it touches, turn to NaN.
constexpr float minMass = 1e-6f;
// Compared with the inertia about the centre of mass, not about the body's origin.
constexpr float minInertia = 1e-30f;

std::string tooLight(const std::string& kilograms)
{
    return kilograms + " kg is too light to simulate (0 takes the colliders' mass)";
}

b2BodyType toB2Type(RigidbodyType2D t)
{
    switch (t) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
    }
}
}  // namespace

// With dying set first, an ensureBody call made during the teardown returns null instead of
// building a new body.
Rigidbody2D::~Rigidbody2D()
{
    dying = true;
    destroyBody();
}

void Rigidbody2D::Serialize(Fields& f)
{
    if (f.has("bodyType")) {
        const auto& j = f.json().at("bodyType");
        if (j.is_string()) {
            const std::string name = j.get<std::string>();
            if (name == "Dynamic") type = RigidbodyType2D::Dynamic;
            else if (name == "Kinematic") type = RigidbodyType2D::Kinematic;
            else if (name == "Static") type = RigidbodyType2D::Static;
            else f.fail("bodyType", "expected \"Dynamic\", \"Kinematic\" or \"Static\"");
        } else {
            int i = 0;
            f("bodyType", i);
            if (i < 0 || i > 2) f.fail("bodyType", "expected 0 (Dynamic), 1 (Kinematic) or 2 (Static)");
            // The cast relies on the enumerators having the values 0, 1 and 2 in the order the
            // message gives.
            type = static_cast<RigidbodyType2D>(i);
        }
    }
    f("simulated", simulatedFlag);
    f("mass", massOverride);
    if (f.has("mass") && massOverride > 0 && massOverride < minMass) f.fail("mass", tooLight(f.json().at("mass").dump()));
    f("linearDrag", linearDragValue);
    f("angularDrag", angularDragValue);
    f("gravityScale", gravityScaleValue);
    f("freezeRotation", freezeRotationFlag);
    // The key's presence selects the custom centre, so a given (0,0) is a real choice and differs
    // from leaving the field out.
    if (f.has("centerOfMass")) {
        f("centerOfMass", customCenterValue);
        customCenter = true;
    }
}

void Rigidbody2D::OnEnable()
{
    PhysicsWorld::Get().EnsureRunning();
    // Read before ensureBody fills the pointer: only a new body has colliders to collect.
    const bool fresh = body == nullptr;
    ensureBody();
    applyEnabled();
    if (fresh) rehomeColliders();
}

// The body is kept and only switched off, so its fixtures are still there when it is enabled
// again.
void Rigidbody2D::OnDisable() { applyEnabled(); }

void Rigidbody2D::OnDestroy()
{
    dying = true;
    destroyBody();
}

// Returns the existing body or builds one. The result is null while the component is dying, during
// a step, or when the object lies out of reach, so callers must check it.
b2Body* Rigidbody2D::ensureBody()
{
    if (body) return body;
    if (dying) return nullptr;
    PhysicsWorld& w = PhysicsWorld::Get();
    w.EnsureRunning();
    if (w.isLocked()) return nullptr;  // built at the next chance by whoever asked
    Transform& t = transform();
    if (!placeable(t.position())) return nullptr;
    b2BodyDef def;
    def.type = toB2Type(type);
    def.position = toB2(t.position());
    def.angle = t.rotation() * Mathf::Deg2Rad;
    // Velocities set before there was a body take effect here.
    def.linearVelocity = toB2(pendingVelocity);
    def.angularVelocity = pendingAngularVelocity * Mathf::Deg2Rad;
    // Only Box2D's copy is clamped; the field keeps a negative value as given.
    def.linearDamping = std::max(0.0f, linearDragValue);
    def.angularDamping = std::max(0.0f, angularDragValue);
    def.gravityScale = gravityScaleValue;
    def.fixedRotation = freezeRotationFlag;
    def.enabled = simulatedFlag && isActiveAndEnabled();
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
    body = w.world().CreateBody(&def);
    // Stamped at the pose the body was built with, so the next sync sees no movement.
    stamp = w.stampOf(t);
    w.addBody(this);
    refreshMass();
    // Joints on this object were waiting for a body.
    for (Joint2D* j : gameObject().GetComponents<Joint2D>())
        if (j->isActiveAndEnabled() && !j->joint) j->markDirty();
    return body;
}

void Rigidbody2D::destroyBody()
{
    PhysicsWorld& w = PhysicsWorld::Get();
    // Colliders let go first; the survivors move to the next body up, or become static.
    std::vector<Ref<Collider2D>> survivors;
    // Iterating over a copy keeps the loop valid even if a collider takes itself off the list.
    const auto attached = colliders;
    for (Collider2D* c : attached) {
        const bool survives = c->isLive();
        c->destroyFixtures();
        if (survives) survivors.emplace_back(c);
    }
    colliders.clear();
    if (body) {
        w.removeBody(this);
        b2Body* b = body;
        // Cleared before Box2D destroys the body, so code called back from there no longer finds
        // it through this component.
        body = nullptr;
        w.destroyBody(b);
    }
    // Rebuilding waits until the body is gone, so no survivor can attach to it again.
    for (auto& c : survivors)
        if (c) c->rebuild();
}

// Collects live colliders at or below this object that sat elsewhere until now. Those that
// findBody gives to another body stay where they are.
void Rigidbody2D::rehomeColliders()
{
    for (Collider2D* c : gameObject().GetComponentsInChildren<Collider2D>())
        if (c->body != this && c->isLive() && c->findBody() == this) c->rebuild();
}

void Rigidbody2D::applyEnabled()
{
    if (!body) return;
    const bool on = simulatedFlag && isActiveAndEnabled() && !dying;
    if (body->IsEnabled() == on) return;
    Ref<Rigidbody2D> self(this);
    // The state is worked out again when the call runs, not captured. If a step is running and the
    // component goes off and on again, the second call returns early because the body is still
    // enabled, and the queued one then finds "on" and changes nothing.
    PhysicsWorld::Get().runUnlocked([self] {
        if (self && self->body) self->body->SetEnabled(self->simulatedFlag && self->isActiveAndEnabled() && !self->dying);
    });
}

// Applies the mass and centre overrides on top of what the fixtures give. Only dynamic bodies have
// a mass in Box2D; the others return at once.
void Rigidbody2D::refreshMass()
{
    if (!body || dying || body->GetType() != b2_dynamicBody) return;
    if (PhysicsWorld::Get().isLocked()) {
        Ref<Rigidbody2D> self(this);
        PhysicsWorld::Get().runUnlocked([self] {
            if (self) self->refreshMass();
        });
        return;
    }
    // Box2D recomputes mass from density whenever a fixture changes, so the override is reapplied
    // after every change of the outline.
    body->ResetMassData();
    b2MassData md;
    body->GetMassData(&md);
    // Box2D reports inertia about the body's origin, so the centre's share is taken off before
    // scaling. With mass 2, centre (1,0) and I 5, the central part is 3; an override of 4 makes it
    // 6, and adding 4 * 1 back gives 10.
    float centralInertia = md.I - md.mass * b2Dot(md.center, md.center);
    if (massOverride > 0) {
        if (md.mass > 0) centralInertia *= massOverride / md.mass;
        md.mass = massOverride;
    }
    if (customCenter) md.center = toB2(customCenterValue);
    // Zero tells Box2D that the body does not turn. The check below is negated so that a NaN
    // difference also ends at zero.
    md.I = centralInertia > 0 ? centralInertia + md.mass * b2Dot(md.center, md.center) : 0;
    // Box2D takes the centre's share off again, as here, and divides by what is left: rounding, or
    // a light mass on a large outline, may leave too little, and such a body does not turn.
    if (md.I > 0 && !(md.I - md.mass * b2Dot(md.center, md.center) >= minInertia)) md.I = 0;
    body->SetMassData(&md);
}

// False if either coordinate is beyond 1e5 or is NaN, which fails the comparison.
bool Rigidbody2D::placeable(Vec2 world)
{
    if (withinReach(world)) return true;
    // Once: joints ask again every step.
    if (!reportedOutOfReach) Log::Error("Rigidbody2D on \"" + gameObject().name + "\": lies too far from the world's origin to simulate");
    reportedOutOfReach = true;
    return false;
}

// Moves the body at once and leaves the stamp to the caller. It must not run during a step. Joints
// learn by how much the body turned and whether it is their body A, for example 1.5 when going
// from 0.5 to 2 radians.
void Rigidbody2D::teleport(Vec2 position, float radians)
{
    if (!body || !placeable(position)) return;
    const float turned = radians - body->GetAngle();
    body->SetTransform(toB2(position), radians);
    if (turned != 0) {
        for (b2JointEdge* je = body->GetJointList(); je; je = je->next) {
            auto* j = reinterpret_cast<Joint2D*>(je->joint->GetUserData().pointer);
            // Skips a Box2D joint that its component no longer holds as its own.
            if (j && j->joint == je->joint) j->bodyTeleported(je->joint->GetBodyA() == body, turned);
        }
    }
    if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
}

void Rigidbody2D::setBodyType(RigidbodyType2D t)
{
    if (type == t) return;
    type = t;
    if (!body) return;
    Ref<Rigidbody2D> self(this);
    PhysicsWorld::Get().runUnlocked([self] {
        if (!self || !self->body) return;
        // Uses the type held when the call runs, so the last of several changes wins. SetType
        // recomputes the mass, hence the refresh after it.
        self->body->SetType(toB2Type(self->type));
        self->refreshMass();
    });
}

void Rigidbody2D::setSimulated(bool value)
{
    simulatedFlag = value;
    applyEnabled();
}

float Rigidbody2D::mass() const
{
    if (massOverride > 0) return massOverride;
    return body ? body->GetMass() : 0;
}

// A positive mass below minMass is logged and treated as 0. Zero, negative and NaN values all mean
// the colliders' mass.
void Rigidbody2D::setMass(float kilograms)
{
    if (kilograms > 0 && kilograms < minMass) {
        Log::Error("Rigidbody2D on \"" + gameObject().name + "\": a mass of " + tooLight(Fields::shortNumber(kilograms)));
        kilograms = 0;
    }
    massOverride = kilograms > 0 ? kilograms : 0;
    refreshMass();
}

// About the centre of mass; Box2D's own figure is about the body's origin.
float Rigidbody2D::inertia() const
{
    if (!body) return 0;
    const b2Vec2 c = body->GetLocalCenter();
    return body->GetInertia() - body->GetMass() * b2Dot(c, c);
}

void Rigidbody2D::setLinearDrag(float drag)
{
    linearDragValue = drag;
    if (body) body->SetLinearDamping(std::max(0.0f, drag));
}

void Rigidbody2D::setAngularDrag(float drag)
{
    angularDragValue = drag;
    if (body) body->SetAngularDamping(std::max(0.0f, drag));
}

void Rigidbody2D::setGravityScale(float scale)
{
    gravityScaleValue = scale;
    if (body) {
        body->SetGravityScale(scale);
        // A sleeping body would not react to the new gravity.
        body->SetAwake(true);
    }
}

void Rigidbody2D::setFreezeRotation(bool freeze)
{
    freezeRotationFlag = freeze;
    if (!body) return;
    body->SetFixedRotation(freeze);
    // SetFixedRotation resets the mass data, which drops the overrides.
    refreshMass();
}

Vec2 Rigidbody2D::centerOfMass() const
{
    if (body && body->GetType() == b2_dynamicBody) return toVec2(body->GetLocalCenter());
    return customCenter ? customCenterValue : Vec2{};
}

void Rigidbody2D::setCenterOfMass(Vec2 local)
{
    customCenter = true;
    customCenterValue = local;
    refreshMass();
}

void Rigidbody2D::ResetCenterOfMass()
{
    customCenter = false;
    refreshMass();
}

Vec2 Rigidbody2D::worldCenterOfMass() const
{
    if (body) return toVec2(body->GetWorldPoint(toB2(centerOfMass())));
    return transform().TransformPoint(centerOfMass());
}

Vec2 Rigidbody2D::position() const { return body ? toVec2(body->GetPosition()) : transform().position(); }

void Rigidbody2D::setPosition(Vec2 world)
{
    transform().setPosition(world);
    if (!body) return;
    if (PhysicsWorld::Get().isLocked()) return;  // the moved transform is picked up before the next step
    teleport(world, body->GetAngle());
    // Renewed so the next sync does not push this move again. The early return above leaves the
    // old stamp, and that difference is what gets the move picked up later.
    stamp = PhysicsWorld::Get().stampOf(transform());
}

// Box2D does not wrap angles, so a body that has turned twice can read 720.
float Rigidbody2D::rotation() const { return body ? body->GetAngle() * Mathf::Rad2Deg : transform().rotation(); }

void Rigidbody2D::setRotation(float degrees)
{
    transform().setRotation(degrees);
    if (!body) return;
    if (PhysicsWorld::Get().isLocked()) return;
    teleport(toVec2(body->GetPosition()), degrees * Mathf::Deg2Rad);
    stamp = PhysicsWorld::Get().stampOf(transform());
}

Vec2 Rigidbody2D::velocity() const { return body ? toVec2(body->GetLinearVelocity()) : pendingVelocity; }

// pendingVelocity keeps the last value set, not the simulated speed; it serves reads without a
// body and the next body built.
void Rigidbody2D::setVelocity(Vec2 v)
{
    pendingVelocity = v;
    if (body) body->SetLinearVelocity(toB2(v));
}

float Rigidbody2D::angularVelocity() const
{
    return body ? body->GetAngularVelocity() * Mathf::Rad2Deg : pendingAngularVelocity;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond)
{
    pendingAngularVelocity = degreesPerSecond;
    if (body) body->SetAngularVelocity(degreesPerSecond * Mathf::Deg2Rad);
}

// Without a body the push is lost, not stored. An impulse changes the velocity at once, while a
// force acts over the next step: 10 on 2 kg adds 5 as an impulse, but 0.1 as a force over 0.02 s.
void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode)
{
    if (!body) return;
    if (mode == ForceMode2D::Impulse) body->ApplyLinearImpulseToCenter(toB2(force), true);
    else body->ApplyForceToCenter(toB2(force), true);
}

void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 worldPosition, ForceMode2D mode)
{
    if (!body) return;
    if (mode == ForceMode2D::Impulse) body->ApplyLinearImpulse(toB2(force), toB2(worldPosition), true);
    else body->ApplyForce(toB2(force), toB2(worldPosition), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode)
{
    if (!body) return;
    if (mode == ForceMode2D::Impulse) body->ApplyAngularImpulse(torque, true);
    else body->ApplyTorque(torque, true);
}

// Only records the target; the velocity that carries the body there is set up before the next
// step. A second call before then replaces the first.
void Rigidbody2D::MovePosition(Vec2 world)
{
    moving = true;
    moveTarget = world;
    PhysicsWorld::Get().noteMove();
}

void Rigidbody2D::MoveRotation(float degrees)
{
    movingRotation = true;
    moveTargetRadians = degrees * Mathf::Deg2Rad;
    PhysicsWorld::Get().noteMove();
}

// Includes the share from spinning, which the fallback without a body leaves out.
Vec2 Rigidbody2D::GetPointVelocity(Vec2 worldPoint) const
{
    return body ? toVec2(body->GetLinearVelocityFromWorldPoint(toB2(worldPoint))) : pendingVelocity;
}

bool Rigidbody2D::IsSleeping() const { return !body || !body->IsAwake(); }

void Rigidbody2D::WakeUp()
{
    if (body) body->SetAwake(true);
}

// Box2D also zeroes the velocities of a body put to sleep, so they do not return on waking.
void Rigidbody2D::Sleep()
{
    if (body) body->SetAwake(false);
}
