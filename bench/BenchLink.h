#pragma once
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/SpriteRenderer.h"

// A component that only holds a reference to a sprite renderer, so a generated template
// exercises local references the way real templates do.
class BenchLink : public Behaviour {
public:
    Ref<SpriteRenderer> target;
    float weight = 0;
    void Serialize(Fields& f) override
    {
        f("target", target);
        f("weight", weight);
    }
};
