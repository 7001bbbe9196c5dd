#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

class Component;
class Scene;

// A node of the scene: name, activity, layer, tag, a transform and its components.
class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layerIndex; }
    void setLayer(int l)
    {
        layerIndex = l & 31;
        ++layerSerial;
        Transform::noteChange();  // colliders refilter at the next step
    }
    // Counts layer changes anywhere, so a list of objects kept by layer knows when to look again.
    static std::uint64_t layerChanges() { return layerSerial; }

    Transform& transform() { return xform; }
    const Transform& transform() const { return xform; }

    bool activeSelf() const { return selfActive; }
    bool activeInHierarchy() const;
    // Runs OnEnable/OnDisable (and Awake on first activation) of the subtree inside the call.
    void SetActive(bool value);

    Scene* scene() const;
    bool isDestroying() const { return destroying; }

    // Counts components added and objects given a parent anywhere, so a list of the components
    // under an object can be kept until the tree's make-up changes (destroyed ones read as empty Refs).
    static std::uint64_t structureChanges() { return structureSerial; }
    static void noteStructureChange() { ++structureSerial; }

    template <class T>
    T* GetComponent() const
    {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const
    {
        std::vector<T*> out;
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth-first in hierarchy order, this object first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const
    {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : xform.children())
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const
    {
        std::vector<T*> out;
        collectInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const
    {
        for (const Transform* t = &xform; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    // Adds a component; its Awake and OnEnable run inside the call when the object is active.
    template <class T>
    T* AddComponent()
    {
        T* raw = new T();
        attach(std::unique_ptr<Component>(raw));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& allComponents() const { return components; }

    // Engine side.
    void RemoveComponentNow(Component* c);
    void setSceneRoot(Scene* s) { rootScene = s; }
    void markDestroying() { destroying = true; }
    // Activation pass of this subtree after a change; used by instantiation and SetActive.
    void propagateActivation();

private:
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const
    {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& child : xform.children()) child->collectInChildren(out, includeInactive);
    }
    Component* attach(std::unique_ptr<Component> c);

    friend class Transform;
    friend class Scene;
    Transform xform{*this};
    std::vector<std::unique_ptr<Component>> components;
    Scene* rootScene = nullptr;  // set on roots only; children ask their root
    static inline std::uint64_t structureSerial = 0;
    static inline std::uint64_t layerSerial = 0;
    int layerIndex = 0;
    bool selfActive = true;
    bool destroying = false;
};

#include "engine/core/Component.h"
