#pragma once
#include "engine/render/ParticleSystem.h"
#include "game/core/Pool.h"

// A pool of particle effects (ground hits, cuts, balloon bursts).
class EffectPool : public Pool<ParticleSystem> {};
