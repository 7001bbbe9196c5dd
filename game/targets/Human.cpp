#include "game/targets/Human.h"

#include "engine/core/Fields.h"

void Human::Serialize(Fields& f)
{
    RopeTarget::Serialize(f);
    f("goodSide", goodSide);
}
