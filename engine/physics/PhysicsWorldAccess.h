#pragma once
// Engine-internal: the physics components' sources and the benchmarks reach Box2D through here.
// Game code never includes it.
#include <box2d/box2d.h>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace PhysicsWorldAccess {
// The live Box2D world (created on first use), e.g. to time a bare step against a frame.
inline b2World* world() { return &PhysicsWorld::Get().world(); }

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 toVec2(const b2Vec2& v) { return {v.x, v.y}; }
}  // namespace PhysicsWorldAccess
