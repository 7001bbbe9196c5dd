#include "engine/platform/EventLog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

#include "engine/routine/Time.h"

namespace {
using EventLog::Field;

std::FILE* out = nullptr;
struct Entry {
    int id;
    EventLog::Listener lines;
    EventLog::TextListener texts;
    bool removed = false;
};
std::vector<Entry> listeners;
std::vector<Entry> added;  // while an event is being delivered
int lastId = 0;
int delivering = 0;        // depth: a listener may raise an event of its own
int jsonListeners = 0, textListeners = 0;
// One line buffer per delivery depth, kept with its capacity; a deque never moves its strings.
std::deque<std::string> lineBuffers;

// Fields a line keeps on the stack, the event's three fixed keys included.
constexpr std::size_t fixedKeys = 3, mostKeys = 16;
constexpr auto replaceBadBytes = nlohmann::json::error_handler_t::replace;

void count(const Entry& e, int by)
{
    if (e.lines) jsonListeners += by;
    if (e.texts) textListeners += by;
}

void settleListeners()
{
    for (Entry& e : listeners)
        if (e.removed) count(e, -1);
    std::erase_if(listeners, [](const Entry& e) { return e.removed; });
    for (Entry& e : added) listeners.push_back(std::move(e));
    added.clear();
}

int add(Entry e)
{
    const int id = e.id;
    count(e, 1);
    (delivering ? added : listeners).push_back(std::move(e));
    return id;
}

void deliver(std::string_view event, const nlohmann::json* line, std::string_view text)
{
    if (out) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fputc('\n', out);
        std::fflush(out);
    }
    if (listeners.empty()) return;
    struct Depth {
        Depth() { ++delivering; }
        ~Depth()
        {
            if (--delivering == 0) settleListeners();
        }
    } depth;
    std::string name;
    if (jsonListeners) name.assign(event);
    // By index: a listener may add or remove listeners, which is settled after the outermost event.
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        const Entry& e = listeners[i];
        if (e.removed) continue;
        if (e.lines && line) e.lines(name, *line);
        if (e.texts) e.texts(event, text);
    }
}

nlohmann::json value(const Field& f)
{
    switch (f.kind) {
    case Field::Kind::Text: return std::string(f.text);
    case Field::Kind::Integer: return f.integer;
    case Field::Kind::Unsigned: return f.whole;
    case Field::Kind::Real: return f.real;
    case Field::Kind::Truth: return f.truth;
    }
    return nullptr;
}

// Writes text as a JSON string exactly as the JSON library's dump does; only text holding bytes
// past ASCII, where bad UTF-8 must be replaced, goes through the library.
void appendString(std::string& s, std::string_view text)
{
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        s += nlohmann::json(std::string(text)).dump(-1, ' ', false, replaceBadBytes);
        return;
    }
    s += '"';
    for (const char c : text) {
        switch (c) {
        case '\b': s += "\\b"; break;
        case '\t': s += "\\t"; break;
        case '\n': s += "\\n"; break;
        case '\f': s += "\\f"; break;
        case '\r': s += "\\r"; break;
        case '"': s += "\\\""; break;
        case '\\': s += "\\\\"; break;
        default:
            if (static_cast<unsigned char>(c) <= 0x1F) {
                static constexpr char hex[] = "0123456789abcdef";
                s += "\\u00";
                s += hex[(c >> 4) & 0xF];
                s += hex[c & 0xF];
            } else {
                s += c;
            }
        }
    }
    s += '"';
}

void appendValue(std::string& s, const Field& f)
{
    std::array<char, 64> digits;
    char* end = digits.data();
    switch (f.kind) {
    case Field::Kind::Text: appendString(s, f.text); return;
    case Field::Kind::Truth: s += f.truth ? "true" : "false"; return;
    case Field::Kind::Integer: end = std::to_chars(digits.data(), digits.data() + digits.size(), f.integer).ptr; break;
    case Field::Kind::Unsigned: end = std::to_chars(digits.data(), digits.data() + digits.size(), f.whole).ptr; break;
    case Field::Kind::Real:
        if (!std::isfinite(f.real)) {
            s += "null";
            return;
        }
        // The library's own shortest form, so a number reads the same on either path.
        end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), f.real);
        break;
    }
    s.append(digits.data(), end);
}

void emitFields(std::string_view event, std::initializer_list<Field> fields)
{
    // The line's keys in the order the JSON library keeps an object's: sorted, the first of a
    // repeated field winning, a field named like a fixed key taking its place.
    const Field fixed[fixedKeys] = {{"event", event},
                                    {"frame", Time::frameCount()},
                                    {"time", std::round(Time::timeAsDouble() * 1000.0) / 1000.0}};
    std::array<const Field*, mostKeys> keys{&fixed[0], &fixed[1], &fixed[2]};
    std::array<bool, fixedKeys> replaced{};
    std::size_t n = fixedKeys;
    for (const Field& f : fields) {
        std::size_t at = 0;
        while (at < n && keys[at]->key != f.key) ++at;
        if (at < fixedKeys && !replaced[at]) {
            keys[at] = &f;
            replaced[at] = true;
        } else if (at == n) {
            keys[n++] = &f;
        }
    }
    std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n),
              [](const Field* a, const Field* b) { return a->key < b->key; });

    nlohmann::json line;
    if (jsonListeners) {
        line = nlohmann::json::object();
        for (std::size_t i = 0; i < n; ++i) line[std::string(keys[i]->key)] = value(*keys[i]);
    }
    std::string* text = nullptr;
    if (out || textListeners) {
        if (lineBuffers.size() <= static_cast<std::size_t>(delivering)) lineBuffers.emplace_back().reserve(256);
        text = &lineBuffers[static_cast<std::size_t>(delivering)];
        text->clear();
        *text += '{';
        for (std::size_t i = 0; i < n; ++i) {
            if (i) *text += ',';
            appendString(*text, keys[i]->key);
            *text += ':';
            appendValue(*text, *keys[i]);
        }
        *text += '}';
    }
    deliver(event, jsonListeners ? &line : nullptr, text ? std::string_view(*text) : std::string_view());
}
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

void Emit(std::string_view event, std::initializer_list<Field> fields)
{
    if (!out && listeners.empty()) return;
    // More fields than the line keeps on the stack take the JSON path (no event has that many).
    if (fields.size() + fixedKeys > mostKeys) {
        nlohmann::json object = nlohmann::json::object();
        for (const Field& f : fields) object.emplace(std::string(f.key), value(f));
        Emit(event, object);
        return;
    }
    emitFields(event, fields);
}

void Emit(std::string_view event, const nlohmann::json& fields)
{
    if (!out && listeners.empty()) return;
    nlohmann::json line = {{"frame", Time::frameCount()},
                           {"time", std::round(Time::timeAsDouble() * 1000.0) / 1000.0},
                           {"event", event}};
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    // Paths and names from files may be any bytes; a log line must still be written.
    std::string text;
    if (out || textListeners) text = line.dump(-1, ' ', false, replaceBadBytes);
    deliver(event, &line, text);
}

int AddListener(Listener listener) { return add({++lastId, std::move(listener), {}}); }

int AddTextListener(TextListener listener) { return add({++lastId, {}, std::move(listener)}); }

void RemoveListener(int id)
{
    for (Entry& e : listeners)
        if (e.id == id) e.removed = true;
    if (!delivering) settleListeners();
    std::erase_if(added, [&](const Entry& e) {
        if (e.id == id) count(e, -1);
        return e.id == id;
    });
}
}  // namespace EventLog
