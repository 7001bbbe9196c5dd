#pragma once
#include "engine/core/Component.h"

// Removes its object a while after each enabling; with `disable` it only deactivates it, which
// hands a pooled effect back to its pool.
class AutoDestroy : public Behaviour {
public:
    float duration = 1;
    bool disable = false;

    void Serialize(Fields& f) override;
    void OnEnable() override;

private:
    void destroy();
};
