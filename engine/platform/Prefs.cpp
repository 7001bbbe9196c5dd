#include "engine/platform/Prefs.h"

#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace {
nlohmann::json store = nlohmann::json::object();

std::string path() { return Files::DataDir() + "/prefs.json"; }

// The failure last reported: a store that cannot be written says so once, not once per setting.
std::string lastSaveError;

void save()
{
    std::string error;
    if (Files::WriteAtomic(path(), store.dump(1), &error)) {
        lastSaveError.clear();
        return;
    }
    if (error == lastSaveError) return;
    lastSaveError = error;
    Log::Error("preferences not saved: " + error);
}
}  // namespace

namespace Prefs {
void Load()
{
    store = nlohmann::json::object();
    lastSaveError.clear();
    if (!Files::Exists(path())) return;
    std::string error;
    auto text = Files::ReadText(path(), &error, 1u << 20);
    if (!text) {
        // Not damaged, only unreadable (a directory, no permission): leave it for the player to mend.
        Log::Error("preferences not read, starting with defaults: " + error);
        return;
    }
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        // Keep the damaged file for inspection; start with defaults.
        Files::Rename(path(), path() + ".damaged");
        Log::Error("preferences file " + path() + " is damaged (not a JSON object); kept as prefs.json.damaged, "
                   "starting with defaults");
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it->is_number_integer() || it->is_string()) store[it.key()] = *it;
}

bool HasKey(const std::string& key) { return store.contains(key); }

int GetInt(const std::string& key, int defaultValue)
{
    auto it = store.find(key);
    return it != store.end() && it->is_number_integer() ? it->get<int>() : defaultValue;
}

void SetInt(const std::string& key, int value)
{
    store[key] = value;
    save();
}

std::string GetString(const std::string& key, const std::string& defaultValue)
{
    auto it = store.find(key);
    return it != store.end() && it->is_string() ? it->get<std::string>() : defaultValue;
}

void SetString(const std::string& key, const std::string& value)
{
    store[key] = value;
    save();
}

void DeleteKey(const std::string& key)
{
    if (store.erase(key)) save();
}

void DeleteAll()
{
    store = nlohmann::json::object();
    save();
}
}  // namespace Prefs
