/*
 * Converts points, rotations and scales between an object's local space and the world by walking
 * the chain of parents, and edits the ordered child lists that own the objects. World values are
 * worked out on each read, and the world setters turn their argument into a local one first.
 * Reparenting or reordering takes an object's unique_ptr out of a list and puts it into its new
 * place.
 */
#include "engine/core/Transform.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

Vec2 Transform::TransformPoint(Vec2 local) const
{
    // Scale, then rotate, then offset: with scale 2, rotation 90 and local position (5, 0), the
    // point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
    Vec2 p = Mathf::Rotate({local.x * localScl.x, local.y * localScl.y}, localRot) + localPos;
    return parentTransform ? parentTransform->TransformPoint(p) : p;
}

Vec2 Transform::InverseTransformPoint(Vec2 world) const
{
    Vec2 p = parentTransform ? parentTransform->InverseTransformPoint(world) : world;
    p = Mathf::Rotate(p - localPos, -localRot);
    // An axis scaled to zero cannot be undone, so it yields 0 instead of a division by zero.
    return {localScl.x != 0 ? p.x / localScl.x : 0, localScl.y != 0 ? p.y / localScl.y : 0};
}

Vec2 Transform::TransformDirection(Vec2 localDir) const { return Mathf::Rotate(localDir, rotation()); }

Vec2 Transform::position() const { return parentTransform ? parentTransform->TransformPoint(localPos) : localPos; }

void Transform::setPosition(Vec2 world)
{
    setLocalPosition(parentTransform ? parentTransform->InverseTransformPoint(world) : world);
}

float Transform::rotation() const { return parentTransform ? parentTransform->rotation() + localRot : localRot; }

void Transform::setRotation(float worldDegrees)
{
    setLocalRotation(parentTransform ? worldDegrees - parentTransform->rotation() : worldDegrees);
}

Vec2 Transform::lossyScale() const
{
    if (!parentTransform) return localScl;
    Vec2 p = parentTransform->lossyScale();
    return {p.x * localScl.x, p.y * localScl.y};
}

// A negative index becomes a huge one in the cast, so at() throws for it just as it does past the
// end.
Transform& Transform::GetChild(int i) const { return childObjects.at(static_cast<std::size_t>(i))->transform(); }

int Transform::GetSiblingIndex() const
{
    const auto& list = parentTransform ? parentTransform->childObjects : owner->scene()->roots();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == owner) return static_cast<int>(i);
    return -1;
}

namespace {
std::vector<std::unique_ptr<GameObject>>& siblingList(Transform& t)
{
    return t.parent() ? const_cast<std::vector<std::unique_ptr<GameObject>>&>(t.parent()->children())
                      : t.gameObject().scene()->mutableRoots();
}
}  // namespace

void Transform::SetAsLastSibling()
{
    auto& list = siblingList(*this);
    int i = GetSiblingIndex();
    if (i < 0) return;
    // The pointer is moved out before the erase, which would otherwise destroy the object.
    auto keep = std::move(list[static_cast<std::size_t>(i)]);
    list.erase(list.begin() + i);
    list.push_back(std::move(keep));
}

void Transform::SetAsFirstSibling()
{
    auto& list = siblingList(*this);
    int i = GetSiblingIndex();
    if (i < 0) return;
    auto keep = std::move(list[static_cast<std::size_t>(i)]);
    list.erase(list.begin() + i);
    list.insert(list.begin(), std::move(keep));
}

bool Transform::IsChildOf(const Transform& other) const
{
    // The walk starts at this transform itself, so SetParent also refuses to make an object its
    // own parent.
    for (const Transform* t = this; t; t = t->parentTransform)
        if (t == &other) return true;
    return false;
}

Transform* Transform::Find(const std::string& childName) const
{
    for (auto& c : childObjects)
        if (c->name == childName) return &c->transform();
    return nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays)
{
    if (newParent == parentTransform) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
    // Read before the unlinking, because both walk the parent chain that changes below.
    const Vec2 worldPos = position();
    const float worldRot = rotation();
    const bool wasActive = owner->activeInHierarchy();
    Scene* scene = owner->scene();

    std::unique_ptr<GameObject> self;
    // Has to run while parentTransform still names the old parent, which selects the list.
    auto& from = siblingList(*this);
    for (auto it = from.begin(); it != from.end(); ++it)
        if (it->get() == owner) {
            self = std::move(*it);
            from.erase(it);
            break;
        }
    if (!self) return;

    parentTransform = newParent;
    GameObject::noteStructureChange();
    if (watched) {
        ++writes;
        // The parents of a watched transform must be watched too, so the new chain is marked.
        if (newParent) newParent->watch();
    }
    if (newParent) {
        owner->rootScene = nullptr;
        newParent->childObjects.push_back(std::move(self));
    } else {
        owner->rootScene = scene;
        scene->mutableRoots().push_back(std::move(self));
    }
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
    }
    // Runs last, once the object sits in its new list.
    if (wasActive != owner->activeInHierarchy()) owner->propagateActivation();
}

void Transform::SetParentForBuild(Transform* newParent, std::unique_ptr<GameObject> self)
{
    Transform& t = self->transform();
    t.parentTransform = newParent;
    GameObject::noteStructureChange();
    if (t.watched) {
        ++writes;
        newParent->watch();
    }
    self->rootScene = nullptr;
    newParent->childObjects.push_back(std::move(self));
}
