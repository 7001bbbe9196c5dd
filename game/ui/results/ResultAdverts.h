#pragma once
#include <functional>
#include <string>

// The advert and analytics calls the result and skin screens make, in one place.
namespace ResultAdverts {
// A paced interstitial that nobody waits for.
void ShowInter(const std::string& placement);
// `onReward` runs only once the reward is earned; with no advert ready the player is told and it never runs.
void ShowRewarded(std::function<void()> onReward, const std::string& placement);
void LogEvent(const std::string& name);
// The first level index whose result screens ask for interstitials.
int LevelShowInterAd();
}  // namespace ResultAdverts
