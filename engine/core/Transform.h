#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class GameObject;

// Position, rotation (degrees, counter-clockwise) and scale of an object relative to its parent,
// and the ordered list of children. A transform owns its children's objects.
class Transform : public Object {
public:
    explicit Transform(GameObject& owner) : owner(&owner) {}

    GameObject& gameObject() const { return *owner; }

    Vec2 localPosition() const { return localPos; }
    void setLocalPosition(Vec2 p)
    {
        if (localPos == p) return;  // setting the same value is no change
        localPos = p;
        if (watched) ++writes;
    }
    float localRotation() const { return localRot; }
    void setLocalRotation(float degrees)
    {
        if (localRot == degrees) return;  // setting the same value is no change
        localRot = degrees;
        if (watched) ++writes;
    }
    Vec2 localScale() const { return localScl; }
    void setLocalScale(Vec2 s)
    {
        if (localScl == s) return;  // setting the same value is no change
        localScl = s;
        if (watched) ++writes;
    }
    // Counts every change (pose, scale, parent) code makes to a watched transform, so a system that
    // mirrors transforms can tell at a glance that nothing it mirrors moved since it last looked;
    // the rest of the scene (the UI's tweens) may move as it likes. The physics write-back of a
    // body's pose is not counted: it is what the mirror already holds.
    static std::uint64_t changes() { return writes; }
    // A change made around the setters (by the physics write-back, a layer change).
    static void noteChange() { ++writes; }
    // Counts this transform's and its parents' changes from now on.
    void watch()
    {
        for (Transform* t = this; t && !t->watched; t = t->parentTransform) t->watched = true;
    }

    Vec2 position() const;
    void setPosition(Vec2 world);
    float rotation() const;
    void setRotation(float worldDegrees);
    Vec2 lossyScale() const;

    Vec2 TransformPoint(Vec2 local) const;
    Vec2 InverseTransformPoint(Vec2 world) const;
    Vec2 TransformDirection(Vec2 localDir) const;

    Transform* parent() const { return parentTransform; }
    // Moves this object under `newParent` (or to the scene root when null), appended last.
    // With worldPositionStays the world pose is kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(childObjects.size()); }
    Transform& GetChild(int i) const;
    int GetSiblingIndex() const;
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const Transform& other) const;
    Transform* Find(const std::string& childName) const;

    const std::vector<std::unique_ptr<GameObject>>& children() const { return childObjects; }

    // Engine side: appends a child that is being built (no activation runs).
    void SetParentForBuild(Transform* newParent, std::unique_ptr<GameObject> self);

private:
    friend class GameObject;
    friend class Scene;
    friend class PhysicsWorld;
    // The physics write-back: the local pose a body reached in the step.
    void mirrorPose(Vec2 p, float degrees)
    {
        localPos = p;
        localRot = degrees;
    }
    GameObject* owner;
    Transform* parentTransform = nullptr;
    std::vector<std::unique_ptr<GameObject>> childObjects;
    Vec2 localPos;
    float localRot = 0;
    Vec2 localScl{1, 1};
    bool watched = false;  // so are all its parents
    std::uint8_t bodiesDriving = 0;  // simulated bodies whose poses are written into it
    static inline std::uint64_t writes = 0;
};
