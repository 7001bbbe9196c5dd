#include "game/ui/results/VictoryUI.h"

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"

void VictoryUI::Serialize(Fields& f) { f("panel", panel); }

void VictoryUI::Open(bool isCurrentLevel)
{
    currentLevel = isCurrentLevel;
    if (panel) panel->SetActive(true);
    EventLog::Emit("screen", {{"screen", "victory"}});
}

void VictoryUI::Close()
{
    if (panel) panel->SetActive(false);
}
