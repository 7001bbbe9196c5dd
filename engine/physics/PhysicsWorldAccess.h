#pragma once
// Engine-internal: the physics components' sources and the benchmarks reach Box2D through here.
// Game code never includes it.
#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

class Collider2D;

namespace PhysicsWorldAccess {
// The live Box2D world (created on first use), e.g. to time a bare step against a frame.
inline b2World* world() { return &PhysicsWorld::Get().world(); }

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 toVec2(const b2Vec2& v) { return {v.x, v.y}; }

// The collider a fixture was made for (each fixture carries its collider as user data).
inline Collider2D* colliderOf(const b2Fixture* f)
{
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// Metres from the world's origin, or from a body, that the simulation takes: far beyond any level.
// Further out Box2D's float sums overflow or lose all precision, and it asserts on what comes out
// (nested scales get there quickly).
constexpr float reach = 1e5f;
// Finite and within reach.
inline bool withinReach(float v) { return std::fabs(v) <= reach; }
inline bool withinReach(Vec2 v) { return withinReach(v.x) && withinReach(v.y); }
inline bool withinReach(b2Vec2 v) { return withinReach(v.x) && withinReach(v.y); }
}  // namespace PhysicsWorldAccess
