#pragma once
#include <string>

namespace QUOX {

// The three advert pacing values that remote configuration may change. Read from the preference
// store at every use (nothing cached), so a fetched value applies at once and survives restarts.
class GameConfig {
public:
    static inline const std::string levelShowInterKey = "level_show_ads";
    static inline const std::string interDelayKey = "time_show_ads";
    static inline const std::string aoaDelayKey = "app_open_ad_delay";

    // Lowest played level index at which the result screens ask for an interstitial.
    static int LevelShowInterAd();
    static void setLevelShowInterAd(int value);
    // Minimum seconds between the end of the last full-screen advert and the next interstitial.
    static int IntersDelay();
    static void setIntersDelay(int value);
    // The launch-time app-open advert needs more recorded launches than this.
    static int AOADelay();
    static void setAOADelay(int value);
};

}  // namespace QUOX
