#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

class b2Body;
class Collider2D;
class Fields;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
// Force: newtons over the next step. Impulse: an instant change of momentum (N·s).
enum class ForceMode2D { Force, Impulse };

// A simulated body: the object's transform follows it after every step. Its shape comes from
// the Collider2D components on its object and children (down to the next Rigidbody2D).
// Angles are degrees, counter-clockwise; lengths metres; mass kilograms. Disabling the component
// takes the body out of the simulation, like `simulated = false`.
class Rigidbody2D : public Behaviour {
public:
    ~Rigidbody2D() override;
    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    RigidbodyType2D bodyType() const { return type; }
    void setBodyType(RigidbodyType2D t);
    bool isKinematic() const { return type == RigidbodyType2D::Kinematic; }
    void setIsKinematic(bool kinematic) { setBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }
    bool simulated() const { return simulatedFlag; }
    void setSimulated(bool value);

    // Unless set (> 0), the mass comes from the colliders' density times their area. Setting it
    // scales the rotational inertia with it, keeping the shape's mass distribution.
    float mass() const;
    void setMass(float kilograms);
    bool useAutoMass() const { return massOverride <= 0; }
    float inertia() const;
    float linearDrag() const { return linearDragValue; }
    void setLinearDrag(float drag);
    float angularDrag() const { return angularDragValue; }
    void setAngularDrag(float drag);
    float gravityScale() const { return gravityScaleValue; }
    void setGravityScale(float scale);
    bool freezeRotation() const { return freezeRotationFlag; }
    void setFreezeRotation(bool freeze);
    // In the body's local space; set once, it stays put when colliders change.
    Vec2 centerOfMass() const;
    void setCenterOfMass(Vec2 local);
    void ResetCenterOfMass();
    Vec2 worldCenterOfMass() const;

    // The body's pose. Setting it moves the transform too, at once.
    Vec2 position() const;
    void setPosition(Vec2 world);
    float rotation() const;
    void setRotation(float degrees);
    Vec2 velocity() const;
    void setVelocity(Vec2 metresPerSecond);
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);

    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddForceAtPosition(Vec2 force, Vec2 worldPosition, ForceMode2D mode = ForceMode2D::Force);
    // N·m (or N·m·s as an impulse), counter-clockwise positive.
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
    // Reaches the pose during the next step by velocity, so contacts along the way respond;
    // the velocity is restored after that step.
    void MovePosition(Vec2 world);
    void MoveRotation(float degrees);
    Vec2 GetPointVelocity(Vec2 worldPoint) const;

    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }
    void WakeUp();
    void Sleep();

private:
    friend class PhysicsWorld;
    friend class Collider2D;
    friend class Joint2D;

    // Engine side.
    b2Body* ensureBody();
    void destroyBody();
    void refreshMass();
    void rehomeColliders();
    void applyEnabled();
    void teleport(Vec2 position, float radians);
    // False, reported once, for a place too far out for the simulation.
    bool placeable(Vec2 world);

    RigidbodyType2D type = RigidbodyType2D::Dynamic;
    bool simulatedFlag = true;
    float massOverride = 0;
    float linearDragValue = 0;
    float angularDragValue = 0.05f;
    float gravityScaleValue = 1;
    bool freezeRotationFlag = false;
    bool customCenter = false;
    Vec2 customCenterValue;
    Vec2 pendingVelocity;
    float pendingAngularVelocity = 0;  // degrees per second

    b2Body* body = nullptr;
    std::vector<Collider2D*> colliders;  // attached colliders, kept by Collider2D
    PoseStamp stamp;
    bool dying = false;
    bool reportedOutOfReach = false;
    bool moving = false;  // a MovePosition/MoveRotation waits for the next step
    bool movingRotation = false;
    Vec2 moveTarget;
    float moveTargetRadians = 0;
    Vec2 savedVelocity;
    float savedAngularVelocity = 0;
    std::size_t listIndex = SIZE_MAX;
};
