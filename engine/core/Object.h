#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// Base of everything a Ref<T> can point at. Each live object owns a slot in a global table;
// the slot's generation changes when the object dies, which empties every Ref to it.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t slotIndex() const { return slot; }
    std::uint32_t slotGeneration() const { return generation; }
    // Counts objects destroyed so far: while it stands, raw pointers taken from live Refs hold.
    static std::uint64_t deaths();

private:
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
};

namespace detail {
struct ObjectSlot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
// Read by every Ref on every access, so it is a plain global the compiler can reach inline.
// It only ever grows.
inline std::vector<ObjectSlot> objectSlotTable;
inline std::vector<ObjectSlot>& objectSlots() { return objectSlotTable; }
inline std::uint64_t objectDeaths = 0;
}  // namespace detail

inline std::uint64_t Object::deaths() { return detail::objectDeaths; }

// A weak reference to an Object: reads as empty once its target is destroyed. A default Ref is empty.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target)
    {
        if (target) {
            const Object* o = target;
            index = o->slotIndex();
            gen = o->slotGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get()))
    {
    }

    T* get() const
    {
        if (gen == 0) return nullptr;
        // A Ref with a generation was made from a live object, and the table never shrinks.
        const detail::ObjectSlot& s = detail::objectSlotTable[index];
        return s.generation == gen ? static_cast<T*>(s.object) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { gen = 0; }

private:
    std::uint32_t index = 0;
    std::uint32_t gen = 0;
};
