#pragma once
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/Template.h"

// A growable pool of copies of one template, for short-lived effects. A copy is free while its
// object is inactive; the user activates it and the copy deactivates itself when done.
template <class T>
class Pool : public Behaviour {
public:
    TemplateRef prefab;
    std::vector<Ref<T>> pool;  // every copy made so far, in creation order; never shrinks

    void Serialize(Fields& f) override { f("prefab", prefab); }

    // The first copy that is not active in the hierarchy, returned still inactive; a new copy
    // under the pool's object when every copy is busy.
    T* GetEntity()
    {
        for (auto& ref : pool)
            if (T* t = ref.get(); t && !t->gameObject().activeInHierarchy()) return t;
        if (!prefab) return nullptr;
        GameObject* copy = prefab->Instantiate(&transform());
        if (!copy) return nullptr;
        T* t = copy->GetComponent<T>();
        if (!t) {
            Destroy(copy);
            return nullptr;
        }
        copy->SetActive(false);
        pool.push_back(t);
        return t;
    }
};
