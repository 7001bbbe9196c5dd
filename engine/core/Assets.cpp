/*
 * Keeps the process-wide tables that loading code consults by name: the asset directories, the
 * component factories and the project settings. A relative asset path is checked first and then
 * looked up under the asset root, with the generated root as second choice. Components must be
 * registered before they can be created by name. Project settings come from one JSON file, whose
 * layer names are turned into indices and collision bits; sections read before an error stay
 * applied.
 */
#include "engine/core/Assets.h"

#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Project.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

#include <nlohmann/json.hpp>

namespace {
std::string assetRoot = "assets";
std::string generatedRoot = "generated";

// Two directions: from name to factory for creating, and from concrete type to name for NameOf.
struct RegistryData {
    std::unordered_map<std::string, std::function<std::unique_ptr<Component>()>> factories;
    std::unordered_map<std::type_index, std::string> names;
};
RegistryData& registry()
{
    // Built on first use, so components can be registered during static initialisation, whatever
    // the order of the source files.
    static RegistryData data;
    return data;
}
}  // namespace

namespace Assets {
// Trailing slashes go because Path adds its own: "assets//" becomes "assets", while a lone "/" is
// kept.
void SetRoot(const std::string& dir)
{
    assetRoot = dir;
    while (assetRoot.size() > 1 && assetRoot.back() == '/') assetRoot.pop_back();
}
const std::string& Root() { return assetRoot; }
void SetGeneratedRoot(const std::string& dir) { generatedRoot = dir; }
const std::string& GeneratedRoot() { return generatedRoot; }
bool IsSafePath(const std::string& relative, std::string* error)
{
    auto refuse = [&](const char* why) {
        if (error) *error = "asset path \"" + relative + "\" " + why;
        return false;
    };
    // Comes first because front() below needs a non-empty string.
    if (relative.empty()) return refuse("is empty");
    if (relative.front() == '/' || relative.front() == '\\') return refuse("is absolute; asset paths are relative to assets/");
    // C file functions would end the path at the NUL and so open a different name from the one
    // checked.
    if (relative.find('\0') != std::string::npos) return refuse("holds a NUL byte");
    for (std::size_t at = 0; at <= relative.size();) {
        std::size_t end = relative.find_first_of("/\\", at);
        if (end == std::string::npos) end = relative.size();
        // Whole segments are compared, split at either kind of slash: "a/../b" is refused, while
        // "a..b/c" passes.
        if (relative.compare(at, end - at, "..") == 0) return refuse("leaves assets/");
        at = end + 1;
    }
    return true;
}

// A refused path is logged and gives an empty string. When the file is in neither place the asset
// root's path is returned, so a caller's error names the usual location.
std::string Path(const std::string& relative)
{
    std::string why;
    if (!IsSafePath(relative, &why)) {
        Log::Error(why);
        return {};
    }
    std::string inRoot = assetRoot + "/" + relative;
    if (Files::Exists(inRoot)) return inRoot;
    std::string generated = generatedRoot + "/" + relative;
    return Files::Exists(generated) ? generated : inRoot;
}

bool Exists(const std::string& relative, std::string* error)
{
    // Checked here as well, so that a refusal reaches `error` instead of the log.
    if (!IsSafePath(relative, error)) return false;
    const std::string file = Path(relative);
    if (Files::Exists(file)) return true;
    if (error) *error = relative + ": no such asset (looked for " + file + ")";
    return false;
}

void ReportLateFailure(const std::string& relative, const std::string& error)
{
    Log::Error(error.empty() ? "cannot load " + relative : error);
}
}  // namespace Assets

// Registering a name again replaces its factory. A type registered under two names can be created
// by both, but NameOf gives the later one.
void ComponentRegistry::add(const std::string& name, std::type_index type,
                            std::function<std::unique_ptr<Component>()> factory)
{
    registry().factories[name] = std::move(factory);
    registry().names.insert_or_assign(type, name);
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name)
{
    auto it = registry().factories.find(name);
    if (it == registry().factories.end()) return nullptr;
    return it->second();
}

bool ComponentRegistry::Has(const std::string& name) { return registry().factories.count(name) > 0; }

std::string ComponentRegistry::NameOf(const Component& c)
{
    // typeid looks at the object's real class, so a class derived from a registered one gives an
    // empty name unless it is registered too.
    auto it = registry().names.find(std::type_index(typeid(c)));
    return it == registry().names.end() ? std::string() : it->second;
}

