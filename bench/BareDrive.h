#pragma once
#include <box2d/box2d.h>

#include <vector>

#include "game/rope/RopeJoint.h"

// What the game does to its bodies before every step, written out for the bare worlds: the ropes
// set every inner hinge's motor from its bend, and each person is turned upright by a torque
// against its tilt. Both keep their bodies awake, so a bare world without them would fall asleep
// and do less work than the game's.
struct DrivenHinge {
    b2RevoluteJoint* joint;
    RopeDrive drive;
};

// A person's balance: a torque of −tilt (degrees) × strength × step.
struct BalancedBody {
    b2Body* body;
    float strength;
};

struct BareDrive {
    std::vector<DrivenHinge> hinges;
    std::vector<BalancedBody> balanced;
    float step = 1.0f / 60.0f;

    void Apply()
    {
        for (DrivenHinge& h : hinges) {
            float torque = 0, speed = 0;
            h.drive.Step(h.joint->GetJointAngle() * (180.0f / b2_pi), torque, speed);
            h.joint->SetMaxMotorTorque(torque);
            h.joint->SetMotorSpeed(speed * (b2_pi / 180.0f));
        }
        for (const BalancedBody& b : balanced) {
            const float tilt = -(b.body->GetAngle() * (180.0f / b2_pi));
            b.body->ApplyTorque(tilt * b.strength * step, true);
        }
    }
};
