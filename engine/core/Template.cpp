/*
 * Turns JSON documents into live object trees. Template::Load parses and caches documents by path;
 * Instantiate and InstantiateScene both go through runBuild, which has a Builder walk the nodes
 * recursively while activation is held back. Component values are read through Fields, which
 * queues references; these are resolved once the whole tree exists, and only then is it activated.
 * Errors inside a build travel as exceptions up to runBuild, which logs them and returns false.
 * The Fields readers for colours, layers and layer masks are also defined here.
 */
#include "engine/core/Template.h"

#include <cmath>
#include <unordered_map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/Project.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

using Json = nlohmann::json;

namespace {
std::unordered_map<std::string, std::shared_ptr<const Template>>& templateCache()
{
    static std::unordered_map<std::string, std::shared_ptr<const Template>> c;
    return c;
}

// Reads two hex digits starting at index at: for "#ff8000" and 3 it parses "80" and returns 128.
// std::stoi throws when it finds no digit, which the colour reader turns into a field error.
int parseColorHex(const std::string& s, std::size_t at)
{
    return std::stoi(s.substr(at, 2), nullptr, 16);
}

// Builds objects from template nodes. Scopes live as long as the builder, so deferred
// references can look their ids up after the whole tree exists.
class Builder {
public:
    explicit Builder(InstantiationContext& ctx) : ctx(ctx) {}

    // Builds one node with its subtree and returns it without a parent, owned by the caller. scope
    // collects the ids written in the same file as node, and depth counts the templates entered on
    // the way. An instance's properties, overrides, components and children are applied after the
    // template is complete, so they come on top of it.
    std::unique_ptr<GameObject> build(const Json& node, InstantiationScope& scope, const std::string& file, int depth)
    {
        // A template that includes itself at its root reaches depth 33 in the 34th nested call, so
        // it is stopped here before the nesting limit of 64.
        if (depth > 32) throw TemplateError(file + ": templates nest too deeply (a template including itself?)");
        // Children nest too, and each level is a call: bound the whole depth, not just templates.
        struct Nest {
            int& n;
            explicit Nest(int& count) : n(++count) {}
            ~Nest() { --n; }
        } nest(nesting);
        if (nesting > kMaxNesting)
            throw TemplateError(file + ": objects nest more than " + std::to_string(kMaxNesting) + " levels deep");
        if (!node.is_object()) throw TemplateError(file + ": an object description must be a JSON object");
        if (node.contains("name") && !node.at("name").is_string())
            throw TemplateError(file + ": an object's field \"name\": expected a string");
        std::unique_ptr<GameObject> go;
        const std::string objectName = node.value("name", std::string());
        if (node.contains("template")) {
            const auto& ref = node.at("template");
            if (!ref.is_string()) throw TemplateError(file + ": object \"" + objectName + "\", field \"template\": expected a path");
            auto tpl = Template::Load(ref.get<std::string>());
            if (!tpl) throw TemplateError(file + ": object \"" + objectName + "\": cannot load template " + ref.get<std::string>());
            // A template gets a scope of its own, so its ids cannot clash with those of the
            // including file, and two instances of one template keep separate ids.
            InstantiationScope& inner = newScope();
            std::string savedFile = ctx.file;
            // Fields takes the file for its messages from ctx, so ctx names the template while its
            // nodes are read. It must be set back before applyOverrides, whose values come from
            // the outer file.
            ctx.file = tpl->path();
            go = build(tpl->json(), inner, tpl->path(), depth + 1);
            ctx.file = savedFile;
            applyObjectProperties(*go, node, file);
            // Runs before the instance's own components are added, so a type key can only match
            // what the template built.
            if (node.contains("set")) applyOverrides(*go, node.at("set"), inner, scope, file);
            // An instance may add components of its own, after the template's.
            if (node.contains("components")) {
                const auto& comps = node.at("components");
                if (!comps.is_array()) throw TemplateError(file + ": object \"" + go->name + "\": \"components\" must be a list");
                for (const auto& c : comps) addComponent(*go, c, scope, file);
            }
        } else {
            go = std::make_unique<GameObject>(objectName.empty() ? "GameObject" : objectName);
            applyObjectProperties(*go, node, file);
            if (node.contains("components")) {
                const auto& comps = node.at("components");
                if (!comps.is_array()) throw TemplateError(file + ": object \"" + go->name + "\": \"components\" must be a list");
                for (const auto& c : comps) addComponent(*go, c, scope, file);
            }
            // Overrides only reach a template's own components; anywhere else they would be lost.
            if (node.contains("set"))
                throw TemplateError(file + ": object \"" + go->name + "\": \"set\" needs a \"template\" to apply to");
        }
        if (node.contains("id")) {
            if (!node.at("id").is_string()) throw TemplateError(file + ": object \"" + go->name + "\", field \"id\": expected a string");
            // For a template instance this registers the template's root under the outer file's
            // id. The pointer stays good when the unique_ptr moves to a parent; a repeated id ends
            // up on whatever was registered last.
            scope.ids[node.at("id").get<std::string>()] = go.get();
        }
        if (node.contains("children")) {
            const auto& kids = node.at("children");
            if (!kids.is_array()) throw TemplateError(file + ": object \"" + go->name + "\": \"children\" must be a list");
            for (const auto& k : kids) {
                // Children share this file's scope, so they can refer to each other by id; depth
                // stays the same because no template is entered.
                auto child = build(k, scope, file, depth);
                attachChild(*go, std::move(child));
            }
        }
        return go;
    }

