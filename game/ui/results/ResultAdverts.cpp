/*
 * Writes advert requests and analytics names to the event log, and reads the interstitial
 * threshold from the preferences.
 */
#include "game/ui/results/ResultAdverts.h"

#include "engine/platform/EventLog.h"
#include "engine/platform/Prefs.h"

namespace ResultAdverts {
void ShowInter(const std::string& placement) { EventLog::Emit("ad_request", {{"kind", "interstitial"}, {"placement", placement}}); }

void ShowRewarded(std::function<void()> onReward, const std::string& placement)
{
    EventLog::Emit("ad_request", {{"kind", "rewarded"}, {"placement", placement}});
    if (onReward) onReward();
}

void LogEvent(const std::string& name) { EventLog::Emit("analytics", {{"name", name}}); }

// Level indexes start at 0, so the default of 3 is the level captioned "Level 4".
int LevelShowInterAd() { return Prefs::GetInt("level_show_ads", 3); }
}  // namespace ResultAdverts
