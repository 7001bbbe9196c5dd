#pragma once
#include "engine/core/Engine.h"

// Base of the managers that exist once in the loaded scenes, reached through `instance()`.
// A destroyed instance counts as none, so the next access looks again; nothing is created.
template <class T>
class Singleton : public Behaviour {
public:
    static T* instance()
    {
        if (T* cached = cachedInstance().get(); cached && !cached->gameObject().isDestroying()) return cached;
        cachedInstance() = FindObjectOfType<T>();
        return cachedInstance().get();
    }

private:
    static Ref<T>& cachedInstance()
    {
        static Ref<T> ref;
        return ref;
    }
};