    InstantiationScope& newScope()
    {
        // Each scope has its own allocation, because callers and queued references keep its
        // address, which must not move when the vector grows.
        scopes.push_back(std::make_unique<InstantiationScope>());
        return *scopes.back();
    }

    static void attachChild(GameObject& parent, std::unique_ptr<GameObject> child);

private:
    static constexpr double kMaxPosition = 1e4;  // metres
    static constexpr double kMaxRotation = 1e5;  // degrees
    static constexpr double kMinScale = 1e-3, kMaxScale = 1e3;

    // Applies only the keys that are present, so on a template instance the others keep the
    // template's values. The code inside throws short messages, and the handlers at the end add
    // file and object.
    void applyObjectProperties(GameObject& go, const Json& node, const std::string& file)
    {
        const std::string where = "object \"" + go.name + "\"";
        try {
            if (node.contains("name")) go.name = node.at("name").get<std::string>();
            if (node.contains("active")) {
                if (!node.at("active").is_boolean()) throw TemplateError("field \"active\": expected true or false");
                go.SetActive(node.at("active").get<bool>());
            }
            if (node.contains("tag")) {
                if (!node.at("tag").is_string()) throw TemplateError("field \"tag\": expected a string");
                go.tag = node.at("tag").get<std::string>();
            }
            if (node.contains("layer")) {
                const auto& l = node.at("layer");
                int layer = l.is_string() ? Project::Get().LayerIndex(l.get<std::string>())
                                          : Fields::Integer(l, [&](const std::string& what) -> void {
                                                throw TemplateError("field \"layer\": " + what);
                                            });
                // Catches both an unknown name, for which LayerIndex gives -1, and a number out of
                // range. setLayer keeps only the low five bits, so 32 would otherwise become layer
                // 0.
                if (layer < 0 || layer > 31) throw TemplateError("unknown layer " + l.dump());
                go.setLayer(layer);
            }
            // Far outside these, Box2D asserts or the float conversion overflows.
            auto number = [&](const char* key, const Json& j, double lo, double hi) {
                return Fields::Number(j, lo, hi, [&](const std::string& what) -> void {
                    throw TemplateError(std::string("field \"") + key + "\": " + what);
                });
            };
            auto vec = [&](const char* key, double lo, double hi) {
                const auto& j = node.at(key);
                if (!j.is_array() || j.size() != 2) throw TemplateError(std::string("field \"") + key + "\": expected [x, y]");
                return Vec2{number(key, j[0], lo, hi), number(key, j[1], lo, hi)};
            };
            if (node.contains("position")) go.transform().setLocalPosition(vec("position", -kMaxPosition, kMaxPosition));
            if (node.contains("rotation"))
                go.transform().setLocalRotation(number("rotation", node.at("rotation"), -kMaxRotation, kMaxRotation));
            if (node.contains("scale")) {
                const auto& s = node.at("scale");
                // A single number means a uniform scale: 2 first gives {2, 0}, and the next line
                // copies x to y for {2, 2}.
                Vec2 scale = s.is_number() ? Vec2{number("scale", s, -kMaxScale, kMaxScale), 0} : vec("scale", -kMaxScale, kMaxScale);
                if (s.is_number()) scale.y = scale.x;
                // Mirrored (negative) scales are fine; vanishing ones are not.
                if (std::abs(scale.x) < kMinScale || std::abs(scale.y) < kMinScale)
                    throw TemplateError("field \"scale\": " + s.dump() + " is smaller than " + Fields::shortNumber(kMinScale));
                go.transform().setLocalScale(scale);
            }
        } catch (const TemplateError& e) {
            throw TemplateError(file + ": " + where + ": " + e.what());
        } catch (const Json::exception& e) {
            throw TemplateError(file + ": " + where + ": " + e.what());
        }
    }

