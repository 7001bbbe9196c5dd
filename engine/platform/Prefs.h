#pragma once
#include <string>

// The key-value preference store (integers and strings), kept as "prefs.json" in the data dir.
// Every change is written through at once, atomically, so a crash never loses a setting.
namespace Prefs {
// Reads the store of the current data dir (a missing or damaged file gives an empty store).
void Load();
bool HasKey(const std::string& key);
int GetInt(const std::string& key, int defaultValue = 0);
void SetInt(const std::string& key, int value);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
void SetString(const std::string& key, const std::string& value);
void DeleteKey(const std::string& key);
void DeleteAll();
}  // namespace Prefs
