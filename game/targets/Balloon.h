#pragma once
#include "game/targets/RopeCatch.h"

// A catcher that, once it holds a person, floats up and lifts them; it pops when tapped or when
// it touches a trap (unless the trap is tagged "Limitter"), cutting its rope.
class Balloon : public RopeCatch {
public:
    bool explosed = false;

    void GetPocked(Collider2D& col) override;
    void OnMouseDown() override;
    void Pop();

protected:
    void startUp() override;
    void catchPeople() override;
};
