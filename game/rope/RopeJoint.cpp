/*
 * Turns a rope segment's bend into hinge motor settings and wires the hinge to its neighbours.
 * UseMotor switches the motor on and keeps a copy of its settings; each later Drive passes the
 * hinge angle through RopeDrive::Step and writes that copy back. Without a hinge the wiring
 * methods do nothing.
 */
#include "game/rope/RopeJoint.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/rope/Rope.h"
#include "game/targets/RopeTarget.h"

// Squares are compared so the sign of the bend does not matter. At 20 degrees mangle is 0.6,
// torque 0.36 and speed -36; torque reaches its cap of 1 at about 33 degrees. Once flipped, 200
// degrees gives mangle -4.8, torque 1 and speed +100.
void RopeDrive::Step(float a, float& maxTorque, float& speed)
{
    const float squared = a * a;
    const float half = 180.0f * 180.0f;
    auto stretch = [&] { mangle = a * 0.03f; };
    auto negativeStretch = [&] { mangle = (360.0f - std::fabs(a)) * (a >= 0 ? 1.0f : -1.0f) * -0.03f; };
    if (!flip) {
        if (squared < half) {
            stretch();
            canflip = true;
        } else if (canflip) {
            // canflip stays down until a step lands past the half turn, so flip cannot toggle on
            // two steps running.
            flip = true;
            canflip = false;  // mangle keeps its value this step
        } else {
            stretch();
        }
    } else {
        if (squared > half) {
            negativeStretch();
            canflip = true;
        } else if (canflip) {
            flip = false;
            canflip = false;
        } else {
            negativeStretch();
        }
    }
    maxTorque = std::min(mangle * mangle, 1.0f);
    speed = maxTorque * (mangle >= 0 ? -100.0f : 100.0f);
}

void RopeJoint::Serialize(Fields& f) { f("_joint", _joint); }

void RopeJoint::Awake()
{
    collider = GetComponent<Collider2D>();
    if (!_joint) _joint = GetComponent<HingeJoint2D>();
}

Rope* RopeJoint::rope() const { return owner.get(); }
void RopeJoint::SetRope(Rope* r) { owner = r; }

Rigidbody2D* RopeJoint::body() const
{
    // Read every frame by the rope's drawing: looked up once.
    if (!rigidbody) rigidbody = GetComponent<Rigidbody2D>();
    return rigidbody.get();
}

void RopeJoint::UseMotor()
{
    if (!_joint) return;
    _joint->setUseMotor(true);
    // Drive overwrites only torque and speed in this copy, so other motor settings survive.
    jointMotor = _joint->motor();
    driveState.canflip = true;
}

void RopeJoint::SetLimit(float limit)
{
    if (_joint) _joint->setLimits({-limit, limit});
}

void RopeJoint::FixedUpdate()
{
    // A segment of a rope is driven by its rope; one on its own drives itself.
    if (rope()) {
        Behaviour::FixedUpdate();
        return;
    }
    Drive();
}

void RopeJoint::Connect(RopeJoint& other, int /*jointId*/)
{
    if (_joint && other._joint) _joint->setConnectedBody(other._joint->attachedRigidbody());
}

void RopeJoint::ConnectTo(RopeTarget& target)
{
    if (_joint) _joint->setConnectedBody(target.rb());
}

void RopeJoint::Cut()
{
    if (Rope* r = owner.get()) r->Cut(this);
}