Project& Project::Get()
{
    static Project project;
    return project;
}

Project::Project()
{
    layers[0] = "Default";
    // All bits set: each layer collides with every other until a pair is ignored.
    collides.fill(0xffffffffu);
}

int Project::LayerIndex(const std::string& name) const
{
    // The empty name is ruled out because it would match an unused slot. With duplicate names the
    // lowest index wins.
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (!name.empty() && layers[i] == name) return static_cast<int>(i);
    return -1;
}

// Unknown names are skipped silently. Layers 0 and 3 give 1 + 8 = 9.
int Project::LayerMask(const std::vector<std::string>& names) const
{
    std::uint32_t mask = 0;
    for (auto& n : names) {
        int i = LayerIndex(n);
        if (i >= 0) mask |= 1u << i;
    }
    return static_cast<int>(mask);
}

bool Project::Load(const std::string& path, std::string* error)
{
    auto text = Files::ReadText(path, error, 1u << 20);
    if (!text) return false;
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (error) *error = path + ": not a JSON object";
        return false;
    }
    // The JSON accessors throw on a missing element or a wrong type; the handler below turns that
    // into an error message.
    try {
        if (doc.contains("layers")) {
            const auto& l = doc.at("layers");
            // Layers are read before ignoreCollisions, which looks its names up among them.
            // Entries past 32 are dropped, as a mask has one bit per layer.
            for (std::size_t i = 0; i < l.size() && i < 32; ++i) layers[i] = l[i].get<std::string>();
        }
        // Starts from full collision again, so pairs ignored by an earlier load do not linger.
        collides.fill(0xffffffffu);
        // "ignore": pairs of layer names that do not collide.
        if (doc.contains("ignoreCollisions")) {
            for (const auto& pair : doc.at("ignoreCollisions")) {
                int a = LayerIndex(pair.at(0).get<std::string>());
                int b = LayerIndex(pair.at(1).get<std::string>());
                if (a < 0 || b < 0) {
                    if (error) *error = path + ": ignoreCollisions names an unknown layer";
                    return false;
                }
                // Cleared in both rows, so the answer is the same whichever layer is asked first.
                // For layers 1 and 3, row 1 loses bit 3 and row 3 loses bit 1.
                collides[static_cast<std::size_t>(a)] &= ~(1u << b);
                collides[static_cast<std::size_t>(b)] &= ~(1u << a);
            }
        }
        if (doc.contains("tags")) tags = doc.at("tags").get<std::vector<std::string>>();
        if (doc.contains("scenes")) scenes = doc.at("scenes").get<std::vector<std::string>>();
        if (doc.contains("physics")) {
            const auto& p = doc.at("physics");
            if (!p.is_object()) {
                if (error) *error = path + ": \"physics\" must be an object";
                return false;
            }
            // Solver iterations past these hang the step or do nothing; gravity must be a real number.
            auto check = [&](const char* field, double lo, double hi) {
                if (!p.contains(field)) return true;
                const auto& v = p.at(field);
                const bool integral = std::string(field) != "gravityY";
                // The type is tested first because get would throw on a string, losing this more
                // exact message. For velocityIterations 8 passes, while 8.5 and 0 are refused.
                if ((integral ? v.is_number_integer() : v.is_number()) && v.get<double>() >= lo && v.get<double>() <= hi)
                    return true;
                if (error)
                    *error = path + ": physics, field \"" + field + "\": " + v.dump() + " is not " + (integral ? "a whole number " : "") +
                             "in " + Fields::shortNumber(lo) + "..." + Fields::shortNumber(hi);
                return false;
            };
            if (!check("gravityY", -1000, 1000) || !check("velocityIterations", 1, 100) || !check("positionIterations", 1, 100))
                return false;
            // Reached only when all three checks have passed, so a bad physics field changes none
            // of them. An absent field keeps its current value.
            gravityY = p.value("gravityY", gravityY);
            velocityIterations = p.value("velocityIterations", velocityIterations);
            positionIterations = p.value("positionIterations", positionIterations);
        }
    } catch (const std::exception& e) {
        if (error) *error = path + ": " + e.what();
        return false;
    }
    return true;
}
