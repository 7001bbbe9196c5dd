#pragma once
#include "game/targets/RopeTarget.h"

// A falling weight: kills a person it strikes hard enough while it has not landed, turns into
// ground once it lands, and stops being a rope target once it comes to rest.
class Obstacle : public RopeTarget {
public:
    void OnCollisionStay2D(const Collision2D& collision) override;
    void Grounded(bool value) override;

protected:
    void onContactBegin(const Collision2D& collision) override;
};