    void addComponent(GameObject& go, const Json& c, InstantiationScope& scope, const std::string& file)
    {
        if (!c.is_object() || !c.contains("type") || !c.at("type").is_string())
            throw TemplateError(file + ": object \"" + go.name + "\": a component needs a \"type\"");
        const std::string type = c.at("type").get<std::string>();
        auto comp = ComponentRegistry::Create(type);
        if (!comp) throw TemplateError(file + ": object \"" + go.name + "\": unknown component type \"" + type + "\"");
        // Attaching comes before reading, so the component already has its owner when Serialize
        // runs. raw stays valid because only the unique_ptr moves.
        Component* raw = go.AddComponent(std::move(comp));
        if (c.contains("id")) {
            if (!c.at("id").is_string())
                throw TemplateError(file + ": object \"" + go.name + "\", component " + type + ", field \"id\": expected a string");
            scope.ids[c.at("id").get<std::string>()] = raw;
        }
        readFields(*raw, c, scope, "object \"" + go.name + "\", component " + type);
    }

    void readFields(Component& comp, const Json& values, const InstantiationScope& scope, const std::string& where)
    {
        Fields fields(values, ctx, scope, where);
        try {
            // A TemplateError passes through untouched, as Fields has already put file, place and
            // field in it; only the JSON library's own errors get that context below.
            comp.Serialize(fields);
        } catch (const Json::exception& e) {
            throw TemplateError(ctx.file + ": " + where + ": " + e.what());
        }
    }

    // "set": {"Type": {fields}, "#id": {fields}, "#id/Type": {fields}} on a template instance.
    void applyOverrides(GameObject& root, const Json& set, const InstantiationScope& inner,
                        const InstantiationScope& outer, const std::string& file)
    {
        // Keys pick the component: "Lever" is the first Lever on the instance's root, "#hook" is
        // the component with that id, and "#hook/Lever" is the first Lever on the object that hook
        // names or, if hook is a component, on its owner.
        if (!set.is_object()) throw TemplateError(file + ": object \"" + root.name + "\": \"set\" must be an object");
        // The library keeps object keys sorted, so "#hook" is applied before "Lever"; if both set
        // the same number on one component, the later key wins.
        for (auto it = set.begin(); it != set.end(); ++it) {
            const std::string key = it.key();
            Component* target = nullptr;
            GameObject* host = &root;
            std::string type = key;
            if (!key.empty() && key[0] == '#') {
                std::string id = key.substr(1);
                type.clear();
                if (auto slash = id.find('/'); slash != std::string::npos) {
                    type = id.substr(slash + 1);
                    id = id.substr(0, slash);
                }
                auto found = inner.ids.find(id);
                if (found == inner.ids.end())
                    throw TemplateError(file + ": object \"" + root.name + "\": override names unknown id \"" + id + "\"");
                // A component id without a type is the target itself. With a type, the id only
                // leads to the object to search.
                if (auto* c = dynamic_cast<Component*>(found->second); c && type.empty()) target = c;
                else if (auto* g = dynamic_cast<GameObject*>(found->second)) host = g;
                else if (c) host = &c->gameObject();
            }
            if (!target) {
                for (auto& c : host->allComponents())
                    if (ComponentRegistry::NameOf(*c) == type) {
                        target = c.get();
                        break;
                    }
            }
            if (!target)
                throw TemplateError(file + ": object \"" + root.name + "\": override \"" + key + "\" matches no component");
            // Override values are written in the outer file, so their references use its ids.
            readFields(*target, it.value(), outer, "object \"" + root.name + "\", override " + key);
        }
    }

