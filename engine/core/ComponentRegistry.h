#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

class Component;

// Maps the type names used in templates to factories. Types are added explicitly at start-up
// (static registration would be dropped by the linker from a static library).
class ComponentRegistry {
public:
    template <class T>
    static void Add(const std::string& name)
    {
        add(name, typeid(T), [] { return std::unique_ptr<Component>(new T()); });
    }
    [[nodiscard]] static std::unique_ptr<Component> Create(const std::string& name);
    [[nodiscard]] static bool Has(const std::string& name);
    // The registered name of a component's type, or "" when it was not registered.
    static std::string NameOf(const Component& c);

private:
    static void add(const std::string& name, std::type_index type, std::function<std::unique_ptr<Component>()> factory);
};
