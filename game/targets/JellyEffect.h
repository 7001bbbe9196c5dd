#pragma once
#include "engine/core/Component.h"

// A damped spring on the object's horizontal scale; the vertical scale follows so the area stays
// that of the rest scale. Landings and the progress bar push it.
class JellyEffect : public Behaviour {
public:
    float springConstant = 200;
    float damping = 10;
    int initDirX = 1;
    Vec2 originScale{1, 1};
    Vec2 currentScale{1, 1};
    float velocity = 0;
    float s = 1;
    float currentForce = 0;
    float acceleration = 0;

    void Serialize(Fields& f) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void AddForce(float force) { velocity += static_cast<float>(initDirX) * force; }
    // One frame of the spring, `dt` seconds long.
    void Step(float dt);
};
