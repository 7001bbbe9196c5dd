#include "game/ui/results/LoseUI.h"

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"

void LoseUI::Serialize(Fields& f)
{
    f("panel", panel);
    f("skipButton", skipButton);
}

void LoseUI::Open(bool isCurrentLevel, float delaySeconds)
{
    StopRoutine(opening);
    opening = StartRoutine(openAfter(isCurrentLevel, delaySeconds));
}

Routine LoseUI::openAfter(bool isCurrentLevel, float delaySeconds)
{
    co_await Seconds{delaySeconds};
    if (skipButton) skipButton->SetActive(isCurrentLevel);
    if (panel) panel->SetActive(true);
    EventLog::Emit("screen", {{"screen", "lose"}});
}

void LoseUI::Close()
{
    StopRoutine(opening);
    if (panel) panel->SetActive(false);
}
