#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

class b2Body;
class b2Fixture;
class b2Joint;
class b2World;
class Collider2D;
class Joint2D;
class Rigidbody2D;
class Transform;

// Where an object stood when the physics world last wrote or pushed its transform. A difference
// at the next step means code moved the object (or one of its parents), and its body follows.
struct PoseStamp {
    const Transform* parent = nullptr;
    Vec2 localPosition;
    float localRotation = 0;
    Vec2 parentPosition;
    float parentRotation = 0;
    Vec2 parentScale{1, 1};
    bool valid = false;
};

// Owns the one Box2D world and runs it inside the frame. Its fixed-step system pushes moved
// transforms into bodies, builds pending joints, steps, writes poses back and then delivers the
// contacts gathered during the step; its pointer system sends taps to colliders (OnMouseDown).
// The world and both systems are created on first use, and again after Engine::Reset.
class PhysicsWorld {
public:
    static PhysicsWorld& Get();

    // Registers the frame systems if the engine has none; a fresh engine gets a fresh world.
    void EnsureRunning();
    // One simulation step of `seconds`, with the hooks it causes. The fixed-step system calls it.
    void Step(float seconds);
    // Pushes transforms moved by code into their bodies now (queries otherwise see them after the next step).
    void SyncTransforms();

    Vec2 gravity() const;
    void setGravity(Vec2 metresPerSecondSquared);

    // Engine side, used by the physics components.
    b2World& world();
    b2Body& groundBody();
    bool isLocked() const;
    // Runs `fn` now, or right after the step when Box2D is inside it.
    void runUnlocked(std::function<void()> fn);
    // Destroys a body; joints Box2D drops with it report which side they lost.
    void destroyBody(b2Body* body);
    void addBody(Rigidbody2D* rb);
    void removeBody(Rigidbody2D* rb);
    void addCollider(Collider2D* c);
    void removeCollider(Collider2D* c);
    void addStaticCollider(Collider2D* c);
    void removeStaticCollider(Collider2D* c);
    // Colliders in the simulation; the count of arrivals tells a kept selection of them when to look again.
    const std::vector<Collider2D*>& simulatedColliders() const;
    std::uint64_t colliderArrivals() const;
    void markJointDirty(Joint2D* j);
    // A MovePosition or MoveRotation waits for the next step.
    void noteMove();
    void addBuiltJoint(Joint2D* j);
    void removeJoint(Joint2D* j);
    // A joint's break force or torque changed: only built joints with a finite one are checked.
    void noteBreakLimits(Joint2D* j);
    void setIgnored(Collider2D* a, Collider2D* b, bool ignore);
    bool isIgnored(const Collider2D* a, const Collider2D* b) const;
    // Called while a collider goes away: forgets its ignore pairs and pending hooks.
    void forgetCollider(Collider2D* c);
    std::uint64_t nextSerial() { return ++serials; }

    PoseStamp stampOf(Transform& t);
    // Some simulated body's pose is written into `t` after every step.
    static bool drivesPose(const Transform& t);
    // Box2D let go of a joint or fixture on its own (its body was destroyed).
    void jointGoodbye(b2Joint* joint);
    void fixtureGoodbye(b2Fixture* fixture);

    struct State;

private:
    PhysicsWorld();
    void createWorld();
    void prepareStep(float seconds);
    // Pushes moved transforms into bodies; before a step of `dt` (> 0) also sets up MovePosition velocities.
    void syncBodies(float dt);
    // No transform changed and no body or collider came or went since the last step's write-back.
    bool nothingMoved() const;
    void finishStep(float seconds);
    void writePoses();
    void breakJoints(float seconds);
    void deliverContacts();
    // No behaviour on the collider's object or its body's, active or not, listens for stays, so a
    // stay of its contacts would be told to nobody.
    static bool staysUnheard(Collider2D& c);
    void pointerSystem();
    // Within one pass, consecutive objects under the same parent share its computed pose.
    PoseStamp stampCached(Transform& t);
    bool movedCached(const Transform& t, const PoseStamp& stamp);

    std::unique_ptr<State> s;
    std::uint64_t serials = 0;
};
