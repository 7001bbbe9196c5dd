/*
 * Decides when to offer the star popup and handles the choice made in it. CheckRate applies the
 * stored flag, the call count and the stored day before activating the object; enabling it
 * preselects a rating and locks the button until a star is tapped. Confirming either closes the
 * popup or moves on to the thanks panel. The flag and the day persist in preferences, while the
 * call count lasts only as long as the object.
 */
#include "game/services/RateGame.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/services/TimeManager.h"

namespace QUOX {
void RateGame::Serialize(Fields& f)
{
    f("maxPlayCount", maxPlayCount);
    f("toggles", toggles);
    f("ratePanel", ratePanel);
    f("thanksPanel", thanksPanel);
    f("rateBtn", rateBtn);
}

void RateGame::Awake()
{
    if (rateBtn) rateBtn->onClick.AddListener([this] { confirmRate(); });
    for (int i = 0; i < static_cast<int>(toggles.size()); ++i)
        if (toggles[i]) toggles[i]->onValueChanged.AddListener([this, i](bool) { _Rate(i); });
}

void RateGame::OnEnable()
{
    if (rated()) {
        gameObject().SetActive(false);
        return;
    }
    // Points are zero-based, so 3 lights the four stars at indexes 0 to 3.
    setRatePoint(3);
    if (rateBtn) rateBtn->interactable = false;
}

void RateGame::setRatePoint(int point)
{
    if (point == _ratePoint) return;
    _ratePoint = point;
    showStars();
}

void RateGame::showStars()
{
    // Set without notifying, because a notification would call _Rate again from inside the
    // refresh.
    for (int i = 0; i < static_cast<int>(toggles.size()); ++i)
        if (toggles[i]) toggles[i]->SetIsOnWithoutNotify(_ratePoint >= i);
}

void RateGame::_Rate(int point)
{
    setRatePoint(point);
    // A tap on the chosen star flips it like any toggle: light the row as chosen again.
    showStars();
    if (rateBtn) rateBtn->interactable = true;
}

void RateGame::confirmRate()
{
    EventLog::Emit("rate", {{"stars", _ratePoint + 1}});
    if (_ratePoint >= 3) {
        gameObject().SetActive(false);
        return;
    }
    thankYou();
}

void RateGame::thankYou()
{
    setRated(true);
    if (ratePanel) ratePanel->SetActive(false);
    if (thanksPanel) thanksPanel->SetActive(true);
}

void RateGame::CheckRate()
{
    if (rated()) return;
    // With a limit of 8 the first seven calls stop here. The count is not reset, so later calls
    // depend on the day alone.
    if (++playCount < maxPlayCount) return;
    const std::int64_t day = TimeManager::today();
    if (day <= lastCheck()) return;
    // Stored as soon as the offer is made: after an offer on day 900, the next can come on day 901
    // at the earliest, whether or not the player answers.
    setLastCheck(day);
    if (ratePanel) ratePanel->SetActive(true);
    if (thanksPanel) thanksPanel->SetActive(false);
    EventLog::Emit("rate_offered", {{"day", day}});
    gameObject().SetActive(true);
}

bool RateGame::rated() { return Prefs::GetInt("rate_game", 0) == 1; }
void RateGame::setRated(bool value) { Prefs::SetInt("rate_game", value ? 1 : 0); }

std::int64_t RateGame::lastCheck() { return TimeManager::readDay("last_check_rate"); }
void RateGame::setLastCheck(std::int64_t day) { Prefs::SetString("last_check_rate", std::to_string(day)); }
}  // namespace QUOX
