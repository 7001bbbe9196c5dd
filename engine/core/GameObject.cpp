/*
 * Handles the parts of a scene object that depend on its place in the tree: teardown, effective
 * activity, activation passes and component ownership. SetActive changes the object's own flag and
 * starts a pass through propagateActivation only if the effective state changed; attach takes over
 * a component and refreshes its activation at once.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

GameObject::GameObject(std::string n) : name(std::move(n)) {}

// Clearing by hand fixes the order; left to the members, the components would go before the
// children.
GameObject::~GameObject()
{
    // Children first, then components in reverse order of addition.
    xform.childObjects.clear();
    while (!components.empty()) components.pop_back();
}

bool GameObject::activeInHierarchy() const
{
    for (const Transform* t = &xform; t; t = t->parent())
        if (!t->gameObject().selfActive) return false;
    return true;
}

Scene* GameObject::scene() const
{
    const Transform* t = &xform;
    while (t->parent()) t = t->parent();
    return t->gameObject().rootScene;
}

void GameObject::SetActive(bool value)
{
    if (selfActive == value) return;
    const bool wasActive = activeInHierarchy();
    selfActive = value;
    // Under an inactive parent both readings are false, so only the flag changes.
    if (wasActive != activeInHierarchy()) propagateActivation();
}

void GameObject::propagateActivation()
{
    // A hook may destroy this object, so a weak reference is checked after each one before members
    // are touched again.
    const Ref<GameObject> self(this);
    // Index loops: a hook may add components or children.
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (auto* b = dynamic_cast<Behaviour*>(components[i].get())) b->refreshActivation();
        if (!self) return;
    }
    for (std::size_t i = 0; i < xform.childObjects.size(); ++i) {
        Ref<GameObject> child(xform.childObjects[i].get());
        child->propagateActivation();
        if (!self) return;
    }
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }

Component* GameObject::attach(std::unique_ptr<Component> c)
{
    c->owner = this;
    Component* raw = c.get();
    components.push_back(std::move(c));
    noteStructureChange();
    // While a template is being built this does nothing; the build activates afterwards.
    if (auto* b = dynamic_cast<Behaviour*>(raw)) b->refreshActivation();
    return raw;
}

void GameObject::RemoveComponentNow(Component* c)
{
    for (auto it = components.begin(); it != components.end(); ++it)
        if (it->get() == c) {
            components.erase(it);
            return;
        }
}
