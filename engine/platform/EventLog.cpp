#include "engine/platform/EventLog.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/routine/Time.h"

namespace {
std::FILE* out = nullptr;
struct Entry {
    int id;
    EventLog::Listener fn;
};
std::vector<Entry> listeners;
int lastId = 0;
}  // namespace

namespace EventLog {
bool Open(const std::string& path, std::string* error)
{
    Close();
    out = std::fopen(path.c_str(), "w");
    if (!out && error) *error = "cannot open event log " + path;
    return out != nullptr;
}

void Close()
{
    if (out) std::fclose(out);
    out = nullptr;
}

void Emit(const std::string& event, const nlohmann::json& fields)
{
    nlohmann::json line = {{"frame", Time::frameCount()},
                           {"time", std::round(Time::timeAsDouble() * 1000.0) / 1000.0},
                           {"event", event}};
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    if (out) {
        // Paths and names from files may be any bytes; a log line must still be written.
        std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fputs(text.c_str(), out);
        std::fputc('\n', out);
        std::fflush(out);
    }
    auto copy = listeners;
    for (auto& l : copy) l.fn(event, line);
}

int AddListener(Listener listener)
{
    listeners.push_back({++lastId, std::move(listener)});
    return lastId;
}

void RemoveListener(int id) { std::erase_if(listeners, [id](const Entry& e) { return e.id == id; }); }
}  // namespace EventLog
