#pragma once
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

// What happened, for the harness: each event becomes one JSON line with the frame, the game time,
// the event name and its fields, keys in order. Listeners (the script's "wait") see every event too.
namespace EventLog {
// One field of an event, held without building a JSON value: text, a number or a truth value.
// Text is only viewed, so a field lives no longer than the Emit call it is written in.
struct Field {
    enum class Kind : std::uint8_t { Text, Integer, Unsigned, Real, Truth };

    Field(std::string_view k, const char* t) : key(k), kind(Kind::Text), text(t ? t : "") {}
    // Exact types only: a JSON value converts to text implicitly, and must take the JSON path.
    template <class T>
        requires std::same_as<T, std::string> || std::same_as<T, std::string_view>
    Field(std::string_view k, const T& t) : key(k), kind(Kind::Text), text(t)
    {
    }
    template <class T>
        requires std::is_arithmetic_v<T>
    Field(std::string_view k, T value) : key(k)
    {
        if constexpr (std::is_same_v<T, bool>) {
            kind = Kind::Truth;
            truth = value;
        } else if constexpr (std::is_floating_point_v<T>) {
            kind = Kind::Real;
            real = static_cast<double>(value);
        } else if constexpr (std::is_signed_v<T>) {
            kind = Kind::Integer;
            integer = value;
        } else {
            kind = Kind::Unsigned;
            whole = value;
        }
    }

    std::string_view key;
    Kind kind;
    union {
        std::string_view text;
        std::int64_t integer;
        std::uint64_t whole;
        double real;
        bool truth;
    };
};

// Opens the file that receives the lines; without one, events only reach listeners.
bool Open(const std::string& path, std::string* error = nullptr);
void Close();
// Text that is not UTF-8 is written with U+FFFD in place of the bad bytes; never throws.
// Fields of text, numbers and truth values build no JSON: with no listener taking JSON values an
// event allocates nothing, so one raised mid-level costs the frame no allocation.
void Emit(std::string_view event, std::initializer_list<Field> fields = {});
// Fields that hold arrays or objects.
void Emit(std::string_view event, const nlohmann::json& fields);

// Sees each event with its line as a JSON value (built for it).
using Listener = std::function<void(const std::string& event, const nlohmann::json& line)>;
// Sees each event with its line as the text written to the file.
using TextListener = std::function<void(std::string_view event, std::string_view line)>;
// A listener added while an event is being delivered sees the events after it; one removed
// then sees no more, the one being delivered included.
int AddListener(Listener listener);
int AddTextListener(TextListener listener);
void RemoveListener(int id);
}  // namespace EventLog
