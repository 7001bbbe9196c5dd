/*
 * Reads JSON values into typed fields, checking each one. A component's Serialize hands a field to
 * the Fields object, and the field's type selects the overload that checks and converts it; an
 * absent key leaves the field alone and a bad value throws a TemplateError. A reference to another
 * object cannot be looked up while the tree is still being built, so it is queued in the
 * InstantiationContext and resolved against its InstantiationScope afterwards.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <sstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

// A content error in a template: names the file, the object and the field.
struct TemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Local ids of one instantiation ("#hook") and the references waiting for them.
struct InstantiationScope {
    // Keys are ids without the leading '#'. The pointers do not own their objects.
    std::unordered_map<std::string, Object*> ids;
};

struct InstantiationContext {
    // The file being read at the moment; the builder swaps it while inside a nested template.
    std::string file;
    std::vector<std::function<void()>> pendingRefs;
};

// Reads a component's serialised fields from one JSON object. Only fields present are assigned,
// so a template instance's overrides apply on top of the template's own values.
class Fields {
public:
    // Keeps references to values, ctx and scope, so all three must outlive this reader; queued
    // references need scope for longer still.
    Fields(const nlohmann::json& values, InstantiationContext& ctx, const InstantiationScope& scope, std::string where)
        : values(values), ctx(ctx), scope(scope), where(std::move(where))
    {
    }

    bool has(const char* name) const { return values.contains(name); }
    [[noreturn]] void fail(const char* field, const std::string& what) const
    {
        throw TemplateError(ctx.file + ": " + where + ", field \"" + field + "\": " + what);
    }

    // No field of the game needs more; larger values come from broken files and break the physics.
    static constexpr double kMaxMagnitude = 1e6;

    void operator()(const char* name, bool& v) { read(name, v, &nlohmann::json::is_boolean, "a boolean"); }
    void operator()(const char* name, int& v)
    {
        if (!has(name)) return;
        v = Integer(values.at(name), [&](const std::string& what) { fail(name, what); });
    }
    void operator()(const char* name, float& v)
    {
        if (!has(name)) return;
        v = Number(values.at(name), -kMaxMagnitude, kMaxMagnitude, [&](const std::string& what) { fail(name, what); });
    }
    void operator()(const char* name, std::string& v) { read(name, v, &nlohmann::json::is_string, "a string"); }
    void operator()(const char* name, Vec2& v)
    {
        if (!has(name)) return;
        const auto& j = values.at(name);
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) fail(name, "expected [x, y]");
        auto bad = [&](const std::string& what) { fail(name, what); };
        v = {Number(j[0], -kMaxMagnitude, kMaxMagnitude, bad), Number(j[1], -kMaxMagnitude, kMaxMagnitude, bad)};
    }

    // A JSON number within lo..hi as a float; otherwise `bad` is called with the reason (and must throw).
    template <class Bad>
    static float Number(const nlohmann::json& j, double lo, double hi, Bad&& bad)
    {
        if (!j.is_number()) bad("expected a number");
        const double d = j.get<double>();
        // Tested as a double before narrowing, and negated so that NaN fails too. With limits of
        // 1e6 either way, 2000000 reports "2000000 is outside -1e+06...1e+06".
        if (!(d >= lo && d <= hi)) bad(j.dump() + " is outside " + shortNumber(lo) + "..." + shortNumber(hi));
        return static_cast<float>(d);
    }
    template <class Bad>
    static int Integer(const nlohmann::json& j, Bad&& bad)
    {
        // A number written as 2.0 is stored as floating point, so it is refused here although it
        // is whole.
        if (!j.is_number_integer()) bad("expected an integer");
        // The library parses non-negative integers as unsigned, so each kind is compared in its
        // own type: 4294967296 fails the unsigned test instead of wrapping.
        const bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= std::uint64_t{INT32_MAX}
                                                 : j.get<std::int64_t>() >= INT32_MIN && j.get<std::int64_t>() <= INT32_MAX;
        if (!fits) bad(j.dump() + " does not fit a 32-bit integer");
        return static_cast<int>(j.get<std::int64_t>());
    }
    static std::string shortNumber(double d)
    {
        std::ostringstream out;
        out << d;
        return out.str();
    }
    // "#rrggbb", "#rrggbbaa" or [r, g, b, a] in 0..1.
    void operator()(const char* name, Color& v);
    template <class E>
        requires std::is_enum_v<E>
    void operator()(const char* name, E& v)
    {
        // Enums travel as plain integers. Starting from the current value means that an absent
        // field writes the same value back.
        int i = static_cast<int>(v);
        (*this)(name, i);
        v = static_cast<E>(i);
    }
    // A layer number, given as a number or a layer name.
    void layer(const char* name, int& v);
    // A layer mask, given as a number or a list of layer names.
    void layerMask(const char* name, int& v);

    template <class T>
    void operator()(const char* name, std::vector<T>& v)
    {
        if (!has(name)) return;
        const auto& j = values.at(name);
        if (!j.is_array()) fail(name, "expected a list");
        // The list is replaced, not merged. It gets its full size before any element is read,
        // because a queued reference keeps the address of its element and later growth would move
        // it.
        v.clear();
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            // The readers look values up by key, so each element is wrapped as {"v": element} to
            // reuse the overload for T; the list name and index go into where for the messages.
            nlohmann::json wrap = nlohmann::json::object();
            wrap["v"] = j[i];
            Fields item(wrap, ctx, scope, where + ", " + name + "[" + std::to_string(i) + "]");
            item("v", v[i]);
        }
    }

    template <class T>
    void operator()(const char* name, Ref<T>& ref)
    {
        if (!has(name)) return;
        const auto& j = values.at(name);
        if (j.is_null()) {
            ref.reset();
            return;
        }
        if (!j.is_string() || j.get<std::string>().rfind('#', 0) != 0) fail(name, "expected a local reference \"#id\"");
        std::string id = j.get<std::string>().substr(1);
        // The closure runs after this reader is gone, so it takes copies of the strings and a
        // pointer to the scope instead of capturing this. It also holds ref by reference, so the
        // field must stay at its address until then.
        const InstantiationScope* s = &scope;
        std::string at = where;
        std::string file = ctx.file;
        ctx.pendingRefs.push_back([&ref, id, s, at, file, field = std::string(name)] {
            // Looked up only when the closure runs, so an id defined later in the file is found
            // too.
            auto it = s->ids.find(id);
            if (it == s->ids.end())
                throw TemplateError(file + ": " + at + ", field \"" + field + "\": no object or component with id \"" + id + "\"");
            T* target = resolve<T>(it->second);
            if (!target)
                throw TemplateError(file + ": " + at + ", field \"" + field + "\": \"#" + id + "\" has no component of the expected type");
            ref = target;
        });
    }

    template <class A>
    void operator()(const char* name, std::shared_ptr<const A>& asset)
    {
        if (!has(name)) return;
        const auto& j = values.at(name);
        if (j.is_null()) {
            asset.reset();
            return;
        }
        if (!j.is_string()) fail(name, "expected an asset path");
        std::string error;
        asset = AssetLoader<A>::Load(j.get<std::string>(), &error);
        if (!asset) fail(name, error.empty() ? "cannot load " + j.get<std::string>() : error);
    }

    // Read on first use; here only the path is checked.
    template <class A>
    void operator()(const char* name, LazyAsset<A>& asset)
    {
        if (!has(name)) return;
        const auto& j = values.at(name);
        if (j.is_null()) {
            asset = {};
            return;
        }
        if (!j.is_string()) fail(name, "expected an asset path");
        std::string error;
        if (!Assets::Exists(j.get<std::string>(), &error)) fail(name, error);
        asset = LazyAsset<A>(j.get<std::string>());
    }

    // A nested record with its own Serialize(Fields&).
    template <class S>
    void object(const char* name, S& record)
    {
        if (!has(name)) return;
        const auto& j = values.at(name);
        if (!j.is_object()) fail(name, "expected an object");
        // The record keeps its current values for keys the object leaves out, unlike objects(),
        // which starts each record afresh.
        Fields sub(j, ctx, scope, where + ", " + name);
        record.Serialize(sub);
    }
    template <class S>
    void objects(const char* name, std::vector<S>& records)
    {
        if (!has(name)) return;
        const auto& j = values.at(name);
        if (!j.is_array()) fail(name, "expected a list of objects");
        records.clear();
        records.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_object()) fail(name, "expected a list of objects");
            Fields sub(j[i], ctx, scope, where + ", " + name + "[" + std::to_string(i) + "]");
            records[i].Serialize(sub);
        }
    }

    const nlohmann::json& json() const { return values; }

private:
    template <class V>
    void read(const char* name, V& v, bool (nlohmann::json::*check)() const noexcept, const char* expected)
    {
        if (!has(name)) return;
        const auto& j = values.at(name);
        // check points to one of the JSON type tests, so a wrong type is reported with file and
        // field before get() could throw the library's own error.
        if (!(j.*check)()) fail(name, std::string("expected ") + expected);
        v = j.get<V>();
    }

    template <class T>
    static T* resolve(Object* o)
    {
        // A direct match wins. Otherwise the id leads to its object, or to the object that owns
        // the component, and that one is searched: an id on a GameObject can fill a reference to a
        // component it carries.
        if (auto* t = dynamic_cast<T*>(o)) return t;
        GameObject* go = dynamic_cast<GameObject*>(o);
        if (!go)
            if (auto* c = dynamic_cast<Component*>(o)) go = &c->gameObject();
        if (!go) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return go;
        } else if constexpr (std::is_same_v<T, Transform>) {
            // The transform is a member, not an entry in the component list, so GetComponent would
            // not find it.
            return &go->transform();
        } else {
            return go->GetComponent<T>();
        }
    }

    const nlohmann::json& values;
    InstantiationContext& ctx;
    const InstantiationScope& scope;
    std::string where;
};
