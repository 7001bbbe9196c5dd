#pragma once
#include "engine/core/Component.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Rigidbody2D.h"

class Collider2D;
class Rigidbody2D;
class Rope;
class RopeTarget;

// The bending drive of an inner rope segment: the further its hinge is bent from straight, the
// harder the motor turns it back; past a half turn it is driven on to the full turn instead.
struct RopeDrive {
    bool flip = false;
    bool canflip = true;
    float mangle = 0;
    // One physics step at hinge angle `angleDegrees`; gives the motor's torque and speed (degrees/s).
    void Step(float angleDegrees, float& maxTorque, float& speedDegreesPerSecond);
};

// One segment of a rope: a body, a collider on the rope layer and a hinge to the body above.
class RopeJoint : public Behaviour {
public:
    Ref<HingeJoint2D> _joint;

    void Serialize(Fields& f) override;
    void Awake() override;
    void FixedUpdate() override;
    // One step of the bending drive: the motor follows the hinge's bend. Its rope runs it for
    // every segment in one pass each step, so it is written here to be inlined there.
    void Drive() { Drive(_joint.get()); }
    // The same with the hinge already looked up.
    void Drive(HingeJoint2D* hinge)
    {
        if (!hinge || !hinge->useMotor()) return;
        lastAngle = hinge->jointAngle();
        driveState.Step(lastAngle, jointMotor.maxMotorTorque, jointMotor.motorSpeed);
        hinge->setMotor(jointMotor);
    }

    HingeJoint2D* joint() const { return _joint.get(); }
    Collider2D* col() const { return collider.get(); }
    Rigidbody2D* body() const;
    Rope* rope() const;
    float jointAngle() const { return lastAngle; }
    const RopeDrive& drive() const { return driveState; }

    void UseMotor();
    void SetRope(Rope* r);
    void SetLimit(float limit);
    // The hinge's connected body becomes the body of `other`'s hinge.
    void Connect(RopeJoint& other, int jointId);
    void ConnectTo(RopeTarget& target);
    void Cut();

private:
    Ref<Collider2D> collider;
    mutable Ref<Rigidbody2D> rigidbody;
    Ref<Rope> owner;
    RopeDrive driveState;
    JointMotor2D jointMotor;
    float lastAngle = 0;
};
