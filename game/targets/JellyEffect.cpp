#include "game/targets/JellyEffect.h"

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
    currentForce = springConstant * (currentScale.x - originScale.x) + velocity * damping;
    acceleration = -currentForce;
    currentScale.x += velocity * dt;
    velocity += acceleration * dt;
    if (currentScale.x != 0) currentScale.y = s / currentScale.x;
    transform().setLocalScale(currentScale);
}