    static constexpr int kMaxNesting = 64;

    InstantiationContext& ctx;
    std::vector<std::unique_ptr<InstantiationScope>> scopes;
    int nesting = 0;
};

void Builder::attachChild(GameObject& parent, std::unique_ptr<GameObject> child)
{
    // Building happens before activation, so attaching is plain bookkeeping.
    child->transform().SetParentForBuild(&parent.transform(), std::move(child));
}

// Runs a build with activation held back, then resolves references and activates.
template <class BuildFn>
bool runBuild(const std::string& file, BuildFn&& fn)
{
    InstantiationContext ctx;
    ctx.file = file;
    Builder builder(ctx);
    // Both ways out below must end the deferral, on failure before the trees are destroyed and on
    // success before they are activated.
    Engine::Get().beginDeferredActivation();
    std::vector<GameObject*> roots;
    try {
        roots = fn(builder, ctx);
        // The ids are all registered by now, so forward references resolve too. They run in the
        // order read, so a reference set by an override, queued after the template's own for that
        // field, has the last word.
        for (auto& resolveRef : ctx.pendingRefs) resolveRef();
    } catch (const std::exception& e) {
        Engine::Get().endDeferredActivation();
        // Content errors name the file, object and field; anything else still names the file.
        if (dynamic_cast<const TemplateError*>(&e)) Log::Error(e.what());
        else Log::Error(file + ": " + e.what());
        // roots is filled only when fn returns, so this destroys finished trees whose references
        // failed. A tree still being built when fn throws is freed by its unique_ptr.
        for (auto* r : roots) Engine::Get().DestroyImmediate(r);
        return false;
    }
    Engine::Get().endDeferredActivation();
    for (auto* r : roots) {
        Ref<GameObject> ref(r);
        if (ref && r->activeInHierarchy()) r->propagateActivation();
    }
    return true;
}
}  // namespace

std::shared_ptr<const Template> Template::Load(const std::string& assetPath)
{
    // A hit returns the parsed document without touching the disk, so changes to the file show up
    // only after ClearCache.
    auto it = templateCache().find(assetPath);
    if (it != templateCache().end()) return it->second;
    std::string error;
    if (!Assets::IsSafePath(assetPath, &error)) {
        Log::Error("cannot load template " + assetPath + ": " + error);
        return nullptr;
    }
    auto text = Files::ReadText(Assets::Path(assetPath), &error);
    if (!text) {
        Log::Error("cannot load template " + assetPath + ": " + error);
        return nullptr;
    }
    // With exceptions turned off, bad syntax yields a discarded value to test for. The document's
    // shape is checked later, when it is built.
    auto doc = Json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
        Log::Error(assetPath + ": not valid JSON");
        return nullptr;
    }
    auto tpl = std::make_shared<const Template>(std::move(doc), assetPath);
    templateCache()[assetPath] = tpl;
    return tpl;
}

// Bypasses the cache and reads no file: path serves as the label in error messages and as the
// fallback for name().
std::shared_ptr<const Template> Template::FromJson(Json doc, std::string path)
{
    return std::make_shared<const Template>(std::move(doc), std::move(path));
}

void Template::ClearCache() { templateCache().clear(); }

std::string Template::name() const
{
    if (doc.is_object() && doc.contains("name") && doc.at("name").is_string()) return doc.at("name").get<std::string>();
    return filePath;
}

std::shared_ptr<const Template> AssetLoader<Template>::Load(const std::string& path, std::string* error)
{
    auto t = Template::Load(path);
    if (!t && error) *error = "cannot load template " + path;
    return t;
}

