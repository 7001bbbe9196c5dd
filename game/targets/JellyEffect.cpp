#include "game/targets/JellyEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/routine/Time.h"

void JellyEffect::Serialize(Fields& f)
{
    f("springConstant", springConstant);
    f("damping", damping);
    f("initDirX", initDirX);
}

void JellyEffect::Awake()
{
    originScale = transform().localScale();
    if (initDirX != 1 && initDirX != -1) initDirX = initDirX < 0 ? -1 : 1;
}

void JellyEffect::Start()
{
    currentScale = originScale;
    s = originScale.x * originScale.y;
}

void JellyEffect::Update() { Step(Time::deltaTime()); }

void JellyEffect::Step(float dt)
{
    // The spring is stepped forward in time, which runs away once a step is longer than
    // damping / springConstant (1/20 s for a person): a slow frame is taken in steps of at most
    // 1/60 s, so a slow browser or phone wobbles as a fast one does.
    const float maxStep = 1.0f / 60.0f;
    // One step for any frame up to 1/60 s (the count below gives 1 there too), without its ceil.
    const int steps = dt <= maxStep ? 1 : std::clamp(static_cast<int>(std::ceil(dt / maxStep - 1e-3f)), 1, 60);
    const float h = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        currentForce = springConstant * (currentScale.x - originScale.x) + velocity * damping;
        acceleration = -currentForce;
        currentScale.x += velocity * h;
        velocity += acceleration * h;
    }
    if (currentScale.x != 0) currentScale.y = s / currentScale.x;
    transform().setLocalScale(currentScale);
}
