#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

// What happened, for the harness: each event becomes one JSON line with the frame, the game time,
// the event name and its fields. Listeners (the script's "wait") see every event too.
namespace EventLog {
// Opens the file that receives the lines; without one, events only reach listeners.
bool Open(const std::string& path, std::string* error = nullptr);
void Close();
// Text that is not UTF-8 is written with U+FFFD in place of the bad bytes; never throws.
void Emit(const std::string& event, const nlohmann::json& fields = nlohmann::json::object());
using Listener = std::function<void(const std::string& event, const nlohmann::json& line)>;
int AddListener(Listener listener);
void RemoveListener(int id);
}  // namespace EventLog
