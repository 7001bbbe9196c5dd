#pragma once
#include "engine/render/SkeletonAnimation.h"
#include "game/core/Pool.h"

// A pool of skeletal animations (the hit flash of a person killed).
class AnimPool : public Pool<SkeletonAnimation> {};