GameObject* Template::Instantiate(Transform* parent) const
{
    if (!parent && !Engine::Get().activeScene() && Engine::Get().loadedScenes().empty()) Engine::Get().persistentScene();
    GameObject* result = nullptr;
    bool ok = runBuild(filePath, [&](Builder& b, InstantiationContext&) {
        InstantiationScope& scope = b.newScope();
        auto go = b.build(doc, scope, filePath, 0);
        result = go.get();
        if (parent) {
            Builder::attachChild(parent->gameObject(), std::move(go));
        } else {
            // Without a parent the tree becomes a root of the active scene, or of the persistent
            // scene when none is active.
            Scene* scene = Engine::Get().activeScene();
            (scene ? *scene : Engine::Get().persistentScene()).AddRoot(std::move(go));
        }
        return std::vector<GameObject*>{result};
    });
    // result may point at a tree runBuild has destroyed after a failed reference, so the flag
    // decides what is returned.
    return ok ? result : nullptr;
}

bool Template::InstantiateScene(Scene& scene) const
{
    return runBuild(filePath, [&](Builder& b, InstantiationContext&) {
        std::vector<GameObject*> roots;
        // One scope serves the whole scene, so its roots can refer to one another's ids, whichever
        // comes first in the list.
        InstantiationScope& scope = b.newScope();
        if (!doc.is_object() || !doc.contains("objects") || !doc.at("objects").is_array())
            throw TemplateError(filePath + ": a scene must be an object with a list \"objects\"");
        const auto& objects = doc.at("objects");
        for (const auto& node : objects) {
            auto go = b.build(node, scope, filePath, 0);
            roots.push_back(scene.AddRoot(std::move(go)));
        }
        return roots;
    });
}

void Fields::operator()(const char* name, Color& v)
{
    if (!has(name)) return;
    const auto& j = values.at(name);
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') fail(name, "expected \"#rrggbb\" or \"#rrggbbaa\"");
        try {
            // "#ff8000" gives 255, 128 and 0, hence r = 1, g about 0.502 and b = 0, with a = 1
            // because no alpha is written.
            v.r = static_cast<float>(parseColorHex(s, 1)) / 255.0f;
            v.g = static_cast<float>(parseColorHex(s, 3)) / 255.0f;
            v.b = static_cast<float>(parseColorHex(s, 5)) / 255.0f;
            v.a = s.size() == 9 ? static_cast<float>(parseColorHex(s, 7)) / 255.0f : 1.0f;
        } catch (const std::exception&) {
            fail(name, "bad hex colour " + s);
        }
        return;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Channels in a list are fractions, so 255 is refused; a missing fourth one means opaque.
        auto part = [&](const Json& c) { return Number(c, 0, 1, [&](const std::string& what) { fail(name, what); }); };
        v = {part(j[0]), part(j[1]), part(j[2]), j.size() == 4 ? part(j[3]) : 1.0f};
        return;
    }
    fail(name, "expected a colour");
}

void Fields::layer(const char* name, int& v)
{
    if (!has(name)) return;
    const auto& j = values.at(name);
    int l = j.is_string() ? Project::Get().LayerIndex(j.get<std::string>())
                          : Integer(j, [&](const std::string& what) { fail(name, what); });
    if (l < 0 || l > 31) fail(name, "unknown layer " + j.dump());
    v = l;
}

void Fields::layerMask(const char* name, int& v)
{
    if (!has(name)) return;
    const auto& j = values.at(name);
    if (j.is_number_integer()) {
        // Masks are bit patterns: any 32 bits, written signed or unsigned.
        if (!(j.get<double>() >= INT32_MIN && j.get<double>() <= UINT32_MAX)) fail(name, j.dump() + " is not a 32-bit mask");
        // The step through uint32 keeps the low 32 bits, so -1 and 4294967295 both become the mask
        // with every bit set, which is -1 in v.
        v = static_cast<int>(static_cast<std::uint32_t>(j.get<std::int64_t>()));
        return;
    }
    if (!j.is_array()) fail(name, "expected a layer mask (a number or a list of layer names)");
    // An empty list gives 0, a mask without layers. Names on layers 0 and 3 give 1 | 8 = 9.
    std::uint32_t mask = 0;
    for (const auto& n : j) {
        int l = n.is_string() ? Project::Get().LayerIndex(n.get<std::string>()) : -1;
        if (l < 0) fail(name, "unknown layer " + n.dump());
        mask |= 1u << l;
    }
    v = static_cast<int>(mask);
}
