#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

class b2Body;
class b2Fixture;
class Fields;
class Rigidbody2D;

// Surface response of a collider. Pairs mix friction as sqrt(a·b) and bounciness as max(a, b).
struct PhysicsMaterial2D {
    float friction = 0.4f;
    float bounciness = 0;
    void Serialize(Fields& f);
};

// One primitive of a collider's outline in its object's local axes, offset and scale applied.
struct ColliderShape {
    enum class Kind { Circle, Polygon, Edge };
    Kind kind = Kind::Circle;
    Vec2 center;
    float radius = 0;
    std::vector<Vec2> points;  // a convex polygon, or the two ends of an edge
    float densityScale = 1;    // shapes that overlap inside one collider share their mass
};

// The shape of an object for the physics world (one or more Box2D fixtures). It belongs to the
// nearest Rigidbody2D on its object or a parent; without one it is a static body of its own.
// A trigger senses overlaps (OnTriggerEnter2D/Exit2D) instead of colliding. Disabling it removes
// it from the simulation. Transform scale applies to the outline when it is built; a change of
// the object's scale rebuilds it at the next step. A collider on a child of its body's object
// keeps the place it had on the body when built (call a setter to move it).
class Collider2D : public Behaviour {
public:
    Collider2D();
    ~Collider2D() override;
    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    bool isTrigger() const { return trigger; }
    void setIsTrigger(bool value);
    Vec2 offset() const { return offsetValue; }
    void setOffset(Vec2 local);
    // kg/m², used for the body's mass unless the body has its mass set.
    float density() const { return densityValue; }
    void setDensity(float value);
    const PhysicsMaterial2D& material() const { return materialValue; }
    void setMaterial(PhysicsMaterial2D m);
    float friction() const { return materialValue.friction; }
    float bounciness() const { return materialValue.bounciness; }

    // The body this collider moves with, or null for a static collider.
    Rigidbody2D* attachedRigidbody() const;
    bool OverlapPoint(Vec2 worldPoint) const;
    // Creation order; the tap test treats later colliders as lying on top.
    std::uint64_t creationOrder() const { return serial; }

protected:
    // Appends the outline for the object's world scale; false with `error` set when it cannot be built.
    virtual bool buildShapes(Vec2 scale, std::vector<ColliderShape>& out, std::string& error) const = 0;
    // Shape subclasses call this after a change of their outline.
    void rebuild();

private:
    friend class PhysicsWorld;
    friend class Physics2D;
    friend class Rigidbody2D;

    // Engine side.
    void destroyFixtures();
    void releaseOwnBody();
    bool isLive() const;
    Rigidbody2D* findBody() const;

    bool trigger = false;
    Vec2 offsetValue;
    float densityValue = 1;
    PhysicsMaterial2D materialValue;

    std::vector<b2Fixture*> fixtures;
    Rigidbody2D* body = nullptr;  // the attached Rigidbody2D, while it holds our fixtures
    b2Body* ownBody = nullptr;    // our static body, when there is no Rigidbody2D
    PoseStamp stamp;              // of ownBody
    Vec2 builtScale{1, 1};
    int builtLayer = 0;
    std::uint64_t serial = 0;
    bool registered = false;
    bool hasIgnores = false;
    std::size_t staticIndex = SIZE_MAX;
    std::size_t listIndex = SIZE_MAX;
    // findBody's last answer, good while the tree's make-up stands and the body found lives.
    mutable Ref<Rigidbody2D> foundBody;
    mutable std::uint64_t foundAt = ~std::uint64_t{0};
    mutable bool foundSome = false;
    // When set, no behaviour that hears this collider's contacts listens for stays: good while the
    // tree's make-up and the body stand (behaviours only ever stop listening).
    std::uint64_t staysUnheardAt = ~std::uint64_t{0};
    const Rigidbody2D* staysUnheardBody = nullptr;
};
