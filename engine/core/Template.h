#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"

class GameObject;
class Scene;
class Transform;

// A parsed object description (a prefab) or scene file. Instantiating it builds the objects,
// fills their fields, resolves local references and then runs Awake/OnEnable inside the call.
class Template {
public:
    // Loads and caches "templates/rope.json"-style asset paths; logs and returns null on failure.
    static std::shared_ptr<const Template> Load(const std::string& assetPath);
    static std::shared_ptr<const Template> FromJson(nlohmann::json doc, std::string path);
    static void ClearCache();

    const std::string& path() const { return filePath; }
    std::string name() const;
    const nlohmann::json& json() const { return doc; }
    bool isScene() const { return doc.contains("objects"); }

    // Builds a copy under `parent` (or as a root of the active scene). Null, with the error
    // logged, when the content is broken; nothing of a broken copy is left behind.
    GameObject* Instantiate(Transform* parent = nullptr) const;
    // Builds every object of a scene file as roots of `scene`.
    bool InstantiateScene(Scene& scene) const;

    Template(nlohmann::json d, std::string p) : doc(std::move(d)), filePath(std::move(p)) {}

private:
    nlohmann::json doc;
    std::string filePath;
};

template <>
struct AssetLoader<Template> {
    static std::shared_ptr<const Template> Load(const std::string& path, std::string* error);
};

using TemplateRef = std::shared_ptr<const Template>;
