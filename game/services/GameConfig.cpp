/*
 * Reads and writes the pacing values as integers in the preference store; until a key is stored,
 * the getters give 3 levels, 39 seconds and 1 launch.
 */
#include "game/services/GameConfig.h"

#include "engine/platform/Prefs.h"

namespace QUOX {
int GameConfig::LevelShowInterAd() { return Prefs::GetInt(levelShowInterKey, 3); }
void GameConfig::setLevelShowInterAd(int value) { Prefs::SetInt(levelShowInterKey, value); }
int GameConfig::IntersDelay() { return Prefs::GetInt(interDelayKey, 39); }
void GameConfig::setIntersDelay(int value) { Prefs::SetInt(interDelayKey, value); }
int GameConfig::AOADelay() { return Prefs::GetInt(aoaDelayKey, 1); }
void GameConfig::setAOADelay(int value) { Prefs::SetInt(aoaDelayKey, value); }
}  // namespace QUOX
