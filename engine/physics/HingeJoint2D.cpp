/*
 * Turns the motor and limit settings into a Box2D revolute joint, converting degrees to radians on
 * the way in and back on the way out. Motor and limit setters change a live joint in place; create
 * applies the stored values whenever the joint is built anew.
 */
#include "engine/physics/HingeJoint2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/physics/PhysicsWorldAccess.h"

using PhysicsWorldAccess::toB2;

namespace {
b2RevoluteJoint* revolute(b2Joint* j) { return static_cast<b2RevoluteJoint*>(j); }
}  // namespace

void JointMotor2D::Serialize(Fields& f)
{
    f("motorSpeed", motorSpeed);
    f("maxMotorTorque", maxMotorTorque);
}

void JointAngleLimits2D::Serialize(Fields& f)
{
    f("min", min);
    f("max", max);
}

void HingeJoint2D::Serialize(Fields& f)
{
    Joint2D::Serialize(f);
    f("useMotor", motorEnabled);
    f.object("motor", motorValue);
    f("useLimits", limitsEnabled);
    f.object("limits", limitsValue);
    f("breakTorque", breakTorqueValue);
}

b2Joint* HingeJoint2D::create(const BuildFrame& frame)
{
    b2RevoluteJointDef def;
    def.bodyA = frame.own;
    def.bodyB = frame.other;
    def.localAnchorA = toB2(BuildFrame::local(frame.worldAnchor, frame.ownPosition, frame.ownRotation));
    def.localAnchorB = toB2(BuildFrame::local(frame.worldConnectedAnchor, frame.otherPosition, frame.otherRotation));
    // Makes the joint angle start at 0: with this body at 30° and the other at 90°, the reference
    // is 60°.
    def.referenceAngle = (frame.otherRotation - frame.ownRotation) * Mathf::Deg2Rad;
    def.collideConnected = enableCollision();
    def.enableMotor = motorEnabled;
    def.motorSpeed = motorValue.motorSpeed * Mathf::Deg2Rad;
    def.maxMotorTorque = motorValue.maxMotorTorque;
    def.enableLimit = limitsEnabled;
    // Box2D requires lower <= upper, so a pair of 90 and -90 is used as -90 to 90.
    def.lowerAngle = std::min(limitsValue.min, limitsValue.max) * Mathf::Deg2Rad;
    def.upperAngle = std::max(limitsValue.min, limitsValue.max) * Mathf::Deg2Rad;
    // A new joint starts counting from 0, so turns gathered by the previous one must not carry
    // over.
    angleOffset = 0;
    return frame.world->CreateJoint(&def);
}

void HingeJoint2D::bodyTeleported(bool ownBody, float radians)
{
    // Box2D's angle jumps with a teleport; whole turns are not a real change of the hinge.
    const float twoPi = 2 * Mathf::PI;
    // Only whole turns are cancelled: a 350° teleport rounds to one turn, so the hinge angle
    // changes by 10°, while a 30° one rounds to none and counts in full. Box2D's angle is other
    // minus own, hence the opposite signs for the two bodies.
    const float turns = std::round(radians / twoPi) * twoPi;
    angleOffset += ownBody ? turns : -turns;
}

void HingeJoint2D::setUseMotor(bool value)
{
    motorEnabled = value;
    // No rebuild here: that would reset the joint angle to 0.
    if (joint) revolute(joint)->EnableMotor(value);
}

void HingeJoint2D::setUseLimits(bool value)
{
    limitsEnabled = value;
    if (joint) revolute(joint)->EnableLimit(value);
}

void HingeJoint2D::setLimits(JointAngleLimits2D l)
{
    limitsValue = l;
    if (joint)
        revolute(joint)->SetLimits(std::min(l.min, l.max) * Mathf::Deg2Rad, std::max(l.min, l.max) * Mathf::Deg2Rad);
}

float HingeJoint2D::jointSpeed() const { return joint ? revolute(joint)->GetJointSpeed() * Mathf::Rad2Deg : 0; }

float HingeJoint2D::referenceAngle() const
{
    return joint ? revolute(joint)->GetReferenceAngle() * Mathf::Rad2Deg : 0;
}

float HingeJoint2D::GetMotorTorque(float timeStep) const
{
    return joint && timeStep > 0 ? revolute(joint)->GetMotorTorque(1.0f / timeStep) : 0;
}
