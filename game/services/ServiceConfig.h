#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "game/services/sdk/HouseAdNetwork.h"

// The desktop's service settings, read from the JSON file given with `--config`:
//   "adverts": "on" or "off" (off stands for the no-advert purchase)
//   "advert_load_seconds", "advert_seconds": load delay and countdown of house adverts
//   "advert_fill", "advert_failure": shares (0 to 1) of loads filled and of shows that fail
//   "remote_config": the advert pacing values a remote configuration server sends, e.g.
//       {"level_show_ads": 5, "time_show_ads": 60, "app_open_ad_delay": 2}; without it every fetch fails
struct ServiceConfig {
    bool advertsOff = false;
    QUOX::HouseAdSettings adverts;
    std::optional<std::map<std::string, std::int64_t>> remoteValues;

    // Parses a document; on a wrong key or value returns nothing with `error` naming it.
    static std::optional<ServiceConfig> Parse(const std::string& text, std::string* error);
    // Reads and parses a file; the error names the file.
    static std::optional<ServiceConfig> Load(const std::string& path, std::string* error);
};
