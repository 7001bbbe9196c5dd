/*
 * Sets standIn's active state to the opposite of watched's, calling SetActive only when the two
 * differ.
 */
#include "game/ui/presentation/StandIn.h"

#include "engine/core/Fields.h"

void StandIn::Serialize(Fields& f)
{
    f("watched", watched);
    f("standIn", standIn);
}

void StandIn::follow()
{
    if (!watched || !standIn) return;
    const bool show = !watched->activeSelf();
    if (standIn->activeSelf() != show) standIn->SetActive(show);
}
