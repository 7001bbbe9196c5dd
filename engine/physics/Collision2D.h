#pragma once
#include <vector>

#include "engine/core/Math.h"

class Collider2D;
class GameObject;
class Rigidbody2D;
class Transform;

// One point of a contact, seen from the behaviour receiving the hook.
struct ContactPoint2D {
    Vec2 point;                // world position
    Vec2 normal;               // unit, from the other collider toward the receiver's
    float normalImpulse = 0;   // N·s the solver applied along the normal this step
    float tangentImpulse = 0;  // N·s of friction this step
    float separation = 0;      // metres; negative while overlapping
};

// A contact between two colliders as handed to OnCollisionEnter2D/Stay2D/Exit2D. The names
// follow the usual 2D engine convention: `collider`, `rigidbody` and `gameObject` are the other
// side; `otherCollider` and `otherRigidbody` are the receiver's own side. Pointers are valid
// for the length of the hook only.
// Hooks reach every Behaviour on the collider's object and on its body's object (switched off
// ones too, as they may switch themselves back on), after the step. A collider destroyed since
// is no longer reported, its exit included; a deactivated one still is, to the other side.
struct Collision2D {
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* rigidbody = nullptr;       // null when the other collider is static
    Rigidbody2D* otherRigidbody = nullptr;  // null when the receiver's collider is static
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    std::vector<ContactPoint2D> contacts;  // empty on exit
    Vec2 normal;                           // the first contact's normal, toward the receiver
    // Velocity of the other side minus the receiver's at the first contact point, taken before
    // the solver ran (so a landing reports the approach speed). On exit, the last one seen.
    Vec2 relativeVelocity;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint2D& GetContact(int i) const { return contacts.at(static_cast<std::size_t>(i)); }
};
