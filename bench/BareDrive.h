#pragma once
#include <box2d/box2d.h>

#include <vector>

#include "game/rope/RopeJoint.h"

// The ropes' bending drive run straight on Box2D hinges, for the bare worlds: the game sets every
// inner segment's motor from its bend before each step, which keeps the ropes awake, so a bare
// world without it would fall asleep and do less work than the game's.
struct DrivenHinge {
    b2RevoluteJoint* joint;
    RopeDrive drive;
};

inline void driveHinges(std::vector<DrivenHinge>& hinges)
{
    for (DrivenHinge& h : hinges) {
        float torque = 0, speed = 0;
        h.drive.Step(h.joint->GetJointAngle() * (180.0f / b2_pi), torque, speed);
        h.joint->SetMaxMotorTorque(torque);
        h.joint->SetMotorSpeed(speed * (b2_pi / 180.0f));
    }
}
