#pragma once
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class Collider2D;
class Rigidbody2D;
class Transform;

// One hit of a cast. `transform` is the hit collider's own transform.
struct RaycastHit2D {
    Vec2 point;
    Vec2 normal;         // surface normal at the hit; against the cast when it starts inside
    float distance = 0;  // metres from the origin along the cast
    float fraction = 0;  // distance / the cast's length
    Ref<Collider2D> collider;
    Ref<Rigidbody2D> rigidbody;  // empty for a static collider
    Ref<Transform> transform;
};

// World queries and settings of the 2D physics. Masks are layer bit masks (bit n = layer n).
// Queries see bodies where the last step (or a Rigidbody2D setter) left them; transforms moved
// by code since then count after SyncTransforms() or the next step. A cast that starts inside
// a collider reports it at distance 0. Triggers are hit unless queriesHitTriggers is off.
class Physics2D {
public:
    static constexpr int AllLayers = -1;
    static constexpr int DefaultRaycastLayers = ~(1 << 2);  // all but "Ignore Raycast"
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // Sets up the world and its frame systems now instead of at the first physics component.
    static void Install();
    static void Init() { Install(); }

    [[nodiscard]] static std::optional<RaycastHit2D> Raycast(Vec2 origin, Vec2 direction, float distance = Infinity,
                                                             int layerMask = DefaultRaycastLayers);
    [[nodiscard]] static std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = Infinity,
                                                              int layerMask = DefaultRaycastLayers);
    [[nodiscard]] static std::optional<RaycastHit2D> Linecast(Vec2 start, Vec2 end, int layerMask = DefaultRaycastLayers);
    // Every collider the segment crosses, once each, nearest first.
    [[nodiscard]] static std::vector<RaycastHit2D> LinecastAll(Vec2 start, Vec2 end, int layerMask = DefaultRaycastLayers);
    // Sweeps a box of `size` turned by `angleDegrees` from `origin`; the first collider it touches.
    [[nodiscard]] static std::optional<RaycastHit2D> BoxCast(Vec2 origin, Vec2 size, float angleDegrees, Vec2 direction,
                                                             float distance = Infinity, int layerMask = DefaultRaycastLayers);
    // Colliders overlapping the disc (exact shapes, not bounding boxes); pointers are valid for the call.
    [[nodiscard]] static Collider2D* OverlapCircle(Vec2 point, float radius, int layerMask = DefaultRaycastLayers);
    [[nodiscard]] static std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius, int layerMask = DefaultRaycastLayers);
    [[nodiscard]] static Collider2D* OverlapPoint(Vec2 point, int layerMask = DefaultRaycastLayers);
    [[nodiscard]] static std::vector<Collider2D*> OverlapPointAll(Vec2 point, int layerMask = DefaultRaycastLayers);
    // A cheap first look for a query asked every frame. The colliders in the simulation on the
    // mask's layers: the list holds while colliderListChanges() stands (destroyed ones read as empty).
    [[nodiscard]] static std::vector<Ref<Collider2D>> CollidersOnLayers(int layerMask);
    static std::uint64_t colliderListChanges();
    // False when none of the colliders, where the last step left them, can reach the disc, so
    // OverlapCircle would report none of them; true does not mean one overlaps.
    [[nodiscard]] static bool AnyMayOverlapCircle(const std::vector<Ref<Collider2D>>& colliders, Vec2 point, float radius);

    // Stops (or restarts) contacts between two colliders; touching ones end at the next step.
    static void IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore = true);
    [[nodiscard]] static bool GetIgnoreCollision(const Collider2D& a, const Collider2D& b);
    // Edits the project's layer collision matrix and refilters existing contacts.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    [[nodiscard]] static bool GetIgnoreLayerCollision(int layerA, int layerB);

    static Vec2 gravity();
    static void setGravity(Vec2 metresPerSecondSquared);
    static bool queriesHitTriggers() { return hitTriggers; }
    static void setQueriesHitTriggers(bool value) { hitTriggers = value; }
    // Pushes transforms moved by code into their bodies now.
    static void SyncTransforms();

private:
    static inline bool hitTriggers = true;
};

// Adds the physics component types to the ComponentRegistry.
void RegisterPhysicsComponents();
