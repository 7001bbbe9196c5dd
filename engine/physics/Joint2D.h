#pragma once
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;
class b2Joint;
class b2World;
class Fields;
class Rigidbody2D;

// A constraint between the Rigidbody2D on this object and `connectedBody` (empty: the world).
// Changes take effect when the joint is (re)built: by Apply(), or at the start of the next step,
// so a joint set up in code right after AddComponent is built once, with its final values.
// A joint whose connected body is destroyed goes with it and stays gone until it is given a
// new connected body. Anchors are in each object's local space (scale included).
class Joint2D : public Behaviour {
public:
    ~Joint2D() override;
    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    Rigidbody2D* attachedRigidbody() const;
    Rigidbody2D* connectedBody() const;
    void setConnectedBody(Rigidbody2D* rb);
    bool enableCollision() const { return collideConnected; }
    void setEnableCollision(bool value);
    Vec2 anchor() const { return anchorValue; }
    void setAnchor(Vec2 local);
    // In the connected body's local space, or in world space when connected to the world.
    Vec2 connectedAnchor() const { return connectedAnchorValue; }
    void setConnectedAnchor(Vec2 value);
    // When set, the connected anchor is placed under the anchor each time the joint is built.
    bool autoConfigureConnectedAnchor() const { return autoConnectedAnchor; }
    void setAutoConfigureConnectedAnchor(bool value);
    // Newtons; a joint pulled harder than this breaks: it leaves the simulation and the
    // component is destroyed at the end of the frame.
    float breakForce() const { return breakForceValue; }
    void setBreakForce(float newtons);

    // Builds or rebuilds the joint now; false (with the reason logged) when it cannot be built.
    bool Apply();
    // The joint exists in the simulation.
    bool isBuilt() const { return joint != nullptr; }
    // Force the joint applied on the connected body during the last step, in newtons.
    Vec2 reactionForce() const;
    float reactionTorque() const;

protected:
    // The world-space anchors and bodies of a build.
    struct BuildFrame {
        b2World* world = nullptr;
        b2Body* own = nullptr;
        b2Body* other = nullptr;
        Vec2 worldAnchor;
        Vec2 worldConnectedAnchor;
        Vec2 ownPosition;         // the bodies' frames, world
        float ownRotation = 0;    // degrees
        Vec2 otherPosition;
        float otherRotation = 0;
        // A world point in a body's frame.
        static Vec2 local(Vec2 world, Vec2 framePosition, float frameDegrees);
    };
    virtual b2Joint* create(const BuildFrame& frame) = 0;
    // The owning body turned by `radians` outside the solver (a teleport): keep angles continuous.
    virtual void bodyTeleported(bool ownBody, float radians) { (void)ownBody; (void)radians; }
    void markDirty();
    void setBreakTorqueLimit(float newtonMetres);
    b2Joint* joint = nullptr;
    bool autoConnectedAnchor = true;  // distance joints start without it
    float breakTorqueValue = std::numeric_limits<float>::infinity();  // hinges expose it

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;
    void destroyJoint();
    bool build();

    Ref<Rigidbody2D> connected;
    bool collideConnected = false;
    Vec2 anchorValue;
    Vec2 connectedAnchorValue;
    float breakForceValue = std::numeric_limits<float>::infinity();
    bool dirty = false;
    bool lostConnectedBody = false;
    bool builtWithBody = false;
    bool inBreakable = false;  // in the world's list of joints checked for breaking
    std::size_t builtIndex = SIZE_MAX;
};
