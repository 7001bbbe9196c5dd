/*
 * Maps the stored distance settings onto a Box2D distance joint. The setters only record a value
 * and mark the joint dirty; create reads all settings together when Joint2D builds, so several
 * changes in a row end up in one rebuild.
 */
#include "engine/physics/DistanceJoint2D.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/physics/PhysicsWorldAccess.h"

using PhysicsWorldAccess::toB2;

void DistanceJoint2D::Serialize(Fields& f)
{
    Joint2D::Serialize(f);
    f("distance", distanceValue);
    f("autoConfigureDistance", autoDistance);
    f("maxDistanceOnly", maxOnly);
}

void DistanceJoint2D::setDistance(float metres)
{
    distanceValue = metres;
    markDirty();
}

void DistanceJoint2D::setAutoConfigureDistance(bool value)
{
    autoDistance = value;
    markDirty();
}

void DistanceJoint2D::setMaxDistanceOnly(bool value)
{
    maxOnly = value;
    markDirty();
}

float DistanceJoint2D::currentDistance() const
{
    // Measured from the live joint, so under maxDistanceOnly it can be shorter than distance(); 0
    // while nothing is built.
    return joint ? static_cast<b2DistanceJoint*>(joint)->GetCurrentLength() : 0;
}

b2Joint* DistanceJoint2D::create(const BuildFrame& frame)
{
    // The measured length replaces the stored one, so it stays in force if automatic mode is
    // switched off later.
    if (autoDistance) distanceValue = Vec2::Distance(frame.worldAnchor, frame.worldConnectedAnchor);
    // Zero or negative distances are raised to Box2D's slop.
    const float length = std::max(distanceValue, b2_linearSlop);
    b2DistanceJointDef def;
    def.bodyA = frame.own;
    def.bodyB = frame.other;
    def.localAnchorA = toB2(BuildFrame::local(frame.worldAnchor, frame.ownPosition, frame.ownRotation));
    def.localAnchorB = toB2(BuildFrame::local(frame.worldConnectedAnchor, frame.otherPosition, frame.otherRotation));
    def.length = length;
    // Without stiffness Box2D holds the length rigidly between the limits: [0, L] is a slack rope.
    def.minLength = maxOnly ? 0 : length;
    def.maxLength = length;
    def.stiffness = 0;
    def.damping = 0;
    def.collideConnected = enableCollision();
    return frame.world->CreateJoint(&def);
}
