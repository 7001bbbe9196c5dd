#pragma once
#include "game/targets/RopeTarget.h"

// A person of the good or the bad side.
class Human : public RopeTarget {
public:
    bool goodSide = true;
    void Serialize(Fields& f) override;
    bool isDed() const { return dead; }
    bool attacking() const { return isAttacking; }

protected:
    bool dead = false;
    bool isAttacking = false;
};
