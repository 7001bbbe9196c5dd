/*
 * Turns JSON text into a settings object, or into no object and one error message. Load reads the
 * file and passes its text to Parse, which checks the document's shape and key names before it
 * reads values through the two helpers. The first problem ends the work, and values gather in a
 * local object, so a caller never receives a half-filled one. Absent keys keep their defaults, and
 * the error pointer may be null throughout.
 */
#include "game/services/ServiceConfig.h"

#include <algorithm>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"
#include "game/services/GameConfig.h"

namespace {
bool readNumber(const nlohmann::json& doc, const char* key, float min, float max, float& out, std::string* error)
{
    // An absent key is a success that leaves the caller's default in place.
    if (!doc.contains(key)) return true;
    const auto& v = doc.at(key);
    // The type test comes first because converting a string to double would throw. Both limits are
    // allowed: for a range of 0 to 1, the value 1 passes and 1.5 is refused.
    if (!v.is_number() || v.get<double>() < min || v.get<double>() > max) {
        if (error)
            *error = std::string("\"") + key + "\" must be a number from " + nlohmann::json(min).dump() + " to " +
                     nlohmann::json(max).dump() + ", not " + v.dump();
        return false;
    }
    out = v.get<float>();
    return true;
}

// The pacing values a server may send, each a whole number the game can use.
bool readRemoteValues(const nlohmann::json& served, ServiceConfig& config, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error) *error = "\"remote_config\": " + why;
        return false;
    };
    if (!served.is_object()) return fail("expected an object of values, not " + served.dump());
    const std::string keys[] = {QUOX::GameConfig::levelShowInterKey, QUOX::GameConfig::interDelayKey, QUOX::GameConfig::aoaDelayKey};
    std::map<std::string, std::int64_t> values;
    for (const auto& item : served.items()) {
        if (std::find(std::begin(keys), std::end(keys), item.key()) == std::end(keys))
            return fail("unknown value \"" + item.key() + "\"");
        const auto& v = item.value();
        constexpr std::int64_t most = 1000000;
        // A value written as 5.0 is refused, since JSON parsing makes it a float. An unsigned
        // number too large for the signed type converts to a negative one and fails the lower
        // limit.
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > most)
            return fail("\"" + item.key() + "\" must be a whole number from 0 to " + std::to_string(most) + ", not " + v.dump());
        values[item.key()] = v.get<std::int64_t>();
    }
    // Assigned only after every entry has passed. An empty object still sets the optional, to an
    // empty map, which differs from leaving the key out.
    config.remoteValues = std::move(values);
    return true;
}
}  // namespace

std::optional<ServiceConfig> ServiceConfig::Parse(const std::string& text, std::string* error)
{
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        if (error) *error = "not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        if (error) *error = "expected a JSON object of settings";
        return std::nullopt;
    }
    static const char* const known[] = {"adverts", "advert_load_seconds", "advert_seconds", "advert_fill", "advert_failure", "remote_config"};
    // Unknown keys are refused so that a misspelt setting is reported instead of silently leaving
    // its default.
    for (const auto& item : doc.items()) {
        bool isKnown = false;
        for (const char* k : known) isKnown = isKnown || item.key() == k;
        if (!isKnown) {
            if (error) *error = "unknown setting \"" + item.key() + "\"";
            return std::nullopt;
        }
    }
    ServiceConfig config;
    if (doc.contains("adverts")) {
        const auto& v = doc.at("adverts");
        // A value of another type, such as true, equals neither string and is refused here without
        // a separate type test.
        if (v != "on" && v != "off") {
            if (error) *error = "\"adverts\" must be \"on\" or \"off\", not " + v.dump();
            return std::nullopt;
        }
        config.advertsOff = v == "off";
    }
    const float hour = 3600;
    if (!readNumber(doc, "advert_load_seconds", 0, hour, config.adverts.loadSeconds, error) ||
        !readNumber(doc, "advert_seconds", 0, hour, config.adverts.countdownSeconds, error) ||
        !readNumber(doc, "advert_fill", 0, 1, config.adverts.fillRate, error) ||
        !readNumber(doc, "advert_failure", 0, 1, config.adverts.failureRate, error))
        return std::nullopt;
    if (doc.contains("remote_config") && !readRemoteValues(doc.at("remote_config"), config, error)) return std::nullopt;
    return config;
}

std::optional<ServiceConfig> ServiceConfig::Load(const std::string& path, std::string* error)
{
    std::string why;
    auto text = Files::ReadText(path, &why);
    if (!text) {
        if (error) *error = "config " + path + ": cannot be read: " + why;
        return std::nullopt;
    }
    auto config = Parse(*text, &why);
    if (!config && error) *error = "config " + path + ": " + why;
    return config;
}
