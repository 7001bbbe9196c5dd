#pragma once
#include <box2d/b2_body.h>
#include <box2d/b2_revolute_joint.h>

#include <limits>

#include "engine/physics/Joint2D.h"

// Drive of a hinge: it turns at `motorSpeed` (degrees per second, in joint-angle terms) using at
// most `maxMotorTorque` newton-metres.
struct JointMotor2D {
    float motorSpeed = 0;
    float maxMotorTorque = 10000;
    void Serialize(Fields& f);
};

// Allowed joint angles, degrees. A reversed pair is used as if swapped.
struct JointAngleLimits2D {
    float min = 0;
    float max = 359;
    void Serialize(Fields& f);
};

// A pin: the two bodies share the anchor point and turn freely about it (Box2D revolute joint).
// Joint angle convention: jointAngle = connected body's rotation − this body's rotation, minus
// that difference at build time, in degrees, counter-clockwise positive. It is 0 when built, keeps
// counting past ±180° and whole turns, and a positive motor speed makes it grow. Connected to the
// world, it is minus this body's turn since the build.
class HingeJoint2D : public Joint2D {
public:
    void Serialize(Fields& f) override;

    bool useMotor() const { return motorEnabled; }
    void setUseMotor(bool value);
    JointMotor2D motor() const { return motorValue; }
    // A motor set to the values it holds is left alone: Box2D would change nothing for it, and the
    // ropes set every inner hinge's motor each step.
    void setMotor(JointMotor2D m)
    {
        if (m.motorSpeed != motorValue.motorSpeed || m.maxMotorTorque != motorValue.maxMotorTorque) applyMotor(m);
    }
    bool useLimits() const { return limitsEnabled; }
    void setUseLimits(bool value);
    JointAngleLimits2D limits() const { return limitsValue; }
    void setLimits(JointAngleLimits2D l);
    // N·m; above it the hinge breaks like over breakForce.
    float breakTorque() const { return breakTorqueValue; }
    void setBreakTorque(float newtonMetres) { setBreakTorqueLimit(newtonMetres); }

    // Degrees, continuous. Read inline (Box2D's own angle, the same sums): the ropes ask it of
    // every segment each step.
    float jointAngle() const
    {
        if (!joint) return 0;
        const float radians = joint->GetBodyB()->GetAngle() - joint->GetBodyA()->GetAngle() -
                              static_cast<const b2RevoluteJoint*>(joint)->GetReferenceAngle();
        return (radians + angleOffset) * Mathf::Rad2Deg;
    }
    float jointSpeed() const;     // degrees per second
    float referenceAngle() const;  // degrees, the rotation difference at build time
    float GetMotorTorque(float timeStep) const;  // N·m the motor applied in the last step

protected:
    b2Joint* create(const BuildFrame& frame) override;
    void bodyTeleported(bool ownBody, float radians) override;

private:
    bool motorEnabled = false;
    void applyMotor(JointMotor2D m)
    {
        motorValue = m;
        if (!joint) return;
        auto* r = static_cast<b2RevoluteJoint*>(joint);
        r->SetMotorSpeed(m.motorSpeed * Mathf::Deg2Rad);
        r->SetMaxMotorTorque(m.maxMotorTorque);
    }
    JointMotor2D motorValue;
    bool limitsEnabled = false;
    JointAngleLimits2D limitsValue;
    float angleOffset = 0;  // radians added to Box2D's angle across teleports
};
