#pragma once
#include "engine/physics/Joint2D.h"

// Keeps the anchors `distance` metres apart (a rigid rod), or with maxDistanceOnly at most that
// far, letting them come closer freely (a slack rope).
class DistanceJoint2D : public Joint2D {
public:
    DistanceJoint2D() { autoConnectedAnchor = false; }
    void Serialize(Fields& f) override;

    float distance() const { return distanceValue; }
    void setDistance(float metres);
    // When set, the distance is measured between the anchors each time the joint is built.
    bool autoConfigureDistance() const { return autoDistance; }
    void setAutoConfigureDistance(bool value);
    bool maxDistanceOnly() const { return maxOnly; }
    void setMaxDistanceOnly(bool value);
    // Current distance between the anchors in the simulation, metres.
    float currentDistance() const;

protected:
    b2Joint* create(const BuildFrame& frame) override;

private:
    float distanceValue = 1;
    bool autoDistance = true;
    bool maxOnly = false;
};
